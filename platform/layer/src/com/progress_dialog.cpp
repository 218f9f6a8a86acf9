// IProgressDialog: a dialog that shows nothing and tells the test's script what it was
// asked to show.
#include <new>
#include <utility>

#include "com_object.h"
#include "progress_dialog_internal.h"
#include "test_windows.h"

using namespace w32layer;
using namespace w32layer::detail;

namespace {

std::string WindowArg(HWND window) { return window ? Arg(Hex{reinterpret_cast<ULONG_PTR>(window)}) : "NULL"; }

class ProgressDialog final : public ComObject<IProgressDialog> {
 public:
  explicit ProgressDialog(std::shared_ptr<ProgressScriptState> script)
      : ComObject("IProgressDialog", IID_IProgressDialog), script_(std::move(script)) {}

  HRESULT STDMETHODCALLTYPE StartProgressDialog(HWND owner, IUnknown* modeless, DWORD flags, LPCVOID) override {
    if (auto fault = Enter(Method("StartProgressDialog"), Deferred{[owner] { return WindowArg(owner); }},
                           static_cast<const void*>(modeless), Hex{flags}))
      return FaultResult(*fault);
    if (!IsLiveWindow(owner)) return E_INVALIDARG;
    Tell([](auto& seen) { ++seen.starts; });
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE StopProgressDialog() override {
    if (auto fault = Enter(Method("StopProgressDialog"))) return FaultResult(*fault);
    Tell([](auto& seen) { ++seen.stops; });
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE SetTitle(PCWSTR title) override {
    if (auto fault = Enter(Method("SetTitle"), title)) return FaultResult(*fault);
    Tell([&](auto& seen) { seen.title = title ? title : u""; });
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE SetAnimation(HINSTANCE instance, UINT animation) override {
    if (auto fault = Enter(Method("SetAnimation"), static_cast<const void*>(instance), animation))
      return FaultResult(*fault);
    return S_OK;
  }

  BOOL STDMETHODCALLTYPE HasUserCancelled() override {
    if (Enter(Method("HasUserCancelled"))) return TRUE;
    if (!script_) return FALSE;
    std::lock_guard lock(script_->mutex);
    const int call = ++script_->asked;
    return script_->cancel_after >= 0 && call > script_->cancel_after;
  }

  HRESULT STDMETHODCALLTYPE SetProgress(DWORD completed, DWORD total) override {
    if (auto fault = Enter(Method("SetProgress"), completed, total)) return FaultResult(*fault);
    Tell([](auto& seen) { ++seen.progress_calls; });
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE SetProgress64(ULONGLONG completed, ULONGLONG total) override {
    if (auto fault = Enter(Method("SetProgress64"), completed, total)) return FaultResult(*fault);
    Tell([](auto& seen) { ++seen.progress_calls; });
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE SetLine(DWORD line, PCWSTR text, BOOL compact, LPCVOID) override {
    if (auto fault = Enter(Method("SetLine"), line, text, compact)) return FaultResult(*fault);
    Tell([&](auto& seen) {
      ++seen.line_calls;
      seen.last_line = text ? text : u"";
    });
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE SetCancelMsg(PCWSTR message, LPCVOID) override {
    if (auto fault = Enter(Method("SetCancelMsg"), message)) return FaultResult(*fault);
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Timer(DWORD action, LPCVOID) override {
    if (auto fault = Enter(Method("Timer"), action)) return FaultResult(*fault);
    return S_OK;
  }

 private:
  // Records what the dialog was told, for the script it follows.
  template <class Change>
  void Tell(Change&& change) {
    if (!script_) return;
    std::lock_guard lock(script_->mutex);
    change(script_->seen);
  }

  std::shared_ptr<ProgressScriptState> script_;
};

}  // namespace

namespace w32layer::detail {

HRESULT CreateProgressDialog(REFIID iid, void** object) {
  if (iid != IID_IUnknown && iid != IID_IProgressDialog) return E_NOINTERFACE;
  auto* dialog = new (std::nothrow) ProgressDialog(CurrentProgressScript());
  if (!dialog) return E_OUTOFMEMORY;
  *object = static_cast<IProgressDialog*>(dialog);
  return S_OK;
}

}  // namespace w32layer::detail
