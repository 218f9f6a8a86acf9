// Who an object is: volume serials and file ids, alike through every handle of one
// object, and another serial below a SecondVolume for as long as it lives.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <w32layer/control.h>

#include <filesystem>
#include <optional>

#include "fixtures/host_files.h"
#include "fixtures/layer_fixture.h"
#include "layer/handle_helpers.h"

namespace fs = std::filesystem;
using namespace handles;

namespace {

// Reads volume serials and file ids through both information calls and compares them with each
// other and with the host's own stat. IdentityOf opens a path and packs both answers into one
// Identity, which the tests then compare field by field. The fixture builds a small tree on a
// temporary drive C before each test. The second test depends on order: it takes the host serial
// first, makes Mount a volume of its own inside a block, and asks again once the block has ended.
struct Identity {
  ULONGLONG serial;
  ULONGLONG id;
  BY_HANDLE_FILE_INFORMATION by_handle;
};

// Gives nullopt when the open or either query fails, so callers test the result before reading it.
std::optional<Identity> IdentityOf(const WideString& path) {
  Handle entry = OpenPath(path, FILE_READ_ATTRIBUTES);
  FILE_ID_INFO info{};
  Identity identity{};
  if (!entry || !GetFileInformationByHandleEx(entry.Get(), FileIdInfo, &info, sizeof info) ||
      !GetFileInformationByHandle(entry.Get(), &identity.by_handle))
    return std::nullopt;
  identity.serial = info.VolumeSerialNumber;
  // The first byte is the lowest: 34 12 followed by zeros gives 0x1234. The bytes are ORed in, so
  // identity has to start zeroed.
  for (int i = 0; i < 8; ++i) identity.id |= static_cast<ULONGLONG>(info.FileId.Identifier[i]) << (8 * i);
  // The id field holds only the low eight bytes, so a nonzero high half would be lost from later
  // comparisons; it is reported here instead.
  for (int i = 8; i < 16; ++i) EXPECT_EQ(info.FileId.Identifier[i], 0);
  return identity;
}

class FileSystemIdentityTest : public LayerTest {
 protected:
  w32layer::TemporaryDrive drive{'C'};
  // Initialised from drive, so it must stay declared after it.
  const fs::path root{drive.HostRoot()};

  void SetUp() override {
    LayerTest::SetUp();
    WriteHostFile(root / "top.txt", "top");
    WriteHostFile(root / "Mount" / "inside.txt", "inside");
    WriteHostFile(root / "Mount" / "Deeper" / "deep.txt", "deep");
    fs::create_symlink("top.txt", root / "link");
  }
};

}  // namespace

TEST_F(FileSystemIdentityTest, SerialAndIdAgreeForEveryHandleOfAnObject) {
  const auto top = IdentityOf(u"C:\\top.txt");
  const auto again = IdentityOf(u"C:\\TOP.TXT");
  const auto inside = IdentityOf(u"C:\\Mount\\inside.txt");
  // An ASSERT, because the lines below dereference all three.
  ASSERT_TRUE(top && again && inside);
  struct stat host;
  ASSERT_EQ(stat((root / "top.txt").c_str(), &host), 0);
  EXPECT_EQ(top->id, static_cast<ULONGLONG>(host.st_ino));
  EXPECT_EQ(top->by_handle.nFileIndexLow, static_cast<DWORD>(host.st_ino));
  // Widened to 64 bits before the shift, so that shifting by 32 is defined whatever the width of
  // st_ino.
  EXPECT_EQ(top->by_handle.nFileIndexHigh, static_cast<DWORD>(static_cast<ULONGLONG>(host.st_ino) >> 32));
  EXPECT_EQ(top->by_handle.dwVolumeSerialNumber, static_cast<DWORD>(top->serial));
  EXPECT_NE(top->by_handle.dwVolumeSerialNumber, 0u);
  EXPECT_EQ(top->by_handle.nFileSizeLow, 3u);
  EXPECT_EQ(top->by_handle.nNumberOfLinks, 1u);
  EXPECT_EQ(top->by_handle.dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_EQ(again->id, top->id);
  EXPECT_NE(inside->id, top->id);
  EXPECT_EQ(inside->serial, top->serial);  // one host file system
  // A link opened as itself is an object of its own.
  Handle link = OpenPath(u"C:\\link", FILE_READ_ATTRIBUTES);
  BY_HANDLE_FILE_INFORMATION own{};
  ASSERT_TRUE(GetFileInformationByHandle(link.Get(), &own));
  EXPECT_NE(own.nFileIndexLow, top->by_handle.nFileIndexLow);
  EXPECT_EQ(own.dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_FALSE(GetFileInformationByHandle(link.Get(), nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  FILE_ID_INFO small{};
  // One byte short of the structure is enough to be refused.
  EXPECT_FALSE(GetFileInformationByHandleEx(link.Get(), FileIdInfo, &small, sizeof small - 1));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_LENGTH));
}

TEST_F(FileSystemIdentityTest, ASecondVolumeHasASerialOfItsOwnWhileItLives) {
  // Taken before the second volume exists, as the value that the cases below are measured against.
  const ULONGLONG host_serial = IdentityOf(u"C:\\top.txt")->serial;
  std::optional<ULONGLONG> second_serial;
  {
    w32layer::SecondVolume second(drive.HostPath("Mount"));
    struct Case {
      const char16_t* path;
      bool on_second;
    };
    const Case cases[] = {
        {u"C:\\top.txt", false},          {u"C:\\", false},
        {u"C:\\Mount", true},             {u"C:\\Mount\\inside.txt", true},
        {u"C:\\Mount\\Deeper\\deep.txt", true},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(Show(c.path));
      const auto identity = IdentityOf(c.path);
      ASSERT_TRUE(identity);
      if (!c.on_second) {
        EXPECT_EQ(identity->serial, host_serial);
        continue;
      }
      EXPECT_NE(identity->serial, host_serial);
      EXPECT_NE(identity->by_handle.dwVolumeSerialNumber, static_cast<DWORD>(host_serial));
      // The first path on the second volume only records its serial; the later ones must repeat
      // it.
      if (second_serial) {
        EXPECT_EQ(identity->serial, *second_serial);
      }
      second_serial = identity->serial;
    }
    // A handle opened relative to the volume's root sees the same.
    Handle top = OpenPath(u"C:\\", FILE_LIST_DIRECTORY);
    Handle inside;
    ASSERT_EQ(OpenRelative(top.Get(), u"Mount\\inside.txt", FILE_READ_ATTRIBUTES, 0, inside), STATUS_SUCCESS);
    FILE_ID_INFO info{};
    ASSERT_TRUE(GetFileInformationByHandleEx(inside.Get(), FileIdInfo, &info, sizeof info));
    EXPECT_EQ(info.VolumeSerialNumber, *second_serial);
    EXPECT_THROW(w32layer::SecondVolume(drive.HostPath("missing")), std::runtime_error);
  }
  // The block has destroyed the SecondVolume, so the same path reports the host serial again.
  EXPECT_EQ(IdentityOf(u"C:\\Mount\\inside.txt")->serial, host_serial);
}
