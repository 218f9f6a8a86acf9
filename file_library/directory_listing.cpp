#include "directory_listing.h"

#include <cstddef>
#include <cstring>

#include "failure_error.h"

namespace {

// Room for many records per call; large directories cost few calls.
constexpr std::size_t kListingBytes = 64 * 1024;

}  // namespace

DWORD ListEntries(HANDLE directory, std::vector<ListedEntry>& entries) {
  entries.clear();
  std::vector<ULONGLONG> block(kListingBytes / sizeof(ULONGLONG));  // records are 8-byte aligned
  FILE_INFO_BY_HANDLE_CLASS kind = FileFullDirectoryRestartInfo;
  while (GetFileInformationByHandleEx(directory, kind, block.data(), static_cast<DWORD>(kListingBytes))) {
    kind = FileFullDirectoryInfo;
    const auto* bytes = reinterpret_cast<const unsigned char*>(block.data());
    std::size_t offset = 0;
    while (true) {
      const auto* record = reinterpret_cast<const FILE_FULL_DIR_INFO*>(bytes + offset);
      WideText name(record->FileName, record->FileNameLength / sizeof(WCHAR));
      if (name != KPW(".") && name != KPW("..")) entries.push_back({std::move(name), record->FileAttributes});
      if (record->NextEntryOffset == 0) break;
      offset += record->NextEntryOffset;
      if (offset >= kListingBytes) return ERROR_INVALID_DATA;
    }
  }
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
