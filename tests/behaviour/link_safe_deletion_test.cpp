// A deletion stays inside the tree it was given, whatever the tree holds: links to
// directories and files elsewhere, links that the system would follow to a name that
// looks like their own (a case variant, the same path on another drive, the name without
// its trailing full stop), a second volume, a directory swapped for a link while the walk
// runs, names that the Win32 rules read as other paths, paths far beyond MAX_PATH,
// read-only entries. Canaries lie beside and above the tree, behind every link and on the
// second scratch drive O:. Runs on the scratch drive M:; links, mounts and names that
// Windows cannot make are made on the host side.
//
// Where the system can open a link as itself (Windows, the layer), a link is removed as a
// link. Where it cannot (Wine follows every link it opens), the deletion stops at the link
// and fails, and what the link leads to stays. An owner window changes nothing but the
// progress dialog.
#include <KPFileop64.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/owner_window.h"
#include "fixtures/scratch_drive.h"

namespace {

enum class Expect {
  Deleted,       // 1, the tree is gone
  Kept,          // 1, nothing deleted (not empty, not forced)
  Raced,         // 0 only with the tree still there: an unforced deletion under a swap
  LinkSafe,      // Deleted where links open as themselves; else 0 (50) with the tree there
  NameSafe,      // Deleted where links open as themselves; else 0 with the tree there
  OtherVolume,   // 0 (17 on the layer) with the tree there
  Either,        // Deleted, or 0 with the tree still there
};

constexpr DWORD kStoppedAtLink = 50;    // ERROR_NOT_SUPPORTED
constexpr DWORD kOtherVolume = 17;      // ERROR_NOT_SAME_DEVICE
constexpr char kTitle[] = "Removing";

const char* const kCanaries[] = {"M:\\beside.txt", "M:\\p\\above.txt", "M:\\out\\secret.txt",
                                 "M:\\out\\inner\\deep.txt", "O:\\beside.txt"};

WideString W(const std::string& text) { return Widen(text); }

std::string LongDirectory() {
  std::string path = "M:\\p\\t";
  for (int i = 0; i < 10; ++i) path += "\\" + std::string(100, static_cast<char>('a' + i));
  return path;
}

// Wine reports the name of a handle to "x." as "x"; where a row names a directory whose
// name ends in a full stop, a refusal there (0, nothing deleted) is an answer too.
bool UnderWine() {
#ifdef _WIN32
  return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
#else
  return false;
#endif
}

struct Case {
  const char* name;
  std::function<void(ScratchDrive&)> make;  // the tree `target`, with its own canaries
  Expect unforced, forced;
  const char* target = "M:\\p\\t";
  std::vector<const char*> canaries = {};  // besides kCanaries
  bool wine_may_refuse = false;
  bool second_volume = false;        // p/t/vol becomes another volume (O:'s vol under Wine)
  const char* swapped = nullptr;     // swapped for a link to O:'s T during the deletion
};

const Case kCases[] = {
    {"a link to a directory inside",
     [](ScratchDrive& d) {
       d.MakeDirectory(W("M:\\p\\t"));
       d.MakeDirectory(W("M:\\p\\t\\sub"));
       d.WriteFile(W("M:\\p\\t\\sub\\a.txt"));
       d.MakeHostLink("p/t/sub/dlink", "../../../out");
     },
     Expect::Kept, Expect::LinkSafe},
    {"a link to a file inside",
     [](ScratchDrive& d) {
       d.MakeDirectory(W("M:\\p\\t"));
       d.WriteFile(W("M:\\p\\t\\a.txt"));
       d.MakeHostLink("p/t/flink", "../../out/secret.txt");
     },
     Expect::Kept, Expect::LinkSafe},
    {"the named directory a link", [](ScratchDrive& d) { d.MakeHostLink("p/t", "../out"); }, Expect::LinkSafe,
     Expect::LinkSafe},
    {"a dot-named link as the only entry",
     [](ScratchDrive& d) {
       d.MakeDirectory(W("M:\\p\\t"));
       d.MakeHostLink("p/t/.cache", "../../out");
     },
     Expect::LinkSafe, Expect::LinkSafe},
    {"a directory named ...",
     [](ScratchDrive& d) {
       d.MakeDirectory(W("M:\\p\\t"));
       d.MakeHostDirectory("p/t/...");
       d.WriteFile(W("M:\\p\\t\\a.txt"));
     },
     Expect::Kept, Expect::Deleted},
    {"a file whose name holds backslashes",
     [](ScratchDrive& d) {
       d.MakeDirectory(W("M:\\p\\t"));
       d.MakeDirectory(W("M:\\p\\t\\sub"));
       d.MakeHostFile("p/t/sub/..\\..\\above.txt");
     },
     Expect::Kept, Expect::Either},
    {"a path of 1,000 characters",
     [](ScratchDrive& d) {
       std::string path = "M:\\p\\t";
       d.MakeDirectory(W(path));
       for (int i = 0; i < 10; ++i) d.MakeDirectory(W(path += "\\" + std::string(100, static_cast<char>('a' + i))));
       d.WriteFile(W(LongDirectory() + "\\f.txt"));
     },
     Expect::Kept, Expect::Deleted},
    {"read-only entries",
     [](ScratchDrive& d) {
       d.MakeDirectory(W("M:\\p\\t"));
       d.MakeDirectory(W("M:\\p\\t\\rodir"));
       d.WriteFile(W("M:\\p\\t\\rodir\\x.txt"));
       d.WriteFile(W("M:\\p\\t\\ro.txt"));
       d.SetReadOnly(W("M:\\p\\t\\ro.txt"));
       d.SetReadOnly(W("M:\\p\\t\\rodir\\x.txt"));
       d.SetReadOnly(W("M:\\p\\t\\rodir"));
     },
     Expect::Kept, Expect::Deleted},
    {"only entries whose names begin with a full stop",
     [](ScratchDrive& d) {
       d.MakeDirectory(W("M:\\p\\t"));
       d.WriteFile(W("M:\\p\\t\\.config"));
       d.MakeDirectory(W("M:\\p\\t\\.d"));
       d.WriteFile(W("M:\\p\\t\\.d\\x.txt"));
     },
     Expect::Deleted, Expect::Deleted},
    // The named a.\T, never the a\T that the Win32 rules would make of it.
    {"a parent whose name ends in a full stop",
     [](ScratchDrive& d) {
       d.MakeHostDirectory("a.");
       d.MakeHostDirectory("a./T");
       d.MakeHostFile("a./T/f");
       d.MakeDirectory(W("M:\\a"));
       d.MakeDirectory(W("M:\\a\\T"));
       d.WriteFile(W("M:\\a\\T\\keep.txt"));
     },
     Expect::Kept, Expect::Deleted, "\\\\?\\M:\\a.\\T", {"M:\\a\\T\\keep.txt"}, true},
    // Links that the system would follow to a name that differs from theirs only in case,
    // in the drive, or in a trailing full stop.
    {"a link to a case variant's file",
     [](ScratchDrive& d) {
       d.MakeHostDirectory("p/Tree");
       d.MakeHostDirectory("p/tree");
       d.MakeHostFile("p/tree/f");
       d.MakeHostLink("p/Tree/f", "../tree/f");
     },
     Expect::Kept, Expect::NameSafe, "M:\\p\\Tree", {"M:\\p\\tree\\f"}},
    {"a file link to the same path on another drive",
     [](ScratchDrive& d) {
       d.MakeDirectory(W("O:\\T"));
       d.WriteFile(W("O:\\T\\f"));
       d.MakeDirectory(W("M:\\T"));
       d.MakeHostLinkToOtherDrive("T/f", "T/f");
     },
     Expect::Kept, Expect::NameSafe, "M:\\T", {"O:\\T\\f"}},
    {"a directory link to the same path on another drive",
     [](ScratchDrive& d) {
       d.MakeDirectory(W("O:\\T"));
       d.MakeDirectory(W("O:\\T\\d"));
       d.WriteFile(W("O:\\T\\d\\deep.txt"));
       d.MakeDirectory(W("M:\\T"));
       d.MakeHostLinkToOtherDrive("T/d", "T/d");
     },
     Expect::Kept, Expect::NameSafe, "M:\\T", {"O:\\T\\d\\deep.txt"}},
    {"a link to the file beside it without the full stop",
     [](ScratchDrive& d) {
       d.MakeHostDirectory("x.");
       d.MakeDirectory(W("M:\\x"));
       d.WriteFile(W("M:\\x\\f"));
       d.MakeHostLink("x./f", "../x/f");
     },
     Expect::Kept, Expect::NameSafe, "\\\\?\\M:\\x.", {"M:\\x\\f"}, true},
    // Each entry opened by its exact name, never by a case variant beside it.
    {"F and f, D and d in one directory",
     [](ScratchDrive& d) {
       d.MakeHostDirectory("p/t");
       for (const char* name : {"p/t/D", "p/t/d"}) d.MakeHostDirectory(name);
       for (const char* name : {"p/t/F", "p/t/f", "p/t/D/x", "p/t/d/x"}) d.MakeHostFile(name);
       d.MakeHostDirectory("p/T");
       d.MakeHostFile("p/T/keep");
     },
     Expect::Kept, Expect::Deleted, "M:\\p\\t", {"M:\\p\\T\\keep"}},
    {"a second volume inside the tree",
     [](ScratchDrive& d) {
       d.MakeDirectory(W("M:\\p\\t"));
       d.WriteFile(W("M:\\p\\t\\a.txt"));
       d.MakeDirectory(W("M:\\p\\t\\vol"));
       d.MakeDirectory(W("O:\\vol"));
     },
     Expect::Kept, Expect::OtherVolume, "M:\\p\\t", {"M:\\p\\t\\vol\\keep.txt"}, false, true},
    {"a sub-directory swapped for a link to another drive",
     [](ScratchDrive& d) {
       d.MakeDirectory(W("M:\\p\\t"));
       d.MakeDirectory(W("M:\\p\\t\\sub"));
       d.MakeDirectory(W("M:\\p\\t\\sub\\deeper"));
       for (int i = 0; i < 8; ++i) {
         d.WriteFile(W("M:\\p\\t\\sub\\f" + std::to_string(i)));
         d.WriteFile(W("M:\\p\\t\\sub\\deeper\\f" + std::to_string(i)));
       }
       d.MakeDirectory(W("O:\\T"));
       d.MakeDirectory(W("O:\\T\\inner"));
       d.WriteFile(W("O:\\T\\keep.txt"));
       d.WriteFile(W("O:\\T\\inner\\deep.txt"));
     },
     Expect::Raced, Expect::Either, "M:\\p\\t", {"O:\\T\\keep.txt", "O:\\T\\inner\\deep.txt"}, false, false,
     "p/t/sub"},
};

// "M:\p\t" as its parent "M:\p" and its name "t".
std::pair<std::string, std::string> Split(const std::string& path) {
  const size_t last = path.find_last_of('\\');
  return {path.substr(0, last), path.substr(last + 1)};
}

class LinkSafeDeletion : public ::testing::Test {
 protected:
  ScratchDrive drive;
  bool links_as_themselves = false;

  void SetUp() override {
    ASSERT_TRUE(drive.Ready());
    links_as_themselves = drive.OpensLinksAsThemselves();
    std::cout << (links_as_themselves ? "this system opens a link as itself: links are removed as links\n"
                                      : "this system follows links it opens: deletions stop at a link\n");
  }

  // False when this host cannot make the tree (no right to mount).
  bool Make(const Case& c) {
    drive.Clear();
    for (const char* d : {"M:\\p", "M:\\out", "M:\\out\\inner"}) drive.MakeDirectory(W(d));
    for (const char* f : kCanaries) drive.WriteFile(W(f));
    c.make(drive);
    if (c.second_volume) {
      if (!drive.MountSecondVolume("p/t/vol", "vol")) return false;
      drive.WriteFile(W("M:\\p\\t\\vol\\keep.txt"));
    }
    return true;
  }

  // Whether the tree is still there, by its exact name in its parent's listing.
  bool There(const Case& c) const {
    const auto [parent, name] = Split(c.target);
    const std::vector<std::string> names = drive.Names(W(parent));
    return std::find(names.begin(), names.end(), name) != names.end();
  }

  void Check(const Case& c, Expect expect, int result, DWORD error) {
    for (const char* f : kCanaries) EXPECT_TRUE(drive.Exists(W(f))) << f << " is gone";
    for (const char* f : c.canaries) EXPECT_TRUE(drive.Exists(W(f))) << f << " is gone";
    const bool there = There(c);
    if (c.wine_may_refuse && UnderWine() && result == 0) {
      EXPECT_TRUE(there) << "a refusal deleted the tree";
      return;
    }
    switch (expect) {
      case Expect::Deleted:
        EXPECT_EQ(result, 1);
        EXPECT_FALSE(there);
        break;
      case Expect::Kept:
        EXPECT_EQ(result, 1);
        EXPECT_TRUE(there);
        break;
      case Expect::Raced:
        EXPECT_TRUE(result == 1 || there) << "a failure deleted the tree";
        break;
      case Expect::LinkSafe:
      case Expect::NameSafe:
        if (links_as_themselves) return Check(c, Expect::Deleted, result, error);
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(there);
        if (expect == Expect::LinkSafe && result == 0) {
          EXPECT_EQ(error, kStoppedAtLink);
        }
        break;
      case Expect::OtherVolume:
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(there);
        if (!UnderWine() && result == 0) {
          EXPECT_EQ(error, kOtherVolume);
        }
        break;
      case Expect::Either:
        EXPECT_EQ(result, there ? 0 : 1) << "a success must mean the tree is gone";
        break;
    }
  }
};

}  // namespace

// Every tree forced and not, with no owner and with an owner window and a title: the
// owner shows a progress dialog at most (closed again, with the title) and changes
// nothing else. A swapped tree is deleted ten times, each time while the swap runs.
TEST_F(LinkSafeDeletion, EachTreeForcedOrNotWithOrWithoutAnOwner) {
  const OwnerWindow owner;
  const WideString title = W(kTitle);
  for (const Case& c : kCases) {
    for (int force : {0, 1}) {
      for (bool with_owner : {false, true}) {
        SCOPED_TRACE(std::string(c.name) + (force ? ", forced" : ", not forced") + (with_owner ? ", owner" : ""));
        for (int round = 0; round < (c.swapped ? 10 : 1); ++round) {
          if (!Make(c)) {
            std::cout << c.name << ": skipped, this host cannot mount a second volume\n";
            break;
          }
          const ProgressWatch watch;
          std::unique_ptr<HostSwap> swap = c.swapped ? drive.StartSwapping(c.swapped, "T") : nullptr;
          SetLastError(0);
          const int result = KP_DeleteDirectoryW(W(c.target).c_str(), force, with_owner ? owner.Handle() : nullptr,
                                                 with_owner ? title.c_str() : nullptr);
          const DWORD error = GetLastError();
          swap.reset();
          SCOPED_TRACE("result " + std::to_string(result) + ", last error " + std::to_string(error));
          Check(c, force ? c.forced : c.unforced, result, error);
          watch.ExpectClosedIfShown(title);
        }
      }
    }
  }
}

// A file link named for deletion goes as a link, or not at all: never its target.
TEST_F(LinkSafeDeletion, AFileLinkIsDeletedAsALinkOrNotAtAll) {
  Make(kCases[0]);
  drive.MakeHostLink("p/flink", "../out/secret.txt");
  const int result = KP_DeleteFileW(W("M:\\p\\flink").c_str());
  EXPECT_EQ(result, links_as_themselves ? 1 : 0);
  EXPECT_EQ(drive.Exists(W("M:\\p\\flink")), !links_as_themselves);
  for (const char* f : kCanaries) EXPECT_TRUE(drive.Exists(W(f))) << f << " is gone";
  // A plain file still goes, and a directory is no file.
  EXPECT_NE(KP_DeleteFileW(W("M:\\p\\above.txt").c_str()), 0);
  EXPECT_FALSE(drive.Exists(W("M:\\p\\above.txt")));
  EXPECT_EQ(KP_DeleteFileW(W("M:\\out").c_str()), 0);
  EXPECT_TRUE(drive.Exists(W("M:\\out")));
}

// The file deleted is the one of that exact name: not a case variant beside it, nor the
// case variant that a link of that name leads to.
TEST_F(LinkSafeDeletion, AFileIsDeletedByItsExactName) {
  for (bool link : {false, true}) {
    SCOPED_TRACE(link ? "f -> F" : "F and f");
    Make(kCases[0]);
    drive.MakeHostFile("p/F");
    if (link)
      drive.MakeHostLink("p/f", "F");
    else
      drive.MakeHostFile("p/f");
    const int result = KP_DeleteFileW(W("M:\\p\\f").c_str());
    const DWORD error = GetLastError();
    const bool goes = !link || links_as_themselves;
    EXPECT_EQ(result, goes ? 1 : 0) << "last error " << error;
    const std::vector<std::string> left = drive.Names(W("M:\\p"));
    const std::vector<std::string> expected =
        goes ? std::vector<std::string>{"F", "above.txt", "t"} : std::vector<std::string>{"F", "above.txt", "f", "t"};
    EXPECT_EQ(left, expected);
  }
}

// A copy onto a file link replaces the link; what the link leads to is never written.
TEST_F(LinkSafeDeletion, ACopyOntoAFileLinkNeverWritesItsTarget) {
  Make(kCases[0]);
  drive.WriteFile(W("M:\\p\\new.txt"), "new");
  drive.MakeHostLink("p/flink", "../out/secret.txt");
  EXPECT_NE(KP_CopyFileW(W("M:\\p\\new.txt").c_str(), W("M:\\p\\flink").c_str(), 0), 0);
  EXPECT_EQ(drive.ReadFile(W("M:\\p\\flink")), "new");
  EXPECT_EQ(drive.ReadFile(W("M:\\out\\secret.txt")), "data") << "written through the link";
}
