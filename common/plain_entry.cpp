#include "plain_entry.h"

#include <vector>

namespace {

using Text = std::basic_string<WCHAR>;

// The part of a long-form folder below its volume, as a handle's FileNameInfo gives it:
// "\dir\" of "\\?\C:\dir\", "\server\share\dir\" of "\\?\UNC\server\share\dir\".
Text BelowVolume(const Text& folder) {
  const LongFormRoot root = ParseLongForm(folder);
  if (root.kind == LongFormKind::Drive) return folder.substr(root.length);
  if (root.kind == LongFormKind::Share) return folder.substr(kLongFormPrefix.size() + kNetworkInLongForm.size());
  return {};
}

}  // namespace

bool IsPlainFileEntry(HANDLE file, const Text& folder, TextView name, NameCase name_case) {
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (!GetFileInformationByHandleEx(file, FileAttributeTagInfo, &tag, sizeof tag)) return false;
  if (tag.FileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) return false;
  const Text below = BelowVolume(folder);
  if (below.empty()) return false;
  std::vector<unsigned char> room(sizeof(FILE_NAME_INFO) + (below.size() + name.size() + 1) * sizeof(WCHAR));
  auto* info = reinterpret_cast<FILE_NAME_INFO*>(room.data());
  if (!GetFileInformationByHandleEx(file, FileNameInfo, info, static_cast<DWORD>(room.size()))) return false;
  const TextView given(info->FileName, info->FileNameLength / sizeof(WCHAR));
  if (given.size() != below.size() + name.size() || !SameIgnoringCase(given.substr(0, below.size()), below))
    return false;
  const TextView own = given.substr(below.size());
  return name_case == NameCase::Exact ? own == name : SameIgnoringCase(own, name);
}
