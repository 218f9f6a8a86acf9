// The layer's calls that the temporaries of copies and exports stand on: the full form of
// a path (their folder), other processes (whether a leftover's maker still runs), the
// system time (how old a leftover is) and random bytes (their names).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <w32layer/control.h>
#include <w32layer/control_clock.h>

#include <chrono>
#include <string>

#include "fixtures/layer_fixture.h"
#include "fixtures/wide.h"

namespace {

class CopyTemporaries : public LayerTest {
 protected:
  w32layer::TemporaryDrive drive_{'C'};
};

// The full path, or "(error N)"; `part` gets the name *filePart points at, "(none)" for null.
std::u16string FullPath(const char16_t* path, std::u16string* part = nullptr) {
  char16_t buffer[1024];
  LPWSTR file_part = nullptr;
  const DWORD units = GetFullPathNameW(path, 1024, buffer, &file_part);
  if (part) *part = file_part ? std::u16string(file_part) : u"(none)";
  return units && units < 1024 ? std::u16string(buffer, units) : Widen("(error " + std::to_string(GetLastError()) + ")");
}

unsigned long long Ticks(const FILETIME& time) {
  return static_cast<unsigned long long>(time.dwHighDateTime) << 32 | time.dwLowDateTime;
}

}  // namespace

TEST_F(CopyTemporaries, FullPathNamesAsTheOrdinaryRulesReadThem) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\dir", nullptr));
  const w32layer::CurrentDirectory current(u"C:\\dir");
  const std::u16string deep = u"C:\\" + std::u16string(150, u'x') + u"\\" + std::u16string(150, u'y') + u"\\file";
  struct Case {
    const char16_t* path;
    std::u16string full;
    const char16_t* part;  // the name it points at, or nothing
  };
  const Case cases[] = {
      {u"sub\\..\\b.txt", u"C:\\dir\\b.txt", u"b.txt"},
      {u"C:/x/./y/", u"C:\\x\\y\\", nullptr},
      {u"\\top.txt", u"C:\\top.txt", u"top.txt"},
      {u"C:\\dir\\name. .", u"C:\\dir\\name", u"name"},
      {u"\\\\server\\share\\a\\..\\b", u"\\\\server\\share\\b", u"b"},
      {u"\\\\?\\C:\\a\\..\\b", u"\\\\?\\C:\\a\\..\\b", u"b"},  // as written
      {deep.c_str(), deep, u"file"},                           // no MAX_PATH
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Show(c.path));
    std::u16string part;
    EXPECT_EQ(FullPath(c.path, &part), c.full);
    EXPECT_EQ(part, c.part ? std::u16string(c.part) : u"(none)");
  }
  // Too small a buffer: the units needed with the terminator, nothing written.
  char16_t small[4] = {u'k', u'k', u'k', u'k'};
  EXPECT_EQ(GetFullPathNameW(u"b.txt", 4, small, nullptr), std::u16string(u"C:\\dir\\b.txt").size() + 1);
  EXPECT_EQ(small[0], u'k');
  EXPECT_EQ(GetFullPathNameW(u"", 4, small, nullptr), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_NAME));
}

// A process runs until it ends; once ended and collected, its id names none.
TEST_F(CopyTemporaries, AProcessRunsUntilItEndsAndThenItsIdIsFree) {
  DWORD code = 0;
  const HANDLE self = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, GetCurrentProcessId());
  ASSERT_NE(self, nullptr);
  EXPECT_TRUE(GetExitCodeProcess(self, &code));
  EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));
  EXPECT_TRUE(CloseHandle(self));

  std::fflush(nullptr);
  const pid_t child = fork();
  // Killed: no exit handler, not even valgrind's, changes what it ends with.
  if (child == 0) raise(SIGKILL);
  ASSERT_GT(child, 0);
  // Ended, not yet collected: it still opens, and tells its end (a signal: 128 + its number).
  siginfo_t ended{};
  ASSERT_EQ(waitid(P_PID, static_cast<id_t>(child), &ended, WEXITED | WNOWAIT), 0);
  const HANDLE held = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(child));
  ASSERT_NE(held, nullptr);
  EXPECT_TRUE(GetExitCodeProcess(held, &code));
  EXPECT_EQ(code, 128u + SIGKILL);
  ASSERT_EQ(waitpid(child, nullptr, 0), child);
  EXPECT_TRUE(GetExitCodeProcess(held, &code));
  EXPECT_EQ(code, 0u);  // gone: its code is no longer known
  EXPECT_TRUE(CloseHandle(held));
  EXPECT_EQ(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(child)), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, 0), nullptr);
  EXPECT_FALSE(GetExitCodeProcess(reinterpret_cast<HANDLE>(0x1234), &code));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

// The system time is the file times' clock, and a test may move it on.
TEST_F(CopyTemporaries, TheSystemTimeIsTheClockOfTheFileTimes) {
  const HANDLE file = CreateFileW(u"C:\\new.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  FILE_BASIC_INFO basic{};
  ASSERT_TRUE(GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic));
  CloseHandle(file);
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  constexpr unsigned long long kSecond = 10000000;
  EXPECT_LE(static_cast<unsigned long long>(basic.CreationTime.QuadPart), Ticks(now));
  EXPECT_LT(Ticks(now) - static_cast<unsigned long long>(basic.CreationTime.QuadPart), 5 * kSecond);
  FILETIME later{};
  {
    const w32layer::SystemClockAhead ahead(std::chrono::minutes(10));
    GetSystemTimeAsFileTime(&later);
  }
  EXPECT_GE(Ticks(later) - Ticks(now), 600 * kSecond);
}

TEST_F(CopyTemporaries, RandomBytesDifferFromCallToCall) {
  unsigned char first[16] = {}, second[16] = {};
  ASSERT_TRUE(RtlGenRandom(first, sizeof first));
  ASSERT_TRUE(RtlGenRandom(second, sizeof second));
  EXPECT_NE(std::string(first, first + 16), std::string(second, second + 16));
  const w32layer::FaultInjection none("SystemFunction036", 1, ERROR_GEN_FAILURE);
  EXPECT_FALSE(RtlGenRandom(first, sizeof first));
}
