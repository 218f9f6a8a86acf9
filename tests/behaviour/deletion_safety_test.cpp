// A deletion removes only the directory that its checks examined: never a root, never a
// parent reached through "..", never the directory that the Win32 rules would make of a
// name ending in a full stop or a space; with an owner window too. Runs on a scratch
// drive M: of its own, with a canary on the second one, O:.
#include <KPFileop64.h>
#include <gtest/gtest.h>

#include <vector>

#include "fixtures/owner_window.h"
#include "fixtures/scratch_drive.h"
#include "fixtures/test_strings.h"

namespace {

// The layout every case starts from: canaries beside and inside each target.
const char* const kDirectories[] = {"M:\\keep", "M:\\a", "M:\\a\\b", "M:\\k", "\\\\?\\M:\\lit.",
                                    "\\\\?\\M:\\aux.txt", "\\\\?\\M:\\con", "M:\\\xE4pfel"};
const char* const kFiles[] = {
    "M:\\beside.txt", "M:\\keep\\data.txt", "M:\\a\\inside.txt", "M:\\a\\b\\data.txt",
    "M:\\k\\data.txt", "\\\\?\\M:\\lit.\\data.txt", "O:\\beside.txt",
};
const char* const kShareDirectories[] = {"\\\\server\\share\\dir"};
const char* const kShareFiles[] = {"\\\\server\\share\\beside.txt", "\\\\server\\share\\dir\\data.txt"};

struct Outcome {
  int result;
  const char* gone;  // the one directory that went (with what it held), or null
};

struct Case {
  const char* path;
  Outcome unforced, forced;
  bool needs_share = false;  // a share exists on the layer only
};

constexpr Outcome kRefused{0, nullptr};

const Case kCases[] = {
    // The Win32 rules would drop the full stop or space, or collapse "." and "..".
    {"M:\\keep.", kRefused, kRefused},
    {"M:\\keep ", kRefused, kRefused},
    {"M:\\keep\\.", kRefused, kRefused},
    {"M:\\a\\b\\..", kRefused, kRefused},
    {"M:\\k\\..", kRefused, kRefused},  // the whole drive
    {"M:\\a.\\b", kRefused, kRefused},
    {"M:/k/..", kRefused, kRefused},
    {"\\\\?\\M:\\keep.", kRefused, kRefused},  // names a "keep." that is not there
    {"\\\\?\\M:\\keep ", kRefused, kRefused},
    {"\\\\?\\M:\\keep\\.", kRefused, kRefused},
    {"\\\\?\\M:\\a\\b\\..", kRefused, kRefused},
    {"\\\\?\\M:\\k\\..", kRefused, kRefused},
    // Roots of drives and shares, in every spelling.
    {"M:\\", kRefused, kRefused},
    {"M:", kRefused, kRefused},
    {"M:/", kRefused, kRefused},
    {"M:\\\\", kRefused, kRefused},
    {"\\\\?\\M:\\", kRefused, kRefused},
    {"\\\\?\\M:", kRefused, kRefused},
    {"\\\\server\\share", kRefused, kRefused},
    {"\\\\server\\share\\", kRefused, kRefused},
    {"\\\\?\\UNC\\server\\share", kRefused, kRefused},
    {"\\\\?\\UNC\\server\\share\\", kRefused, kRefused},
    // What may go: the named directory, with its contents when forced.
    {"M:\\keep", {1, nullptr}, {1, "M:\\keep"}},
    {"M:\\keep\\", {1, nullptr}, {1, "M:\\keep"}},
    {"\\\\?\\M:\\keep", {1, nullptr}, {1, "M:\\keep"}},
    {"\\\\?\\M:\\lit.", {1, nullptr}, {1, "\\\\?\\M:\\lit."}},  // a long form keeps its meaning
    {"\\\\?\\M:\\keep\\", {1, nullptr}, {1, "M:\\keep"}},
    // Device names are the directory itself in the long form that the deletion works on.
    {"M:\\aux.txt", {1, "\\\\?\\M:\\aux.txt"}, {1, "\\\\?\\M:\\aux.txt"}},  // empty: goes unforced too
    {"M:\\con", {1, "\\\\?\\M:\\con"}, {1, "\\\\?\\M:\\con"}},
    {"M:\\\xC4PFEL", {1, "M:\\\xE4pfel"}, {1, "M:\\\xE4pfel"}},  // names compare without case beyond ASCII
    {"\\\\server\\share\\dir", {1, nullptr}, {1, "\\\\server\\share\\dir"}, true},
};

WideString W(const char* text) { return Widen(text); }

bool Below(const std::string& path, const char* directory) {
  const std::string prefix = std::string(directory) + "\\";
  return path == directory || path.compare(0, prefix.size(), prefix) == 0;
}

class DeletionSafety : public ::testing::Test {
 protected:
  ScratchDrive drive;

  void Populate() {
    drive.Clear();
    for (const char* d : kDirectories) drive.MakeDirectory(W(d));
    for (const char* f : kFiles) drive.WriteFile(W(f));
    if (!drive.HasShare()) return;
    for (const char* d : kShareDirectories) drive.MakeDirectory(W(d));
    for (const char* f : kShareFiles) drive.WriteFile(W(f));
  }

  // Every entry of the layout is there, except those below `gone`.
  void ExpectOnly(const char* gone) {
    std::vector<const char*> all(std::begin(kDirectories), std::end(kDirectories));
    all.insert(all.end(), std::begin(kFiles), std::end(kFiles));
    if (drive.HasShare()) {
      all.insert(all.end(), std::begin(kShareDirectories), std::end(kShareDirectories));
      all.insert(all.end(), std::begin(kShareFiles), std::end(kShareFiles));
    }
    for (const char* entry : all) {
      const bool went = gone && Below(entry, gone);
      EXPECT_EQ(drive.Exists(W(entry)), !went) << entry;
    }
  }
};

}  // namespace

TEST_F(DeletionSafety, EachFormOfEachPathWithEachForceFlag) {
  ASSERT_TRUE(drive.Ready());
  const OwnerWindow owner;
  enum Form { kNarrow, kWide, kWideWithOwner };
  for (const Case& c : kCases) {
    if (c.needs_share && !drive.HasShare()) continue;
    for (int force : {0, 1}) {
      for (Form form : {kNarrow, kWide, kWideWithOwner}) {
        static const char* const kForms[] = {" A", " W", " W with an owner"};
        SCOPED_TRACE(std::string(c.path) + (force ? " forced" : " unforced") + kForms[form]);
        Populate();
        const Outcome& expected = force ? c.forced : c.unforced;
        const int result =
            form == kNarrow ? KP_DeleteDirectoryA(c.path, force, nullptr, nullptr)
            : form == kWide ? KP_DeleteDirectoryW(W(c.path).c_str(), force, nullptr, nullptr)
                            : KP_DeleteDirectoryW(W(c.path).c_str(), force, owner.Handle(), W("title").c_str());
        EXPECT_EQ(result, expected.result);
        ExpectOnly(expected.gone);
      }
    }
  }
}

TEST_F(DeletionSafety, StringTablePathFollowsTheSameRules) {
  ASSERT_TRUE(drive.Ready());
  // Entry 103 is "M:\keep.", entry 104 "M:\keep".
  const auto* dotted = reinterpret_cast<const WCHAR*>(uintptr_t{KP_TEST_STRING_DOTTED});
  const auto* keep = reinterpret_cast<const WCHAR*>(uintptr_t{KP_TEST_STRING_KEEP});
  Populate();
  EXPECT_EQ(KP_DeleteDirectoryW(dotted, 1, nullptr, nullptr), 0);
  ExpectOnly(nullptr);
  EXPECT_EQ(KP_DeleteDirectoryW(keep, 0, nullptr, nullptr), 1);  // not empty: left in place
  ExpectOnly(nullptr);
  EXPECT_EQ(KP_DeleteDirectoryW(keep, 1, nullptr, nullptr), 1);
  ExpectOnly("M:\\keep");
}

TEST_F(DeletionSafety, CreationRefusesNamesThatNothingCouldReach) {
  ASSERT_TRUE(drive.Ready());
  drive.Clear();
  for (const char* path : {"M:\\dot.", "M:\\space ", "M:\\x.\\y", "M:\\x\\.\\y", "M:\\x\\..\\y", "M:\\x\\.."}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(KP_CreateDirectoryW(W(path).c_str(), nullptr), 0);
    EXPECT_EQ(KP_CreateDirectoryA(path, nullptr), 0);
    for (const char* made : {"\\\\?\\M:\\dot.", "\\\\?\\M:\\space ", "\\\\?\\M:\\x.", "M:\\x", "M:\\y"})
      EXPECT_FALSE(drive.Exists(W(made))) << made;
  }
  // A caller's own long form is taken as written.
  EXPECT_NE(KP_CreateDirectoryW(W("\\\\?\\M:\\dot.").c_str(), nullptr), 0);
  EXPECT_TRUE(drive.Exists(W("\\\\?\\M:\\dot.")));
  EXPECT_FALSE(drive.Exists(W("M:\\dot")));
  // A pattern in any part makes nothing: the level test would see its first match.
  for (const char* path : {"M:\\new\\*", "M:\\n?w\\sub"}) {
    EXPECT_EQ(KP_CreateDirectoryW(W(path).c_str(), nullptr), 0) << path;
    EXPECT_FALSE(drive.Exists(W("M:\\new"))) << path;
  }
  // A full stop inside a name is no trailing one.
  EXPECT_NE(KP_CreateDirectoryW(W("M:\\v1.2\\.config").c_str(), nullptr), 0);
  EXPECT_TRUE(drive.Exists(W("M:\\v1.2\\.config")));
}
