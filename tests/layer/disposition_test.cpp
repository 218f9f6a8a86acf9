// Deletion through a handle: the classic mark that waits for the object's last handle,
// POSIX semantics that remove the name at once, what refuses either, and what a pending
// deletion refuses to others.
#include <gtest/gtest.h>
#include <w32layer/control.h>

#include <filesystem>

#include "fixtures/host_files.h"
#include "fixtures/layer_fixture.h"
#include "layer/handle_helpers.h"

namespace fs = std::filesystem;
using namespace handles;

namespace {

constexpr DWORD kDelete = DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
constexpr DWORD kMark = FILE_DISPOSITION_FLAG_DELETE;
constexpr DWORD kPosix = FILE_DISPOSITION_FLAG_DELETE | FILE_DISPOSITION_FLAG_POSIX_SEMANTICS;
constexpr DWORD kIgnoreReadOnly = FILE_DISPOSITION_FLAG_IGNORE_READONLY_ATTRIBUTE;

class FileSystemDispositionTest : public HostTreeTest {
 protected:
  void MakeTree() override {
    WriteHostFile(root / "file.txt", "data");
    WriteHostFile(root / "ro.txt", "read-only");
    MakeHostFileReadOnly(root / "ro.txt");
    WriteHostFile(root / "full" / "canary.txt", "canary");
    fs::create_directories(root / "empty");
    fs::create_directory_symlink("full", root / "dir-link");
  }
  bool Exists(const std::string& name) const { return fs::exists(fs::symlink_status(root / name)); }
};

}  // namespace

TEST_F(FileSystemDispositionTest, TheEntryGoesAtOnceWithPosixSemanticsElseWithTheLastHandle) {
  struct Case {
    const char* name;
    DWORD flags;
    DWORD error;  // of the disposition
  };
  const Case cases[] = {
      {"file.txt", kMark, 0},
      {"file.txt", kPosix, 0},
      {"empty", kMark, 0},
      {"empty", kPosix, 0},
      {"full", kMark, ERROR_DIR_NOT_EMPTY},
      {"full", kPosix, ERROR_DIR_NOT_EMPTY},
      {"dir-link", kPosix, 0},  // the link, though what it leads to is not empty
      {"ro.txt", kMark, ERROR_ACCESS_DENIED},
      {"ro.txt", kPosix, ERROR_ACCESS_DENIED},
      {"ro.txt", kPosix | kIgnoreReadOnly, 0},
      {"ro.txt", kMark | kIgnoreReadOnly, 0},
      {"file.txt", FILE_DISPOSITION_FLAG_POSIX_SEMANTICS, 0},  // without DELETE: kept
      {"file.txt", kMark | FILE_DISPOSITION_FLAG_ON_CLOSE, ERROR_NOT_SUPPORTED},
      {"file.txt", kMark | 0x100, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " flags " + std::to_string(c.flags));
    const WideString path = u"C:\\" + Widen(c.name);
    Handle deleter = OpenPath(path, kDelete);
    Handle other = OpenPath(path, FILE_READ_ATTRIBUTES);
    ASSERT_TRUE(deleter && other);
    EXPECT_EQ(Dispose(deleter.Get(), c.flags), c.error);
    const bool deletes = !c.error && (c.flags & FILE_DISPOSITION_FLAG_DELETE);
    const bool at_once = deletes && (c.flags & FILE_DISPOSITION_FLAG_POSIX_SEMANTICS);
    EXPECT_EQ(Exists(c.name), !at_once);
    // The mark is the object's: every handle shows it.
    EXPECT_EQ(DeletePending(other.Get()), deletes);
    EXPECT_EQ(DeletePending(deleter.Get()), deletes);
    deleter.Close();
    EXPECT_EQ(Exists(c.name), !at_once);  // another handle is still open
    other.Close();
    EXPECT_EQ(Exists(c.name), !deletes);
    EXPECT_EQ(ReadHostFile(root / "full" / "canary.txt"), "canary");
    Rebuild();
  }
}

TEST_F(FileSystemDispositionTest, APendingDeletionRefusesNewOpensUntilItIsTakenBack) {
  Handle deleter = OpenPath(u"C:\\file.txt", kDelete);
  Handle parent = OpenPath(u"C:\\", FILE_LIST_DIRECTORY);
  ASSERT_EQ(Dispose(deleter.Get(), kMark), 0u);
  struct Refusal {
    const char* call;
    bool (*refused)();
  };
  const Refusal refusals[] = {
      {"CreateFileW", [] { return !OpenPath(u"C:\\file.txt", FILE_READ_ATTRIBUTES); }},
      {"GetFileAttributesW", [] { return GetFileAttributesW(u"C:\\file.txt") == INVALID_FILE_ATTRIBUTES; }},
      {"DeleteFileW", [] { return !DeleteFileW(u"C:\\file.txt"); }},
      {"MoveFileExW", [] { return !MoveFileExW(u"C:\\file.txt", u"C:\\moved.txt", 0); }},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.call);
    EXPECT_TRUE(r.refused());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  }
  Handle again;
  EXPECT_EQ(OpenRelative(parent.Get(), u"file.txt", FILE_READ_ATTRIBUTES, 0, again), STATUS_DELETE_PENDING);
  EXPECT_EQ(OpenRelative(deleter.Get(), u"", FILE_READ_ATTRIBUTES, 0, again), STATUS_DELETE_PENDING);
  // A search still lists it.
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW(u"C:\\file.txt", &found);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  FindClose(search);
  // Taken back (Ex with no flag, or the classic FALSE), the entry opens and stays.
  ASSERT_EQ(Dispose(deleter.Get(), FILE_DISPOSITION_FLAG_DO_NOT_DELETE), 0u);
  EXPECT_EQ(GetFileAttributesW(u"C:\\file.txt"), static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
  FILE_DISPOSITION_INFO classic{TRUE};
  ASSERT_TRUE(SetFileInformationByHandle(deleter.Get(), FileDispositionInfo, &classic, sizeof classic));
  classic.DeleteFile = FALSE;
  ASSERT_TRUE(SetFileInformationByHandle(deleter.Get(), FileDispositionInfo, &classic, sizeof classic));
  deleter.Close();
  EXPECT_TRUE(Exists("file.txt"));
  // Without DELETE, neither form is taken; a record too small for the flags: 24.
  Handle reader = OpenPath(u"C:\\file.txt", FILE_READ_ATTRIBUTES);
  EXPECT_EQ(Dispose(reader.Get(), kPosix), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  FILE_DISPOSITION_INFO_EX ex{kMark};
  Handle writer = OpenPath(u"C:\\file.txt", kDelete);
  EXPECT_FALSE(SetFileInformationByHandle(writer.Get(), FileDispositionInfoEx, &ex, sizeof ex - 1));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_LENGTH));
}

TEST_F(FileSystemDispositionTest, PosixDeletionEmptiesTheParentWhileHandlesStayOpen) {
  // A walk that lists a directory, removes its entry through the entry's handle and then
  // the directory, with the listing handle still open.
  Handle lister = OpenPath(u"C:\\full", FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES);
  Handle child;
  ASSERT_EQ(OpenRelative(lister.Get(), u"canary.txt", kDelete, FILE_NON_DIRECTORY_FILE, child), STATUS_SUCCESS);
  Handle reader = OpenPath(u"C:\\full\\canary.txt", GENERIC_READ, 0);
  ASSERT_EQ(Dispose(child.Get(), kPosix), 0u);
  EXPECT_FALSE(Exists("full/canary.txt"));
  // The open reader still reads the nameless file.
  char buffer[8] = {};
  DWORD read = 0;
  EXPECT_TRUE(ReadFile(reader.Get(), buffer, sizeof buffer, &read, nullptr));
  EXPECT_EQ(std::string(buffer, read), "canary");
  Handle self;
  ASSERT_EQ(OpenRelative(lister.Get(), u"", kDelete, FILE_DIRECTORY_FILE, self), STATUS_SUCCESS);
  EXPECT_EQ(Dispose(self.Get(), kPosix), 0u);
  EXPECT_FALSE(Exists("full"));
  // A second mark on what has no name left changes nothing.
  EXPECT_EQ(Dispose(child.Get(), kPosix), 0u);
}
