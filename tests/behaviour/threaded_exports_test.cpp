// Every family of both libraries from 8 threads at once, on files, directories and keys of
// each thread's own and on ones they all share, for a fixed number of rounds. Every result
// is checked; the process holds no more handles and memory after the last round than
// after the first; what the threads share is as it was.
#include <KPFileop64.h>
#include <KPRegistry64.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "behaviour/backup_privilege.h"
#include "behaviour/registry_test_key.h"
#include "fixtures/process_resources.h"
#include "fixtures/sandbox.h"
#include "fixtures/test_strings.h"

namespace {

constexpr int kThreads = 8;
constexpr int kRounds = 6;
constexpr DWORD kSharedStart = 100;

// The sandbox's paths are ASCII: the narrow forms get them byte for byte.
std::string Narrow(const WideString& text) {
  std::string out;
  for (WCHAR c : text) out += static_cast<char>(c);
  return out;
}

WideString Text(const std::string& text) { return Widen(text); }

// "t3", "\\r5": a prefix and a number (built so, as GCC 12 warns about "t" + string).
std::string Numbered(const char* prefix, int n) {
  std::string out(prefix);
  out += std::to_string(n);
  return out;
}

void CountFolder(LPVOID user, const KP_KnownFolderW* folder) {
  if (folder->name && folder->path && folder->path[0]) ++*static_cast<int*>(user);
}

int KnownFolderCount() {
  int count = 0;
  return KP_EnumerateKnownFoldersW(CountFolder, &count) == 0 ? count : -1;
}

// What all threads share, made before they start.
struct Shared {
  Sandbox sandbox;
  RegistryTestKey key;
  WideString source, full, inner;
  int known_folders = 0;

  Shared() {
    source = sandbox.Path("source.txt");
    full = sandbox.Path("full");
    inner = sandbox.Path("full\\inner.txt");
    sandbox.WriteFile(source, "shared contents");
    sandbox.MakeDirectory(full);
    sandbox.WriteFile(inner, "inner");
    for (int t = 0; t < kThreads; ++t) sandbox.MakeDirectory(sandbox.Path(Numbered("t", t)));
    key.SetNumber("shared", "n", kSharedStart);
    key.SetText("shared", "s", REG_SZ, "start");
    known_folders = KnownFolderCount();
  }
};

// One thread's work. Failures are kept here and reported by the main thread.
class Worker {
 public:
  Worker(const Shared& shared, int id) : shared_(shared), id_(id), dir_(shared.sandbox.Path(Numbered("t", id))) {}

  void Round(int round) {
    round_ = round;
    PathNames();
    Files();
    Directories();
    KnownFolders();
    OwnKey();
    SharedKey();
  }

  const std::vector<std::string>& Failures() const { return failures_; }

 private:
  void Expect(bool ok, const char* what) {
    if (!ok && failures_.size() < 20)
      failures_.push_back(Numbered("thread ", id_) + Numbered(", round ", round_) + ": " + what);
  }

  void PathNames() {
    WCHAR name[32];
    UINT64 size = 32;
    Expect(KP_GetFileNameW(Text("C:\\dir\\file.txt").c_str(), name, &size) == 1 && WideString(name) == Text("file.txt"),
           "KP_GetFileNameW");
    char ext[16];
    size = sizeof ext;
    Expect(KP_GetFileExtA(MAKEINTRESOURCEA(KP_TEST_STRING_PATH), ext, &size) == 1 && std::string(ext) == "txt",
           "KP_GetFileExtA of a string-table text");
    WideString path = Text("C:\\a\\b.txt");
    Expect(KP_RemoveExtW(path.data(), path.size() + 1) == 1 && WideString(path.c_str()) == Text("C:\\a\\b"),
           "KP_RemoveExtW");
    char narrow[] = "C:\\a\\b.txt";
    Expect(KP_RemoveFileNameA(narrow, sizeof narrow) == 1 && std::string(narrow) == "C:\\a", "KP_RemoveFileNameA");
  }

  void Files() {
    const WideString copy = dir_ + Text("\\copy.txt");
    Expect(KP_CopyFileW(shared_.source.c_str(), copy.c_str(), 1) != 0, "KP_CopyFileW of the shared file");
    Expect(shared_.sandbox.ReadFile(copy) == "shared contents", "the copy's contents");
    Expect(KP_CopyFileA(Narrow(shared_.source).c_str(), Narrow(copy).c_str(), 1) == 0,
           "KP_CopyFileA refuses an existing target");
    Expect(KP_FileExistW(copy.c_str()) == 1 && KP_FileExistA(Narrow(shared_.source).c_str()) == 1, "KP_FileExist");
    Expect(KP_DeleteFileA(Narrow(copy).c_str()) != 0, "KP_DeleteFileA");
    Expect(KP_FileExistW(copy.c_str()) == 0, "KP_FileExistW after the deletion");
  }

  void Directories() {
    const WideString base = dir_ + Text(Numbered("\\r", round_));
    const WideString deep = base + Text("\\a\\b");
    Expect(KP_CreateDirectoryW(deep.c_str(), nullptr) != 0, "KP_CreateDirectoryW");
    Expect(KP_CreateDirectoryA(Narrow(deep).c_str(), nullptr) == 0, "KP_CreateDirectoryA of one that exists");
    Expect(KP_DirExistW(deep.c_str()) == 1 && KP_DirExistA(Narrow(base).c_str()) == 1, "KP_DirExist");
    Expect(KP_IsDirEmptyW(deep.c_str()) == 1 && KP_IsDirEmptyA(Narrow(base).c_str()) == 0, "KP_IsDirEmpty");
    Expect(KP_DeleteDirectoryW(base.c_str(), 0, nullptr, nullptr) == 1 && KP_DirExistW(deep.c_str()) == 1,
           "KP_DeleteDirectoryW unforced keeps a full directory");
    Expect(KP_DeleteDirectoryW(deep.c_str(), 0, nullptr, nullptr) == 1 && KP_DirExistW(deep.c_str()) == 0,
           "KP_DeleteDirectoryW unforced of an empty one");
    Expect(KP_DeleteDirectoryA(Narrow(base).c_str(), 1, nullptr, nullptr) == 1 && KP_DirExistW(base.c_str()) == 0,
           "KP_DeleteDirectoryA forced");
    // The shared full directory, asked and unforcedly deleted by all at once, stays.
    Expect(KP_DirExistW(shared_.full.c_str()) == 1 && KP_IsDirEmptyW(shared_.full.c_str()) == 0,
           "the shared directory is there and full");
    Expect(KP_DeleteDirectoryW(shared_.full.c_str(), 0, nullptr, nullptr) == 1 &&
               KP_FileExistW(shared_.inner.c_str()) == 1,
           "KP_DeleteDirectoryW unforced keeps the shared directory");
  }

  void KnownFolders() { Expect(KnownFolderCount() == shared_.known_folders, "KP_EnumerateKnownFoldersW"); }

  void OwnKey() {
    const std::string name = Numbered("t", id_);
    const HKEY own = KPREG_CreateW(shared_.key.Key(), Text(name).c_str(), KEY_ALL_ACCESS);
    Expect(own != nullptr, "KPREG_CreateW");
    if (!own) return;
    const HKEY deeper = KPREG_CreateA(own, "sub\\deeper", KEY_ALL_ACCESS);
    Expect(deeper != nullptr, "KPREG_CreateA");
    KPREG_CloseA(deeper);
    const HKEY opened = KPREG_OpenW(shared_.key.Key(), Text(name + "\\sub").c_str(), KEY_READ);
    Expect(opened != nullptr, "KPREG_OpenW");
    KPREG_CloseW(opened);
    const HKEY connected = KPREG_ConnectW(HKEY_LOCAL_MACHINE, nullptr);
    Expect(connected != nullptr, "KPREG_ConnectW");
    KPREG_CloseW(connected);

    const DWORD number = static_cast<DWORD>(round_ * kThreads + id_);
    DWORD loaded = 0;
    Expect(KPREG_SaveNumberW(own, Text("sub").c_str(), Text("n").c_str(), number) == 1 &&
               KPREG_LoadNumberA(own, "sub", "n", &loaded) == 1 && loaded == number,
           "number saved and loaded");
    const WideString text = Text(Numbered("text ", static_cast<int>(number)));
    WCHAR buffer[32];
    Expect(KPREG_SaveStringW(own, nullptr, Text("s").c_str(), text.c_str()) == 1 &&
               KPREG_LoadStringW(own, nullptr, Text("s").c_str(), buffer, 32) == 1 && WideString(buffer) == text,
           "text saved and loaded");
    const WCHAR list[] = {'a', 0, 'b', 'c', 0, 0};
    LPWSTR block = nullptr;
    DWORD length = 0;
    Expect(KPREG_SaveMultiStringW(own, Text("sub").c_str(), Text("m").c_str(), list) == 1 &&
               KPREG_LoadNewStringW(own, Text("sub").c_str(), Text("m").c_str(), &block, &length) == 1 &&
               length == sizeof list && std::memcmp(block, list, sizeof list) == 0,
           "list saved and loaded");
    if (block) HeapFree(GetProcessHeap(), 0, block);
    LPSTR narrow = nullptr;
    Expect(KPREG_SaveExpandedStringA(own, "sub", "x", "%PATH%") == 1 &&
               KPREG_LoadNewStringA(own, "sub", "x", &narrow, nullptr) == 1 && std::string(narrow) == "%PATH%",
           "expandable text saved and loaded");
    if (narrow) HeapFree(GetProcessHeap(), 0, narrow);
    const BYTE bytes[] = {1, 2, 3, static_cast<BYTE>(id_)};
    BYTE* data = nullptr;
    DWORD size = 0;
    Expect(KPREG_SaveBinaryA(own, "sub", "b", bytes, 4) == 1 &&
               KPREG_LoadNewBinaryW(own, Text("sub").c_str(), Text("b").c_str(), &data, &size) == 1 && size == 4 &&
               std::memcmp(data, bytes, 4) == 0,
           "bytes saved and loaded");
    if (data) HeapFree(GetProcessHeap(), 0, data);
    Expect(KPREG_DeletelKeyW(own, Text("sub").c_str(), Text("n").c_str()) == 1 &&
               KPREG_LoadNumberW(own, Text("sub").c_str(), Text("n").c_str(), &loaded) == 0,
           "value deleted");

    // The thread's key to a file of its own, then the shared key.
    for (const HKEY exported : {own, shared_.key.Key()}) {
      const WideString file = dir_ + Text(Numbered("\\r", round_) + (exported == own ? "-own" : "-shared") + ".hiv");
      Expect(KPREG_ExportKeyW(exported, file.c_str(), nullptr) == 0 && shared_.sandbox.IsFile(file),
             "KPREG_ExportKeyW");
      Expect(KP_DeleteFileW(file.c_str()) != 0, "the hive file deleted");
    }

    Expect(KPREG_DeleteSubKeysW(own) == 1, "KPREG_DeleteSubKeysW");
    KPREG_CloseW(own);
    Expect(KPREG_DeletelKeyA(shared_.key.Key(), name.c_str(), nullptr) == 1 && !shared_.key.Exists(name),
           "own key deleted");
  }

  // All threads write the same values: each load gives one whole value that some thread
  // (or the set-up) wrote.
  void SharedKey() {
    const HKEY key = shared_.key.Key();
    DWORD loaded = 0;
    Expect(KPREG_SaveNumberW(key, Text("shared").c_str(), Text("n").c_str(), static_cast<DWORD>(id_)) == 1,
           "shared number saved");
    Expect(KPREG_LoadNumberW(key, Text("shared").c_str(), Text("n").c_str(), &loaded) == 1 &&
               (loaded < kThreads || loaded == kSharedStart),
           "shared number loaded");
    const std::string mine = Numbered("thread ", id_) + " wrote this";
    Expect(KPREG_SaveStringA(key, "shared", "s", mine.c_str()) == 1, "shared text saved");
    char text[64];
    const bool read = KPREG_LoadStringA(key, "shared", "s", text, sizeof text) == 1;
    const std::string got = read ? text : "";
    Expect(read && (got == "start" || (got.rfind("thread ", 0) == 0 && got.size() == mine.size() &&
                                       got.compare(8, std::string::npos, " wrote this") == 0)),
           "shared text loaded whole");
    const HKEY opened = KPREG_OpenA(key, "shared", KEY_READ);
    Expect(opened != nullptr, "KPREG_OpenA of the shared key");
    KPREG_CloseA(opened);
  }

  const Shared& shared_;
  const int id_;
  const WideString dir_;
  int round_ = 0;
  std::vector<std::string> failures_;
};

// Runs rounds [first, last) on every thread at once.
void RunRounds(std::vector<Worker>& workers, int first, int last) {
  std::vector<std::thread> threads;
  for (Worker& worker : workers)
    threads.emplace_back([&worker, first, last] {
      for (int round = first; round < last; ++round) worker.Round(round);
    });
  for (std::thread& thread : threads) thread.join();
}

}  // namespace

TEST(ThreadedExports, EveryFamilyFromEightThreads) {
  Shared shared;
  ASSERT_GT(shared.known_folders, 0);
  const Backup privilege = BackupPrivilege();
  std::vector<Worker> workers;
  workers.reserve(kThreads);
  for (int t = 0; t < kThreads; ++t) workers.emplace_back(shared, t);

  RunRounds(workers, 0, 1);
  const ProcessResources first = ProcessResources::Now();
  RunRounds(workers, 1, kRounds);
  const ProcessResources last = ProcessResources::Now();

  for (const Worker& worker : workers)
    for (const std::string& failure : worker.Failures()) ADD_FAILURE() << failure;
  EXPECT_LE(last.handles - first.handles, ProcessResources::HandleSlack())
      << "after the first round: " << first.Describe() << "\nafter the last:      " << last.Describe();
  EXPECT_LE(last.memory - first.memory, ProcessResources::MemorySlack())
      << "after the first round: " << first.Describe() << "\nafter the last:      " << last.Describe();

  // What the threads shared is as it was, and each thread left nothing behind.
  EXPECT_EQ(shared.sandbox.ReadFile(shared.source), "shared contents");
  EXPECT_EQ(shared.sandbox.ReadFile(shared.inner), "inner");
  EXPECT_EQ(BackupPrivilege(), privilege);
  for (int t = 0; t < kThreads; ++t) {
    const WideString dir = shared.sandbox.Path(Numbered("t", t));
    EXPECT_EQ(KP_IsDirEmptyW(dir.c_str()), 1) << Show(dir);
    EXPECT_FALSE(shared.key.Exists(Numbered("t", t)));
  }
}
