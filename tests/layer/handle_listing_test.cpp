// Listing a directory through its handle: the records and their packing, the order and
// attributes of the entries, small buffers, starting again, and what refuses a listing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <w32layer/control.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fixtures/host_files.h"
#include "fixtures/layer_fixture.h"
#include "layer/handle_helpers.h"

namespace fs = std::filesystem;
using namespace handles;

namespace {

// FILE_LIST_DIRECTORY is the right a listing depends on: the last test opens the same directory
// with FILE_READ_ATTRIBUTES alone and gets ERROR_ACCESS_DENIED.
constexpr DWORD kList = FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE;

// One shape for both record layouts, so the same expectations can be compared with either class.
struct Listed {
  WideString name;
  DWORD attributes;
  DWORD ea_size;
  LONGLONG size;
  LONGLONG id;  // FileIdBothDirectoryInfo only
};

// The records of one call, their offsets checked: 8-aligned, inside the bytes, the last 0.
std::vector<Listed> Records(const BYTE* buffer, DWORD bytes, bool ids) {
  // The buffer must hold at least one record, since the first is read before any offset is tested.
  std::vector<Listed> out;
  for (std::size_t at = 0;;) {
    EXPECT_EQ(at % 8, 0u);
    Listed entry{};
    DWORD next = 0;
    if (ids) {
      FILE_ID_BOTH_DIR_INFO record;
      // Copies just the part before FileName: a record with a short name can end before sizeof the
      // struct does, so copying the whole struct could read past the buffer.
      std::memcpy(&record, buffer + at, offsetof(FILE_ID_BOTH_DIR_INFO, FileName));
      // FileNameLength counts bytes and the name is taken by length, not up to a terminator; 10
      // bytes give the 5 characters of "A.txt".
      entry = {WideString(reinterpret_cast<const WCHAR*>(buffer + at + offsetof(FILE_ID_BOTH_DIR_INFO, FileName)),
                          record.FileNameLength / sizeof(WCHAR)),
               record.FileAttributes, record.EaSize, record.EndOfFile.QuadPart, record.FileId.QuadPart};
      EXPECT_EQ(record.ShortNameLength, 0);
      EXPECT_LE(at + offsetof(FILE_ID_BOTH_DIR_INFO, FileName) + record.FileNameLength, bytes);
      next = record.NextEntryOffset;
    } else {
      FILE_FULL_DIR_INFO record;
      std::memcpy(&record, buffer + at, offsetof(FILE_FULL_DIR_INFO, FileName));
      entry = {WideString(reinterpret_cast<const WCHAR*>(buffer + at + offsetof(FILE_FULL_DIR_INFO, FileName)),
                          record.FileNameLength / sizeof(WCHAR)),
               record.FileAttributes, record.EaSize, record.EndOfFile.QuadPart, 0};
      next = record.NextEntryOffset;
    }
    out.push_back(entry);
    if (!next) return out;
    // NextEntryOffset counts from the start of the current record, not of the buffer, so the
    // offsets are added up.
    at += next;
    if (at >= bytes) {
      ADD_FAILURE() << "an offset beyond the buffer";
      return out;
    }
  }
}

// Every entry, a call at a time through a buffer of `bytes`; the last error that ended it.
std::vector<Listed> ListAll(HANDLE dir, FILE_INFO_BY_HANDLE_CLASS kind, DWORD bytes, DWORD& ended, int& calls) {
  std::vector<BYTE> buffer(bytes);
  std::vector<Listed> all;
  // Settled before the loop changes `kind`; the restart class and its continuing class share a
  // layout, so the value holds for every call.
  const bool ids = kind == FileIdBothDirectoryInfo || kind == FileIdBothDirectoryRestartInfo;
  // Counts the calls that returned records, as the failing one leaves before the increment. The
  // limit keeps a listing that never ends from hanging the test.
  for (calls = 0; calls < 5000; ++calls) {
    if (!GetFileInformationByHandleEx(dir, kind, buffer.data(), bytes)) {
      ended = GetLastError();
      return all;
    }
    for (Listed& entry : Records(buffer.data(), bytes, ids)) all.push_back(std::move(entry));
    // Restarting is for the first call only; repeated, it would return the first records again and
    // never reach the end.
    if (kind == FileIdBothDirectoryRestartInfo) kind = FileIdBothDirectoryInfo;
    if (kind == FileFullDirectoryRestartInfo) kind = FileFullDirectoryInfo;
  }
  // The limit was reached without an error; 0 then fails the callers' check for
  // ERROR_NO_MORE_FILES.
  ended = 0;
  return all;
}

// Uses lstat so that a link gives its own inode, not its target's, as the listing describes the
// link itself.
ino_t HostInode(const fs::path& path) {
  struct stat info {};
  lstat(path.c_str(), &info);
  return info.st_ino;
}

// Keeps order and duplicates, so comparing the result with a list of names also checks the order
// and that nothing comes twice.
std::vector<WideString> NamesOf(const std::vector<Listed>& entries) {
  std::vector<WideString> names;
  for (const Listed& entry : entries) names.push_back(entry.name);
  return names;
}

class FileSystemHandleListingTest : public LayerTest {
 protected:
  // Declared before `root`, which is initialised from it; members are constructed in order of
  // declaration.
  w32layer::TemporaryDrive drive{'C'};
  const fs::path root{drive.HostRoot()};

  void SetUp() override {
    LayerTest::SetUp();
    // The mixed case makes the order telling: compared by plain character codes, "Sub" would come
    // before "b.txt", but the tests expect it last.
    WriteHostFile(root / "Dir" / "b.txt", "12345");
    WriteHostFile(root / "Dir" / "A.txt", "");
    WriteHostFile(root / "Dir" / "ro.txt", "");
    MakeHostFileReadOnly(root / "Dir" / "ro.txt");
    fs::create_directories(root / "Dir" / "Sub");
    fs::create_symlink("b.txt", root / "Dir" / "link-to-file");
    fs::create_directory_symlink("Sub", root / "Dir" / "link-to-dir");
    // An absolute host target. The listing is expected to show this link without the directory
    // attribute, although /etc is a directory, unlike link-to-dir.
    fs::create_symlink("/etc", root / "Dir" / "link-out");
  }
};

}  // namespace

TEST_F(FileSystemHandleListingTest, ListsEveryEntryAsFindFirstFileDoes) {
  Handle dir = OpenPath(u"C:\\Dir", kList);
  ASSERT_TRUE(dir);
  constexpr DWORD kReparse = FILE_ATTRIBUTE_REPARSE_POINT;
  struct Expected {
    const char16_t* name;
    DWORD attributes;
    // For a reparse point this field carries the reparse tag, so the links below expect
    // IO_REPARSE_TAG_SYMLINK here and the other entries 0.
    DWORD ea_size;
    LONGLONG size;
  };
  // The dot entries first, then by upper-case name, as NTFS lists them.
  const Expected expected[] = {
      {u".", FILE_ATTRIBUTE_DIRECTORY, 0, 0},
      {u"..", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, 0, 0},  // the drive's root
      {u"A.txt", FILE_ATTRIBUTE_ARCHIVE, 0, 0},
      {u"b.txt", FILE_ATTRIBUTE_ARCHIVE, 0, 5},
      {u"link-out", kReparse | FILE_ATTRIBUTE_ARCHIVE, IO_REPARSE_TAG_SYMLINK, 0},
      {u"link-to-dir", kReparse | FILE_ATTRIBUTE_DIRECTORY, IO_REPARSE_TAG_SYMLINK, 0},
      {u"link-to-file", kReparse | FILE_ATTRIBUTE_ARCHIVE, IO_REPARSE_TAG_SYMLINK, 0},
      {u"ro.txt", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE, 0, 0},
      {u"Sub", FILE_ATTRIBUTE_DIRECTORY, 0, 0},
  };
  // Both passes share one handle and the first runs it to its end, so the second needs a restart
  // class to see anything.
  for (FILE_INFO_BY_HANDLE_CLASS kind : {FileIdBothDirectoryRestartInfo, FileFullDirectoryRestartInfo}) {
    SCOPED_TRACE(kind);
    DWORD ended = 0;
    int calls = 0;
    const std::vector<Listed> listed = ListAll(dir.Get(), kind, 4096, ended, calls);
    EXPECT_EQ(ended, static_cast<DWORD>(ERROR_NO_MORE_FILES));
    // The nine id records take 1070 bytes with their padding, well within 4096; the call that
    // reports the end is not counted.
    EXPECT_EQ(calls, 1);  // all in one buffer
    // Must stop the test on a mismatch, because the loop indexes `expected` by the position in
    // `listed`.
    ASSERT_EQ(listed.size(), std::size(expected));
    for (std::size_t i = 0; i < listed.size(); ++i) {
      SCOPED_TRACE(Show(expected[i].name));
      EXPECT_EQ(listed[i].name, expected[i].name);
      EXPECT_EQ(listed[i].attributes, expected[i].attributes);
      EXPECT_EQ(listed[i].ea_size, expected[i].ea_size);
      EXPECT_EQ(listed[i].size, expected[i].size);
      if (kind == FileIdBothDirectoryRestartInfo) {
        const WideString name = expected[i].name;
        // "." must carry the id of the directory itself and ".." that of its parent, here the
        // drive's root.
        const fs::path host = name == u"." ? root / "Dir" : name == u".." ? root : root / "Dir" / Show(name);
        EXPECT_EQ(static_cast<ino_t>(listed[i].id), HostInode(host));
      }
    }
  }
  // A drive's root has no dot entries.
  Handle top = OpenPath(u"C:\\", kList);
  DWORD ended = 0;
  int calls = 0;
  EXPECT_EQ(NamesOf(ListAll(top.Get(), FileFullDirectoryInfo, 4096, ended, calls)), std::vector<WideString>{u"Dir"});
}

// The handle keeps its place between calls, so each step starts where the one before left it and
// the steps can't be reordered.
TEST_F(FileSystemHandleListingTest, SmallBuffersTakeRecordsOneByOneAndKeepTheOneThatDoesNotFit) {
  Handle dir = OpenPath(u"C:\\Dir", kList);
  constexpr DWORD kFixed = offsetof(FILE_FULL_DIR_INFO, FileName);
  alignas(8) BYTE buffer[256];
  // Too small for the fixed part: 24; for "." and its name just fits.
  EXPECT_FALSE(GetFileInformationByHandleEx(dir.Get(), FileFullDirectoryInfo, buffer, kFixed - 1));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_LENGTH));
  ASSERT_TRUE(GetFileInformationByHandleEx(dir.Get(), FileFullDirectoryInfo, buffer, kFixed + 2));
  EXPECT_EQ(NamesOf(Records(buffer, kFixed + 2, false)), std::vector<WideString>{u"."});
  // ".." needs 4 bytes of name: with 2 it does not fit, and stays for the next call.
  EXPECT_FALSE(GetFileInformationByHandleEx(dir.Get(), FileFullDirectoryInfo, buffer, kFixed + 2));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MORE_DATA));
  FILE_FULL_DIR_INFO partial;
  // The failed call still fills the fixed part, with the full name length, which tells the caller
  // how much to offer next: 68 + 4 bytes.
  std::memcpy(&partial, buffer, kFixed);
  EXPECT_EQ(partial.FileNameLength, 4u);
  ASSERT_TRUE(GetFileInformationByHandleEx(dir.Get(), FileFullDirectoryInfo, buffer, kFixed + 4));
  EXPECT_EQ(NamesOf(Records(buffer, kFixed + 4, false)), std::vector<WideString>{u".."});
  // Room for exactly two records: the second begins at the 8-aligned end of the first.
  ASSERT_TRUE(GetFileInformationByHandleEx(dir.Get(), FileFullDirectoryInfo, buffer, 80 + kFixed + 10));
  // The call succeeds with 158 bytes, 80 for the first record and 78 for the second, though more
  // entries remain; they wait for later calls.
  EXPECT_EQ(NamesOf(Records(buffer, sizeof buffer, false)), (std::vector<WideString>{u"A.txt", u"b.txt"}));
  DWORD first_offset;
  // NextEntryOffset is the first member, so it is the first four bytes of the buffer.
  std::memcpy(&first_offset, buffer, sizeof first_offset);
  EXPECT_EQ(first_offset, 80u);  // 68 + 10 bytes of "A.txt", aligned to 8
  // The restart class begins again.
  ASSERT_TRUE(GetFileInformationByHandleEx(dir.Get(), FileFullDirectoryRestartInfo, buffer, kFixed + 2));
  EXPECT_EQ(NamesOf(Records(buffer, kFixed + 2, false)), std::vector<WideString>{u"."});
}

TEST_F(FileSystemHandleListingTest, AThousandEntriesEachListedOnceInOrder) {
  std::vector<WideString> names;
  for (int i = 0; i < 1000; ++i) {
    const std::string name = "entry-" + std::to_string(i);
    std::ofstream(root / "Dir" / "Sub" / name).put('x');
    names.push_back(Widen(name));
  }
  // Plain sorting matches the upper-case order here because the names differ only in digits;
  // "entry-10" comes before "entry-2".
  std::sort(names.begin(), names.end());
  names.insert(names.begin(), {u".", u".."});
  Handle dir = OpenPath(u"C:\\Dir\\Sub", kList);
  for (DWORD bytes : {DWORD{1024}, DWORD{65536}}) {
    SCOPED_TRACE(bytes);
    DWORD ended = 0;
    int calls = 0;
    EXPECT_EQ(NamesOf(ListAll(dir.Get(), FileIdBothDirectoryRestartInfo, bytes, ended, calls)), names);
    EXPECT_EQ(ended, static_cast<DWORD>(ERROR_NO_MORE_FILES));
    // An id record here takes at least 112 bytes with padding and nearly all take 120 or 128, so
    // 1024 bytes hold at most 8 and 1002 entries need at least 126 calls. Together they exceed
    // 65536 bytes, so the large buffer needs more than one call too.
    EXPECT_GT(calls, bytes == 1024 ? 100 : 1);
  }
}

TEST_F(FileSystemHandleListingTest, EntriesGoneMeanwhileAreLeftOutAndRefusalsAreWindows) {
  Handle dir = OpenPath(u"C:\\Dir", kList);
  alignas(8) BYTE buffer[512];
  // Room for "." alone, which leaves the listing begun but unfinished when A.txt is removed.
  constexpr DWORD kOneDot = offsetof(FILE_FULL_DIR_INFO, FileName) + 2;
  ASSERT_TRUE(GetFileInformationByHandleEx(dir.Get(), FileFullDirectoryInfo, buffer, kOneDot));
  fs::remove(root / "Dir" / "A.txt");
  DWORD ended = 0;
  int calls = 0;
  // The continuing class goes on from "..", so index 0 is ".." and index 1 is the first real
  // entry.
  const std::vector<WideString> rest = NamesOf(ListAll(dir.Get(), FileFullDirectoryInfo, 4096, ended, calls));
  EXPECT_EQ(rest.at(1), u"b.txt");  // after "..", without A.txt
  // A finished listing keeps reporting its end; it does not begin again without a restart class.
  EXPECT_FALSE(GetFileInformationByHandleEx(dir.Get(), FileFullDirectoryInfo, buffer, sizeof buffer));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));

  struct Case {
    const char16_t* path;
    DWORD access, flags;
    DWORD error;
  };
  // In turn: a directory opened without the right to list, a plain file, and a link opened as
  // itself, which is refused even though its target is a directory.
  const Case cases[] = {
      {u"C:\\Dir", FILE_READ_ATTRIBUTES, kEntryItself, ERROR_ACCESS_DENIED},
      {u"C:\\Dir\\b.txt", GENERIC_READ, 0, ERROR_INVALID_PARAMETER},
      {u"C:\\Dir\\link-to-dir", kList, kEntryItself, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Show(c.path));
    Handle entry = OpenPath(c.path, c.access, c.flags);
    // Each open must succeed, so that the error checked below comes from the listing and not from
    // CreateFileW.
    ASSERT_TRUE(entry);
    EXPECT_FALSE(GetFileInformationByHandleEx(entry.Get(), FileIdBothDirectoryRestartInfo, buffer, sizeof buffer));
    EXPECT_EQ(GetLastError(), c.error);
  }
}
