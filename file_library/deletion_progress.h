// The system's progress dialog for a deletion with an owner window and a title: it shows
// the title and each entry as it goes, and its Cancel ends the walk between entries.
#pragma once

#include "tree_deletion.h"

class DeletionProgress : public WalkObserver {
 public:
  // Shows nothing unless `owner` is a window and `title` a text: a dialog that cannot be
  // made or started changes nothing but what is shown. Some systems' dialogs never start
  // without a display, hence no dialog for anything but a live window.
  DeletionProgress(HWND owner, LPCWSTR title);
  ~DeletionProgress();
  DeletionProgress(const DeletionProgress&) = delete;
  DeletionProgress& operator=(const DeletionProgress&) = delete;

  bool GoOn(const WideText& name) override;

 private:
  struct Dialog;
  Dialog* dialog_ = nullptr;
};
