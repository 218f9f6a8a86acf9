// NtQueryObject's names on the layer: of roots, nested entries in their stored spelling,
// shares, links as themselves and followed, drives of their own volumes, and the record's
// size rules.
#include <gtest/gtest.h>
#include <w32layer/control.h>

#include <cstddef>
#include <filesystem>

#include "fixtures/host_files.h"
#include "fixtures/layer_fixture.h"
#include "layer/handle_helpers.h"

namespace fs = std::filesystem;
using namespace handles;

namespace {

constexpr DWORD kAsk = FILE_READ_ATTRIBUTES;

class FileSystemObjectNameTest : public LayerTest {
 protected:
  w32layer::TemporaryDrive c{'C'};
  w32layer::TemporaryDrive d{'D'};
  const fs::path root{c.HostRoot()};

  void SetUp() override {
    LayerTest::SetUp();
    WriteHostFile(root / "Dir" / "MixedCase.TXT", "x");
    fs::create_symlink("Dir/MixedCase.TXT", root / "link");
    fs::create_directories(d.HostPath("Dir"));
  }
  static WideString VolumeOf(const WideString& name) { return name.substr(0, name.find(u'\\', 8)); }
};

}  // namespace

TEST_F(FileSystemObjectNameTest, NamesAreTheDevicePathAsStored) {
  const fs::path share_root = root.string() + "-share";
  WriteHostFile(share_root / "Sub" / "x.txt", "x");
  w32layer::NetworkShare share(u"server", u"Share", share_root.string());
  const WideString volume = VolumeOf(NtName(OpenPath(u"C:\\", kAsk).Get()));
  ASSERT_EQ(volume.rfind(u"\\Device\\HarddiskVolume", 0), 0u) << Show(volume);
  struct Case {
    const char16_t* path;
    DWORD flags;
    WideString name;
  };
  const Case cases[] = {
      {u"C:\\", kEntryItself, volume + u"\\"},
      {u"c:\\dir\\mixedcase.txt", kEntryItself, volume + u"\\Dir\\MixedCase.TXT"},
      {u"C:\\link", kEntryItself, volume + u"\\link"},
      {u"C:\\link", 0, volume + u"\\Dir\\MixedCase.TXT"},  // followed: the target's name
      {u"\\\\SERVER\\share\\sub\\X.txt", 0, u"\\Device\\Mup\\SERVER\\share\\Sub\\x.txt"},
      {u"\\\\server\\Share", kEntryItself, u"\\Device\\Mup\\server\\Share\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Show(c.path));
    Handle entry = OpenPath(c.path, kAsk, c.flags);
    ASSERT_TRUE(entry);
    EXPECT_EQ(NtName(entry.Get()), c.name);
  }
  // Another drive's directory is another volume; a second letter for the same one is not.
  const WideString other = VolumeOf(NtName(OpenPath(u"D:\\Dir", kAsk).Get()));
  EXPECT_NE(other, volume);
  w32layer::DriveMapping same('E', root.string());
  EXPECT_EQ(NtName(OpenPath(u"E:\\Dir", kAsk).Get()), volume + u"\\Dir");
  fs::remove_all(share_root);
}

TEST_F(FileSystemObjectNameTest, TheRecordHoldsTheNameBehindItOrTellsItsSize) {
  Handle file = OpenPath(u"C:\\Dir\\MixedCase.TXT", kAsk);
  const WideString name = NtName(file.Get());
  const ULONG needed = static_cast<ULONG>(sizeof(OBJECT_NAME_INFORMATION) + (name.size() + 1) * sizeof(WCHAR));
  alignas(8) BYTE buffer[512];
  ULONG returned = 0;
  EXPECT_EQ(NtQueryObject(file.Get(), ObjectNameInformation, buffer, needed - 1, &returned), STATUS_INFO_LENGTH_MISMATCH);
  EXPECT_EQ(returned, needed);
  EXPECT_EQ(NtQueryObject(file.Get(), ObjectNameInformation, nullptr, 0, &returned), STATUS_INFO_LENGTH_MISMATCH);
  ASSERT_EQ(NtQueryObject(file.Get(), ObjectNameInformation, buffer, needed, &returned), STATUS_SUCCESS);
  const auto* record = reinterpret_cast<const OBJECT_NAME_INFORMATION*>(buffer);
  EXPECT_EQ(reinterpret_cast<const BYTE*>(record->Name.Buffer), buffer + sizeof(OBJECT_NAME_INFORMATION));
  EXPECT_EQ(record->Name.Length, name.size() * sizeof(WCHAR));
  EXPECT_EQ(record->Name.MaximumLength, record->Name.Length + sizeof(WCHAR));
  EXPECT_EQ(record->Name.Buffer[name.size()], 0);

  EXPECT_EQ(NtQueryObject(file.Get(), ObjectBasicInformation, buffer, sizeof buffer, &returned),
            STATUS_NOT_IMPLEMENTED);
  EXPECT_EQ(NtQueryObject(reinterpret_cast<HANDLE>(0x7777), ObjectNameInformation, buffer, sizeof buffer, &returned),
            STATUS_INVALID_HANDLE);
  // A token has no name; a key is named below \REGISTRY.
  Handle token;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.Receive()));
  EXPECT_EQ(NtName(token.Get()), u"");
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Named", 0, nullptr, 0, KEY_READ, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(NtName(key), u"\\REGISTRY\\MACHINE\\SOFTWARE\\Named");
  RegCloseKey(key);
  RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Named");
  // An object whose name went has none to give.
  Handle doomed = OpenPath(u"C:\\link", kAsk | DELETE);
  ASSERT_EQ(Dispose(doomed.Get(), FILE_DISPOSITION_FLAG_DELETE | FILE_DISPOSITION_FLAG_POSIX_SEMANTICS), 0u);
  EXPECT_EQ(NtQueryObject(doomed.Get(), ObjectNameInformation, buffer, sizeof buffer, &returned), STATUS_FILE_DELETED);
}
