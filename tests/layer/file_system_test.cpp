// The layer's file system: Win32 path parsing, error values, read-only files, searches.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <w32layer/control.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/host_files.h"
#include "fixtures/layer_fixture.h"
#include "fixtures/wide.h"

namespace fs = std::filesystem;

namespace {

constexpr DWORD kFile = FILE_ATTRIBUTE_ARCHIVE;
constexpr DWORD kDirectory = FILE_ATTRIBUTE_DIRECTORY;
constexpr DWORD kDriveRoot = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

// What a call answered: its value, and the last error when it failed.
struct Outcome {
  DWORD value;
  DWORD error;
  bool operator==(const Outcome&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Outcome& o) {
  return out << "{0x" << std::hex << o.value << std::dec << ", error " << o.error << "}";
}
Outcome Ok(DWORD value) { return {value, 0}; }
Outcome Failed(DWORD error) { return {INVALID_FILE_ATTRIBUTES, error}; }

Outcome AttributesOf(const WideString& path) {
  SetLastError(0);
  const DWORD value = GetFileAttributesW(path.c_str());
  return {value, value == INVALID_FILE_ATTRIBUTES ? GetLastError() : 0};
}

// 0 when the call succeeded, else its last error.
DWORD ErrorOf(BOOL result) { return result ? 0 : GetLastError(); }

class FileSystemTest : public LayerTest {
 protected:
  w32layer::TemporaryDrive drive{'C'};

  std::string Host(const std::string& relative) const { return drive.HostPath(relative); }
  void Write(const std::string& relative, const std::string& contents = "data") const {
    WriteHostFile(Host(relative), contents);
  }
  std::string Read(const std::string& relative) const { return ReadHostFile(Host(relative)); }
  void MakeDirectories(const std::string& relative) const { fs::create_directories(Host(relative)); }
  bool Exists(const std::string& relative) const { return fs::exists(fs::symlink_status(Host(relative))); }
};

struct PathCase {
  const char16_t* path;
  Outcome expected;
};

void ExpectAttributes(const std::vector<PathCase>& cases) {
  for (const PathCase& c : cases) {
    SCOPED_TRACE(Show(c.path));
    EXPECT_EQ(AttributesOf(c.path), c.expected);
  }
}

}  // namespace

TEST_F(FileSystemTest, OrdinaryPathsAreNormalised) {
  Write("dir/sub/file.txt");
  Write("top.txt");
  ExpectAttributes({
      {u"C:\\dir\\sub\\file.txt", Ok(kFile)},
      {u"c:/dir/sub/file.txt", Ok(kFile)},                    // '/' separates too
      {u"C:\\dir\\\\sub//\\file.txt", Ok(kFile)},              // runs count as one
      {u"C:\\dir\\.\\sub\\..\\sub\\file.txt", Ok(kFile)},
      {u"C:\\..\\..\\top.txt", Ok(kFile)},                     // ".." stops at the root
      {u"C:\\dir\\..\\..\\..\\dir\\sub\\file.txt", Ok(kFile)},
      {u"C:\\dir\\sub\\file.txt. . .", Ok(kFile)},             // the last name loses dots and spaces
      {u"C:\\dir.\\sub\\file.txt", Ok(kFile)},                 // a middle name loses one period
      {u"C:\\dir..\\sub\\file.txt", Failed(ERROR_PATH_NOT_FOUND)},  // ... but only a single one
      {u"C:\\dir \\sub\\file.txt", Failed(ERROR_PATH_NOT_FOUND)},   // ... and no spaces
      {u"C:\\DIR\\Sub\\FILE.txt", Ok(kFile)},                  // names are matched without case
      {u"C:\\dir\\", Ok(kDirectory)},
      {u"C:\\dir\\sub\\..", Ok(kDirectory)},
      {u"C:\\", Ok(kDriveRoot)},
      {u"C:", Ok(kDriveRoot)},                                 // the current directory of C
  });
}

TEST_F(FileSystemTest, VerbatimPathsAreTakenLiterally) {
  Write("dir/sub/file.txt");
  Write("dir/dots.");
  ExpectAttributes({
      {u"\\\\?\\C:\\dir\\sub\\file.txt", Ok(kFile)},
      {u"\\\\?\\c:\\DIR\\sub\\file.txt", Ok(kFile)},
      {u"\\\\?\\C:\\", Ok(kDriveRoot)},
      {u"\\\\?\\C:\\dir\\dots.", Ok(kFile)},                   // no trimming: the name has its dot
      {u"\\\\?\\C:\\dir\\sub\\file.txt.", Failed(ERROR_FILE_NOT_FOUND)},
      {u"\\\\?\\C:\\dir\\.\\sub\\file.txt", Failed(ERROR_INVALID_NAME)},   // no collapsing
      {u"\\\\?\\C:\\dir\\sub\\..\\sub\\file.txt", Failed(ERROR_INVALID_NAME)},
      {u"\\\\?\\C:\\dir\\\\sub\\file.txt", Failed(ERROR_INVALID_NAME)},
      {u"\\\\?\\C:\\dir/sub/file.txt", Failed(ERROR_INVALID_NAME)},        // '/' is no separator
      {u"\\\\?\\C:/dir/sub/file.txt", Failed(ERROR_FILE_NOT_FOUND)},       // ... so this is no volume
      {u"\\\\?\\C:", Failed(ERROR_INVALID_PARAMETER)},  // the volume itself, as Windows answers
      {u"\\\\?\\dir\\sub\\file.txt", Failed(ERROR_PATH_NOT_FOUND)},
      {u"\\\\?\\file.txt", Failed(ERROR_FILE_NOT_FOUND)},
      {u"\\\\?\\", Failed(ERROR_INVALID_NAME)},
  });
}

TEST_F(FileSystemTest, ErrorValues) {
  Write("dir/file.txt");
  ExpectAttributes({
      {u"C:\\dir\\missing.txt", Failed(ERROR_FILE_NOT_FOUND)},
      {u"C:\\missing\\file.txt", Failed(ERROR_PATH_NOT_FOUND)},
      {u"C:\\dir\\file.txt\\below", Failed(ERROR_PATH_NOT_FOUND)},  // a file on the way
      {u"C:\\dir\\file.txt\\", Failed(ERROR_INVALID_NAME)},
      {u"C:\\dir\\f*.txt", Failed(ERROR_INVALID_NAME)},
      {u"C:\\dir\\a<b", Failed(ERROR_INVALID_NAME)},
      {u"C:\\dir\\a:stream", Failed(ERROR_INVALID_NAME)},
      {u"Q:\\file.txt", Failed(ERROR_PATH_NOT_FOUND)},              // a drive without a directory
      {u"", Failed(ERROR_PATH_NOT_FOUND)},
      {u"\\\\server\\share\\file.txt", Failed(ERROR_BAD_NETPATH)},
      {u"\\\\?\\UNC\\server\\share\\file.txt", Failed(ERROR_BAD_NETPATH)},
  });
  EXPECT_EQ(AttributesOf(Widen(std::string(256, 'n'))), Failed(ERROR_INVALID_NAME));  // > 255 units
}

TEST_F(FileSystemTest, RelativePathsUseTheCurrentDirectory) {
  Write("dir/sub/file.txt");
  Write("dir/here.txt");
  Write("top.txt");
  w32layer::TemporaryDrive other('D');
  std::ofstream(other.HostPath("on-d.txt")) << "d";
  w32layer::CurrentDirectory current(u"C:\\Dir\\");
  WCHAR buffer[MAX_PATH];
  ASSERT_EQ(GetCurrentDirectoryW(MAX_PATH, buffer), 6u);
  EXPECT_EQ(Show(buffer), "C:\\Dir");  // kept as given, without the trailing backslash
  EXPECT_EQ(GetCurrentDirectoryW(3, buffer), 7u);  // too small: the room needed
  ExpectAttributes({
      {u"here.txt", Ok(kFile)},
      {u"sub\\file.txt", Ok(kFile)},
      {u"..\\top.txt", Ok(kFile)},
      {u"\\top.txt", Ok(kFile)},     // root-relative
      {u"C:here.txt", Ok(kFile)},    // drive-relative, on the current directory's drive
      {u"D:on-d.txt", Ok(kFile)},    // another drive: relative to its root
      {u"D:..\\on-d.txt", Ok(kFile)},
  });
  EXPECT_EQ(ErrorOf(SetCurrentDirectoryW(u"C:\\dir\\here.txt")), ERROR_DIRECTORY);
  EXPECT_EQ(ErrorOf(SetCurrentDirectoryW(u"C:\\none")), ERROR_FILE_NOT_FOUND);
  ASSERT_TRUE(SetCurrentDirectoryW(u"sub"));
  EXPECT_EQ(AttributesOf(u"file.txt"), Ok(kFile));
}

TEST_F(FileSystemTest, OrdinaryPathsStopAtMaxPathVerbatimOnesDoNot) {
  // C: and five names of 50 and 51 units with their backslashes: 258 units.
  std::string relative, windows = "C:";
  for (int i = 0; i < 5; ++i) {
    const std::string name(i < 4 ? 50 : 51, 'n');
    relative += (i ? "/" : "") + name;
    windows += "\\" + name;
  }
  MakeDirectories(relative);
  ASSERT_EQ(windows.size(), 258u);
  EXPECT_EQ(AttributesOf(Widen(windows)), Ok(kDirectory));
  EXPECT_EQ(AttributesOf(Widen(windows + "\\")), Ok(kDirectory));  // 259
  Write(relative + "/x");
  EXPECT_EQ(AttributesOf(Widen(windows + "\\x")), Failed(ERROR_PATH_NOT_FOUND));  // 260
  EXPECT_EQ(AttributesOf(Widen("\\\\?\\" + windows + "\\x")), Ok(kFile));
  // A new directory has to leave room for an 8.3 name.
  EXPECT_EQ(ErrorOf(CreateDirectoryW(Widen(windows.substr(0, 248)).c_str(), nullptr)),
            ERROR_FILENAME_EXCED_RANGE);
  EXPECT_TRUE(CreateDirectoryW(Widen("\\\\?\\" + windows + "\\deeper").c_str(), nullptr));
  EXPECT_TRUE(fs::is_directory(Host(relative + "/deeper")));
}

TEST_F(FileSystemTest, NoPathLeavesItsVolume) {
  // A directory beside the drive's root, and links that lead there.
  const fs::path outside = fs::path(drive.HostRoot()).parent_path() /
                           (fs::path(drive.HostRoot()).filename().string() + "-outside");
  fs::create_directories(outside);
  std::ofstream(outside / "secret.txt") << "secret";
  fs::create_directory_symlink(outside, Host("absolute"));
  fs::create_directory_symlink("../" + outside.filename().string(), Host("relative"));
  fs::create_symlink(outside / "secret.txt", Host("file-link"));
  MakeDirectories("dir");
  fs::create_directory_symlink("dir", Host("inner"));  // a link that stays inside is fine
  Write("dir/in.txt");

  for (const char16_t* path : {u"C:\\absolute\\secret.txt", u"C:\\relative\\secret.txt", u"C:\\file-link",
                               u"\\\\?\\C:\\relative\\secret.txt"}) {
    SCOPED_TRACE(Show(path));
    const bool link_itself = std::u16string_view(path) == u"C:\\file-link";
    // A link in the last name is reported as itself, as Windows reports a symbolic link;
    // nothing of what lies beyond it is looked at.
    EXPECT_EQ(AttributesOf(path), link_itself ? Ok(FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_REPARSE_POINT)
                                              : Failed(ERROR_ACCESS_DENIED));
    EXPECT_EQ(ErrorOf(CopyFileW(path, u"C:\\copy.txt", FALSE)), ERROR_ACCESS_DENIED);
    EXPECT_EQ(ErrorOf(SetFileAttributesW(path, FILE_ATTRIBUTE_READONLY)), ERROR_ACCESS_DENIED);
  }
  EXPECT_EQ(ErrorOf(DeleteFileW(u"C:\\absolute\\secret.txt")), ERROR_ACCESS_DENIED);
  EXPECT_EQ(ErrorOf(CreateDirectoryW(u"C:\\relative\\new", nullptr)), ERROR_ACCESS_DENIED);
  EXPECT_EQ(ErrorOf(CopyFileW(u"C:\\dir\\in.txt", u"C:\\absolute\\planted.txt", FALSE)), ERROR_ACCESS_DENIED);
  WIN32_FIND_DATAW found;
  EXPECT_EQ(FindFirstFileW(u"C:\\absolute\\*", &found), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // ".." never climbs above the root; in a verbatim path it is refused.
  const std::u16string beside = u"C:\\..\\" + Widen(outside.filename().string()) + u"\\secret.txt";
  EXPECT_EQ(AttributesOf(beside), Failed(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(AttributesOf(u"\\\\?\\C:\\..\\x"), Failed(ERROR_INVALID_NAME));
  EXPECT_EQ(AttributesOf(u"C:\\inner\\in.txt"), Ok(kFile));
  // Deleting the link to a file removes the link, never what it points to.
  EXPECT_TRUE(DeleteFileW(u"C:\\file-link"));
  EXPECT_FALSE(Exists("file-link"));
  EXPECT_EQ(fs::file_size(outside / "secret.txt"), 6u);
  EXPECT_FALSE(fs::exists(outside / "new"));
  EXPECT_FALSE(fs::exists(outside / "planted.txt"));
  fs::remove_all(outside);
}

TEST_F(FileSystemTest, ReadOnlyIsEnforced) {
  Write("ro.txt", "kept");
  Write("source.txt", "new");
  ASSERT_TRUE(SetFileAttributesW(u"C:\\ro.txt", FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(AttributesOf(u"C:\\ro.txt"), Ok(FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(ErrorOf(DeleteFileW(u"C:\\ro.txt")), ERROR_ACCESS_DENIED);
  EXPECT_EQ(ErrorOf(CopyFileW(u"C:\\source.txt", u"C:\\ro.txt", FALSE)), ERROR_ACCESS_DENIED);
  EXPECT_EQ(Read("ro.txt"), "kept");
  // A copy keeps the attributes: the new file is read-only too.
  ASSERT_TRUE(CopyFileW(u"C:\\ro.txt", u"C:\\ro-copy.txt", TRUE));
  EXPECT_EQ(AttributesOf(u"C:\\ro-copy.txt"), Ok(FILE_ATTRIBUTE_READONLY));
  // Hidden targets are not overwritten either.
  Write("hidden.txt", "kept");
  ASSERT_TRUE(SetFileAttributesW(u"C:\\hidden.txt", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_EQ(AttributesOf(u"C:\\hidden.txt"), Ok(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_EQ(ErrorOf(CopyFileW(u"C:\\source.txt", u"C:\\hidden.txt", FALSE)), ERROR_ACCESS_DENIED);
  EXPECT_EQ(Read("hidden.txt"), "kept");
  // Cleared, the file is NORMAL and goes.
  ASSERT_TRUE(SetFileAttributesW(u"C:\\ro.txt", FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(AttributesOf(u"C:\\ro.txt"), Ok(FILE_ATTRIBUTE_NORMAL));
  EXPECT_TRUE(DeleteFileW(u"C:\\ro.txt"));
  EXPECT_FALSE(Exists("ro.txt"));
  // A read-only directory is not removed.
  MakeDirectories("ro-dir");
  ASSERT_TRUE(SetFileAttributesW(u"C:\\ro-dir", FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(AttributesOf(u"C:\\ro-dir"), Ok(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(ErrorOf(RemoveDirectoryW(u"C:\\ro-dir")), ERROR_ACCESS_DENIED);
}

TEST_F(FileSystemTest, AttributesOfASettledFileShowEveryChange) {
  // A file unchanged for a while, queried more than once, then changed by the layer and
  // beside it: each query shows the change at once.
  Write("settled.txt");
  MakeDirectories("settled-dir");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const std::string host = Host("settled.txt");
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(AttributesOf(u"C:\\settled.txt"), Ok(kFile));
    EXPECT_EQ(AttributesOf(u"C:\\settled-dir"), Ok(kDirectory));
  }
  ASSERT_TRUE(SetFileAttributesW(u"C:\\settled.txt", FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(AttributesOf(u"C:\\settled.txt"), Ok(FILE_ATTRIBUTE_HIDDEN));
  const unsigned char system[4] = {FILE_ATTRIBUTE_SYSTEM, 0, 0, 0};
  ASSERT_EQ(setxattr(host.c_str(), "user.w32layer.attributes", system, sizeof system, 0), 0);
  EXPECT_EQ(AttributesOf(u"C:\\settled.txt"), Ok(FILE_ATTRIBUTE_SYSTEM));
  ASSERT_EQ(removexattr(host.c_str(), "user.w32layer.attributes"), 0);
  EXPECT_EQ(AttributesOf(u"C:\\settled.txt"), Ok(kFile));
  ASSERT_EQ(setxattr(Host("settled-dir").c_str(), "user.w32layer.attributes", system, sizeof system, 0), 0);
  EXPECT_EQ(AttributesOf(u"C:\\settled-dir"), Ok(kDirectory | FILE_ATTRIBUTE_SYSTEM));
}

TEST_F(FileSystemTest, CopyFile) {
  Write("a.txt", "first");
  Write("b.txt", "second");
  MakeDirectories("dir");
  const auto written = fs::last_write_time(Host("a.txt")) - std::chrono::hours(24);
  fs::last_write_time(Host("a.txt"), written);

  SetLastError(ERROR_FILE_EXISTS);
  ASSERT_TRUE(CopyFileW(u"C:\\a.txt", u"C:\\dir\\new.txt", TRUE));
  EXPECT_EQ(GetLastError(), 0u) << "a copy leaves the last error 0, as on Windows";
  EXPECT_EQ(Read("dir/new.txt"), "first");
  EXPECT_EQ(fs::last_write_time(Host("dir/new.txt")), written);
  EXPECT_EQ(ErrorOf(CopyFileW(u"C:\\a.txt", u"C:\\b.txt", TRUE)), ERROR_FILE_EXISTS);
  EXPECT_EQ(Read("b.txt"), "second");
  ASSERT_TRUE(CopyFileW(u"C:\\a.txt", u"C:\\B.TXT", FALSE));  // the existing entry, whatever its case
  EXPECT_EQ(Read("b.txt"), "first");
  EXPECT_FALSE(Exists("B.TXT"));

  struct Case {
    const char16_t* from;
    const char16_t* to;
    BOOL fail_if_exists;
    DWORD error;
  };
  for (const Case& c : {
           Case{u"C:\\missing.txt", u"C:\\x.txt", FALSE, ERROR_FILE_NOT_FOUND},
           Case{u"C:\\none\\a.txt", u"C:\\x.txt", FALSE, ERROR_PATH_NOT_FOUND},
           Case{u"C:\\dir", u"C:\\x.txt", FALSE, ERROR_ACCESS_DENIED},
           Case{u"C:\\a.txt", u"C:\\none\\x.txt", FALSE, ERROR_PATH_NOT_FOUND},
           Case{u"C:\\a.txt", u"C:\\dir", FALSE, ERROR_ACCESS_DENIED},
           Case{u"C:\\a.txt\\", u"C:\\x.txt", FALSE, ERROR_INVALID_NAME},
           // Onto itself: refused, and the file keeps its contents.
           Case{u"C:\\a.txt", u"c:\\A.txt", FALSE, ERROR_SHARING_VIOLATION},
       }) {
    SCOPED_TRACE(Show(c.from) + " -> " + Show(c.to));
    EXPECT_EQ(ErrorOf(CopyFileW(c.from, c.to, c.fail_if_exists)), c.error);
  }
  EXPECT_EQ(Read("a.txt"), "first");
  EXPECT_FALSE(Exists("x.txt"));
}

// A full disk part-way through a copy: an existing target has been cut short and keeps
// the chunks written before; a new one does not stay.
TEST_F(FileSystemTest, CopyFailsPartWayOnAFullDisk) {
  const std::string source(3 * 65536 + 10, 's');
  Write("source.bin", source);
  Write("old.bin", std::string(500000, 'o'));
  {
    w32layer::FaultInjection full("CopyFileW.write", 2, ERROR_DISK_FULL);
    w32layer::TraceRecorder trace;
    EXPECT_EQ(ErrorOf(CopyFileW(u"C:\\source.bin", u"C:\\old.bin", FALSE)), ERROR_DISK_FULL);
    EXPECT_EQ(trace.Names(), std::vector<std::string>{"CopyFileW"});  // the point is no call
  }
  EXPECT_EQ(Read("old.bin"), source.substr(0, 65536));
  {
    w32layer::FaultInjection full("CopyFileW.write", 1, ERROR_DISK_FULL);
    EXPECT_EQ(ErrorOf(CopyFileW(u"C:\\source.bin", u"C:\\new.bin", FALSE)), ERROR_DISK_FULL);
  }
  EXPECT_FALSE(Exists("new.bin"));
  ASSERT_TRUE(CopyFileW(u"C:\\source.bin", u"C:\\old.bin", FALSE));
  EXPECT_EQ(Read("old.bin"), source);
}

// Names are matched without case as the file system matches them: by the simple upper
// case of each unit, which leaves the dotless i and the long s alone.
TEST_F(FileSystemTest, NamesMatchByTheFileSystemsUpperCase) {
  Write("\xC3\xA4.txt");      // ä
  Write("\xC4\xB1.txt");      // ı
  Write("\xC5\xBF.txt");      // ſ
  ExpectAttributes({
      {u"C:\\\u00C4.TXT", Ok(kFile)},
      {u"C:\\\u0131.txt", Ok(kFile)},
      {u"C:\\I.txt", Failed(ERROR_FILE_NOT_FOUND)},
      {u"C:\\i.txt", Failed(ERROR_FILE_NOT_FOUND)},
      {u"C:\\S.txt", Failed(ERROR_FILE_NOT_FOUND)},
  });
}

TEST_F(FileSystemTest, DeleteAndDirectories) {
  Write("dir/file.txt");
  Write("full/inside.txt");
  struct Case {
    const char* call;
    const char16_t* path;
    DWORD error;
  };
  const auto run = [](const Case& c) {
    const std::string call = c.call;
    if (call == "DeleteFileW") return ErrorOf(DeleteFileW(c.path));
    if (call == "CreateDirectoryW") return ErrorOf(CreateDirectoryW(c.path, nullptr));
    return ErrorOf(RemoveDirectoryW(c.path));
  };
  for (const Case& c : {
           Case{"DeleteFileW", u"C:\\dir\\missing.txt", ERROR_FILE_NOT_FOUND},
           Case{"DeleteFileW", u"C:\\none\\file.txt", ERROR_PATH_NOT_FOUND},
           Case{"DeleteFileW", u"C:\\dir", ERROR_ACCESS_DENIED},
           Case{"DeleteFileW", u"C:\\dir\\file.txt\\", ERROR_INVALID_NAME},
           Case{"CreateDirectoryW", u"C:\\dir", ERROR_ALREADY_EXISTS},
           Case{"CreateDirectoryW", u"C:\\DIR\\FILE.TXT", ERROR_ALREADY_EXISTS},
           Case{"CreateDirectoryW", u"C:\\", ERROR_ALREADY_EXISTS},
           Case{"CreateDirectoryW", u"C:\\none\\new", ERROR_PATH_NOT_FOUND},
           Case{"CreateDirectoryW", u"C:\\dir\\file.txt\\new", ERROR_PATH_NOT_FOUND},
           Case{"RemoveDirectoryW", u"C:\\full", ERROR_DIR_NOT_EMPTY},
           Case{"RemoveDirectoryW", u"C:\\dir\\file.txt", ERROR_DIRECTORY},
           Case{"RemoveDirectoryW", u"C:\\none", ERROR_FILE_NOT_FOUND},
           Case{"RemoveDirectoryW", u"C:\\", ERROR_ACCESS_DENIED},
           Case{"DeleteFileW", u"C:\\dir\\file.txt", 0},
           Case{"CreateDirectoryW", u"C:\\dir\\new\\", 0},
           Case{"RemoveDirectoryW", u"C:\\Dir\\New", 0},
           Case{"RemoveDirectoryW", u"C:\\dir", 0},
       }) {
    SCOPED_TRACE(std::string(c.call) + " " + Show(c.path));
    EXPECT_EQ(run(c), c.error);
  }
  EXPECT_FALSE(Exists("dir"));
  EXPECT_TRUE(Exists("full/inside.txt"));
}

TEST_F(FileSystemTest, NarrowPathsAreInCodePage1252) {
  Write("caf\xC3\xA9.txt");  // the host name in UTF-8
  Write("\xE2\x82\xAC.txt");   // U+20AC
  Write("\xC2\x81.txt");       // U+0081
  EXPECT_EQ(GetFileAttributesA("C:\\caf\xE9.txt"), kFile);
  EXPECT_EQ(GetFileAttributesA("C:\\\x80.txt"), kFile);
  EXPECT_EQ(GetFileAttributesA("C:\\\x81.txt"), kFile);  // unassigned: the unit of its value
  EXPECT_EQ(GetFileAttributesA("C:\\CAF\xC9.TXT"), kFile);  // U+00C9 is the capital of U+00E9
  // The narrow form converts into MAX_PATH units, also behind "\\?\".
  EXPECT_EQ(GetFileAttributesA(("\\\\?\\C:\\" + std::string(MAX_PATH, 'a')).c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE));
}

TEST_F(FileSystemTest, NetworkShares) {
  MakeDirectories("served/dir");
  Write("served/dir/f.txt");
  w32layer::NetworkShare share(u"Server", u"Share", Host("served"));
  ExpectAttributes({
      {u"\\\\SERVER\\share\\dir\\f.txt", Ok(kFile)},
      {u"//server/share/dir/f.txt", Ok(kFile)},
      {u"\\\\server\\share\\..\\..\\dir\\f.txt", Ok(kFile)},  // the share is the root
      {u"\\\\?\\UNC\\server\\share\\dir\\f.txt", Ok(kFile)},
      {u"\\\\server\\share", Ok(kDirectory)},
      {u"\\\\server\\other\\f.txt", Failed(ERROR_BAD_NET_NAME)},
      {u"\\\\elsewhere\\share\\f.txt", Failed(ERROR_BAD_NETPATH)},
  });
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(u"\\\\server\\share\\*", &found);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  EXPECT_EQ(Show(found.cFileName), ".");  // a share's root is no drive's root
  FindClose(search);
}

namespace {

struct Listed {
  std::string name;
  DWORD attributes;
  bool operator==(const Listed&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Listed& l) {
  return out << l.name << " 0x" << std::hex << l.attributes;
}

// Every entry of a search, or the error it began with.
std::vector<Listed> List(const WideString& pattern, DWORD* error = nullptr) {
  std::vector<Listed> out;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(pattern.c_str(), &found);
  if (error) *error = search == INVALID_HANDLE_VALUE ? GetLastError() : 0;
  if (search == INVALID_HANDLE_VALUE) return out;
  do out.push_back({Show(found.cFileName), found.dwFileAttributes});
  while (FindNextFileW(search, &found));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
  FindClose(search);
  return out;
}

std::vector<std::string> NamesOf(const std::vector<Listed>& listed) {
  std::vector<std::string> names;
  for (const auto& l : listed) names.push_back(l.name);
  return names;
}

}  // namespace

TEST_F(FileSystemTest, SearchOrderAndAttributes) {
  Write("dir/b.txt", "12345");
  Write("dir/A.txt");
  Write("dir/c.txt");
  MakeDirectories("dir/Sub");
  ASSERT_TRUE(SetFileAttributesW(u"C:\\dir\\c.txt", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));
  const std::vector<Listed> expected = {
      {".", kDirectory},   {"..", kDriveRoot}, {"A.txt", kFile},
      {"b.txt", kFile},    {"c.txt", kFile | FILE_ATTRIBUTE_READONLY}, {"Sub", kDirectory},
  };
  EXPECT_EQ(List(u"C:\\dir\\*"), expected);
  EXPECT_EQ(List(u"\\\\?\\C:\\dir\\*"), expected);
  // The root of a drive lists no "." and "..".
  EXPECT_EQ(NamesOf(List(u"C:\\*")), std::vector<std::string>{"dir"});

  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(u"C:\\DIR\\B.TXT", &found);  // no pattern: the entry itself
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  EXPECT_EQ(Show(found.cFileName), "b.txt");  // with its own spelling
  EXPECT_EQ(found.nFileSizeLow, 5u);
  EXPECT_EQ(w32layer::LiveCount(w32layer::Resource::FindHandle), 1);
  EXPECT_TRUE(FindClose(search));
  EXPECT_EQ(ErrorOf(FindClose(search)), ERROR_INVALID_HANDLE);
  EXPECT_EQ(ErrorOf(FindNextFileW(search, &found)), ERROR_INVALID_HANDLE);
}

TEST_F(FileSystemTest, SearchOfALargeDirectoryListsEachEntryOnceInOrder) {
  // More entries than one examination takes, made in an order of their own, names that
  // differ only in case among them (ordered by their own units then), every kind of
  // entry at places far apart.
  std::vector<Listed> expected = {{".", kDirectory}, {"..", kDriveRoot}};
  std::vector<std::pair<std::string, DWORD>> made;
  for (int i = 0; i < 700; ++i) {
    const int n = (i * 379) % 700;  // every number once, out of order
    const std::string name = (n % 2 ? "Entry-" : "entry_") + std::to_string(n);
    DWORD attributes = kFile;
    if (n % 97 == 0) {
      MakeDirectories("big/" + name);
      attributes = kDirectory;
    } else {
      Write("big/" + name);
      if (n % 89 == 0) {
        ASSERT_EQ(chmod(Host("big/" + name).c_str(), 0444), 0);
        attributes |= FILE_ATTRIBUTE_READONLY;
      }
    }
    made.push_back({name, attributes});
  }
  Write("big/case");
  Write("big/CASE");
  fs::create_symlink("entry_0", Host("big/link"));
  made.push_back({"CASE", kFile});
  made.push_back({"case", kFile});
  made.push_back({"link", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT});
  std::sort(made.begin(), made.end(), [](const auto& a, const auto& b) {
    std::string fa = a.first, fb = b.first;
    for (char& c : fa) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (char& c : fb) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return fa != fb ? fa < fb : a.first < b.first;
  });
  for (const auto& [name, attributes] : made) expected.push_back({name, attributes});
  EXPECT_EQ(List(u"C:\\big\\*"), expected);
  // A pattern lists the same order, only fewer.
  std::vector<Listed> sevens;
  for (const Listed& l : expected)
    if (l.name.size() > 6 && l.name.back() == '7') sevens.push_back(l);
  EXPECT_EQ(List(u"C:\\big\\?ntry?*7"), sevens);
}

TEST_F(FileSystemTest, SearchPatterns) {
  for (const char* name : {"a.txt", "x.y.txt", "a.txt.bak", "abc", "abcd", "file.c", "file.cc"})
    Write(std::string("dir/") + name);
  struct Case {
    const char16_t* pattern;
    std::vector<std::string> names;
  };
  for (const Case& c : {
           Case{u"*.txt", {"a.txt", "x.y.txt"}},
           Case{u"A*", {"a.txt", "a.txt.bak", "abc", "abcd"}},
           Case{u"*.", {".", "..", "a.txt", "a.txt.bak", "abc", "abcd", "file.c", "file.cc", "x.y.txt"}},  // "*"
           Case{u"*.*", {".", "..", "a.txt", "a.txt.bak", "abc", "abcd", "file.c", "file.cc", "x.y.txt"}},
           Case{u"abc?", {"abc", "abcd"}},              // '?' may match nothing at the end
           Case{u"file.?", {"file.c"}},
           Case{u"?.txt", {"a.txt"}},
           Case{u"*C*", {"abc", "abcd", "file.c", "file.cc"}},
       }) {
    SCOPED_TRACE(Show(c.pattern));
    EXPECT_EQ(NamesOf(List(u"C:\\dir\\" + WideString(c.pattern))), c.names);
  }
}

// The DOS form of a pattern: trailing periods and spaces go first, then '?' stands for
// DOS_QM (one character, or none at a period or the end) and ".*" for DOS_DOT; the DOS
// wildcards may be written directly; the dot entries come with patterns that match "."
// as a name without an extension. Where Wine differs (the '?' family, the DOS
// wildcards), these are Windows' listings.
TEST_F(FileSystemTest, SearchPatternsInTheirDosForm) {
  const std::vector<std::string> names = {".a", "..a", "a", "aa", "a.a", "a.a.a", "a..a"};
  for (const std::string& name : names) Write("dir/" + name);
  const auto with_dots = [&](std::vector<std::string> listed) {
    listed.insert(listed.begin(), {".", ".."});
    return listed;
  };
  const std::vector<std::string> all = with_dots({"..a", ".a", "a", "a..a", "a.a", "a.a.a", "aa"});
  struct Case {
    const char16_t* pattern;
    std::vector<std::string> names;
  };
  for (const Case& c : {
           Case{u"*.", all},  // "*" once the period is gone
           Case{u"*. .", all},
           Case{u"a*.", {"a", "a..a", "a.a", "a.a.a", "aa"}},
           Case{u"?", with_dots({"a"})},
           Case{u"?. ", with_dots({"a"})},  // the period and the space go: "?" again
           Case{u"??.", with_dots({"a", "aa"})},
           Case{u"?.??.", with_dots({".a", "a", "a.a"})},
           Case{u"a?", {"a", "aa"}},
           Case{u".*", with_dots({"..a", ".a"})},
           Case{u"*.a", {"..a", ".a", "a..a", "a.a", "a.a.a"}},
           Case{u"<.a", {"..a", ".a", "a..a", "a.a", "a.a.a"}},  // the DOS wildcards as written
           Case{u"<", with_dots({"a", "aa"})},                   // not past the last period
           Case{u"a>", {"a", "aa"}},
           Case{u"a\"a", {"a.a"}},
           Case{u"a. ", {"a"}},                    // no wildcard: the name itself, trimmed
           Case{u"\\\\?\\C:\\dir\\*.", with_dots({"a", "aa"})},  // kept: DOS_STAR, no extension
       }) {
    SCOPED_TRACE(Show(c.pattern));
    const WideString pattern(c.pattern);
    EXPECT_EQ(NamesOf(List(pattern.starts_with(u"\\\\") ? pattern : u"C:\\dir\\" + pattern)), c.names);
  }
}

TEST_F(FileSystemTest, SearchForTheDotEntriesThemselves) {
  Write("dir/sub/file.txt");
  // Only a "\\?\" path keeps a last name of "." or ".."; it asks for that entry alone.
  struct Case {
    const char16_t* pattern;
    std::vector<Listed> listed;
    DWORD error;
  };
  for (const Case& c : {
           Case{u"\\\\?\\C:\\dir\\sub\\.", {{".", kDirectory}}, 0},
           Case{u"\\\\?\\C:\\dir\\sub\\..", {{"..", kDirectory}}, 0},
           Case{u"\\\\?\\C:\\dir\\..", {{"..", kDriveRoot}}, 0},
           Case{u"\\\\?\\C:\\..", {}, ERROR_FILE_NOT_FOUND},  // a drive root has no dot entries
           Case{u"\\\\?\\C:\\dir\\sub\\..\\*", {}, ERROR_INVALID_NAME},
           Case{u"C:\\dir\\sub\\..", {{"dir", kDirectory}}, 0},  // collapsed first: "dir" at the root
       }) {
    SCOPED_TRACE(Show(c.pattern));
    DWORD error = 0;
    EXPECT_EQ(List(c.pattern, &error), c.listed);
    EXPECT_EQ(error, c.error);
  }
}

TEST_F(FileSystemTest, SearchErrors) {
  Write("dir/file.txt");
  struct Case {
    const char16_t* pattern;
    DWORD error;
  };
  for (const Case& c : {
           Case{u"C:\\dir\\", ERROR_FILE_NOT_FOUND},     // a trailing backslash: no pattern
           Case{u"C:\\", ERROR_FILE_NOT_FOUND},
           Case{u"\\\\?\\C:\\", ERROR_FILE_NOT_FOUND},
           Case{u"C:\\dir\\*.none", ERROR_FILE_NOT_FOUND},
           Case{u"C:\\none\\*", ERROR_PATH_NOT_FOUND},
           Case{u"C:\\dir\\file.txt\\*", ERROR_DIRECTORY},
           Case{u"C:\\d*\\*", ERROR_INVALID_NAME},        // wildcards only in the last name
       }) {
    SCOPED_TRACE(Show(c.pattern));
    DWORD error = 0;
    EXPECT_TRUE(List(c.pattern, &error).empty());
    EXPECT_EQ(error, c.error);
  }
}

TEST_F(FileSystemTest, CallsAreTracedAndFailOnInjectedFaults) {
  Write("a.txt");
  MakeDirectories("dir");
  struct Case {
    const char* function;
    std::function<BOOL()> call;
    std::string line;
  };
  WIN32_FIND_DATAW found;
  const std::vector<Case> cases = {
      {"CopyFileW", [] { return CopyFileW(u"C:\\a.txt", u"C:\\b.txt", 1); }, R"(CopyFileW("C:\a.txt", "C:\b.txt", 1))"},
      {"DeleteFileW", [] { return DeleteFileW(u"C:\\a.txt"); }, R"(DeleteFileW("C:\a.txt"))"},
      {"GetFileAttributesW", [] { return GetFileAttributesW(u"C:\\a.txt") != INVALID_FILE_ATTRIBUTES; },
       R"(GetFileAttributesW("C:\a.txt"))"},
      {"GetFileAttributesA", [] { return GetFileAttributesA("C:\\a.txt") != INVALID_FILE_ATTRIBUTES; },
       R"(GetFileAttributesA("C:\a.txt"))"},
      {"SetFileAttributesW", [] { return SetFileAttributesW(u"C:\\a.txt", FILE_ATTRIBUTE_READONLY); },
       R"(SetFileAttributesW("C:\a.txt", 0x1))"},
      {"CreateDirectoryW", [] { return CreateDirectoryW(u"C:\\new", nullptr); }, R"(CreateDirectoryW("C:\new", NULL))"},
      {"RemoveDirectoryW", [] { return RemoveDirectoryW(u"C:\\dir"); }, R"(RemoveDirectoryW("C:\dir"))"},
      {"FindFirstFileW", [&] { return FindFirstFileW(u"C:\\*", &found) != INVALID_HANDLE_VALUE; },
       "FindFirstFileW(\"C:\\*\", "},
      {"SetCurrentDirectoryW", [] { return SetCurrentDirectoryW(u"C:\\dir"); }, R"(SetCurrentDirectoryW("C:\dir"))"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.function);
    w32layer::TraceRecorder trace;
    w32layer::FaultInjection fault(c.function, 1, ERROR_DISK_FULL);
    SetLastError(0);
    EXPECT_FALSE(c.call());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
    ASSERT_EQ(trace.Calls().size(), 1u);
    EXPECT_EQ(trace.Calls()[0].rfind(c.line, 0), 0u) << trace.Calls()[0];
  }
  // Nothing was done.
  EXPECT_TRUE(Exists("a.txt"));
  EXPECT_FALSE(Exists("b.txt"));
  EXPECT_FALSE(Exists("new"));
  EXPECT_TRUE(Exists("dir"));
  EXPECT_EQ(AttributesOf(u"C:\\a.txt"), Ok(kFile));
}
