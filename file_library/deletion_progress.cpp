#include "deletion_progress.h"

#include <new>

#include "com_objects.h"

namespace {

// The progress dialog's class and interface, as the system registers them.
const CLSID kProgressDialogClass = {0xF8383852, 0xFCD3, 0x11D1, {0xA6, 0xB9, 0x00, 0x60, 0x97, 0xDF, 0x5B, 0xD4}};
const IID kProgressDialogInterface = {0xEBBC7C04, 0x315E, 0x11D2, {0xB6, 0x2F, 0x00, 0x60, 0x97, 0xDF, 0x5B, 0xD4}};

}  // namespace

struct DeletionProgress::Dialog {
  ApartmentScope apartment;  // before the dialog, so that it outlives it
  ComPtr<IProgressDialog> dialog;
  ULONGLONG removed = 0;
};

DeletionProgress::DeletionProgress(HWND owner, LPCWSTR title) {
  if (!owner || !title || !IsWindow(owner)) return;
  auto* made = new (std::nothrow) Dialog;
  if (!made) return;
  if (FAILED(CoCreateInstance(kProgressDialogClass, nullptr, CLSCTX_INPROC_SERVER, kProgressDialogInterface,
                              made->dialog.ReceiveVoid())) ||
      FAILED(made->dialog->SetTitle(title)) ||
      FAILED(made->dialog->StartProgressDialog(owner, nullptr, PROGDLG_NORMAL | PROGDLG_NOTIME, nullptr))) {
    delete made;
    return;
  }
  dialog_ = made;
}

DeletionProgress::~DeletionProgress() {
  if (!dialog_) return;
  dialog_->dialog->StopProgressDialog();
  delete dialog_;
}

bool DeletionProgress::GoOn(const WideText& name) {
  if (!dialog_) return true;
  if (dialog_->dialog->HasUserCancelled()) return false;
  dialog_->dialog->SetLine(1, name.c_str(), TRUE, nullptr);
  // The total is not known ahead: the bar shows that the walk moves, not how far.
  ++dialog_->removed;
  dialog_->dialog->SetProgress64(dialog_->removed % 100, 100);
  return true;
}
