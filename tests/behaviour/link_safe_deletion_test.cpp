// A deletion stays inside the tree it was given, whatever the tree holds: links to
// directories and files elsewhere, a link as the named directory, names that the Win32
// rules read as other paths, paths far beyond MAX_PATH, read-only entries. Canaries lie
// beside and above the tree and behind every link. Runs on the scratch drive M:; links and
// names that Windows cannot make are made on the host side.
//
// Where the system can open a link as itself (Windows, the layer), a link is removed as a
// link. Where it cannot (Wine follows every link it opens), the deletion stops at the link
// and fails, and what the link leads to stays.
#include <KPFileop64.h>
#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "fixtures/scratch_drive.h"

namespace {

enum class Expect {
  Deleted,   // 1, the tree is gone
  Kept,      // 1, nothing deleted (not empty, not forced)
  Refused,   // 0, nothing deleted
  LinkSafe,  // Deleted where links open as themselves; else 0 with the tree still there
  Either,    // Deleted, or 0 with the tree still there
};

const char* const kCanaries[] = {"M:\\beside.txt", "M:\\p\\above.txt", "M:\\out\\secret.txt",
                                 "M:\\out\\inner\\deep.txt"};

WideString W(const std::string& text) { return Widen(text); }

std::string LongDirectory() {
  std::string path = "M:\\p\\t";
  for (int i = 0; i < 10; ++i) path += "\\" + std::string(100, static_cast<char>('a' + i));
  return path;
}

struct Case {
  const char* name;
  std::function<void(const ScratchDrive&)> make;  // the tree M:\p\t
  Expect unforced, forced;
  bool shell_may_take = false;  // nothing in it that the shell could misread
};

const Case kCases[] = {
    {"a link to a directory inside",
     [](const ScratchDrive& d) {
       d.MakeDirectory(W("M:\\p\\t"));
       d.MakeDirectory(W("M:\\p\\t\\sub"));
       d.WriteFile(W("M:\\p\\t\\sub\\a.txt"));
       d.MakeHostLink("p/t/sub/dlink", "../../../out");
     },
     Expect::Kept, Expect::LinkSafe},
    {"a link to a file inside",
     [](const ScratchDrive& d) {
       d.MakeDirectory(W("M:\\p\\t"));
       d.WriteFile(W("M:\\p\\t\\a.txt"));
       d.MakeHostLink("p/t/flink", "../../out/secret.txt");
     },
     Expect::Kept, Expect::LinkSafe},
    {"the named directory a link", [](const ScratchDrive& d) { d.MakeHostLink("p/t", "../out"); },
     Expect::LinkSafe, Expect::LinkSafe},
    {"a dot-named link as the only entry",
     [](const ScratchDrive& d) {
       d.MakeDirectory(W("M:\\p\\t"));
       d.MakeHostLink("p/t/.cache", "../../out");
     },
     Expect::LinkSafe, Expect::LinkSafe},
    {"a directory named ...",
     [](const ScratchDrive& d) {
       d.MakeDirectory(W("M:\\p\\t"));
       d.MakeHostDirectory("p/t/...");
       d.WriteFile(W("M:\\p\\t\\a.txt"));
     },
     Expect::Kept, Expect::Deleted},
    {"a file whose name holds backslashes",
     [](const ScratchDrive& d) {
       d.MakeDirectory(W("M:\\p\\t"));
       d.MakeDirectory(W("M:\\p\\t\\sub"));
       d.MakeHostFile("p/t/sub/..\\..\\above.txt");
     },
     Expect::Kept, Expect::Either},
    {"a path of 1,000 characters",
     [](const ScratchDrive& d) {
       std::string path = "M:\\p\\t";
       d.MakeDirectory(W(path));
       for (int i = 0; i < 10; ++i) d.MakeDirectory(W(path += "\\" + std::string(100, static_cast<char>('a' + i))));
       d.WriteFile(W(LongDirectory() + "\\f.txt"));
     },
     Expect::Kept, Expect::Deleted},
    {"read-only entries",
     [](const ScratchDrive& d) {
       d.MakeDirectory(W("M:\\p\\t"));
       d.MakeDirectory(W("M:\\p\\t\\rodir"));
       d.WriteFile(W("M:\\p\\t\\rodir\\x.txt"));
       d.WriteFile(W("M:\\p\\t\\ro.txt"));
       d.SetReadOnly(W("M:\\p\\t\\ro.txt"));
       d.SetReadOnly(W("M:\\p\\t\\rodir\\x.txt"));
       d.SetReadOnly(W("M:\\p\\t\\rodir"));
     },
     Expect::Kept, Expect::Deleted, true},
    {"only entries whose names begin with a full stop",
     [](const ScratchDrive& d) {
       d.MakeDirectory(W("M:\\p\\t"));
       d.WriteFile(W("M:\\p\\t\\.config"));
       d.MakeDirectory(W("M:\\p\\t\\.d"));
       d.WriteFile(W("M:\\p\\t\\.d\\x.txt"));
     },
     Expect::Deleted, Expect::Deleted, true},
};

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

  void Make(const Case& c) {
    drive.Clear();
    for (const char* d : {"M:\\p", "M:\\out", "M:\\out\\inner"}) drive.MakeDirectory(W(d));
    for (const char* f : kCanaries) drive.WriteFile(W(f));
    c.make(drive);
  }

  void Check(Expect expect, int result) {
    for (const char* f : kCanaries) EXPECT_TRUE(drive.Exists(W(f))) << f << " is gone";
    const bool there = drive.Exists(W("M:\\p\\t"));
    if (expect == Expect::LinkSafe) expect = links_as_themselves ? Expect::Deleted : Expect::Either;
    switch (expect) {
      case Expect::Deleted:
        EXPECT_EQ(result, 1);
        EXPECT_FALSE(there);
        break;
      case Expect::Kept:
      case Expect::Refused:
        EXPECT_EQ(result, expect == Expect::Kept ? 1 : 0);
        EXPECT_TRUE(there);
        break;
      case Expect::Either:
        EXPECT_EQ(result, there ? 0 : 1) << "a success must mean the tree is gone";
        break;
      case Expect::LinkSafe:
        break;
    }
  }
};

}  // namespace

TEST_F(LinkSafeDeletion, EachTreeWithEachForceFlag) {
  for (const Case& c : kCases) {
    for (int force : {0, 1}) {
      SCOPED_TRACE(std::string(c.name) + (force ? ", forced" : ", not forced"));
      Make(c);
      Check(force ? c.forced : c.unforced, KP_DeleteDirectoryW(W("M:\\p\\t").c_str(), force, nullptr, nullptr));
    }
  }
}

// With an owner window the shell keeps its dialogs, so only a tree without links, long
// paths or misread names goes to it; any other is refused whole. The shell's dialogs can
// be answered on the layer only.
TEST_F(LinkSafeDeletion, WithAnOwnerWindowOnlyAPlainTreeGoesToTheShell) {
  const HWND owner = reinterpret_cast<HWND>(0x1234);
  for (const Case& c : kCases) {
#ifdef _WIN32
    if (c.shell_may_take) continue;
#endif
    for (int force : {0, 1}) {
      SCOPED_TRACE(std::string(c.name) + (force ? ", forced" : ", not forced"));
      Make(c);
      const Expect without = force ? c.forced : c.unforced;
      const Expect expect = c.shell_may_take || without == Expect::Kept ? without : Expect::Refused;
      Check(expect, KP_DeleteDirectoryW(W("M:\\p\\t").c_str(), force, owner, W("title").c_str()));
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

// A copy onto a file link replaces the link; what the link leads to is never written.
TEST_F(LinkSafeDeletion, ACopyOntoAFileLinkNeverWritesItsTarget) {
  Make(kCases[0]);
  drive.WriteFile(W("M:\\p\\new.txt"), "new");
  drive.MakeHostLink("p/flink", "../out/secret.txt");
  EXPECT_NE(KP_CopyFileW(W("M:\\p\\new.txt").c_str(), W("M:\\p\\flink").c_str(), 0), 0);
  EXPECT_EQ(drive.ReadFile(W("M:\\p\\flink")), "new");
  EXPECT_EQ(drive.ReadFile(W("M:\\out\\secret.txt")), "data") << "written through the link";
}
