// Control of the layer's COM and known-folder manager, for tests and the demo host.
//
// Trace lines of this family: "CoInitializeEx(NULL, 6)", "CoUninitialize()",
// "CoCreateInstance({clsid}, NULL, 1, {iid})", "CoTaskMemAlloc(16)", "CoTaskMemFree(0x...)",
// and the methods as "Interface::Method(inputs)", for example
// "IKnownFolderManager::GetFolderIds()", "IKnownFolderManager::GetFolder({id})",
// "IKnownFolder::GetFolderDefinition()", "IKnownFolder::GetPath(0)",
// "IKnownFolder::Release()". Identifiers appear as {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX} in
// upper case, integers in decimal; out-parameters are not shown. Fault injection uses the
// same names. An injected error that is not a failing HRESULT is taken as a Win32 error and
// reported as HRESULT_FROM_WIN32 of it. AddRef, Release, CoTaskMemFree and CoUninitialize
// cannot fail; faults injected into them are ignored.
//
// Blocks that the layer's objects hand out (identifier arrays, definition texts, paths)
// count as CoTaskMem blocks; managers and folders count as COM objects until their last
// Release.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "com.h"
#include "progress_dialog.h"

namespace w32layer {

// The calling thread's COM apartment.
enum class ComApartment { None, SingleThreaded, MultiThreaded };
struct ComApartmentState {
  ComApartment apartment = ComApartment::None;
  unsigned long initializations = 0;  // successful CoInitializeEx calls not yet undone
};
ComApartmentState CurrentComApartment();

// Which view of the default catalogue a newly created manager sees: that of a 64-bit
// process, or that of a 32-bit process on 64-bit Windows (ProgramFiles and
// ProgramFilesCommon under "C:\Program Files (x86)", System at C:\Windows\SysWOW64, and no
// path for the X64 folders). A manager keeps the view it was created with.
enum class KnownFolderView { Native64, Wow64 };
class ScopedKnownFolderView {
 public:
  explicit ScopedKnownFolderView(KnownFolderView view);
  ~ScopedKnownFolderView();
  ScopedKnownFolderView(const ScopedKnownFolderView&) = delete;
  ScopedKnownFolderView& operator=(const ScopedKnownFolderView&) = delete;

 private:
  KnownFolderView previous_;
};

// One folder of a test's own catalogue. Texts left empty (nullopt) are null in the
// definition; a failing HRESULT in one of the *_error fields makes that call fail for this
// folder. Without a path, GetPath fails with E_FAIL for a virtual folder and with
// HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) for any other, as Windows reports them.
struct KnownFolderEntry {
  KNOWNFOLDERID id{};
  std::optional<std::u16string> name{};  // pszName
  std::optional<std::u16string> path{};  // what GetPath gives, in every view
  KF_CATEGORY category = KF_CATEGORY_FIXED;
  HRESULT get_folder_error = S_OK;
  HRESULT definition_error = S_OK;
  HRESULT path_error = S_OK;
  KNOWNFOLDERID parent{};
  std::optional<std::u16string> description{};
  std::optional<std::u16string> relative_path{};
  std::optional<std::u16string> parsing_name{};
  std::optional<std::u16string> tooltip{};
  std::optional<std::u16string> localized_name{};
  std::optional<std::u16string> icon{};
  std::optional<std::u16string> security{};
};

// While it lives, newly created managers list exactly these folders, in this order, in
// either view. Managers created before keep the catalogue they saw.
class ScopedKnownFolderCatalogue {
 public:
  explicit ScopedKnownFolderCatalogue(std::vector<KnownFolderEntry> folders);
  ~ScopedKnownFolderCatalogue();
  ScopedKnownFolderCatalogue(const ScopedKnownFolderCatalogue&) = delete;
  ScopedKnownFolderCatalogue& operator=(const ScopedKnownFolderCatalogue&) = delete;

 private:
  int id_;
};

// A user watching the progress dialogs created while it lives (the innermost script
// when several live): HasUserCancelled answers TRUE from its (cancel_after + 1)-th call
// on, counted over those dialogs, and never for -1. Seen() tells what they were asked:
// the last title, successful starts, stops, progress calls (SetProgress and
// SetProgress64), SetLine calls and the last line's text. Dialogs created without a
// script never cancel.
class ScopedProgressDialogScript {
 public:
  explicit ScopedProgressDialogScript(int cancel_after = -1);
  ~ScopedProgressDialogScript();
  ScopedProgressDialogScript(const ScopedProgressDialogScript&) = delete;
  ScopedProgressDialogScript& operator=(const ScopedProgressDialogScript&) = delete;

  struct Record {
    std::u16string title;
    int starts = 0;
    int stops = 0;
    int progress_calls = 0;
    int line_calls = 0;
    std::u16string last_line;
  };
  Record Seen() const;

 private:
  int id_;
};

}  // namespace w32layer
