#include "directory_listing.h"

#include "failure_error.h"
#include "find_search.h"

DWORD ListEntries(const WideText& directory, std::vector<ListedEntry>& entries) {
  entries.clear();
  const WideText pattern = JoinPath(directory, KPW("*"));
  WIN32_FIND_DATAW found;
  // No short names are needed, and a large fetch saves calls in big directories.
  FindSearch search(FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
                                     FIND_FIRST_EX_LARGE_FETCH));
  if (!search) return FailureError();
  do {
    const WideText name(found.cFileName);
    if (name != KPW(".") && name != KPW("..")) entries.push_back({name, found.dwFileAttributes});
  } while (FindNextFileW(search.get(), &found));
  const DWORD error = GetLastError();
  return error == ERROR_NO_MORE_FILES ? ERROR_SUCCESS : AsFailure(error);
}

bool CountsForEmptiness(const WideText& name) { return name.empty() || name[0] != KPW('.'); }

bool HasCountingEntry(const std::vector<ListedEntry>& entries) {
  for (const ListedEntry& listed : entries)
    if (CountsForEmptiness(listed.name)) return true;
  return false;
}

bool IsComponentName(const WideText& name) {
  if (name.empty() || name == KPW(".") || name == KPW("..")) return false;
  for (WCHAR c : name) {
    if (c < 0x20) return false;
    for (WCHAR refused : KPW("\\/:*?\"<>|"))
      if (refused != 0 && c == refused) return false;
  }
  return true;
}
