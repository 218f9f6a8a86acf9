// The progress dialog of a deletion with an owner window, on the layer, where a scripted
// user answers it: it shows the caller's title and is closed again, its Cancel ends the
// walk between entries, and without a live window there is none. Under Wine no test may
// show one: Wine's dialog waits forever for a display.
#ifndef _WIN32
#include <KPFileop64.h>
#include <gtest/gtest.h>
#include <w32layer/control.h>

#include <cstdint>
#include <iterator>
#include <string>

#include "fixtures/scratch_drive.h"

namespace {

constexpr DWORD kCancelled = 1223;  // ERROR_CANCELLED

const char* const kDirectories[] = {"M:\\t", "M:\\t\\sub", "M:\\t\\sub\\deeper", "M:\\t2"};
const char* const kTreeFiles[] = {"M:\\t\\a.txt", "M:\\t\\b.txt", "M:\\t\\sub\\c.txt", "M:\\t\\sub\\d.txt",
                                  "M:\\t\\sub\\deeper\\e.txt"};
const char* const kCanaries[] = {"M:\\beside.txt", "M:\\t2\\keep.txt"};

WideString W(const char* text) { return Widen(text); }

void MakeTree(ScratchDrive& drive) {
  drive.Clear();
  for (const char* d : kDirectories) drive.MakeDirectory(W(d));
  for (const char* f : kTreeFiles) drive.WriteFile(W(f));
  for (const char* f : kCanaries) drive.WriteFile(W(f));
}

int FilesLeft(const ScratchDrive& drive) {
  int left = 0;
  for (const char* f : kTreeFiles) left += drive.Exists(W(f));
  return left;
}

int Delete(HWND owner) { return KP_DeleteDirectoryW(W("M:\\t").c_str(), 1, owner, W("Removing").c_str()); }

}  // namespace

TEST(DeletionProgress, TheDialogShowsTheTitleAndIsClosedAgain) {
  ScratchDrive drive;
  MakeTree(drive);
  const w32layer::TestWindow window;
  const w32layer::ScopedProgressDialogScript script;
  EXPECT_EQ(Delete(window.Handle()), 1);
  EXPECT_FALSE(drive.Exists(W("M:\\t")));
  for (const char* f : kCanaries) EXPECT_TRUE(drive.Exists(W(f))) << f;
  const auto seen = script.Seen();
  EXPECT_EQ(seen.starts, 1);
  EXPECT_EQ(seen.stops, 1);
  EXPECT_TRUE(seen.title == u"Removing");
}

// No owner, a value that is no window, a window that is gone: the walk alone.
TEST(DeletionProgress, WithoutALiveWindowNoDialogIsShown) {
  ScratchDrive drive;
  HWND gone = nullptr;
  {
    const w32layer::TestWindow window;
    gone = window.Handle();
  }
  for (HWND owner : {static_cast<HWND>(nullptr), reinterpret_cast<HWND>(0x1234), gone}) {
    SCOPED_TRACE(reinterpret_cast<uintptr_t>(owner));
    MakeTree(drive);
    const w32layer::ScopedProgressDialogScript script;
    EXPECT_EQ(Delete(owner), 1);
    EXPECT_FALSE(drive.Exists(W("M:\\t")));
    EXPECT_EQ(script.Seen().starts, 0);
  }
}

// The user cancels at the first question, the second, ... until the walk is through first:
// each cancel gives 0 and 1223 with the named directory still there, never with more left
// than a later cancel leaves, and with the canaries whole.
TEST(DeletionProgress, CancelEndsTheWalkBetweenEntries) {
  ScratchDrive drive;
  const w32layer::TestWindow window;
  const int total = static_cast<int>(std::size(kTreeFiles));
  int previous_left = total;
  bool partly = false, finished = false;
  for (int answers = 0; answers < 200 && !finished; ++answers) {
    SCOPED_TRACE("cancelled at question " + std::to_string(answers + 1));
    MakeTree(drive);
    const w32layer::ScopedProgressDialogScript script(answers);
    SetLastError(0);
    const int result = Delete(window.Handle());
    const DWORD error = GetLastError();
    for (const char* f : kCanaries) EXPECT_TRUE(drive.Exists(W(f))) << f;
    EXPECT_EQ(script.Seen().stops, script.Seen().starts);
    if (result == 1) {
      EXPECT_FALSE(drive.Exists(W("M:\\t")));
      finished = true;
      continue;
    }
    EXPECT_EQ(result, 0);
    EXPECT_EQ(error, kCancelled);
    EXPECT_TRUE(drive.Exists(W("M:\\t")));
    const int left = FilesLeft(drive);
    EXPECT_LE(left, previous_left) << "a later cancel left more";
    partly = partly || left < total;
    previous_left = left;
  }
  EXPECT_TRUE(finished) << "the walk never got through";
  EXPECT_TRUE(partly) << "no cancel came between entries";
}
#endif
