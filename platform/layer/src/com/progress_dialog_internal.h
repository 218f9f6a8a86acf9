// The progress dialog and the test's script of a user watching it.
#pragma once

#include <memory>
#include <mutex>

#include <w32layer/control_com.h>

#include "com_internal.h"

namespace w32layer::detail {

// What one script answers and what the dialogs it watches were told.
struct ProgressScriptState {
  std::mutex mutex;
  int cancel_after = -1;
  int asked = 0;  // HasUserCancelled calls so far
  ScopedProgressDialogScript::Record seen;
};

// The innermost live script, which a dialog created now follows; null when there is none.
std::shared_ptr<ProgressScriptState> CurrentProgressScript();

// The dialog for CoCreateInstance, asked for the interface iid.
HRESULT CreateProgressDialog(REFIID iid, void** object);

}  // namespace w32layer::detail
