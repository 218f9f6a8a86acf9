// ntdll's file calls on the layer: opens relative to a directory handle (exact names and
// case variants, links as themselves or followed, what refuses an open), the reopen of a
// handle's own object, closing, the status mapping, and how the calls are found and traced.
#include <gtest/gtest.h>
#include <w32layer/control.h>

#include <cstdio>
#include <filesystem>

#include "fixtures/host_files.h"
#include "fixtures/layer_fixture.h"
#include "layer/handle_helpers.h"

namespace fs = std::filesystem;
using namespace handles;

namespace {

constexpr DWORD kList = FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
constexpr DWORD kRead = FILE_READ_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE;

class FileSystemNtOpenTest : public LayerTest {
 protected:
  w32layer::TemporaryDrive drive{'C'};
  const fs::path root{drive.HostRoot()};
  Handle volume;  // the drive's root, opened to list it

  void SetUp() override {
    LayerTest::SetUp();
    WriteHostFile(root / "Dir" / "File.txt", "canary");
    fs::create_directories(root / "Dir" / "sub");
    WriteHostFile(root / "file.txt", "data");
    WriteHostFile(root / "ro.txt", "read-only");
    MakeHostFileReadOnly(root / "ro.txt");
    fs::create_symlink("file.txt", root / "file-link");
    fs::create_directory_symlink("Dir", root / "dir-link");
    fs::create_symlink("missing", root / "dangling");
    fs::create_symlink("/etc/hostname", root / "outside");
    fs::create_symlink("../../..", root / "Dir" / "up-and-out");
    fs::create_symlink("../file.txt", root / "Dir" / "to-file");
    volume = OpenPath(u"C:\\", kList);
    ASSERT_TRUE(volume);
  }
  void TearDown() override {
    volume.Close();
    LayerTest::TearDown();
  }
  // The volume's NT name without the root's backslash.
  WideString Volume() const {
    WideString name = NtName(volume.Get());
    if (!name.empty()) name.pop_back();
    return name;
  }
};

}  // namespace

TEST_F(FileSystemNtOpenTest, RelativeOpensFindExactlyWhatTheNameAndFlagsSay) {
  constexpr ULONG kAnyCase = OBJ_CASE_INSENSITIVE;
  struct Case {
    const char16_t* name;
    ACCESS_MASK access;
    ULONG options, attributes;
    NTSTATUS status;
    const char16_t* opened;  // below the volume, on success
    DWORD attributes_seen = 0;  // what the handle reports, where it matters
  };
  const Case cases[] = {
      {u"file.txt", kRead, FILE_NON_DIRECTORY_FILE, 0, STATUS_SUCCESS, u"\\file.txt", FILE_ATTRIBUTE_ARCHIVE},
      {u"FILE.TXT", kRead, 0, 0, STATUS_OBJECT_NAME_NOT_FOUND, nullptr},
      {u"FILE.TXT", kRead, 0, kAnyCase, STATUS_SUCCESS, u"\\file.txt"},
      {u"Dir\\File.txt", kRead, 0, 0, STATUS_SUCCESS, u"\\Dir\\File.txt"},
      {u"dir\\FILE.txt", kRead, 0, kAnyCase, STATUS_SUCCESS, u"\\Dir\\File.txt"},
      {u"dir\\File.txt", kRead, 0, 0, STATUS_OBJECT_PATH_NOT_FOUND, nullptr},
      {u"missing", kRead, 0, 0, STATUS_OBJECT_NAME_NOT_FOUND, nullptr},
      {u"missing\\x", kRead, 0, 0, STATUS_OBJECT_PATH_NOT_FOUND, nullptr},
      {u"file.txt\\x", kRead, 0, 0, STATUS_OBJECT_PATH_NOT_FOUND, nullptr},
      {u"file.txt", kRead, FILE_DIRECTORY_FILE, 0, STATUS_NOT_A_DIRECTORY, nullptr},
      {u"Dir", kList, FILE_NON_DIRECTORY_FILE, 0, STATUS_FILE_IS_A_DIRECTORY, nullptr},
      {u"Dir", kList | DELETE, FILE_DIRECTORY_FILE, 0, STATUS_SUCCESS, u"\\Dir", FILE_ATTRIBUTE_DIRECTORY},
      {u"Dir", kList, FILE_DIRECTORY_FILE | FILE_NON_DIRECTORY_FILE, 0, STATUS_INVALID_PARAMETER, nullptr},
      {u"ro.txt", GENERIC_WRITE, 0, 0, STATUS_ACCESS_DENIED, nullptr},
      {u"ro.txt", kRead | DELETE, 0, 0, STATUS_SUCCESS, u"\\ro.txt"},
      {u".", kList, 0, 0, STATUS_OBJECT_NAME_INVALID, nullptr},
      {u"..", kList, 0, 0, STATUS_OBJECT_NAME_INVALID, nullptr},
      {u"Dir\\", kList, 0, 0, STATUS_OBJECT_NAME_INVALID, nullptr},
      {u"\\file.txt", kRead, 0, 0, STATUS_OBJECT_NAME_INVALID, nullptr},
      {u"file.txt:stream", kRead, 0, 0, STATUS_OBJECT_NAME_INVALID, nullptr},
      {u"file.*", kRead, 0, 0, STATUS_OBJECT_NAME_INVALID, nullptr},
      // Links: as themselves with FILE_OPEN_REPARSE_POINT, else followed inside the volume.
      {u"file-link", kRead, FILE_OPEN_REPARSE_POINT, 0, STATUS_SUCCESS, u"\\file-link",
       FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_ARCHIVE},
      {u"file-link", kRead, 0, 0, STATUS_SUCCESS, u"\\file.txt", FILE_ATTRIBUTE_ARCHIVE},
      {u"dir-link", kList, FILE_OPEN_REPARSE_POINT | FILE_DIRECTORY_FILE, 0, STATUS_SUCCESS, u"\\dir-link",
       FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY},
      {u"file-link", kRead, FILE_OPEN_REPARSE_POINT | FILE_DIRECTORY_FILE, 0, STATUS_NOT_A_DIRECTORY, nullptr},
      {u"dir-link\\File.txt", kRead, 0, 0, STATUS_SUCCESS, u"\\Dir\\File.txt"},
      {u"Dir\\to-file", kRead, 0, 0, STATUS_SUCCESS, u"\\file.txt"},
      {u"dangling", kRead, 0, 0, STATUS_OBJECT_NAME_NOT_FOUND, nullptr},
      {u"dangling", kRead, FILE_OPEN_REPARSE_POINT, 0, STATUS_SUCCESS, u"\\dangling"},
      {u"outside", kRead, 0, 0, STATUS_ACCESS_DENIED, nullptr},
      {u"Dir\\up-and-out", kList, 0, 0, STATUS_ACCESS_DENIED, nullptr},
      {u"file-link", kRead, 0, OBJ_DONT_REPARSE, STATUS_REPARSE_POINT_ENCOUNTERED, nullptr},
      {u"dir-link\\File.txt", kRead, 0, OBJ_DONT_REPARSE, STATUS_REPARSE_POINT_ENCOUNTERED, nullptr},
      {u"file-link", kRead, FILE_OPEN_REPARSE_POINT, OBJ_DONT_REPARSE, STATUS_SUCCESS, u"\\file-link"},
  };
  const WideString prefix = Volume();
  ASSERT_EQ(prefix.rfind(u"\\Device\\HarddiskVolume", 0), 0u) << Show(prefix);
  for (const Case& c : cases) {
    SCOPED_TRACE(Show(c.name) + " options " + std::to_string(c.options) + " attributes " +
                 std::to_string(c.attributes));
    Handle opened;
    EXPECT_EQ(OpenRelative(volume.Get(), c.name, c.access, c.options, opened, c.attributes), c.status);
    EXPECT_EQ(static_cast<bool>(opened), c.status == STATUS_SUCCESS);
    if (!opened || !c.opened) continue;
    EXPECT_EQ(NtName(opened.Get()), prefix + c.opened);
    if (c.attributes_seen) {
      EXPECT_EQ(AttributesOf(opened.Get()), c.attributes_seen);
    }
  }
}

TEST_F(FileSystemNtOpenTest, OpensRelativeToAnOpenedDirectoryAndRefuseBadArguments) {
  Handle dir;
  ASSERT_EQ(OpenRelative(volume.Get(), u"Dir", kList, FILE_DIRECTORY_FILE, dir), STATUS_SUCCESS);
  Handle file;
  ASSERT_EQ(OpenRelative(dir.Get(), u"File.txt", kRead, 0, file), STATUS_SUCCESS);
  char buffer[16] = {};
  DWORD read = 0;
  EXPECT_TRUE(ReadFile(file.Get(), buffer, sizeof buffer, &read, nullptr));
  EXPECT_EQ(std::string(buffer, read), "canary");
  // A file is no directory to open names in; a value that is no file handle, none at all.
  Handle none;
  EXPECT_EQ(OpenRelative(file.Get(), u"x", kRead, 0, none), STATUS_INVALID_PARAMETER);
  EXPECT_EQ(OpenRelative(reinterpret_cast<HANDLE>(0x7777), u"x", kRead, 0, none), STATUS_INVALID_HANDLE);
  EXPECT_EQ(OpenRelative(nullptr, u"x", kRead, 0, none), STATUS_NOT_SUPPORTED);
  EXPECT_EQ(OpenRelative(dir.Get(), u"File.txt", kRead, 0x10000000, none), STATUS_INVALID_PARAMETER);
  EXPECT_EQ(OpenRelative(dir.Get(), u"File.txt", kRead | DELETE, FILE_DELETE_ON_CLOSE, none), STATUS_NOT_SUPPORTED);
  EXPECT_EQ(OpenRelative(dir.Get(), u"File.txt", kRead, 0, none, 0x00010000), STATUS_INVALID_PARAMETER);
  EXPECT_FALSE(none);

  WCHAR text[] = u"File.txt";
  UNICODE_STRING name{16, 16, text};
  OBJECT_ATTRIBUTES object{sizeof(OBJECT_ATTRIBUTES), dir.Get(), &name, 0, nullptr, nullptr};
  IO_STATUS_BLOCK io{};
  io.Status = 12345;
  HANDLE raw = nullptr;
  object.Length = 40;
  EXPECT_EQ(NtOpenFile(&raw, kRead, &object, &io, kShareAll, 0), STATUS_INVALID_PARAMETER);
  object.Length = sizeof object;
  name.Length = 15;  // half a unit
  EXPECT_EQ(NtOpenFile(&raw, kRead, &object, &io, kShareAll, 0), STATUS_INVALID_PARAMETER);
  name.Length = 18;  // beyond MaximumLength
  EXPECT_EQ(NtOpenFile(&raw, kRead, &object, &io, kShareAll, 0), STATUS_INVALID_PARAMETER);
  name.Length = 16;
  EXPECT_EQ(NtOpenFile(nullptr, kRead, &object, &io, kShareAll, 0), STATUS_ACCESS_VIOLATION);
  EXPECT_EQ(NtOpenFile(&raw, kRead, &object, nullptr, kShareAll, 0), STATUS_ACCESS_VIOLATION);
  EXPECT_EQ(io.Status, 12345);  // a failure leaves the status block alone
  ASSERT_EQ(NtOpenFile(&raw, kRead, &object, &io, kShareAll, 0), STATUS_SUCCESS);
  EXPECT_EQ(io.Status, STATUS_SUCCESS);
  EXPECT_EQ(io.Information, static_cast<ULONG_PTR>(FILE_OPENED));
  EXPECT_EQ(NtClose(raw), STATUS_SUCCESS);
  EXPECT_EQ(NtClose(raw), STATUS_INVALID_HANDLE);
}

TEST_F(FileSystemNtOpenTest, ShareModesHoldBetweenCreateFileAndRelativeOpens) {
  Handle exclusive(CreateFileW(u"C:\\file.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(exclusive);
  Handle second;
  EXPECT_EQ(OpenRelative(volume.Get(), u"file.txt", kRead, 0, second), STATUS_SHARING_VIOLATION);
  // Attribute rights alone meet no share mode.
  EXPECT_EQ(OpenRelative(volume.Get(), u"file.txt", FILE_READ_ATTRIBUTES, 0, second), STATUS_SUCCESS);
  exclusive.Close();
  ASSERT_EQ(OpenRelative(volume.Get(), u"file.txt", kRead, 0, second, 0, FILE_SHARE_READ), STATUS_SUCCESS);
  EXPECT_FALSE(DeleteFileW(u"C:\\file.txt"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
}

TEST_F(FileSystemNtOpenTest, AnEmptyNameOpensTheHandlesOwnObjectAgain) {
  // A directory listed without DELETE is opened again through its handle with DELETE.
  Handle lister = OpenPath(u"C:\\Dir\\sub", kList);
  ASSERT_TRUE(lister);
  EXPECT_EQ(Dispose(lister.Get(), FILE_DISPOSITION_FLAG_DELETE), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  Handle deleter;
  ASSERT_EQ(OpenRelative(lister.Get(), u"", DELETE | SYNCHRONIZE, FILE_DIRECTORY_FILE | FILE_OPEN_FOR_BACKUP_INTENT,
                         deleter),
            STATUS_SUCCESS);
  EXPECT_EQ(NtName(deleter.Get()), Volume() + u"\\Dir\\sub");
  EXPECT_EQ(Dispose(deleter.Get(), FILE_DISPOSITION_FLAG_DELETE | FILE_DISPOSITION_FLAG_POSIX_SEMANTICS), 0u);
  EXPECT_FALSE(fs::exists(root / "Dir" / "sub"));

  // A file: an open of its own, with its own position.
  Handle file = OpenPath(u"C:\\file.txt", kRead, 0);
  char byte = 0;
  DWORD read = 0;
  ASSERT_TRUE(ReadFile(file.Get(), &byte, 1, &read, nullptr));
  Handle again;
  ASSERT_EQ(OpenRelative(file.Get(), u"", kRead, FILE_NON_DIRECTORY_FILE, again), STATUS_SUCCESS);
  ASSERT_TRUE(ReadFile(again.Get(), &byte, 1, &read, nullptr));
  EXPECT_EQ(byte, 'd');
  // A link opened as itself stays the link; the volume's root stays undeletable.
  Handle link = OpenPath(u"C:\\dir-link", FILE_READ_ATTRIBUTES);
  ASSERT_EQ(OpenRelative(link.Get(), u"", FILE_READ_ATTRIBUTES | DELETE, 0, again), STATUS_SUCCESS);
  EXPECT_EQ(AttributesOf(again.Get()), static_cast<DWORD>(FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY));
  EXPECT_EQ(NtName(again.Get()), Volume() + u"\\dir-link");
  ASSERT_EQ(OpenRelative(volume.Get(), u"", kList | DELETE, FILE_DIRECTORY_FILE, again), STATUS_SUCCESS);
  EXPECT_EQ(Dispose(again.Get(), FILE_DISPOSITION_FLAG_DELETE), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(OpenRelative(volume.Get(), u"", kList, FILE_NON_DIRECTORY_FILE, again), STATUS_FILE_IS_A_DIRECTORY);
}

TEST_F(FileSystemNtOpenTest, FoundThroughNtdllTracedAndFaultInjectable) {
  const HMODULE ntdll = GetModuleHandleW(u"ntdll.dll");
  for (const char* name : {"NtOpenFile", "NtQueryObject", "NtClose", "RtlNtStatusToDosError"}) {
    SCOPED_TRACE(name);
    EXPECT_NE(GetProcAddress(ntdll, name), nullptr);
  }
  EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(ntdll, "NtOpenFile")), reinterpret_cast<void*>(&NtOpenFile));
  w32layer::TraceRecorder trace;
  Handle opened;
  ASSERT_EQ(OpenRelative(volume.Get(), u"file.txt", kRead, 0, opened, OBJ_CASE_INSENSITIVE), STATUS_SUCCESS);
  char root[32];
  std::snprintf(root, sizeof root, "0x%llX", static_cast<unsigned long long>(reinterpret_cast<ULONG_PTR>(volume.Get())));
  EXPECT_EQ(trace.CallsOf("NtOpenFile").at(0),
            std::string("NtOpenFile(ptr, 0x100081, {") + root + ", \"file.txt\", 0x40}, ptr, 0x7, 0x20)");
  {
    w32layer::FaultInjection fault("NtOpenFile", 1, static_cast<DWORD>(STATUS_ACCESS_DENIED));
    Handle refused;
    EXPECT_EQ(OpenRelative(volume.Get(), u"file.txt", kRead, 0, refused), STATUS_ACCESS_DENIED);
    EXPECT_FALSE(refused);
  }
  {
    w32layer::FaultInjection fault("NtQueryObject", 1, 5);  // no status: a plain failure
    EXPECT_EQ(NtQueryObject(volume.Get(), ObjectNameInformation, nullptr, 0, nullptr), STATUS_UNSUCCESSFUL);
  }
  EXPECT_EQ(trace.Names(), (std::vector<std::string>{"NtOpenFile", "NtOpenFile", "NtQueryObject"}));
}

TEST(NtStatusToDosError, MapsTheStatusesTheCallsGive) {
  const std::pair<NTSTATUS, ULONG> cases[] = {
      {STATUS_SUCCESS, 0},
      {STATUS_OBJECT_NAME_NOT_FOUND, ERROR_FILE_NOT_FOUND},
      {STATUS_OBJECT_PATH_NOT_FOUND, ERROR_PATH_NOT_FOUND},
      {STATUS_NOT_A_DIRECTORY, ERROR_DIRECTORY},
      {STATUS_FILE_IS_A_DIRECTORY, ERROR_ACCESS_DENIED},
      {STATUS_SHARING_VIOLATION, ERROR_SHARING_VIOLATION},
      {STATUS_ACCESS_DENIED, ERROR_ACCESS_DENIED},
      {STATUS_DELETE_PENDING, ERROR_ACCESS_DENIED},
      {STATUS_OBJECT_NAME_INVALID, ERROR_INVALID_NAME},
      {STATUS_INVALID_PARAMETER, ERROR_INVALID_PARAMETER},
      {STATUS_INVALID_HANDLE, ERROR_INVALID_HANDLE},
      {STATUS_DIRECTORY_NOT_EMPTY, ERROR_DIR_NOT_EMPTY},
      {STATUS_CANNOT_DELETE, ERROR_ACCESS_DENIED},
      {STATUS_NOT_SUPPORTED, ERROR_NOT_SUPPORTED},
      {STATUS_CANCELLED, ERROR_OPERATION_ABORTED},
      {STATUS_INFO_LENGTH_MISMATCH, ERROR_BAD_LENGTH},
      {STATUS_REPARSE_POINT_ENCOUNTERED, ERROR_REPARSE_POINT_ENCOUNTERED},
      {static_cast<NTSTATUS>(0xC0070020), ERROR_SHARING_VIOLATION},  // a Win32 error as a status
      {static_cast<NTSTATUS>(0xC0001234), ERROR_MR_MID_NOT_FOUND},
  };
  for (const auto& [status, error] : cases) {
    SCOPED_TRACE(std::to_string(static_cast<ULONG>(status)));
    EXPECT_EQ(RtlNtStatusToDosError(status), error);
  }
  w32layer::FaultInjection fault("RtlNtStatusToDosError", 1, 1223);
  EXPECT_EQ(RtlNtStatusToDosError(STATUS_SUCCESS), 1223u);  // the fault is the answer
}
