// An unforced deletion decides once and acts once: a file that a writer puts into the
// directory while the deletion runs is never deleted with it. A forced one answers 1 only
// with the directory gone, whatever a writer adds meanwhile. An owner window changes
// neither.
#include <KPFileop64.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/owner_window.h"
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

// Three files written into `dir`, from at once to well after a deletion started with the
// round, so that each step of it meets a writer; those it could make.
std::vector<WideString> WriteDuring(const WideString& dir, int round, std::atomic<bool>& go) {
  std::vector<WideString> made;
  while (!go) std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::microseconds(round % 30 * 100));
  for (int k = 0; k < 3; ++k) {
    const WideString file = dir + Widen("\\w" + std::to_string(round) + "-" + std::to_string(k));
    if (CreateNew(file)) made.push_back(file);
  }
  return made;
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

// Forced and unforced, with and without an owner window and a title: 36 rounds each.
TEST(DeletionRace, AWriterRacingAForcedOrUnforcedDeletionWithOrWithoutAnOwner) {
  Sandbox box;
  const OwnerWindow owner;
  const WideString title = Widen("Removing");
  for (int force : {0, 1}) {
    for (bool with_owner : {false, true}) {
      SCOPED_TRACE(std::string(force ? "forced" : "not forced") + (with_owner ? ", owner" : ""));
      int gone = 0;
      for (int round = 0; round < 36; ++round) {
        std::string name = "v";
        name += std::to_string(force * 100 + with_owner * 50 + round);
        const WideString dir = box.Path(name);
        box.MakeDirectory(dir);
        box.WriteFile(dir + Widen("\\.config"));
        if (force) {  // something to walk through
          box.MakeDirectory(dir + Widen("\\sub"));
          box.WriteFile(dir + Widen("\\sub\\a.txt"));
          box.WriteFile(dir + Widen("\\b.txt"));
        }
        std::atomic<bool> go{false};
        std::vector<WideString> written;
        std::thread writer([&] { written = WriteDuring(dir, round, go); });
        go = true;
        const int result = KP_DeleteDirectoryW(dir.c_str(), force, with_owner ? owner.Handle() : nullptr,
                                               with_owner ? title.c_str() : nullptr);
        writer.join();
        const bool there = box.IsDirectory(dir);
        gone += !there;
        if (force) {
          EXPECT_EQ(result, there ? 0 : 1) << "round " << round << ": 1 must mean the directory is gone";
        } else {
          for (const WideString& file : written) EXPECT_TRUE(box.IsFile(file)) << Show(file) << " was lost";
        }
      }
      std::cout << (force ? "forced" : "not forced") << (with_owner ? ", owner" : "") << ": " << gone
                << " of 36 directories deleted\n";
    }
  }
}
