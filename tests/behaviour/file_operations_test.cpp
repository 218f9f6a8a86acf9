// Copying, deleting and testing files through the exported functions.
#include <KPFileop64.h>
#include <gtest/gtest.h>

#include "fixtures/sandbox.h"

#ifndef _WIN32
#include <w32layer/control.h>
#endif

namespace {

class FileOperations : public ::testing::Test {
 protected:
  Sandbox box;
};

// A path of well over 260 characters below the sandbox.
WideString MakeLongDirectory(const Sandbox& box) {
  WideString dir = box.Root();
  for (char c : std::string("abc")) {
    dir += Widen("\\" + std::string(100, c));
    box.MakeDirectory(dir);
  }
  return dir;
}

// The entries of a directory, without "." and "..".
int EntriesIn(const WideString& dir) {
  WIN32_FIND_DATAW entry;
  HANDLE search = FindFirstFileW(LongForm(dir + Widen("\\*")).c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return -1;
  int count = 0;
  do count += entry.cFileName != Widen(".") && entry.cFileName != Widen("..");
  while (FindNextFileW(search, &entry));
  FindClose(search);
  return count;
}

}  // namespace

TEST_F(FileOperations, CopyHonoursTheFailIfExistsFlag) {
  box.WriteFile(box.Path("source.txt"), "new");
  box.WriteFile(box.Path("target.txt"), "old");
  EXPECT_EQ(KP_CopyFileW(box.Path("source.txt").c_str(), box.Path("target.txt").c_str(), 1), 0);
  EXPECT_EQ(box.ReadFile(box.Path("target.txt")), "old");
  EXPECT_NE(KP_CopyFileW(box.Path("source.txt").c_str(), box.Path("target.txt").c_str(), 0), 0);
  EXPECT_EQ(box.ReadFile(box.Path("target.txt")), "new");
  // Any nonzero flag asks for the refusal.
  EXPECT_EQ(KP_CopyFileW(box.Path("source.txt").c_str(), box.Path("target.txt").c_str(), 7), 0);
}

TEST_F(FileOperations, CopyAndDeletePathsLongerThan260) {
  const WideString dir = MakeLongDirectory(box);
  const WideString source = dir + Widen("\\source.txt");
  const WideString copy = dir + Widen("\\copy.txt");
  ASSERT_GT(copy.size(), 300u);
  box.WriteFile(source, "long");
  EXPECT_NE(KP_CopyFileW(source.c_str(), copy.c_str(), 1), 0);
  EXPECT_EQ(box.ReadFile(copy), "long");
  EXPECT_NE(KP_DeleteFileW(copy.c_str()), 0);
  EXPECT_FALSE(box.Exists(copy));
  // A path the caller already gave in long form is taken as it is.
  EXPECT_NE(KP_DeleteFileW(LongForm(source).c_str()), 0);
  EXPECT_FALSE(box.Exists(source));
}

TEST_F(FileOperations, ReadOnlyFileIsNotDeleted) {
  const WideString file = box.Path("locked.txt");
  box.WriteFile(file);
  box.SetReadOnly(file, true);
  EXPECT_EQ(KP_DeleteFileW(file.c_str()), 0);
  EXPECT_TRUE(box.IsFile(file));
  box.SetReadOnly(file, false);
  EXPECT_NE(KP_DeleteFileW(file.c_str()), 0);
}

TEST_F(FileOperations, RelativeNamesAreRefusedByCopyAndDelete) {
  box.WriteFile(box.Path("here.txt"));
  WCHAR previous[1024];
  ASSERT_GT(GetCurrentDirectoryW(1024, previous), 0u);
  ASSERT_TRUE(SetCurrentDirectoryW(box.Root().c_str()));
  struct Restore {
    const WCHAR* dir;
    ~Restore() { SetCurrentDirectoryW(dir); }
  } restore{previous};
  const WideString relative = Widen("here.txt");
  EXPECT_EQ(KP_FileExistW(relative.c_str()), 1);
  EXPECT_EQ(KP_CopyFileW(relative.c_str(), Widen("there.txt").c_str(), 0), 0);
  EXPECT_EQ(KP_DeleteFileW(relative.c_str()), 0);
  EXPECT_TRUE(box.IsFile(box.Path("here.txt")));
  EXPECT_FALSE(box.Exists(box.Path("there.txt")));
}

TEST_F(FileOperations, FileExist) {
  box.WriteFile(box.Path("file.txt"));
  box.MakeDirectory(box.Path("dir"));
  struct Case {
    WideString path;
    int exists;
  };
  const Case cases[] = {
      {box.Path("file.txt"), 1},
      {box.Path("dir"), 1},
      {box.Path("missing.txt"), 0},
      {box.Path("missing-dir\\file.txt"), 0},
      {LongForm(box.Path("file.txt")), 1},
      // Names that the system calls invalid (123) name no file.
      {box.Path("*.zzz"), 0},
      {box.Path("a<b"), 0},
      {box.Path("dir\a|b"), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Show(c.path));
    EXPECT_EQ(KP_FileExistW(c.path.c_str()), c.exists);
    std::string narrow(c.path.begin(), c.path.end());
    EXPECT_EQ(KP_FileExistA(narrow.c_str()), c.exists);
  }
  EXPECT_EQ(KP_FileExistW(nullptr), 0);
  EXPECT_EQ(KP_FileExistA(nullptr), 0);
}

TEST_F(FileOperations, NarrowFormsRefuseNullAndEmptyTexts) {
  box.WriteFile(box.Path("a.txt"));
  const WideString wide_a = box.Path("a.txt");
  const std::string a(wide_a.begin(), wide_a.end());
  EXPECT_EQ(KP_CopyFileA(nullptr, a.c_str(), 0), 0);
  EXPECT_EQ(KP_CopyFileA("", a.c_str(), 0), 0);
  EXPECT_EQ(KP_CopyFileA(a.c_str(), nullptr, 0), 0);
  EXPECT_EQ(KP_CopyFileA(a.c_str(), "", 0), 0);
  EXPECT_EQ(KP_DeleteFileA(nullptr), 0);
  EXPECT_EQ(KP_DeleteFileA(""), 0);
  EXPECT_EQ(KP_CopyFileW(nullptr, box.Path("b.txt").c_str(), 0), 0);
  EXPECT_EQ(KP_CopyFileW(box.Path("a.txt").c_str(), nullptr, 0), 0);
  EXPECT_EQ(KP_CopyFileW(box.Path("a.txt").c_str(), Widen("").c_str(), 0), 0);
  EXPECT_EQ(KP_DeleteFileW(nullptr), 0);
  EXPECT_TRUE(box.IsFile(box.Path("a.txt")));
}

TEST_F(FileOperations, NarrowBytesArriveAsTheUnitsOfTheirValue) {
  box.WriteFile(box.Path("source.txt"));
  const WideString source = box.Path("source.txt");
  const std::string narrow_source(source.begin(), source.end());
  std::string narrow_target(narrow_source.begin(), narrow_source.end() - 10);
  narrow_target += "caf\xE9.txt";  // byte 0xE9
  ASSERT_NE(KP_CopyFileA(narrow_source.c_str(), narrow_target.c_str(), 1), 0);
  const WideString wide_target = box.Path(Widen("caf\xE9.txt"));  // U+00E9
  EXPECT_EQ(KP_FileExistW(wide_target.c_str()), 1);
  EXPECT_TRUE(box.IsFile(wide_target));
  EXPECT_NE(KP_DeleteFileA(narrow_target.c_str()), 0);
  EXPECT_FALSE(box.Exists(wide_target));
}

TEST_F(FileOperations, FileExistAnswersForAPathOfAnyLength) {
  const WideString dir = MakeLongDirectory(box);
  // The euro sign: byte 0x80 in the ANSI code page that the narrow form is read in.
  const WideString file = dir + Widen("\\present.txt");
  const WideString euro = dir + Widen("\\sub") + static_cast<WCHAR>(0x20AC);
  ASSERT_GE(file.size(), static_cast<std::size_t>(MAX_PATH));
  box.WriteFile(file);
  box.MakeDirectory(euro);
  const std::string narrow_dir(dir.begin(), dir.end());
  struct Case {
    WideString wide;
    std::string narrow;
    int exists;
  };
  for (const Case& c : {
           Case{file, narrow_dir + "\\present.txt", 1},
           Case{euro, narrow_dir + "\\sub\x80", 1},
           Case{dir, narrow_dir, 1},
           Case{dir + Widen("\\absent.txt"), narrow_dir + "\\absent.txt", 0},     // 206 or 3 first
           Case{dir + Widen("\\absent\\x.txt"), narrow_dir + "\\absent\\x.txt", 0},
           Case{LongForm(euro), "\\\\?\\" + narrow_dir + "\\sub\x80", 1},
           Case{LongForm(dir + Widen("\\absent.txt")), "\\\\?\\" + narrow_dir + "\\absent.txt", 0},
       }) {
    SCOPED_TRACE(c.narrow);
    EXPECT_EQ(KP_FileExistW(c.wide.c_str()), c.exists);
    EXPECT_EQ(KP_FileExistA(c.narrow.c_str()), c.exists);
  }
}

TEST_F(FileOperations, NarrowExistenceReadsTheAnsiCodePageWhileTheOtherFormsWidenBytes) {
  box.MakeDirectory(box.Path(WideString(1, static_cast<WCHAR>(0x20AC))));  // the euro sign
  const WideString root = box.Root();
  const std::string narrow = std::string(root.begin(), root.end()) + "\\\x80";
  // Byte 0x80 is U+20AC in code page 1252, and U+0080 when widened byte for byte.
  EXPECT_EQ(KP_FileExistA(narrow.c_str()), 1);
  EXPECT_EQ(KP_DirExistA(narrow.c_str()), 0);
}

TEST_F(FileOperations, ValuesBelow0x10000AreNoTextAndAreNotRead) {
  box.WriteFile(box.Path("a.txt"));
  box.MakeDirectory(box.Path("dir"));
  const WideString wide_a = box.Path("a.txt"), wide_dir = box.Path("dir");
  const std::string a(wide_a.begin(), wide_a.end()), dir(wide_dir.begin(), wide_dir.end());
  for (uintptr_t value : {uintptr_t{1}, uintptr_t{105}, uintptr_t{0xFFFF}}) {
    SCOPED_TRACE(value);
    const auto* n = reinterpret_cast<LPCSTR>(value);
    const auto* w = reinterpret_cast<LPCWSTR>(value);
    EXPECT_EQ(KP_CopyFileA(a.c_str(), n, 0), 0);
    EXPECT_EQ(KP_CopyFileA(n, a.c_str(), 0), 0);
    EXPECT_EQ(KP_CopyFileW(wide_a.c_str(), w, 0), 0);
    EXPECT_EQ(KP_CopyFileW(w, wide_a.c_str(), 0), 0);
    EXPECT_EQ(KP_DeleteFileA(n), 0);
    EXPECT_EQ(KP_DeleteFileW(w), 0);
    EXPECT_EQ(KP_FileExistA(n), 0);
    EXPECT_EQ(KP_FileExistW(w), 0);
    EXPECT_EQ(KP_DirExistA(n), 0);
    EXPECT_EQ(KP_DirExistW(w), 0);
    EXPECT_EQ(KP_CreateDirectoryA(n, nullptr), 0);
    EXPECT_EQ(KP_CreateDirectoryW(w, nullptr), 0);
    EXPECT_EQ(KP_IsDirEmptyA(n), 0);
    EXPECT_EQ(KP_IsDirEmptyW(w), 0);
    EXPECT_EQ(KP_DeleteDirectoryA(n, 1, nullptr, nullptr), 0);
    // A title is text too, also where no window would show it.
    EXPECT_EQ(KP_DeleteDirectoryA(dir.c_str(), 1, nullptr, n), 0);
    EXPECT_EQ(KP_DeleteDirectoryW(wide_dir.c_str(), 1, nullptr, w), 0);
  }
  EXPECT_TRUE(box.IsFile(box.Path("a.txt")));
  EXPECT_TRUE(box.IsDirectory(box.Path("dir")));
}

// A copy of a read-only file is read-only too: when it cannot be put in place, it must
// still go.
TEST_F(FileOperations, ACopyThatCannotBePlacedLeavesNothingBesideAlsoOfAReadOnlyFile) {
  box.MakeDirectory(box.Path("folder"));
  const WideString source = box.Path("folder\\locked.txt");
  box.WriteFile(source, "locked");
  box.SetReadOnly(source, true);
  // A name the system refuses: the copy beside it is made, the rename then fails.
  EXPECT_EQ(KP_CopyFileW(source.c_str(), box.Path("folder\\?").c_str(), 0), 0);
  EXPECT_EQ(EntriesIn(box.Path("folder")), 1) << "a copy of its own is left beside the target";
  box.SetReadOnly(source, false);
}

// A copy onto an existing file that runs out of space part-way leaves the old file as it
// was, and nothing of its own beside it. Under Wine on N:, a drive of 1 MiB; on the layer
// the second 64 KiB of the copy meet a full disk.
TEST_F(FileOperations, ACopyThatRunsOutOfSpaceKeepsTheOldTarget) {
#ifdef _WIN32
  if (GetFileAttributesW(L"N:\\kp-full-drive") == INVALID_FILE_ATTRIBUTES)
    GTEST_SKIP() << "no full drive N: here (cmake/wine-server.sh mounts it only as root)";
  const WideString folder = Widen("N:\\full");
#else
  const WideString folder = box.Path("full");
#endif
  const WideString source = box.Path("big.bin");
  const WideString target = folder + Widen("\\target.bin");
  const std::string old(4000, 'o');
  box.WriteFile(source, std::string(3 << 20, 'n'));
  box.MakeDirectory(folder);
  box.WriteFile(target, old);
  {
#ifndef _WIN32
    w32layer::FaultInjection full("CopyFileW.write", 2, ERROR_DISK_FULL);
#endif
    EXPECT_EQ(KP_CopyFileW(source.c_str(), target.c_str(), 0), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
  }
  EXPECT_TRUE(box.ReadFile(target) == old) << "the old target changed";
  EXPECT_EQ(EntriesIn(folder), 1) << "a copy of its own is left beside the target";
  // With room again the same copy replaces the target.
  box.WriteFile(source, "new");
  EXPECT_NE(KP_CopyFileW(source.c_str(), target.c_str(), 0), 0);
  EXPECT_EQ(box.ReadFile(target), "new");
  EXPECT_EQ(EntriesIn(folder), 1);
#ifdef _WIN32
  DeleteFileW(LongForm(target).c_str());  // N: outlives the sandbox
  RemoveDirectoryW(LongForm(folder).c_str());
#endif
}

// A reserved device name as the last name of an ordinary path names the device, whatever
// the directory, with an extension or trailing spaces too; the "\\?\" form names the entry.
TEST_F(FileOperations, ReservedDeviceNamesNameTheDevice) {
  box.MakeDirectory(box.Path("dir"));
  for (const char* name : {"nul", "NUL.txt", "nul .txt", "Aux.txt", "com1", "lpt9.log", "con"}) {
    SCOPED_TRACE(name);
    const WideString path = box.Path(std::string("dir\\") + name);
    const std::string narrow(path.begin(), path.end());
    EXPECT_EQ(GetFileAttributesW(path.c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_EQ(KP_FileExistW(path.c_str()), 1);
    EXPECT_EQ(KP_FileExistA(narrow.c_str()), 1);
    EXPECT_FALSE(box.Exists(path));  // no entry by that name (the fixture looks in the long form)
  }
  // The directory before the name must be there; COM0 and a name on the way are ordinary.
  for (const char* name : {"missing\\nul", "nul\\file.txt", "com0"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(KP_FileExistW(box.Path(std::string("dir\\") + name).c_str()), 0);
  }

  // The null device takes any disposition and discards what is written to it.
  const WideString null = box.Path("dir\\nul.txt");
  HANDLE device = CreateFileW(null.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(device, INVALID_HANDLE_VALUE);
  DWORD done = 0;
  char buffer[4];
  EXPECT_TRUE(WriteFile(device, "abc", 3, &done, nullptr));
  EXPECT_EQ(done, 3u);
  EXPECT_TRUE(ReadFile(device, buffer, sizeof buffer, &done, nullptr));
  EXPECT_EQ(done, 0u);
  CloseHandle(device);
  box.WriteFile(box.Path("source.txt"), "data");
  EXPECT_TRUE(CopyFileW(box.Path("source.txt").c_str(), null.c_str(), FALSE));
  SetLastError(0);
  EXPECT_FALSE(DeleteFileW(null.c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(box.Exists(null));

  // The long form makes and removes entries by those names like any other.
  const WideString entry = box.Path("dir\\aux.txt");
  box.WriteFile(entry, "entry");
  EXPECT_EQ(box.ReadFile(entry), "entry");
  EXPECT_TRUE(DeleteFileW(LongForm(entry).c_str()));
  EXPECT_FALSE(box.Exists(entry));
  EXPECT_TRUE(CreateDirectoryW(LongForm(box.Path("dir\\nul")).c_str(), nullptr));
  EXPECT_TRUE(box.IsDirectory(box.Path("dir\\nul")));
  EXPECT_EQ(GetFileAttributesW(box.Path("dir\\nul").c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));  // still the device
  EXPECT_TRUE(RemoveDirectoryW(LongForm(box.Path("dir\\nul")).c_str()));
}
