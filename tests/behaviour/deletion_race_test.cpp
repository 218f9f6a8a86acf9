// An unforced deletion decides once and acts once: a file that a writer puts into the
// directory while the deletion runs is never deleted with it.
#include <KPFileop64.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/sandbox.h"

namespace {

// Creates a new file, failing if it exists or the directory is gone.
bool CreateNew(const WideString& path) {
  HANDLE file = CreateFileW(LongForm(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

}  // namespace

TEST(DeletionRace, AWriterNeverLosesAFileToAnUnforcedDeletion) {
  Sandbox box;
  std::vector<WideString> written;
  int kept = 0, deleted = 0;
  for (int round = 0; round < 300; ++round) {
    const WideString dir = box.Path("race" + std::to_string(round));
    box.MakeDirectory(dir);
    box.WriteFile(dir + Widen("\\.config"));  // a dot entry: the directory counts as empty
    std::atomic<bool> go{false};
    std::vector<WideString> mine;
    std::thread writer([&] {
      while (!go) std::this_thread::yield();
      // From at once to well after the deletion, so that each step of it meets a writer.
      std::this_thread::sleep_for(std::chrono::microseconds(round % 30 * 100));
      for (int k = 0; k < 3; ++k) {
        const WideString file = dir + Widen("\\w" + std::to_string(round) + "-" + std::to_string(k));
        if (CreateNew(file)) mine.push_back(file);
      }
    });
    go = true;
    EXPECT_EQ(KP_DeleteDirectoryW(dir.c_str(), 0, nullptr, nullptr), 1);
    writer.join();
    if (!mine.empty() && box.IsDirectory(dir)) ++kept;
    if (!box.IsDirectory(dir)) ++deleted;
    written.insert(written.end(), mine.begin(), mine.end());
    for (const WideString& file : mine) EXPECT_TRUE(box.IsFile(file)) << Show(file) << " was lost";
  }
  std::cout << written.size() << " files written during 300 deletions; " << deleted << " directories deleted, "
            << kept << " kept for a file\n";
}
