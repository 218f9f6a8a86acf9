// Reserved device names on the layer: what each call answers for the null device, the
// console the layer's programs do not have and the ports its machine lacks, and that no
// call reaches an entry of the directory by such a name.
#include <gtest/gtest.h>
#include <w32layer/control.h>
#include <w32layer/win32.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "fixtures/layer_fixture.h"
#include "fixtures/wide.h"

namespace fs = std::filesystem;

namespace {

class FileSystemDeviceNames : public LayerTest {
 protected:
  w32layer::TemporaryDrive drive{'C'};
};

// 0 when the call succeeded, else its last error.
DWORD ErrorOf(bool succeeded) { return succeeded ? 0 : GetLastError(); }

DWORD OpenError(LPCWSTR path) {
  HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  const DWORD error = ErrorOf(file != INVALID_HANDLE_VALUE);
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  return error;
}

}  // namespace

TEST_F(FileSystemDeviceNames, EachCallAnswersForTheDevice) {
  fs::create_directories(drive.HostRoot() + "/dir");
  std::ofstream(drive.HostRoot() + "/source.txt") << "data";
  // Entries by these names on the host, made as a "\\?\" path makes them: never reached.
  for (const char* name : {"nul", "con.txt", "com3", "aux.txt"}) std::ofstream(drive.HostRoot() + "/dir/" + name) << "entry";
  using Call = std::function<DWORD(LPCWSTR)>;
  const std::vector<std::pair<const char*, Call>> calls = {
      {"CreateFileW", OpenError},
      {"CreateDirectoryW", [](LPCWSTR p) { return ErrorOf(CreateDirectoryW(p, nullptr)); }},
      {"DeleteFileW", [](LPCWSTR p) { return ErrorOf(DeleteFileW(p)); }},
      {"RemoveDirectoryW", [](LPCWSTR p) { return ErrorOf(RemoveDirectoryW(p)); }},
      {"SetFileAttributesW", [](LPCWSTR p) { return ErrorOf(SetFileAttributesW(p, FILE_ATTRIBUTE_HIDDEN)); }},
      {"CopyFileW onto", [](LPCWSTR p) { return ErrorOf(CopyFileW(u"C:\\source.txt", p, FALSE)); }},
      {"CopyFileW from", [](LPCWSTR p) { return ErrorOf(CopyFileW(p, u"C:\\copy.txt", FALSE)); }},
      {"MoveFileExW onto", [](LPCWSTR p) { return ErrorOf(MoveFileExW(u"C:\\source.txt", p, MOVEFILE_REPLACE_EXISTING)); }},
      {"MoveFileExW from", [](LPCWSTR p) { return ErrorOf(MoveFileExW(p, u"C:\\moved.txt", 0)); }},
  };
  struct Case {
    const char16_t* path;
    std::vector<DWORD> errors;  // by call, in the order above
  };
  for (const Case& c : {
           Case{u"C:\\dir\\nul", {0, ERROR_ALREADY_EXISTS, 87, 87, 87, 0, 87, ERROR_NOT_SAME_DEVICE, ERROR_NOT_SAME_DEVICE}},
           Case{u"C:\\dir\\Con.txt", {6, 6, 6, 6, 6, 6, 6, ERROR_NOT_SAME_DEVICE, ERROR_NOT_SAME_DEVICE}},
           Case{u"c:\\dir\\COM3  .a.b", {2, 2, 2, 2, 2, 2, 2, ERROR_NOT_SAME_DEVICE, ERROR_NOT_SAME_DEVICE}},
           Case{u"C:\\dir\\aux.txt.", {2, 2, 2, 2, 2, 2, 2, ERROR_NOT_SAME_DEVICE, ERROR_NOT_SAME_DEVICE}},
           Case{u"C:\\missing\\nul", std::vector<DWORD>(9, ERROR_PATH_NOT_FOUND)},
       }) {
    for (std::size_t i = 0; i < calls.size(); ++i) {
      SCOPED_TRACE(Show(c.path) + " " + calls[i].first);
      EXPECT_EQ(calls[i].second(c.path), c.errors[i]);
    }
  }
  EXPECT_EQ(GetFileAttributesW(u"C:\\dir\\Con.txt"), static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
  // The entries stay as they were, the source too; nothing was made by those names.
  for (const char* name : {"nul", "con.txt", "com3", "aux.txt"}) {
    std::ifstream in(drive.HostRoot() + "/dir/" + name);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "entry") << name;
  }
  EXPECT_TRUE(fs::exists(drive.HostRoot() + "/source.txt"));
  EXPECT_EQ(std::distance(fs::directory_iterator(drive.HostRoot()), fs::directory_iterator()), 2);
}

// Not devices: a share, the long form, a trailing separator, a name that only begins like
// one, a device name on the way.
TEST_F(FileSystemDeviceNames, OrdinaryNamesStayOrdinary) {
  fs::create_directories(drive.HostRoot() + "/nul");
  std::ofstream(drive.HostRoot() + "/nul/file.txt") << "f";
  for (const char* name : {"com10", "nulx", "lpt0.txt"}) std::ofstream(drive.HostRoot() + "/" + name) << "f";
  const std::pair<const char16_t*, DWORD> cases[] = {
      {u"\\\\?\\C:\\nul", FILE_ATTRIBUTE_DIRECTORY}, {u"C:\\nul\\", FILE_ATTRIBUTE_DIRECTORY},
      {u"C:\\nul\\file.txt", FILE_ATTRIBUTE_ARCHIVE},  {u"C:\\com10", FILE_ATTRIBUTE_ARCHIVE},
      {u"C:\\nulx", FILE_ATTRIBUTE_ARCHIVE},           {u"C:\\lpt0.txt", FILE_ATTRIBUTE_ARCHIVE},
  };
  for (const auto& [path, attributes] : cases) {
    SCOPED_TRACE(Show(path));
    EXPECT_EQ(GetFileAttributesW(path), attributes);
  }
  // The long form removes the entry itself.
  EXPECT_TRUE(DeleteFileW(u"\\\\?\\C:\\nul\\file.txt"));
  EXPECT_TRUE(RemoveDirectoryW(u"\\\\?\\C:\\nul"));
  EXPECT_FALSE(fs::exists(drive.HostRoot() + "/nul"));
}

// The shell deletes by ordinary paths: a tree holding an entry named like a device cannot
// be deleted, and nothing of it goes.
TEST_F(FileSystemDeviceNames, TheShellCannotDeleteATreeHoldingADeviceName) {
  fs::create_directories(drive.HostRoot() + "/tree/sub");
  std::ofstream(drive.HostRoot() + "/tree/a.txt") << "a";
  std::ofstream(drive.HostRoot() + "/tree/sub/aux.txt") << "aux";
  const std::u16string list = std::u16string(u"C:\\tree") + u'\0';
  SHFILEOPSTRUCTW shell{};
  shell.wFunc = FO_DELETE;
  shell.pFrom = list.c_str();
  shell.fFlags = FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI;
  EXPECT_EQ(SHFileOperationW(&shell), static_cast<int>(ERROR_FILE_NOT_FOUND));  // what deleting AUX gives
  EXPECT_TRUE(fs::exists(drive.HostRoot() + "/tree/a.txt"));
  fs::remove(drive.HostRoot() + "/tree/sub/aux.txt");
  EXPECT_EQ(SHFileOperationW(&shell), 0);
  EXPECT_FALSE(fs::exists(drive.HostRoot() + "/tree"));
}
