// Reserved device names. In an ordinary drive path (not "\\?\", not a share) whose last
// name is CON, PRN, AUX, NUL, COM1-COM9 or LPT1-LPT9, in any case, also followed by an
// extension or trailing spaces ("nul.txt", "Aux .log"), the path names the device, not
// an entry of the directory: Windows' naming rules say "NUL.txt" is equivalent to "NUL".
// Only the last name counts (a directory on the way is looked up as an ordinary name),
// and the directory before it must exist (3 otherwise), as Wine and Windows 11 check it.
// Windows 11 no longer takes a name with an extension for a device; the layer keeps the
// older rule, which Wine follows too.
//
// The layer's machine has the null device, no console (its programs run detached) and no
// serial or parallel ports. What each call answers, chosen from Windows' handling of a
// device path as the I/O manager gives it (a device holds no directory entry to create,
// delete or rename) and from what Wine answers:
// - GetFileAttributesW: FILE_ATTRIBUTE_ARCHIVE for every device name (Windows reports it
//   for NUL; Wine for every name);
// - CreateFileW: NUL opens the null device in any disposition (reads find the end,
//   writes are discarded); CON fails with 6, as without a console; a port with 2;
// - CreateDirectoryW: 183 for NUL, which exists and is no directory;
// - DeleteFileW, RemoveDirectoryW, SetFileAttributesW: 87 for NUL, which takes no
//   deletion and no attributes (Wine: 87 for DeleteFileW);
// - CopyFileW onto NUL: the data go to the null device, and the copy succeeds; NUL as
//   the source: 87;
// - MoveFileExW from or to a device: 17, another device than the volume's;
// - the console and the ports answer every call as their opening does (6 and 2).
#include <array>

#include "file_system.h"

namespace w32layer::files {
namespace {

struct Named {
  std::u16string_view name;
  Device device;
};
constexpr std::array<Named, 22> kDevices = {{
    {u"NUL", Device::Null},   {u"CON", Device::Console}, {u"PRN", Device::Port},  {u"AUX", Device::Port},
    {u"COM1", Device::Port},  {u"COM2", Device::Port},   {u"COM3", Device::Port}, {u"COM4", Device::Port},
    {u"COM5", Device::Port},  {u"COM6", Device::Port},   {u"COM7", Device::Port}, {u"COM8", Device::Port},
    {u"COM9", Device::Port},  {u"LPT1", Device::Port},   {u"LPT2", Device::Port}, {u"LPT3", Device::Port},
    {u"LPT4", Device::Port},  {u"LPT5", Device::Port},   {u"LPT6", Device::Port}, {u"LPT7", Device::Port},
    {u"LPT8", Device::Port},  {u"LPT9", Device::Port},
}};

// The answers of the null device by use; the console and the ports answer as they open.
struct Answers {
  DeviceUse use;
  DWORD null;
};
constexpr Answers kNullAnswers[] = {
    {DeviceUse::Attributes, 0},
    {DeviceUse::Open, 0},
    {DeviceUse::CreateDirectory, ERROR_ALREADY_EXISTS},
    {DeviceUse::Change, ERROR_INVALID_PARAMETER},
    {DeviceUse::CopySource, ERROR_INVALID_PARAMETER},
    {DeviceUse::CopyTarget, 0},
    {DeviceUse::Move, ERROR_NOT_SAME_DEVICE},
};

char16_t AsciiUpper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

}  // namespace

Device DeviceNamed(std::u16string_view name) {
  // The name before its first period, less trailing spaces, as Windows compares it.
  name = name.substr(0, name.find(u'.'));
  while (!name.empty() && name.back() == u' ') name.remove_suffix(1);
  for (const Named& named : kDevices) {
    if (named.name.size() != name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < name.size() && same; ++i) same = AsciiUpper(name[i]) == named.name[i];
    if (same) return named.device;
  }
  return Device::None;
}

Device DeviceOf(const WinPath& path) {
  if (path.verbatim || path.on_share || path.names.empty() || path.trailing_separator) return Device::None;
  return DeviceNamed(path.names.back());
}

std::optional<DWORD> DeviceCall(const WinPath& path, DeviceUse use) {
  const Device device = DeviceOf(path);
  if (device == Device::None) return std::nullopt;
  WinPath parent = path;
  parent.names.pop_back();
  Target directory;
  if (DWORD error = Locate(parent, directory)) return error;
  if (!directory.IsDirectory()) return ERROR_PATH_NOT_FOUND;
  if (use == DeviceUse::Attributes) return DWORD{0};
  if (use == DeviceUse::Move) return ERROR_NOT_SAME_DEVICE;
  if (device == Device::Console) return ERROR_INVALID_HANDLE;
  if (device == Device::Port) return ERROR_FILE_NOT_FOUND;
  for (const Answers& answers : kNullAnswers)
    if (answers.use == use) return answers.null;
  return ERROR_INVALID_PARAMETER;
}

}  // namespace w32layer::files
