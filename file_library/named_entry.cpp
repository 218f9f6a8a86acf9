#include "named_entry.h"

#include "find_search.h"

bool ExamineNamedEntry(const WideText& long_path, NamedEntry& named) {
  const WideText name = long_path.substr(long_path.rfind(KPW('\\')) + 1);
  // With its backslash, which a root needs ("\\?\M:" names no directory).
  const WideText parent = long_path.substr(0, long_path.size() - name.size());
  if (name.empty()) return false;

  WIN32_FIND_DATAW found;
  {
    FindSearch search(FindFirstFileW(long_path.c_str(), &found));
    if (!search) return false;
  }
  if (!SameFileName(name, found.cFileName) && !SameFileName(name, found.cAlternateFileName)) return false;

  FileHandle parent_handle(CreateFileW(parent.c_str(), FILE_READ_ATTRIBUTES,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!parent_handle) return false;
  named.parent = FinalPath(parent_handle.get());
  if (named.parent.empty()) return false;
  named.name = found.cFileName;
  named.path = JoinPath(named.parent, named.name);
  named.entry = ExamineEntry(named.parent, named.name, found.dwFileAttributes);
  return named.entry.kind != EntryKind::Unreadable;
}
