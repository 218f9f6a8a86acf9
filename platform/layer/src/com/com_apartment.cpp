// Per-thread COM apartments: CoInitializeEx and CoUninitialize.
#include <atomic>

#include "com_internal.h"

using namespace w32layer;
using namespace w32layer::detail;

namespace {

constexpr DWORD kKnownCoInitFlags =
    COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE | COINIT_SPEED_OVER_MEMORY;

// Threads that are in the process's multithreaded apartment.
std::atomic<long> g_mta_threads{0};

struct Apartment {
  ComApartment model = ComApartment::None;
  unsigned long initializations = 0;

  void Leave() {
    if (model == ComApartment::MultiThreaded) --g_mta_threads;
    model = ComApartment::None;
    initializations = 0;
  }
  // A thread that ends without balancing its calls leaves the multithreaded apartment;
  // its initialisations stay counted, as the leak they are.
  ~Apartment() {
    if (initializations) Leave();
  }
};
thread_local Apartment t_apartment;

}  // namespace

namespace w32layer {

ComApartmentState CurrentComApartment() {
  return {t_apartment.model, t_apartment.initializations};
}

namespace detail {

bool ThreadMayUseCom() { return t_apartment.initializations > 0 || g_mta_threads.load() > 0; }

}  // namespace detail
}  // namespace w32layer

extern "C" {

HRESULT WINAPI CoInitializeEx(LPVOID reserved, DWORD coInit) {
  if (auto fault = Enter("CoInitializeEx", static_cast<const void*>(reserved), coInit))
    return FaultResult(*fault);
  // Windows documents no other flags and a reserved pointer that must be null; the layer
  // refuses anything else so that a caller's mistake shows.
  if (reserved || (coInit & ~kKnownCoInitFlags)) return E_INVALIDARG;
  const ComApartment wanted = (coInit & COINIT_APARTMENTTHREADED) ? ComApartment::SingleThreaded
                                                                  : ComApartment::MultiThreaded;
  Apartment& a = t_apartment;
  if (a.initializations == 0) {
    a.model = wanted;
    a.initializations = 1;
    if (wanted == ComApartment::MultiThreaded) ++g_mta_threads;
    Adjust(Resource::ComInitialization, +1);
    return S_OK;
  }
  if (a.model != wanted) return RPC_E_CHANGED_MODE;  // not counted: needs no CoUninitialize
  ++a.initializations;
  Adjust(Resource::ComInitialization, +1);
  return S_FALSE;  // counted: every success needs its CoUninitialize
}

void WINAPI CoUninitialize(void) {
  Enter("CoUninitialize");  // cannot fail: a fault is ignored
  Apartment& a = t_apartment;
  if (a.initializations == 0) return;  // nothing to undo on this thread
  Adjust(Resource::ComInitialization, -1);
  if (--a.initializations == 0) a.Leave();
}

}  // extern "C"
