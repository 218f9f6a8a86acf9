// The windows the layer knows: test windows, live while their control object lives.
#include <atomic>
#include <mutex>
#include <set>

#include "test_windows.h"

using namespace w32layer;
using namespace w32layer::detail;

namespace {

struct Windows {
  std::mutex mutex;
  std::set<HWND> live;
};
Windows& Live() {
  static Windows& windows = *new Windows();  // never destroyed: see internal.h
  return windows;
}

// Window handles are values of their own, never those of kernel handles.
HWND NewWindowHandle() {
  static std::atomic<ULONG_PTR> next{0x10010};
  return reinterpret_cast<HWND>(next.fetch_add(0x10));
}

std::string WindowText(HWND window) { return window ? Arg(Hex{reinterpret_cast<ULONG_PTR>(window)}) : "NULL"; }

}  // namespace

namespace w32layer {

TestWindow::TestWindow() : handle_(NewWindowHandle()) {
  auto& windows = Live();
  std::lock_guard lock(windows.mutex);
  windows.live.insert(handle_);
}

TestWindow::~TestWindow() {
  auto& windows = Live();
  std::lock_guard lock(windows.mutex);
  windows.live.erase(handle_);
}

}  // namespace w32layer

namespace w32layer::detail {

bool IsLiveWindow(HWND window) {
  auto& windows = Live();
  std::lock_guard lock(windows.mutex);
  return windows.live.count(window) != 0;
}

}  // namespace w32layer::detail

extern "C" BOOL WINAPI IsWindow(HWND window) {
  if (Enter("IsWindow", Deferred{[window] { return WindowText(window); }})) return FALSE;
  return IsLiveWindow(window) ? TRUE : FALSE;
}
