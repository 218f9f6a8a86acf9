// MoveFileExW on the layer: renames within a volume, replacing or not, and what it refuses.
#include <gtest/gtest.h>
#include <w32layer/control.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "fixtures/host_files.h"
#include "fixtures/layer_fixture.h"
#include "fixtures/wide.h"

namespace fs = std::filesystem;

namespace {

class FileSystemMoveTest : public LayerTest {
 protected:
  w32layer::TemporaryDrive drive{'C'};
  w32layer::TemporaryDrive other{'D'};
  const fs::path root{drive.HostRoot()};

  // Two files, a read-only one, a directory with a file, a link to a file.
  void Build() {
    for (const auto& entry : fs::directory_iterator(root)) fs::remove_all(entry.path());
    std::ofstream(root / "a.txt") << "a";
    std::ofstream(root / "b.txt") << "b";
    std::ofstream(root / "ro.txt") << "ro";
    MakeHostFileReadOnly(root / "ro.txt");
    fs::create_directories(root / "dir");
    std::ofstream(root / "dir" / "in.txt") << "in";
    fs::create_symlink("a.txt", root / "link");
  }
  std::string Read(const std::string& relative) const { return ReadHostFile(root / relative); }
};

}  // namespace

TEST_F(FileSystemMoveTest, RenamesReplacesAndRefuses) {
  struct Case {
    const char16_t* from;
    const char16_t* to;
    DWORD flags;
    DWORD error;  // 0: moved
    const char* check;     // a host entry afterwards ...
    const char* contents;  // ... and what it holds
  };
  const Case cases[] = {
      {u"C:\\a.txt", u"C:\\dir\\new.txt", 0, 0, "dir/new.txt", "a"},
      {u"C:\\a.txt", u"C:\\b.txt", 0, ERROR_ALREADY_EXISTS, "b.txt", "b"},
      {u"C:\\a.txt", u"C:\\B.TXT", MOVEFILE_REPLACE_EXISTING, 0, "b.txt", "a"},
      {u"C:\\a.txt", u"C:\\ro.txt", MOVEFILE_REPLACE_EXISTING, ERROR_ACCESS_DENIED, "ro.txt", "ro"},
      {u"C:\\a.txt", u"C:\\dir", MOVEFILE_REPLACE_EXISTING, ERROR_ACCESS_DENIED, "dir/in.txt", "in"},
      {u"C:\\dir", u"C:\\moved", 0, 0, "moved/in.txt", "in"},
      {u"C:\\dir", u"C:\\b.txt", MOVEFILE_REPLACE_EXISTING, ERROR_ACCESS_DENIED, "b.txt", "b"},
      {u"C:\\a.txt", u"C:\\A.TXT", 0, 0, "A.TXT", "a"},  // only the case changes
      {u"C:\\link", u"C:\\dir\\link", 0, 0, "a.txt", "a"},  // the link moves, not its target
      {u"C:\\missing", u"C:\\x", 0, ERROR_FILE_NOT_FOUND, "a.txt", "a"},
      {u"C:\\a.txt", u"C:\\none\\x", 0, ERROR_PATH_NOT_FOUND, "a.txt", "a"},
      {u"C:\\a.txt", u"D:\\a.txt", 0, ERROR_NOT_SAME_DEVICE, "a.txt", "a"},
      {u"C:\\a.txt", u"D:\\a.txt", MOVEFILE_COPY_ALLOWED, ERROR_NOT_SAME_DEVICE, "a.txt", "a"},
      {u"C:\\a.txt", u"C:\\x", MOVEFILE_DELAY_UNTIL_REBOOT, ERROR_NOT_SUPPORTED, "a.txt", "a"},
      {u"C:\\a.txt", u"C:\\x", 0x100, ERROR_INVALID_PARAMETER, "a.txt", "a"},
      {u"C:\\", u"C:\\x", 0, ERROR_ACCESS_DENIED, "a.txt", "a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Show(c.from) + " -> " + Show(c.to));
    Build();
    const BOOL moved = MoveFileExW(c.from, c.to, c.flags);
    EXPECT_EQ(moved ? 0 : GetLastError(), c.error);
    EXPECT_EQ(Read(c.check), c.contents);
  }
  // The moved link is the link itself, and the old names are gone.
  Build();
  ASSERT_TRUE(MoveFileExW(u"C:\\link", u"C:\\dir\\link", 0));
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(root / "dir" / "link")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(root / "link")));
  ASSERT_TRUE(MoveFileExW(u"C:\\a.txt", u"C:\\b.txt", MOVEFILE_REPLACE_EXISTING));
  EXPECT_FALSE(fs::exists(root / "a.txt"));
}
