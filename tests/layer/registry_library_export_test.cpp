// The registry library's key export as the layer sees it: the token calls, the backup
// privilege switched only when needed, every failing step's code, and the hive written.
#include <KPRegistry64.h>
#include <unistd.h>
#include <w32layer/control_clock.h>
#include <w32layer/control_files.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "layer/failure_sweep.h"
#include "layer/registry_library_fixture.h"
#include "privilege.h"

namespace {

using w32layer::FaultInjection;
using w32layer::PrivilegeState;
using w32layer::ProcessPrivilege;
using w32layer::ScopedProcessPrivilege;
using w32layer::TraceRecorder;

constexpr const char16_t* kBackup = u"SeBackupPrivilege";

class RegistryLibraryExport : public RegistryLibraryTest {
 protected:
  void SetUp() override {
    RegistryLibraryTest::SetUp();
    Write(u"", u"n", REG_DWORD, {42, 0, 0, 0});
    Write(u"sub", u"s", REG_SZ, TextBytes(u"text"));
  }
  bool HostFileExists() const { return std::filesystem::exists(drive_.HostPath("out.hiv")); }
  std::string HostFile() const {
    std::ifstream file(drive_.HostPath("out.hiv"), std::ios::binary);
    std::ostringstream contents;
    contents << file.rdbuf();
    return contents.str();
  }
  static constexpr const WCHAR* kFile = u"C:\\out.hiv";
  // What the drive holds, sorted.
  std::vector<std::string> DriveEntries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(drive_.HostPath("")))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  w32layer::TemporaryDrive drive_{'C'};
};

TEST_F(RegistryLibraryExport, EnablesTheHeldPrivilegeOnlyForTheSave) {
  ASSERT_EQ(ProcessPrivilege(kBackup), PrivilegeState::Disabled);
  TraceRecorder trace;
  ExpectNothingLeft([&] { EXPECT_EQ(KPREG_ExportKeyW(Key(), kFile, nullptr), 0); });
  EXPECT_EQ(ProcessPrivilege(kBackup), PrivilegeState::Disabled);
  EXPECT_EQ(HostFile().substr(0, 4), "regf");

  EXPECT_EQ(SystemCalls(trace), (std::vector<std::string>{
                                    "GetCurrentProcess", "OpenProcessToken", "LookupPrivilegeValueW",
                                    "GetTokenInformation", "GetTokenInformation", "AdjustTokenPrivileges",
                                    // the name is free; its folder, stale temporaries of
                                    // ours there (none); a name of the export's own beside it
                                    "GetFileAttributesW", "GetFullPathNameW", "FindFirstFileExW",
                                    "GetCurrentProcessId", "SystemFunction036", "GetFileAttributesW",
                                    "RegSaveKeyExW", "MoveFileExW",
                                    // the restore: the state the enabling reported, put back
                                    "AdjustTokenPrivileges", "CloseHandle"}));
  EXPECT_EQ(trace.CallsOf("OpenProcessToken")[0], "OpenProcessToken(-1, 0x28)");
  EXPECT_EQ(trace.CallsOf("GetFileAttributesW")[0], "GetFileAttributesW(\"C:\\out.hiv\")");
  const std::string work = ArgumentOf(trace.CallsOf("RegSaveKeyExW")[0], 1);
  // In the long form: no limit of ordinary paths applies to it.
  EXPECT_EQ(work.rfind("\"\\\\?\\C:\\~kpreg-" + std::to_string(getpid()) + "-", 0), 0u) << work;
  EXPECT_EQ(trace.CallsOf("FindFirstFileExW")[0].rfind("FindFirstFileExW(\"\\\\?\\C:\\~kpreg-*.tmp\", 1, ", 0), 0u);
  EXPECT_EQ(trace.CallsOf("RegSaveKeyExW")[0], "RegSaveKeyExW(" + KeyText() + ", " + work + ", NULL, 2)");
  EXPECT_EQ(trace.CallsOf("MoveFileExW")[0], "MoveFileExW(" + work + ", \"C:\\out.hiv\", 0x0)");
  EXPECT_EQ(DriveEntries(), std::vector<std::string>{"out.hiv"});
  const auto adjust = trace.CallsOf("AdjustTokenPrivileges");
  ASSERT_EQ(adjust.size(), 2u);
  EXPECT_NE(adjust[0].find(":0x2], 16, ptr, ptr)"), std::string::npos) << adjust[0];
  EXPECT_NE(adjust[1].find(":0x0], 16, NULL, NULL)"), std::string::npos) << adjust[1];
}

TEST_F(RegistryLibraryExport, AnEnabledPrivilegeIsLeftAlone) {
  ScopedProcessPrivilege enabled(kBackup, PrivilegeState::Enabled);
  TraceRecorder trace;
  ExpectNothingLeft([&] { EXPECT_EQ(KPREG_ExportKeyA(Key(), "C:\\out.hiv", nullptr), 0); });
  EXPECT_EQ(trace.Count("AdjustTokenPrivileges"), 0u);
  EXPECT_EQ(ProcessPrivilege(kBackup), PrivilegeState::Enabled);
  EXPECT_TRUE(HostFileExists());
}

TEST_F(RegistryLibraryExport, WithoutThePrivilegeNothingIsSaved) {
  ScopedProcessPrivilege missing(kBackup, PrivilegeState::NotHeld);
  TraceRecorder trace;
  ExpectNothingLeft([&] { EXPECT_EQ(KPREG_ExportKeyW(Key(), kFile, nullptr), ERROR_NOT_ALL_ASSIGNED); });
  EXPECT_EQ(trace.Count("RegSaveKeyExW"), 0u);
  EXPECT_FALSE(HostFileExists());
}

TEST_F(RegistryLibraryExport, AnExistingNameIsNeverSavedOver) {
  std::ofstream(drive_.HostPath("out.hiv")) << "keep me";
  std::filesystem::create_directory(drive_.HostPath("dir.hiv"));
  for (const WCHAR* taken : {kFile, u"C:\\dir.hiv"}) {
    SCOPED_TRACE(Show(taken));
    TraceRecorder trace;
    ExpectNothingLeft([&] { EXPECT_EQ(KPREG_ExportKeyW(Key(), taken, nullptr), ERROR_ALREADY_EXISTS); });
    EXPECT_EQ(trace.Count("RegSaveKeyExW"), 0u);  // refused before the save is asked
    EXPECT_EQ(HostFile(), "keep me");
    EXPECT_EQ(ProcessPrivilege(kBackup), PrivilegeState::Disabled);  // put back after the refusal
  }
  // When it cannot be told whether the name is taken, nothing is risked.
  FaultInjection fault("GetFileAttributesW", 1, ERROR_ACCESS_DENIED);
  EXPECT_EQ(KPREG_ExportKeyW(Key(), u"C:\\other.hiv", nullptr), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(std::filesystem::exists(drive_.HostPath("other.hiv")));
  EXPECT_EQ(ProcessPrivilege(kBackup), PrivilegeState::Disabled);
}

TEST_F(RegistryLibraryExport, AFailingStepGivesItsCode) {
  const struct {
    const char* function;
    unsigned nth;
    LONG result;
  } faults[] = {
      {"OpenProcessToken", 1, ERROR_ACCESS_DENIED},
      {"LookupPrivilegeValueW", 1, ERROR_NO_SUCH_PRIVILEGE},
      {"GetTokenInformation", 2, ERROR_ACCESS_DENIED},  // the read; the sizing call's result is not looked at
      {"HeapAlloc", 1, ERROR_NOT_ENOUGH_MEMORY},        // the error of the export itself
      {"AdjustTokenPrivileges", 1, ERROR_ACCESS_DENIED},
  };
  for (const auto& f : faults) {
    SCOPED_TRACE(f.function);
    TraceRecorder trace;
    {
      FaultInjection fault(f.function, f.nth, f.function == std::string("HeapAlloc") ? 0 : f.result);
      ExpectNothingLeft([&] { EXPECT_EQ(KPREG_ExportKeyW(Key(), kFile, nullptr), f.result); });
    }
    EXPECT_EQ(trace.Count("RegSaveKeyExW"), 0u);
    EXPECT_EQ(trace.Count("CloseHandle"), f.function == std::string("OpenProcessToken") ? 0u : 1u);
    EXPECT_FALSE(HostFileExists());
    EXPECT_EQ(ProcessPrivilege(kBackup), PrivilegeState::Disabled);
  }
  // Refused arguments touch nothing at all.
  TraceRecorder trace;
  EXPECT_EQ(KPREG_ExportKeyW(nullptr, kFile, nullptr), ERROR_INVALID_HANDLE);
  EXPECT_EQ(KPREG_ExportKeyW(Key(), nullptr, nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(KPREG_ExportKeyA(Key(), "", nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_TRUE(SystemCalls(trace).empty());
}

// A save that fails half way (a full disk) or whose file cannot be given its name leaves
// no file at all, and the next export to the name succeeds.
TEST_F(RegistryLibraryExport, AFailedSaveLeavesNoFileAndTheNameFree) {
  {
    w32layer::ScopedHiveWriteFailure full_disk(4096 + 100, ERROR_DISK_FULL);
    ExpectNothingLeft([&] { EXPECT_EQ(KPREG_ExportKeyW(Key(), kFile, nullptr), ERROR_DISK_FULL); });
    EXPECT_TRUE(DriveEntries().empty());
  }
  {
    FaultInjection fault("MoveFileExW", 1, ERROR_ACCESS_DENIED);
    TraceRecorder trace;
    ExpectNothingLeft([&] { EXPECT_EQ(KPREG_ExportKeyW(Key(), kFile, nullptr), ERROR_ACCESS_DENIED); });
    EXPECT_EQ(trace.Count("DeleteFileW"), 1u);
    EXPECT_TRUE(DriveEntries().empty());
  }
  EXPECT_EQ(KPREG_ExportKeyW(Key(), kFile, nullptr), 0);
  EXPECT_EQ(DriveEntries(), std::vector<std::string>{"out.hiv"});
  EXPECT_EQ(HostFile().substr(0, 4), "regf");
}

// A file under the name the export picked for its own is somebody's, also when it
// appeared just before the look: it is passed over and left as it was.
TEST_F(RegistryLibraryExport, AFileUnderTheExportsOwnNameIsLeftAlone) {
  TraceRecorder trace;
  std::string taken;
  // The second look is at the name picked; the file appears just before it.
  w32layer::CallHook appear("GetFileAttributesW", 2, [&] {
    const std::string work = ArgumentOf(trace.CallsOf("GetFileAttributesW").back(), 0);  // "\\?\C:\~kpreg-P-R.tmp"
    taken = work.substr(work.rfind('\\') + 1, work.size() - work.rfind('\\') - 2);
    std::ofstream(drive_.HostPath(taken)) << "somebody's";
  });
  EXPECT_EQ(KPREG_ExportKeyW(Key(), kFile, nullptr), 0);
  ASSERT_EQ(taken.rfind("~kpreg-", 0), 0u) << taken;
  const std::string used = ArgumentOf(trace.CallsOf("RegSaveKeyExW")[0], 1);
  EXPECT_EQ(used.find(taken), std::string::npos) << used;
  std::ifstream left(drive_.HostPath(taken));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(left), {}), "somebody's");
  EXPECT_EQ(DriveEntries(), (std::vector<std::string>{"out.hiv", taken}));
}

// A temporary of ours that outlived its export goes with the next export into its folder:
// at once when its process no longer runs, after five minutes when the process runs (an
// id that a later process took). A recent one of a running process may still be in use.
TEST_F(RegistryLibraryExport, StaleTemporariesOfOursGoWithTheNextExport) {
  const std::string mine = "~kpreg-" + std::to_string(getpid()) + "-0123456789abcdef.tmp";
  const std::string gone = "~kpreg-4294967291-fedcba9876543210.tmp";  // an id no process has
  std::ofstream(drive_.HostPath(mine)) << "in use";
  std::ofstream(drive_.HostPath(gone)) << "left";
  std::filesystem::permissions(drive_.HostPath(gone), std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);  // read-only, as a copy of one
  ExpectNothingLeft([&] { EXPECT_EQ(KPREG_ExportKeyW(Key(), kFile, nullptr), 0); });
  EXPECT_EQ(DriveEntries(), (std::vector<std::string>{"out.hiv", mine}));
  {
    w32layer::SystemClockAhead later(std::chrono::minutes(5) + std::chrono::seconds(1));
    ExpectNothingLeft([&] { EXPECT_EQ(KPREG_ExportKeyW(Key(), u"C:\\next.hiv", nullptr), 0); });
  }
  EXPECT_EQ(DriveEntries(), (std::vector<std::string>{"next.hiv", "out.hiv"}));
}

// Two exports to names that differ only in case: one file, one winner, as the system's
// names compare without case (the layer's rename compares host bytes only by itself).
TEST_F(RegistryLibraryExport, OfExportsToOneNameInTwoCasesExactlyOneSucceeds) {
  constexpr int kRounds = 20;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::u16string lower = u"C:\\multi" + std::u16string(1, u'a' + round) + u".hiv";
    std::u16string upper = lower;
    for (char16_t& c : upper) c = c >= u'a' && c <= u'z' ? c - 32 : c;
    std::atomic<int> waiting{2};
    LONG results[2] = {-1, -1};
    std::thread threads[2];
    for (int t = 0; t < 2; ++t)
      threads[t] = std::thread([&, t] {
        for (--waiting; waiting.load() > 0;) std::this_thread::yield();  // both start together
        results[t] = KPREG_ExportKeyW(Key(), (t ? upper : lower).c_str(), nullptr);
      });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(std::count(std::begin(results), std::end(results), 0), 1);
    EXPECT_EQ(std::count(std::begin(results), std::end(results), ERROR_ALREADY_EXISTS), 1);
  }
  EXPECT_EQ(DriveEntries().size(), static_cast<std::size_t>(kRounds));
}

TEST_F(RegistryLibraryExport, AFailedRestoreIsReported) {
  {
    FaultInjection fault("AdjustTokenPrivileges", 2, ERROR_ACCESS_DENIED);
    ExpectNothingLeft([&] { EXPECT_EQ(KPREG_ExportKeyW(Key(), kFile, nullptr), ERROR_ACCESS_DENIED); });
  }
  EXPECT_TRUE(HostFileExists());  // the file written stays
  EXPECT_EQ(ProcessPrivilege(kBackup), PrivilegeState::Enabled);
  // The next export finds the privilege enabled and leaves it so.
  EXPECT_EQ(KPREG_ExportKeyW(Key(), u"C:\\next.hiv", nullptr), 0);
  EXPECT_EQ(ProcessPrivilege(kBackup), PrivilegeState::Enabled);
}

// Whichever call fails, and at whichever of its calls, an export that reports success has
// saved the file and left the privilege as it found it, one that fails has left no file,
// and one that leaves the privilege enabled says so with the restore's error.
TEST_F(RegistryLibraryExport, NoFailureIsReportedAsSuccess) {
  sweep::Run(
      {"KPREG_ExportKeyW",
       [&] {
         for (const std::string& name : DriveEntries()) std::filesystem::remove(drive_.HostPath(name));
         w32layer::ResetProcessToken();
       },
       [&] { return static_cast<long long>(KPREG_ExportKeyW(Key(), kFile, nullptr)); },
       [&](const sweep::Step& step, long long result) {
         const bool enabled = ProcessPrivilege(kBackup) == PrivilegeState::Enabled;
         // The file under its name when it was saved (a failed restore of the privilege
         // is reported after it), else nothing; a file of the export's own only when its
         // removal failed.
         std::vector<std::string> expected;
         if (result == 0 || step.Failed("AdjustTokenPrivileges", 2)) expected.push_back("out.hiv");
         std::vector<std::string> entries = DriveEntries();
         if (step.Failed("DeleteFileW", 1) && !entries.empty() && entries.back().rfind("~kpreg-", 0) == 0)
           entries.pop_back();
         EXPECT_EQ(entries, expected);
         if (enabled) {
           EXPECT_EQ(result, static_cast<long long>(step.error));
         }
         if (step.Failed("AdjustTokenPrivileges", 2)) {
           EXPECT_TRUE(enabled);  // the restore itself failed
         }
       }},
      {ERROR_INVALID_FUNCTION, ERROR_NOT_ENOUGH_MEMORY});
}

TEST_F(RegistryLibraryExport, SetPrivilegeReportsWhatItDid) {
  HANDLE token = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token));
  using KPWinRegistry::PrivilegeChange;
  using KPWinRegistry::SetPrivilege;
  EXPECT_EQ(SetPrivilege(token, kBackup, true), PrivilegeChange::Changed);
  EXPECT_EQ(ProcessPrivilege(kBackup), PrivilegeState::Enabled);
  EXPECT_EQ(SetPrivilege(token, kBackup, true), PrivilegeChange::AlreadySo);
  EXPECT_EQ(SetPrivilege(token, kBackup, false), PrivilegeChange::Changed);
  EXPECT_EQ(SetPrivilege(token, kBackup, false), PrivilegeChange::AlreadySo);
  EXPECT_EQ(ProcessPrivilege(kBackup), PrivilegeState::Disabled);
  EXPECT_EQ(SetPrivilege(token, u"SeNoSuchPrivilege", true), PrivilegeChange::Failed);
  {
    FaultInjection fault("GetTokenInformation", 2, ERROR_ACCESS_DENIED);
    EXPECT_EQ(SetPrivilege(token, kBackup, true), PrivilegeChange::Failed);
  }
  {
    ScopedProcessPrivilege missing(kBackup, PrivilegeState::NotHeld);
    EXPECT_EQ(SetPrivilege(token, kBackup, true), PrivilegeChange::NotHeld);
    EXPECT_EQ(SetPrivilege(token, kBackup, false), PrivilegeChange::NotHeld);
  }
  CloseHandle(token);
}

// hivexregedit, an independent reader of hive files, lists what the library saved.
TEST_F(RegistryLibraryExport, TheHiveHoldsEveryKindOfValueTheLibrarySaves) {
  const BYTE bytes[] = {0xDE, 0xAD};
  ASSERT_EQ(KPREG_SaveNumberW(Key(), u"a\\b", u"number", 0x2A), 1);
  ASSERT_EQ(KPREG_SaveStringW(Key(), u"a\\b", u"text", u"caf\u00e9"), 1);
  ASSERT_EQ(KPREG_SaveExpandedStringW(Key(), u"a", u"path", u"%X%"), 1);
  ASSERT_EQ(KPREG_SaveMultiStringW(Key(), u"a", u"list", u"x\0y\0"), 1);
  ASSERT_EQ(KPREG_SaveBinaryW(Key(), u"c", u"bytes", bytes, 2), 1);
  ASSERT_EQ(KPREG_ExportKeyW(Key(), kFile, nullptr), 0);

  const std::string command = "PERL_UNICODE=SO hivexregedit --export '" + drive_.HostPath("out.hiv") + "' '\\' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string text;
  std::array<char, 4096> chunk;
  while (std::size_t n = fread(chunk.data(), 1, chunk.size(), pipe)) text.append(chunk.data(), n);
  ASSERT_EQ(pclose(pipe), 0) << text;
  for (const char* expected : {
           "[\\a\\b]\n\"number\"=dword:0000002a\n",
           "\"text\"=hex(1):63,00,61,00,66,00,e9,00,00,00\n",
           "[\\a]\n",
           "\"path\"=hex(2):25,00,58,00,25,00,00,00\n",
           "\"list\"=hex(7):78,00,00,00,79,00,00,00,00,00\n",
           "[\\c]\n\"bytes\"=hex(3):de,ad\n",
           "[\\sub]\n\"s\"=hex(1):74,00,65,00,78,00,74,00,00,00\n",
       })
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\nin:\n" << text;
}

}  // namespace
