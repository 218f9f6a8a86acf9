#include "named_entry.h"

#include "failure_error.h"
#include "find_search.h"

DWORD ExamineNamedEntry(const WideText& long_path, Rights rights, NamedEntry& named) {
  const WideText name = long_path.substr(long_path.rfind(KPW('\\')) + 1);
  if (name.empty()) return ERROR_INVALID_NAME;
  WIN32_FIND_DATAW found;
  {
    FindSearch search(FindFirstFileW(long_path.c_str(), &found));
    if (!search) return FailureError();
  }
  if (!SameFileName(name, found.cFileName) && !SameFileName(name, found.cAlternateFileName))
    return ERROR_FILE_NOT_FOUND;

  // With its backslash, which a root needs ("\\?\M:" names no directory).
  named.parent.path = long_path.substr(0, long_path.size() - name.size());
  FileHandle parent(CreateFileW(named.parent.path.c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!parent) return FailureError();
  named.parent.on_volume = NameOnVolume(parent.get());
  if (named.parent.on_volume.empty()) return FailureError();
  named.name = found.cFileName;
  named.entry = ExamineEntry(named.parent, named.name, found.dwFileAttributes, rights);
  return named.entry.kind == EntryKind::Unreadable ? named.entry.error : ERROR_SUCCESS;
}
