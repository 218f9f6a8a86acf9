#include "tree_survey.h"

#include <utility>

#include "directory_listing.h"

namespace {

WCHAR Upper(WCHAR c) { return c >= KPW('a') && c <= KPW('z') ? static_cast<WCHAR>(c - 0x20) : c; }

bool IsDeviceName(const WideText& name) {
  const WideText base = name.substr(0, name.find(KPW('.')));
  WideText upper;
  for (WCHAR c : base) upper += Upper(c);
  while (!upper.empty() && upper.back() == KPW(' ')) upper.pop_back();
  for (const WCHAR* device : {KPW("CON"), KPW("PRN"), KPW("AUX"), KPW("NUL")})
    if (upper == device) return true;
  if (upper.size() != 4 || upper[3] < KPW('1') || upper[3] > KPW('9')) return false;
  const WideText stem = upper.substr(0, 3);
  return stem == KPW("COM") || stem == KPW("LPT");
}

struct Pending {
  Place place;
  std::size_t length;  // of its ordinary form
};

}  // namespace

bool IsReadAsOtherName(const WideText& name) {
  return name.empty() || name.back() == KPW('.') || name.back() == KPW(' ') || IsDeviceName(name);
}

DWORD ShellCanDelete(const Place& root, const WideText& root_name, std::size_t ordinary_length) {
  if (IsReadAsOtherName(root_name)) return ERROR_INVALID_NAME;
  if (ordinary_length >= MAX_PATH) return ERROR_FILENAME_EXCED_RANGE;
  std::vector<Pending> pending{{root, ordinary_length}};
  std::vector<ListedEntry> entries;
  while (!pending.empty()) {
    const Pending directory = std::move(pending.back());
    pending.pop_back();
    if (const DWORD error = ListEntries(directory.place.path, entries)) return error;
    for (const ListedEntry& listed : entries) {
      const std::size_t length = directory.length + 1 + listed.name.size();
      if (!IsComponentName(listed.name) || IsReadAsOtherName(listed.name)) return ERROR_INVALID_NAME;
      if (length >= MAX_PATH) return ERROR_FILENAME_EXCED_RANGE;
      Entry entry = ExamineEntry(directory.place, listed.name, listed.attributes, Rights::Look);
      if (entry.kind == EntryKind::Directory)
        pending.push_back({{JoinPath(directory.place.path, listed.name), std::move(entry.on_volume)}, length});
      else if (entry.kind == EntryKind::Link)
        return kStoppedAtLink;
      else if (entry.kind != EntryKind::File)
        return entry.error;  // a link followed, or what could not be examined
    }
  }
  return ERROR_SUCCESS;
}
