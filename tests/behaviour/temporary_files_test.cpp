// The temporaries that copies and exports write beside the caller's file: a call killed
// part-way leaves one at most, and the next call into that folder removes it; leftovers
// never make a call fail, and nothing but a stale file of ours is ever removed.
#include <KPFileop64.h>
#include <KPRegistry64.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "behaviour/child_process.h"
#include "behaviour/registry_test_key.h"
#include "fixtures/sandbox.h"
#include "fixtures/scratch_drive.h"

#ifndef _WIN32
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <w32layer/control.h>
#endif

namespace {

// What the child reads from its environment on Windows: the folder and the test key.
constexpr char kFolderVariable[] = "KP_TEST_FOLDER";
constexpr char kKeyVariable[] = "KP_TEST_KEY";

constexpr int kPolls = 10000;  // of 1 ms each: a bound of 10 s and more, where ms are usual
constexpr DWORD kExitWait = 10000;

// The child's environment is read once it has started; the paths are ASCII.
WideString Variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? Widen(value) : WideString();
}

// A child process that runs `probe` until it ends or is killed: on Windows this program
// again, running the test `child_test` with the given environment; on the layer a fork.
// It never outlives its owner.
class Child {
 public:
  Child(const std::string& child_test, const std::vector<std::pair<const char*, WideString>>& environment,
        const std::function<void()>& probe) {
#ifdef _WIN32
    (void)probe;
    wchar_t path[MAX_PATH];
    if (!GetModuleFileNameW(nullptr, path, MAX_PATH)) return;
    const std::wstring full(path);
    // By its file name alone (see child_process.h).
    std::wstring command = L"\"" + full.substr(full.find_last_of(L"\\/") + 1) + L"\" --gtest_filter=" +
                           std::wstring(child_test.begin(), child_test.end());
    SetEnvironmentVariableA(kTestChildVariable, "1");
    for (const auto& [name, value] : environment) SetEnvironmentVariableW(Widen(name).c_str(), value.c_str());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
      CloseHandle(process.hThread);
      process_ = process.hProcess;
    }
    SetEnvironmentVariableA(kTestChildVariable, nullptr);
    for (const auto& variable : environment) SetEnvironmentVariableW(Widen(variable.first).c_str(), nullptr);
#else
    (void)child_test;
    (void)environment;
    std::fflush(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      probe();
      std::fflush(nullptr);
      _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
#endif
  }
  ~Child() { Kill(); }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool Started() const {
#ifdef _WIN32
    return process_ != nullptr;
#else
    return pid_ > 0;
#endif
  }
  // Its exit code once it has ended; -1 when it is still running after the wait (it is
  // killed then) or cannot be asked.
  int Wait(DWORD milliseconds) {
    if (!Started()) return -1;
#ifdef _WIN32
    DWORD code = 0;
    const bool ended =
        WaitForSingleObject(process_, milliseconds) == WAIT_OBJECT_0 && GetExitCodeProcess(process_, &code);
    Kill();
    return ended ? static_cast<int>(code) : -1;
#else
    for (DWORD waited = 0; waited <= milliseconds; waited += 2) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      Sleep(2);
    }
    Kill();
    return -1;
#endif
  }
  // Ends it at once and waits until it is gone.
  void Kill() {
#ifdef _WIN32
    if (!process_) return;
    TerminateProcess(process_, 9);
    WaitForSingleObject(process_, kExitWait);
    CloseHandle(process_);
    process_ = nullptr;
#else
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    for (int waited = 0; waited < static_cast<int>(kExitWait) && waitpid(pid_, nullptr, WNOHANG) != pid_; waited += 2)
      Sleep(2);
    pid_ = -1;
#endif
  }

 private:
#ifdef _WIN32
  HANDLE process_ = nullptr;
#else
  pid_t pid_ = -1;
#endif
};

std::string Narrow(const WCHAR* text) {
  std::string out;
  for (; *text; ++text) out += static_cast<char>(*text);
  return out;
}

// The names in a folder that begin with `prefix`, sorted.
std::vector<std::string> NamesIn(const WideString& folder, const std::string& prefix = "") {
  std::vector<std::string> names;
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW(LongForm(folder + Widen("\\*")).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::string name = Narrow(found.cFileName);
    if (name != "." && name != ".." && name.rfind(prefix, 0) == 0) names.push_back(name);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  std::sort(names.begin(), names.end());
  return names;
}

// Waits until a temporary with the prefix is in the folder.
bool AppearsIn(const WideString& folder, const std::string& prefix) {
  for (int poll = 0; poll < kPolls; ++poll, Sleep(1))
    if (!NamesIn(folder, prefix).empty()) return true;
  return false;
}

// The size of a file, or -1.
long long SizeOf(const WideString& path) {
  const HANDLE file = CreateFileW(LongForm(path).c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return -1;
  DWORD high = 0;
  const DWORD low = GetFileSize(file, &high);
  CloseHandle(file);
  return static_cast<long long>(high) << 32 | low;
}

// Of a child that is never killed. A copy's temporary is there for most of its time when
// the source is large: the polls above find it, though they take turns with the copies.
constexpr int kMostExports = 400, kMostCopies = 150;
constexpr std::size_t kSourceSize = 16 << 20;

void CopyUntilKilled(const WideString& folder) {
  for (int n = 0; n < kMostCopies; ++n)
    KP_CopyFileW((folder + Widen("\\source.bin")).c_str(), (folder + Widen("\\target.bin")).c_str(), 0);
}

void ExportUntilKilled(HKEY key, const WideString& folder) {
  for (int n = 0; n < kMostExports; ++n)
    KPREG_ExportKeyW(key, (folder + Widen("\\out-" + std::to_string(n) + ".hiv")).c_str(), nullptr);
}

// What a fresh Wine server's first process (id 32, thread 36) and this process with its
// counter from 0 named their temporaries before the names had random bits: sixteen each.
void ExportPastLeftovers(HKEY key, const WideString& folder) {
#ifdef _WIN32
  const DWORD thread = GetCurrentThreadId();
#else
  const DWORD thread = static_cast<DWORD>(syscall(SYS_gettid));
#endif
  for (const auto& [process, thread_id] : {std::pair{DWORD{32}, DWORD{36}}, std::pair{GetCurrentProcessId(), thread}})
    for (int n = 0; n < 16; ++n)
      WriteThroughSystem(LongForm(folder + Widen("\\~kpreg-" + std::to_string(process) + "-" +
                                                 std::to_string(thread_id) + "-" + std::to_string(n) + ".tmp")),
                         "left");
  EXPECT_EQ(KPREG_ExportKeyW(key, (folder + Widen("\\after.hiv")).c_str(), nullptr), 0);
}

// On the layer, whose writes are too quick to be caught, the forked child stops just
// before its first rename, its temporary whole beside the target, until it is killed.
template <class Calls>
void StoppedBeforeTheRename(Calls&& calls) {
#ifndef _WIN32
  const w32layer::CallHook stop("MoveFileExW", 1, [] { Sleep(2 * kExitWait); });
#endif
  calls();
}

HKEY OpenTestKey() {
  HKEY key = nullptr;
  RegOpenKeyExW(HKEY_CURRENT_USER, Variable(kKeyVariable).c_str(), 0, KEY_ALL_ACCESS, &key);
  return key;
}

class TemporaryFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    if (IsTestChild()) GTEST_SKIP() << "the parent's test";
    box.MakeDirectory(folder);
  }
  // Kills children until one was killed while a temporary of `prefix` was there: one at
  // most may be left. Returns whether one was.
  bool KillWhileWriting(const std::string& child_test, const std::string& prefix, const std::function<void()>& probe) {
    for (int round = 0; round < 5; ++round) {
      Child child(child_test, {{kFolderVariable, folder}, {kKeyVariable, key.Path()}}, probe);
      if (!child.Started()) {
        ADD_FAILURE() << "no child";
        return false;
      }
      const bool seen = AppearsIn(folder, prefix);
      child.Kill();
      if (!seen) {
        ADD_FAILURE() << "the child made no temporary";
        return false;
      }
      const std::vector<std::string> left = NamesIn(folder, prefix);
      EXPECT_LE(left.size(), 1u);
      if (!left.empty()) return true;
    }
    ADD_FAILURE() << "no child was killed while its temporary was there";
    return false;
  }

  Sandbox box;
  const WideString folder = box.Path("folder");
  RegistryTestKey key;
};

}  // namespace

// The children on Windows, run by the tests below.
TEST(TemporaryFilesChild, CopiesUntilKilled) {
  if (!IsTestChild()) GTEST_SKIP() << "run by the tests of TemporaryFiles in a child process";
  CopyUntilKilled(Variable(kFolderVariable));
}
TEST(TemporaryFilesChild, ExportsUntilKilled) {
  if (!IsTestChild()) GTEST_SKIP() << "run by the tests of TemporaryFiles in a child process";
  const HKEY key = OpenTestKey();
  ExportUntilKilled(key, Variable(kFolderVariable));
  RegCloseKey(key);
}
TEST(TemporaryFilesChild, ExportsPastLeftovers) {
  if (!IsTestChild()) GTEST_SKIP() << "run by the tests of TemporaryFiles in a child process";
  const HKEY key = OpenTestKey();
  ExportPastLeftovers(key, Variable(kFolderVariable));
  RegCloseKey(key);
}

// The target is whole afterwards, old or new, and the next copy into the folder removes
// the killed copy's temporary: its process no longer runs.
TEST_F(TemporaryFiles, AKilledCopyLeavesOneTemporaryAtMostWhichTheNextCopyThereRemoves) {
  const WideString source = folder + Widen("\\source.bin"), target = folder + Widen("\\target.bin");
  WriteThroughSystem(LongForm(source), std::string(kSourceSize, 'n'));
  WriteThroughSystem(LongForm(target), "old");
  ASSERT_TRUE(KillWhileWriting("TemporaryFilesChild.CopiesUntilKilled", "~kp-",
                               [&] { StoppedBeforeTheRename([&] { CopyUntilKilled(folder); }); }));
  const long long size = SizeOf(target);
  EXPECT_TRUE(size == 3 || size == static_cast<long long>(kSourceSize)) << size;
  EXPECT_EQ(ReadThroughSystem(LongForm(target))[0], size == 3 ? 'o' : 'n');

  EXPECT_NE(KP_CopyFileW(source.c_str(), (folder + Widen("\\other.bin")).c_str(), 0), 0);
  EXPECT_EQ(NamesIn(folder), (std::vector<std::string>{"other.bin", "source.bin", "target.bin"}));
}

TEST_F(TemporaryFiles, AKilledExportLeavesOneTemporaryAtMostWhichTheNextExportThereRemoves) {
  // Enough values that a save takes a while.
  for (int n = 0; n < 300; ++n) key.SetText("", "value" + std::to_string(n), REG_SZ, std::string(100, 'v'));
  ASSERT_TRUE(KillWhileWriting("TemporaryFilesChild.ExportsUntilKilled", "~kpreg-",
                               [&] { StoppedBeforeTheRename([&] { ExportUntilKilled(key.Key(), folder); }); }));
  EXPECT_EQ(KPREG_ExportKeyW(key.Key(), (folder + Widen("\\final.hiv")).c_str(), nullptr), 0);
  EXPECT_TRUE(NamesIn(folder, "~").empty());
  EXPECT_EQ(NamesIn(folder, "final"), std::vector<std::string>{"final.hiv"});
}

// Sixteen leftovers under the names that a first process of a fresh Wine server, or a
// fresh process with this one's numbers, gave its temporaries: the export succeeds, and
// they are left alone (they are no names of ours now).
TEST_F(TemporaryFiles, LeftoversUnderTheNamesOfAnEarlierRunDoNotFailAnExport) {
  Child child("TemporaryFilesChild.ExportsPastLeftovers", {{kFolderVariable, folder}, {kKeyVariable, key.Path()}},
              [&] { ExportPastLeftovers(key.Key(), folder); });
  ASSERT_TRUE(child.Started());
  EXPECT_EQ(child.Wait(kExitWait * 3), 0);
  EXPECT_EQ(NamesIn(folder, "after"), std::vector<std::string>{"after.hiv"});
  EXPECT_EQ(NamesIn(folder, "~kpreg-").size(), 32u);
}

// No limit of ordinary paths applies to the export's temporary: an export to an ordinary
// path of 245 characters, whose temporary's name beside it would be longer than MAX_PATH.
TEST_F(TemporaryFiles, AnExportToAnOrdinaryPathOf245CharactersSucceeds) {
  WideString dir = folder;
  const WideString name = Widen("\\e.hiv");
  while (dir.size() + name.size() < 245) {
    dir += Widen("\\") + WideString(std::min<std::size_t>(60, 245 - name.size() - dir.size() - 1), 'd');
    box.MakeDirectory(dir);
  }
  const WideString file = dir + name;
  ASSERT_EQ(file.size(), 245u);
  EXPECT_EQ(KPREG_ExportKeyW(key.Key(), file.c_str(), nullptr), 0);
  EXPECT_EQ(NamesIn(dir), std::vector<std::string>{"e.hiv"});
}

// Only files named exactly as ours whose process is gone are removed: names that are
// nearly ours, a directory and a host link under a name of ours stay, and so does the
// file the link leads to.
TEST(TemporaryFilesOfOthers, OnlyStaleFilesOfOursGoAndALinkStaysALink) {
  if (IsTestChild()) GTEST_SKIP();
  ScratchDrive drive;
  if (!drive.Ready()) return;
  const WideString root = Widen("M:");
  const std::string id = "-4294967291-";  // an id that no process has
  drive.WriteFile(Widen("M:\\source.txt"), "source");
  drive.WriteFile(Widen("M:\\victim.txt"), "victim");
  const std::vector<std::string> kept = {
      "~kp" + id + "ABCDEF0123456789.tmp",   // upper-case digits
      "~kp" + id + "0123456789abcde.tmp",    // fifteen digits
      "~kp-0429496729-0123456789abcdef.tmp", // a leading zero
      "~kp" + id + "fedcba9876543210.TMP",   // the extension in another case
      "~kpreg" + id + "0123456789abcdef.tmp", // the export's
  };
  for (const std::string& name : kept) drive.WriteFile(Widen("M:\\" + name), "someone's");
  const std::string directory = "~kp" + id + "1111111111111111.tmp", link = "~kp" + id + "2222222222222222.tmp";
  drive.MakeDirectory(Widen("M:\\" + directory));
  drive.MakeHostLink(link, "victim.txt");
  const std::string stale = "~kp" + id + "0123456789abcdef.tmp";
  drive.WriteFile(Widen("M:\\" + stale), "left");

  EXPECT_NE(KP_CopyFileW(Widen("M:\\source.txt").c_str(), Widen("M:\\copy.txt").c_str(), 0), 0);
  std::vector<std::string> expected = kept;
  for (const std::string& name : {directory, link, std::string("copy.txt"), std::string("source.txt"),
                                  std::string("victim.txt")})
    expected.push_back(name);
  std::sort(expected.begin(), expected.end());
  std::vector<std::string> names = NamesIn(root);
  names.erase(std::remove(names.begin(), names.end(), std::string("kp-scratch-drive")), names.end());
  EXPECT_EQ(names, expected);
  EXPECT_EQ(drive.ReadFile(Widen("M:\\victim.txt")), "victim");
}
