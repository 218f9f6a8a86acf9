// Saving a key to a hive file through the exported functions. Wine writes its own text
// format, so only what both systems share is checked here: the result, that a file is
// there (and that an existing one is left as it was), and the token as it was found.
#include <KPRegistry64.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "behaviour/backup_privilege.h"
#include "behaviour/registry_test_key.h"
#include "fixtures/sandbox.h"

namespace {

class RegistryExport : public ::testing::Test {
 protected:
  void SetUp() override {
    test_key_.SetNumber("", "n", 42);
    test_key_.SetText("sub\\deeper", "s", REG_SZ, "text");
  }
  // The names in the sandbox folder, sorted (ASCII names only).
  std::vector<std::string> FolderEntries() const {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    const HANDLE find = FindFirstFileW(LongForm(sandbox_.Path("*")).c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
      std::string name;
      for (const WCHAR* c = found.cFileName; *c; ++c) name += static_cast<char>(*c);
      if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileW(find, &found));
    FindClose(find);
    std::sort(names.begin(), names.end());
    return names;
  }

  RegistryTestKey test_key_;
  Sandbox sandbox_;
};

TEST_F(RegistryExport, SavesTheKeyAndLeavesThePrivilegeAsFound) {
  const Backup before = BackupPrivilege();
  ASSERT_NE(before, Backup::Unreadable);
  const WideString wide_file = sandbox_.Path("wide.hiv");
  EXPECT_EQ(KPREG_ExportKeyW(test_key_.Key(), wide_file.c_str(), nullptr), 0);
  EXPECT_TRUE(sandbox_.IsFile(wide_file));
  EXPECT_EQ(BackupPrivilege(), before);

  std::string narrow_file;
  for (WCHAR c : sandbox_.Path("narrow.hiv")) narrow_file += static_cast<char>(c);  // the sandbox path is ASCII
  EXPECT_EQ(KPREG_ExportKeyA(test_key_.Key(), narrow_file.c_str(), nullptr), 0);
  EXPECT_TRUE(sandbox_.IsFile(sandbox_.Path("narrow.hiv")));
  EXPECT_EQ(BackupPrivilege(), before);
}

// Some systems' save replaces an existing file; the export never does.
TEST_F(RegistryExport, AnExistingFileIsLeftAsItWas) {
  const Backup before = BackupPrivilege();
  const WideString file = sandbox_.Path("taken.hiv");
  sandbox_.WriteFile(file, "the caller's own bytes");
  EXPECT_EQ(KPREG_ExportKeyW(test_key_.Key(), file.c_str(), nullptr), ERROR_ALREADY_EXISTS);
  std::string narrow_file;
  for (WCHAR c : file) narrow_file += static_cast<char>(c);  // the sandbox path is ASCII
  EXPECT_EQ(KPREG_ExportKeyA(test_key_.Key(), narrow_file.c_str(), nullptr), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(sandbox_.ReadFile(file), "the caller's own bytes");
  EXPECT_EQ(BackupPrivilege(), before);
}

// Exports running at the same time share the privilege: none of them finds it taken away
// by another in the middle of its save, and the last puts it back as it was found.
TEST_F(RegistryExport, ConcurrentExportsAllSucceed) {
  const Backup before = BackupPrivilege();
  constexpr int kThreads = 2, kCalls = 100;
  std::atomic<int> failures{0};
  std::atomic<LONG> first_failure{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int n = 0; n < kCalls; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "t%d-%d.hiv", t, n);
        const WideString file = sandbox_.Path(std::string(name));
        const LONG result = KPREG_ExportKeyW(test_key_.Key(), file.c_str(), nullptr);
        if (result != 0 && failures++ == 0) first_failure = result;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0) << "the first failure gave " << first_failure.load();
  EXPECT_TRUE(sandbox_.IsFile(sandbox_.Path("t1-99.hiv")));
  EXPECT_EQ(BackupPrivilege(), before);
}

// Exporters racing for one name: exactly one of them gets it, the others are told it is
// taken, and nothing else is left in the folder.
TEST_F(RegistryExport, OfExportsRacingForOneNameExactlyOneSucceeds) {
  constexpr int kExporters = 8, kRounds = 3;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const WideString file = sandbox_.Path("race" + std::to_string(round) + ".hiv");
    std::atomic<int> waiting{kExporters};
    std::vector<LONG> results(kExporters, -1);
    std::vector<std::thread> threads;
    for (int t = 0; t < kExporters; ++t)
      threads.emplace_back([&, t] {
        for (--waiting; waiting.load() > 0;) std::this_thread::yield();  // all start together
        results[t] = KPREG_ExportKeyW(test_key_.Key(), file.c_str(), nullptr);
      });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(std::count(results.begin(), results.end(), 0), 1);
    EXPECT_EQ(std::count(results.begin(), results.end(), ERROR_ALREADY_EXISTS), kExporters - 1);
    EXPECT_TRUE(sandbox_.IsFile(file));
  }
  EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"race0.hiv", "race1.hiv", "race2.hiv"}));
}

// An export that fails leaves no file, neither under the caller's name nor beside it,
// and so the next export to that name is free to succeed. Here the key was deleted after
// the caller opened it.
TEST_F(RegistryExport, AFailedExportLeavesNoFileAndTheNameFree) {
  test_key_.Make("gone");
  HKEY gone = nullptr;
  ASSERT_EQ(RegOpenKeyExW(test_key_.Key(), Widen("gone").c_str(), 0, KEY_READ, &gone), ERROR_SUCCESS);
  ASSERT_EQ(RegDeleteKeyW(test_key_.Key(), Widen("gone").c_str()), ERROR_SUCCESS);
  const WideString file = sandbox_.Path("export.hiv");
  EXPECT_NE(KPREG_ExportKeyW(gone, file.c_str(), nullptr), 0);
  RegCloseKey(gone);
  EXPECT_TRUE(FolderEntries().empty());
  EXPECT_EQ(KPREG_ExportKeyW(test_key_.Key(), file.c_str(), nullptr), 0);
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"export.hiv"});
  // Into a folder that is not there: the system's code for it, and nothing made.
  EXPECT_EQ(KPREG_ExportKeyW(test_key_.Key(), sandbox_.Path("missing\\export.hiv").c_str(), nullptr),
            ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"export.hiv"});
}

TEST_F(RegistryExport, MissingArgumentsAreRefusedWithACode) {
  const WideString file = sandbox_.Path("never.hiv");
  EXPECT_EQ(KPREG_ExportKeyW(nullptr, file.c_str(), nullptr), ERROR_INVALID_HANDLE);
  EXPECT_EQ(KPREG_ExportKeyW(test_key_.Key(), nullptr, nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(KPREG_ExportKeyA(test_key_.Key(), nullptr, nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(KPREG_ExportKeyA(test_key_.Key(), "", nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(sandbox_.Exists(file));
}

}  // namespace
