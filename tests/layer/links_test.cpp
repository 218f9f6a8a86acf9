// Host symbolic links as Windows shows symbolic links: reported and removed as themselves.
#include <gtest/gtest.h>
#include <w32layer/control.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "fixtures/host_files.h"
#include "fixtures/layer_fixture.h"
#include "fixtures/wide.h"

namespace fs = std::filesystem;

namespace {

constexpr DWORD kDirectoryLink = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
constexpr DWORD kFileLink = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_REPARSE_POINT;

// A directory and a file with canaries in them, links to each, a dangling link, one to a
// read-only file and one that leads out of the drive.
class FileSystemLinksTest : public LayerTest {
 protected:
  w32layer::TemporaryDrive drive{'C'};
  const fs::path root{drive.HostRoot()};
  const fs::path outside{root.string() + "-outside"};

  void SetUp() override {
    LayerTest::SetUp();
    Build();
  }
  void TearDown() override {
    fs::remove_all(outside);
    LayerTest::TearDown();
  }

  // The layout afresh, for each case of a table.
  void Build() {
    for (const auto& entry : fs::directory_iterator(root)) fs::remove_all(entry.path());
    fs::remove_all(outside);
    fs::create_directories(root / "target");
    fs::create_directories(outside);
    std::ofstream(root / "target" / "canary.txt") << "canary";
    std::ofstream(root / "file.txt") << "file";
    std::ofstream(root / "ro.txt") << "read-only";
    std::ofstream(outside / "secret.txt") << "secret";
    MakeHostFileReadOnly(root / "ro.txt");
    fs::create_directory_symlink("target", root / "dir-link");
    fs::create_symlink("file.txt", root / "file-link");
    fs::create_symlink("missing", root / "dangling");
    fs::create_symlink("ro.txt", root / "ro-link");
    fs::create_directory_symlink(outside, root / "out-link");
  }

  bool Exists(const std::string& name) const { return fs::exists(fs::symlink_status(root / name)); }
  void ExpectCanariesIntact() const {
    EXPECT_TRUE(fs::exists(root / "target" / "canary.txt"));
    EXPECT_EQ(fs::file_size(root / "file.txt"), 4u);
    EXPECT_EQ(fs::file_size(root / "ro.txt"), 9u);
    EXPECT_TRUE(fs::exists(outside / "secret.txt"));
  }
};

}  // namespace

TEST_F(FileSystemLinksTest, ReportedAsLinksWhereverTheyLead) {
  struct Case {
    const char16_t* name;
    DWORD attributes;
    DWORD tag;
  };
  const Case cases[] = {
      {u"dir-link", kDirectoryLink, IO_REPARSE_TAG_SYMLINK},
      {u"file-link", kFileLink, IO_REPARSE_TAG_SYMLINK},
      {u"dangling", kFileLink, IO_REPARSE_TAG_SYMLINK},
      {u"out-link", kFileLink, IO_REPARSE_TAG_SYMLINK},  // nothing outside is looked at
      {u"target", FILE_ATTRIBUTE_DIRECTORY, 0},
      {u"file.txt", FILE_ATTRIBUTE_ARCHIVE, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Show(c.name));
    const WideString path = WideString(u"C:\\") + c.name;
    EXPECT_EQ(GetFileAttributesW(path.c_str()), c.attributes);
    for (FINDEX_INFO_LEVELS level : {FindExInfoStandard, FindExInfoBasic}) {
      WIN32_FIND_DATAW found;
      HANDLE search = FindFirstFileExW(path.c_str(), level, &found, FindExSearchNameMatch, nullptr,
                                       FIND_FIRST_EX_LARGE_FETCH);
      ASSERT_NE(search, INVALID_HANDLE_VALUE);
      EXPECT_EQ(found.dwFileAttributes, c.attributes);
      EXPECT_EQ(found.dwReserved0, c.tag);
      EXPECT_EQ(WideString(found.cFileName), c.name);
      EXPECT_EQ(found.cAlternateFileName[0], 0);
      if (c.tag) {
        EXPECT_EQ(found.nFileSizeLow, 0u);
      }
      FindClose(search);
    }
  }
  // A link on the way is followed, inside the volume only.
  EXPECT_EQ(GetFileAttributesW(u"C:\\dir-link\\canary.txt"), static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_EQ(GetFileAttributesW(u"C:\\out-link\\secret.txt"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST_F(FileSystemLinksTest, FindFirstFileExWRefusesWhatItDoesNotModel) {
  WIN32_FIND_DATAW found;
  struct Case {
    FINDEX_INFO_LEVELS level;
    FINDEX_SEARCH_OPS search;
    DWORD flags;
  };
  const Case refused[] = {
      {FindExInfoMaxInfoLevel, FindExSearchNameMatch, 0},
      {FindExInfoStandard, FindExSearchLimitToDevices, 0},
      {FindExInfoStandard, FindExSearchNameMatch, FIND_FIRST_EX_CASE_SENSITIVE},
      {FindExInfoStandard, FindExSearchNameMatch, 0x80},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.flags);
    EXPECT_EQ(FindFirstFileExW(u"C:\\*", c.level, &found, c.search, nullptr, c.flags), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  // Limiting to directories is advisory: files are listed too, as on NTFS.
  HANDLE search =
      FindFirstFileExW(u"C:\\file.txt", FindExInfoBasic, &found, FindExSearchLimitToDirectories, nullptr, 0);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  FindClose(search);
}

TEST_F(FileSystemLinksTest, RemovedAsThemselvesNeverTheirTargets) {
  using Remove = std::function<BOOL(LPCWSTR)>;
  const Remove delete_file = [](LPCWSTR p) { return DeleteFileW(p); };
  const Remove remove_directory = [](LPCWSTR p) { return RemoveDirectoryW(p); };
  struct Case {
    const char* call;
    const Remove& remove;
    const char* name;
    DWORD error;  // 0: removed
  };
  const Case cases[] = {
      {"DeleteFileW", delete_file, "file-link", 0},
      {"DeleteFileW", delete_file, "dangling", 0},
      {"DeleteFileW", delete_file, "out-link", 0},  // leads out, but the link itself is here
      {"DeleteFileW", delete_file, "ro-link", 0},   // the target's read-only bit is not the link's
      {"DeleteFileW", delete_file, "dir-link", ERROR_ACCESS_DENIED},
      {"RemoveDirectoryW", remove_directory, "dir-link", 0},
      {"RemoveDirectoryW", remove_directory, "file-link", ERROR_DIRECTORY},
      {"RemoveDirectoryW", remove_directory, "dangling", ERROR_DIRECTORY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.call) + " " + c.name);
    const WideString path = u"C:\\" + Widen(c.name);
    SetLastError(0);
    const BOOL removed = c.remove(path.c_str());
    EXPECT_EQ(removed ? 0 : GetLastError(), c.error);
    EXPECT_EQ(Exists(c.name), c.error != 0);
    ExpectCanariesIntact();
    Build();
  }
}

TEST_F(FileSystemLinksTest, TheCurrentDirectoryIsInUse) {
  {
    w32layer::CurrentDirectory here(u"C:\\target\\");
    fs::remove(root / "target" / "canary.txt");
    EXPECT_FALSE(RemoveDirectoryW(u"C:\\target"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    // Its link is another entry, and goes.
    EXPECT_TRUE(RemoveDirectoryW(u"C:\\dir-link"));
  }
  EXPECT_TRUE(RemoveDirectoryW(u"C:\\target"));
}
