// File handles on the layer: opening, reading and writing, what a handle is asked and
// told, deletion through a handle, and the final path.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <w32layer/control.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fixtures/host_files.h"
#include "fixtures/layer_fixture.h"
#include "fixtures/wide.h"

namespace fs = std::filesystem;

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr DWORD kAsked = DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES;
constexpr DWORD kEntryItself = FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT;

// A handle closed at the end of the scope.
class Opened {
 public:
  explicit Opened(HANDLE handle) : handle_(handle) {}
  ~Opened() {
    if (*this) CloseHandle(handle_);
  }
  Opened(const Opened&) = delete;
  Opened& operator=(const Opened&) = delete;
  HANDLE Get() const { return handle_; }
  explicit operator bool() const { return handle_ != INVALID_HANDLE_VALUE; }
  void Close() {
    if (*this) CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE handle_;
};

Opened Open(const WideString& path, DWORD access, DWORD disposition = OPEN_EXISTING, DWORD flags = 0) {
  return Opened(CreateFileW(path.c_str(), access, kShareAll, nullptr, disposition, flags, nullptr));
}

FILE_ATTRIBUTE_TAG_INFO TagOf(HANDLE handle) {
  FILE_ATTRIBUTE_TAG_INFO info{};
  EXPECT_TRUE(GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &info, sizeof info));
  return info;
}

WideString FinalPath(HANDLE handle, DWORD flags = FILE_NAME_NORMALIZED | VOLUME_NAME_DOS) {
  WCHAR buffer[MAX_PATH];
  const DWORD length = GetFinalPathNameByHandleW(handle, buffer, MAX_PATH, flags);
  if (length && length < MAX_PATH) return WideString(buffer, length);
  return u"(failed " + Widen(std::to_string(GetLastError())) + u")";
}

BOOL MarkForDeletion(HANDLE handle, bool mark = true) {
  FILE_DISPOSITION_INFO info{static_cast<BOOLEAN>(mark)};
  return SetFileInformationByHandle(handle, FileDispositionInfo, &info, sizeof info);
}

class FileSystemHandlesTest : public HostTreeTest {
 protected:
  // A file, a read-only and a hidden one, a directory with a canary, an empty directory,
  // and links to the file and the directory.
  void MakeTree() override {
    Write("Dir/File.txt", "canary");
    Write("file.txt", "old contents");
    Write("ro.txt", "read-only");
    Write("hidden.txt", "hidden");
    fs::create_directories(root / "empty");
    MakeHostFileReadOnly(root / "ro.txt");
    ASSERT_TRUE(SetFileAttributesW(u"C:\\hidden.txt", FILE_ATTRIBUTE_HIDDEN));
    fs::create_symlink("file.txt", root / "file-link");
    fs::create_directory_symlink("Dir", root / "dir-link");
  }
  void Write(const std::string& relative, const std::string& contents) const {
    WriteHostFile(root / relative, contents);
  }
  std::string Read(const std::string& relative) const { return ReadHostFile(root / relative); }
  bool Exists(const std::string& relative) const { return fs::exists(fs::symlink_status(root / relative)); }
};

}  // namespace

TEST_F(FileSystemHandlesTest, DispositionsAndWhatTheyRefuse) {
  struct Case {
    const char16_t* path;
    DWORD access, disposition, flags;
    DWORD error;       // 0: opened
    DWORD last_error;  // on success
  };
  const Case cases[] = {
      {u"C:\\file.txt", GENERIC_READ, OPEN_EXISTING, 0, 0, 0},
      {u"C:\\missing.txt", GENERIC_READ, OPEN_EXISTING, 0, ERROR_FILE_NOT_FOUND, 0},
      {u"C:\\missing\\x.txt", GENERIC_READ, OPEN_EXISTING, 0, ERROR_PATH_NOT_FOUND, 0},
      {u"C:\\file.txt", GENERIC_WRITE, CREATE_NEW, 0, ERROR_FILE_EXISTS, 0},
      {u"C:\\file.txt", GENERIC_WRITE, CREATE_ALWAYS, 0, 0, ERROR_ALREADY_EXISTS},
      {u"C:\\new.txt", GENERIC_WRITE, CREATE_ALWAYS, 0, 0, 0},
      {u"C:\\file.txt", GENERIC_READ, OPEN_ALWAYS, 0, 0, ERROR_ALREADY_EXISTS},
      {u"C:\\file.txt", GENERIC_READ, TRUNCATE_EXISTING, 0, ERROR_INVALID_PARAMETER, 0},
      {u"C:\\file.txt", GENERIC_READ, 0, 0, ERROR_INVALID_PARAMETER, 0},
      {u"C:\\file.txt\\", GENERIC_READ, OPEN_EXISTING, 0, ERROR_INVALID_NAME, 0},
      {u"C:\\Dir", GENERIC_READ, OPEN_EXISTING, 0, ERROR_ACCESS_DENIED, 0},
      {u"C:\\Dir", GENERIC_READ, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, 0, 0},
      {u"C:\\", FILE_READ_ATTRIBUTES, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, 0, 0},
      {u"C:\\dir-link", kAsked, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, ERROR_ACCESS_DENIED, 0},
      {u"C:\\Dir", GENERIC_WRITE, CREATE_ALWAYS, FILE_FLAG_BACKUP_SEMANTICS, ERROR_ACCESS_DENIED, 0},
      {u"C:\\ro.txt", GENERIC_READ, OPEN_EXISTING, 0, 0, 0},
      {u"C:\\ro.txt", GENERIC_WRITE, OPEN_EXISTING, 0, ERROR_ACCESS_DENIED, 0},
      {u"C:\\ro.txt", GENERIC_WRITE, CREATE_ALWAYS, 0, ERROR_ACCESS_DENIED, 0},
      {u"C:\\hidden.txt", GENERIC_WRITE, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, ERROR_ACCESS_DENIED, 0},
      {u"C:\\hidden.txt", GENERIC_WRITE, CREATE_ALWAYS, FILE_ATTRIBUTE_HIDDEN, 0, ERROR_ALREADY_EXISTS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Show(c.path) + " disposition " + std::to_string(c.disposition));
    SetLastError(12345);
    Opened file = Open(c.path, c.access, c.disposition, c.flags);
    EXPECT_EQ(file ? 0 : GetLastError(), c.error);
    if (file) {
      EXPECT_EQ(GetLastError(), c.last_error);
    }
    file.Close();
    Rebuild();
  }
}

TEST_F(FileSystemHandlesTest, ReadsAndWrites) {
  {
    Opened made = Open(u"C:\\made.txt", GENERIC_WRITE, CREATE_NEW, FILE_ATTRIBUTE_READONLY);
    ASSERT_TRUE(made);
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(made.Get(), "hello", 5, &written, nullptr));
    EXPECT_EQ(written, 5u);
    char byte;
    DWORD read = 7;
    EXPECT_FALSE(ReadFile(made.Get(), &byte, 1, &read, nullptr));  // opened for writing only
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  }
  EXPECT_EQ(Read("made.txt"), "hello");
  // Made read-only, as the flags asked, and archived.
  EXPECT_EQ(GetFileAttributesW(u"C:\\made.txt"),
            static_cast<DWORD>(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));

  Opened file = Open(u"C:\\file-link", GENERIC_READ);  // followed: the file's data
  ASSERT_TRUE(file);
  char buffer[32] = {};
  DWORD read = 0;
  EXPECT_TRUE(ReadFile(file.Get(), buffer, sizeof buffer, &read, nullptr));
  EXPECT_EQ(std::string(buffer, read), "old contents");
  DWORD high = 1;
  EXPECT_EQ(GetFileSize(file.Get(), &high), 12u);
  EXPECT_EQ(high, 0u);
  DWORD written = 0;
  EXPECT_FALSE(WriteFile(file.Get(), "x", 1, &written, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  Opened dir = Open(u"C:\\Dir", GENERIC_READ, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  EXPECT_FALSE(ReadFile(dir.Get(), buffer, sizeof buffer, &read, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FUNCTION));
  EXPECT_FALSE(ReadFile(reinterpret_cast<HANDLE>(0x7777), buffer, 1, &read, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(FileSystemHandlesTest, WriteFileAndTheCallsTakeFaultsByName) {
  Opened file = Open(u"C:\\file.txt", GENERIC_WRITE, TRUNCATE_EXISTING);
  ASSERT_TRUE(file);
  w32layer::TraceRecorder trace;
  {
    w32layer::FaultInjection full("WriteFile", 2, ERROR_DISK_FULL);
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(file.Get(), "first", 5, &written, nullptr));
    written = 99;
    EXPECT_FALSE(WriteFile(file.Get(), "second", 6, &written, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
    EXPECT_EQ(written, 0u);
  }
  EXPECT_EQ(Read("file.txt"), "first");
  {
    w32layer::FaultInjection refused("CreateFileW", 1, ERROR_SHARING_VIOLATION);
    EXPECT_FALSE(Open(u"C:\\file.txt", GENERIC_READ));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  }
  EXPECT_EQ(trace.Names(), (std::vector<std::string>{"WriteFile", "WriteFile", "CreateFileW"}));
  EXPECT_EQ(trace.CallsOf("CreateFileW"),
            std::vector<std::string>{R"(CreateFileW("C:\file.txt", 0x80000000, 0x7, NULL, 3, 0x0, NULL))"});
}

TEST_F(FileSystemHandlesTest, AttributesAndTagsOfWhatWasOpened) {
  struct Case {
    const char16_t* path;
    DWORD flags;
    DWORD attributes;
    DWORD tag;
  };
  const Case cases[] = {
      {u"C:\\file-link", FILE_FLAG_OPEN_REPARSE_POINT, FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_REPARSE_POINT,
       IO_REPARSE_TAG_SYMLINK},
      {u"C:\\dir-link", kEntryItself, FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT,
       IO_REPARSE_TAG_SYMLINK},
      {u"C:\\file-link", 0, FILE_ATTRIBUTE_ARCHIVE, 0},  // followed: the file
      {u"C:\\dir-link", FILE_FLAG_BACKUP_SEMANTICS, FILE_ATTRIBUTE_DIRECTORY, 0},
      {u"C:\\ro.txt", FILE_FLAG_OPEN_REPARSE_POINT, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE, 0},
      {u"C:\\", FILE_FLAG_BACKUP_SEMANTICS,
       FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Show(c.path) + " flags " + std::to_string(c.flags));
    Opened entry = Open(c.path, FILE_READ_ATTRIBUTES, OPEN_EXISTING, c.flags);
    ASSERT_TRUE(entry);
    const FILE_ATTRIBUTE_TAG_INFO tag = TagOf(entry.Get());
    EXPECT_EQ(tag.FileAttributes, c.attributes);
    EXPECT_EQ(tag.ReparseTag, c.tag);
    FILE_BASIC_INFO basic{};
    EXPECT_TRUE(GetFileInformationByHandleEx(entry.Get(), FileBasicInfo, &basic, sizeof basic));
    EXPECT_EQ(basic.FileAttributes, c.attributes);
    EXPECT_NE(basic.LastWriteTime.QuadPart, 0);
  }
  Opened file = Open(u"C:\\file.txt", FILE_READ_ATTRIBUTES);
  FILE_BASIC_INFO basic{};
  EXPECT_FALSE(GetFileInformationByHandleEx(file.Get(), FileBasicInfo, &basic, sizeof basic - 1));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_LENGTH));
  EXPECT_FALSE(GetFileInformationByHandleEx(file.Get(), FileStreamInfo, &basic, sizeof basic));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(FileSystemHandlesTest, BasicInformationChangesAttributesAndTimes) {
  Opened file = Open(u"C:\\file.txt", FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES);
  FILE_BASIC_INFO change{};
  change.FileAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN;
  change.LastWriteTime.QuadPart = 132000000000000000LL;  // 2019-04-14
  ASSERT_TRUE(SetFileInformationByHandle(file.Get(), FileBasicInfo, &change, sizeof change));
  EXPECT_EQ(GetFileAttributesW(u"C:\\file.txt"),
            static_cast<DWORD>(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
  // Zeros keep everything as it is.
  FILE_BASIC_INFO keep{};
  ASSERT_TRUE(SetFileInformationByHandle(file.Get(), FileBasicInfo, &keep, sizeof keep));
  FILE_BASIC_INFO now{};
  ASSERT_TRUE(GetFileInformationByHandleEx(file.Get(), FileBasicInfo, &now, sizeof now));
  EXPECT_EQ(now.FileAttributes, change.FileAttributes);
  EXPECT_EQ(now.LastWriteTime.QuadPart, change.LastWriteTime.QuadPart);
  // Without the right to write attributes, nothing changes.
  Opened reader = Open(u"C:\\file.txt", FILE_READ_ATTRIBUTES);
  change.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  EXPECT_FALSE(SetFileInformationByHandle(reader.Get(), FileBasicInfo, &change, sizeof change));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(SetFileInformationByHandle(file.Get(), FileRenameInfo, &change, sizeof change));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(FileSystemHandlesTest, DispositionDeletesExactlyTheOpenedObject) {
  struct Case {
    const char* name;
    DWORD access, flags;
    DWORD error;  // of setting the mark; 0: the entry goes
  };
  const Case cases[] = {
      {"file.txt", kAsked, 0, 0},
      {"file.txt", FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, 0, ERROR_ACCESS_DENIED},
      {"ro.txt", kAsked, 0, ERROR_ACCESS_DENIED},
      {"Dir", kAsked, FILE_FLAG_BACKUP_SEMANTICS, ERROR_DIR_NOT_EMPTY},
      {"empty", kAsked, FILE_FLAG_BACKUP_SEMANTICS, 0},
      {"file-link", kAsked, kEntryItself, 0},
      {"dir-link", kAsked, kEntryItself, 0},  // the link, though its directory is not empty
      {"", kAsked, FILE_FLAG_BACKUP_SEMANTICS, ERROR_ACCESS_DENIED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Opened entry = Open(u"C:\\" + Widen(c.name), c.access, OPEN_EXISTING, c.flags);
    ASSERT_TRUE(entry);
    const BOOL marked = MarkForDeletion(entry.Get());
    EXPECT_EQ(marked ? 0 : GetLastError(), c.error);
    EXPECT_TRUE(Exists(c.name));  // while the handle is open
    FILE_STANDARD_INFO standard{};
    EXPECT_TRUE(GetFileInformationByHandleEx(entry.Get(), FileStandardInfo, &standard, sizeof standard));
    EXPECT_EQ(standard.DeletePending, c.error == 0);
    entry.Close();
    EXPECT_EQ(Exists(c.name), c.error != 0);
    EXPECT_EQ(Read("Dir/File.txt"), "canary");
    EXPECT_EQ(Read("file.txt"), c.name == std::string("file.txt") && !c.error ? "(missing)" : "old contents");
    Rebuild();
  }
  // FALSE takes the mark back; TRUE once more sets it again, and the path holds until
  // the close.
  Opened entry = Open(u"C:\\file.txt", kAsked);
  ASSERT_TRUE(MarkForDeletion(entry.Get()));
  ASSERT_TRUE(MarkForDeletion(entry.Get(), false));
  ASSERT_TRUE(MarkForDeletion(entry.Get()));
  EXPECT_TRUE(MarkForDeletion(entry.Get()));
  EXPECT_EQ(FinalPath(entry.Get()), u"\\\\?\\C:\\file.txt");
  entry.Close();
  EXPECT_FALSE(Exists("file.txt"));
  Opened kept = Open(u"C:\\file.txt", kAsked, CREATE_NEW);
  ASSERT_TRUE(MarkForDeletion(kept.Get()));
  ASSERT_TRUE(MarkForDeletion(kept.Get(), false));
  kept.Close();
  EXPECT_TRUE(Exists("file.txt"));
}

TEST_F(FileSystemHandlesTest, DispositionNeverDeletesAReplacement) {
  // What happens to the opened file's name between the open and the mark.
  struct Case {
    const char* what;
    void (*change)(const fs::path& root);
    const char* moved;  // where the opened file went, or null
  };
  const Case cases[] = {
      {"renamed, a new file under the name",
       [](const fs::path& r) {
         fs::rename(r / "file.txt", r / "moved.txt");
         std::ofstream(r / "file.txt") << "replacement";
       },
       "moved.txt"},
      {"removed, a new file under the name",
       [](const fs::path& r) {
         fs::remove(r / "file.txt");
         std::ofstream(r / "file.txt") << "replacement";
       },
       nullptr},
      {"replaced by a link to the directory",
       [](const fs::path& r) {
         fs::rename(r / "file.txt", r / "moved.txt");
         fs::create_directory_symlink("Dir", r / "file.txt");
       },
       "moved.txt"},
      // The kernel names an unlinked object's place with this mark; an entry that happens
      // to be called so is another object.
      {"removed, kept under another name, a file named like its old place",
       [](const fs::path& r) {
         fs::create_hard_link(r / "file.txt", r / "other.txt");
         fs::remove(r / "file.txt");
         std::ofstream(r / "file.txt (deleted)") << "replacement";
         std::ofstream(r / "file.txt") << "replacement";
       },
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Opened entry = Open(u"C:\\file.txt", kAsked);
    c.change(root);
    ASSERT_TRUE(MarkForDeletion(entry.Get()));
    entry.Close();
    EXPECT_TRUE(Exists("file.txt"));
    if (!fs::is_symlink(root / "file.txt")) {
      EXPECT_EQ(Read("file.txt"), "replacement");
    }
    if (fs::exists(root / "other.txt")) {
      EXPECT_EQ(Read("file.txt (deleted)"), "replacement");
    }
    if (c.moved) {
      EXPECT_FALSE(Exists(c.moved));  // the opened object itself went
    }
    EXPECT_EQ(Read("Dir/File.txt"), "canary");
    Rebuild();
  }
}

TEST_F(FileSystemHandlesTest, FinalPathOfWhatTheHandleRefersTo) {
  const fs::path share_root = root.string() + "-share";
  fs::create_directories(share_root / "Sub");
  std::ofstream(share_root / "Sub" / "x.txt") << "x";
  w32layer::NetworkShare share(u"server", u"Share", share_root.string());
  struct Case {
    const char16_t* path;
    DWORD flags, final_flags;
    const char16_t* expected;
  };
  const Case cases[] = {
      {u"c:\\dir\\file.TXT", 0, 0, u"\\\\?\\C:\\Dir\\File.txt"},  // the stored spelling
      {u"C:\\dir-link\\File.txt", 0, 0, u"\\\\?\\C:\\Dir\\File.txt"},
      {u"C:\\file-link", 0, 0, u"\\\\?\\C:\\file.txt"},  // followed: the target's path
      {u"C:\\file-link", FILE_FLAG_OPEN_REPARSE_POINT, 0, u"\\\\?\\C:\\file-link"},
      {u"C:\\dir-link", kEntryItself, 0, u"\\\\?\\C:\\dir-link"},
      {u"C:\\", FILE_FLAG_BACKUP_SEMANTICS, 0, u"\\\\?\\C:\\"},
      {u"\\\\?\\C:\\Dir", FILE_FLAG_BACKUP_SEMANTICS, 0, u"\\\\?\\C:\\Dir"},
      {u"\\\\SERVER\\share\\sub\\X.txt", 0, 0, u"\\\\?\\UNC\\SERVER\\share\\Sub\\x.txt"},
      {u"C:\\Dir\\File.txt", 0, VOLUME_NAME_NONE, u"\\Dir\\File.txt"},
      {u"C:\\Dir\\File.txt", 0, FILE_NAME_OPENED, u"\\\\?\\C:\\Dir\\File.txt"},
      {u"C:\\Dir\\File.txt", 0, VOLUME_NAME_NT, u"(failed 50)"},
      {u"C:\\Dir\\File.txt", 0, 0x10, u"(failed 87)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Show(c.path));
    Opened entry = Open(c.path, FILE_READ_ATTRIBUTES, OPEN_EXISTING, c.flags);
    ASSERT_TRUE(entry);
    EXPECT_EQ(FinalPath(entry.Get(), c.final_flags), c.expected);
  }
  // The name on the volume: below the drive, or with server and share; a small record
  // learns the bytes it needs.
  for (const auto& [path, expected] : {std::pair{u"c:\\dir\\file.txt", u"\\Dir\\File.txt"},
                                       std::pair{u"\\\\SERVER\\share\\sub\\x.txt", u"\\SERVER\\share\\Sub\\x.txt"}}) {
    SCOPED_TRACE(Show(path));
    Opened entry = Open(path, FILE_READ_ATTRIBUTES);
    DWORD record[16] = {};
    auto* name = reinterpret_cast<FILE_NAME_INFO*>(record);
    ASSERT_TRUE(GetFileInformationByHandleEx(entry.Get(), FileNameInfo, name, sizeof record));
    EXPECT_EQ(WideString(name->FileName, name->FileNameLength / sizeof(WCHAR)), expected);
    EXPECT_FALSE(GetFileInformationByHandleEx(entry.Get(), FileNameInfo, name, sizeof(FILE_NAME_INFO)));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MORE_DATA));
    EXPECT_EQ(name->FileNameLength, WideString(expected).size() * sizeof(WCHAR));
  }
  // The return convention: the length, or the room needed with the terminator.
  Opened file = Open(u"C:\\Dir\\File.txt", FILE_READ_ATTRIBUTES);
  const WideString expected = u"\\\\?\\C:\\Dir\\File.txt";
  WCHAR buffer[64];
  buffer[0] = u'#';
  EXPECT_EQ(GetFinalPathNameByHandleW(file.Get(), buffer, static_cast<DWORD>(expected.size()), 0),
            expected.size() + 1);
  EXPECT_EQ(buffer[0], u'#');
  EXPECT_EQ(GetFinalPathNameByHandleW(file.Get(), buffer, static_cast<DWORD>(expected.size() + 1), 0),
            expected.size());
  EXPECT_EQ(WideString(buffer), expected);
  // The entry is followed where it goes.
  fs::rename(root / "Dir", root / "Renamed");
  EXPECT_EQ(FinalPath(file.Get()), u"\\\\?\\C:\\Renamed\\File.txt");
  fs::remove(root / "Renamed" / "File.txt");
  EXPECT_EQ(FinalPath(file.Get()), u"(failed 2)");
  file.Close();
  fs::remove_all(share_root);
}

// Share modes hold between processes of the layer too: a child holds the file open
// sharing nothing until told to close it.
TEST_F(FileSystemHandlesTest, SharingHoldsAcrossProcesses) {
  int to_parent[2], to_child[2];
  ASSERT_EQ(pipe(to_parent), 0);
  ASSERT_EQ(pipe(to_child), 0);
  const pid_t child = fork();
  if (child == 0) {
    HANDLE held = CreateFileW(u"C:\\file.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    const char opened = held != INVALID_HANDLE_VALUE ? 'y' : 'n';
    char go;
    const bool talked = write(to_parent[1], &opened, 1) == 1 && read(to_child[0], &go, 1) == 1;
    _exit(talked && CloseHandle(held) ? 0 : 1);
  }
  char opened = 0;
  ASSERT_EQ(read(to_parent[0], &opened, 1), 1);
  EXPECT_EQ(opened, 'y');
  EXPECT_FALSE(Open(u"C:\\file.txt", GENERIC_READ));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_FALSE(DeleteFileW(u"C:\\file.txt"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_TRUE(Open(u"C:\\file.txt", FILE_READ_ATTRIBUTES));  // attributes only: no conflict
  ASSERT_EQ(write(to_child[1], "g", 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(Open(u"C:\\file.txt", GENERIC_READ));
  for (int fd : {to_parent[0], to_parent[1], to_child[0], to_child[1]}) close(fd);
}
