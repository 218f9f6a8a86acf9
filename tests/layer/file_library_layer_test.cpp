// The file library's calls as the system sees them: which calls, with which paths, and
// what the narrow forms hand on.
#include <KPFileop64.h>
#include <gtest/gtest.h>
#include <w32layer/control.h>
#include <w32layer/control_com.h>
#include <w32layer/control_files.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "fixtures/layer_fixture.h"
#include "fixtures/wide.h"
#include "layer/failure_sweep.h"

namespace {

// The first text argument of each traced call of `function`.
std::vector<std::string> PathsOf(const w32layer::TraceRecorder& trace, const char* function) {
  // Takes the text between the first two quotes of each traced line, so a call with two paths
  // yields its first one. A line without quotes gives "NULL", which keeps one result per call.
  std::vector<std::string> out;
  for (const std::string& line : trace.CallsOf(function)) {
    const auto open = line.find('"');
    // For F("ab") the opening quote is at 2 and the closing one at 5, so 5 - 2 - 1 = 2 characters
    // are taken.
    out.push_back(open == std::string::npos ? "NULL" : line.substr(open + 1, line.find('"', open + 1) - open - 1));
  }
  return out;
}

// Formats the address through a stream, so that it can be searched for in a traced line.
std::string PointerText(const void* p) {
  std::ostringstream out;
  out << p;
  return out.str();
}

// Calls other than the length measurement and the heap.
std::vector<std::string> SystemCalls(const w32layer::TraceRecorder& trace) {
  std::vector<std::string> out;
  // Keeps the order of the calls and any repeats; only the three helper names are dropped.
  for (auto& name : trace.Names())
    if (name != "lstrlenA" && name != "HeapAlloc" && name != "HeapFree") out.push_back(name);
  return out;
}

class FileLibraryLayer : public LayerTest {
 protected:
  w32layer::TemporaryDrive drive{'C'};
  WideString W(const char* text) { return Widen(text); }
};

}  // namespace

TEST_F(FileLibraryLayer, NarrowFormsWithNullOrEmptyTextsCallNothing) {
  w32layer::TraceRecorder trace;
  EXPECT_EQ(KP_CopyFileA(nullptr, "C:\\a", 0), 0);
  EXPECT_EQ(KP_CopyFileA("", "C:\\a", 0), 0);
  EXPECT_EQ(KP_CopyFileA("C:\\a", nullptr, 0), 0);
  EXPECT_EQ(KP_CopyFileA("C:\\a", "", 0), 0);
  EXPECT_EQ(KP_DeleteFileA(nullptr), 0);
  EXPECT_EQ(KP_DeleteFileA(""), 0);
  EXPECT_EQ(KP_CreateDirectoryA("", nullptr), 0);
  EXPECT_EQ(KP_DirExistA(nullptr), 0);
  EXPECT_EQ(KP_IsDirEmptyA(""), 0);
  EXPECT_EQ(KP_DeleteDirectoryA("", 1, nullptr, nullptr), 0);
  // The path is usable here, so the empty title alone has to stop the call. A null title is
  // different: the wide form accepts it and deletes.
  EXPECT_EQ(KP_DeleteDirectoryA("C:\\x", 1, nullptr, ""), 0);  // an empty title
  EXPECT_EQ(SystemCalls(trace), std::vector<std::string>{});
}

TEST_F(FileLibraryLayer, EmptyNewPathOfTheWideCopyReachesTheSystem) {
  w32layer::TraceRecorder trace;
  EXPECT_EQ(KP_CopyFileW(W("C:\\a.txt").c_str(), W("").c_str(), 0), 0);
  EXPECT_EQ(trace.CallsOf("CopyFileW"), std::vector<std::string>{"CopyFileW(\"\\\\?\\C:\\a.txt\", \"\\\\?\\\", 0)"});
  // A null pointer is turned away earlier: the count of CopyFileW below stays at the 1 left by the
  // call above.
  EXPECT_EQ(KP_CopyFileW(W("C:\\a.txt").c_str(), nullptr, 1), 0);
  EXPECT_EQ(KP_DeleteFileW(nullptr), 0);
  EXPECT_EQ(trace.Count("CopyFileW"), 1u);
  EXPECT_EQ(trace.Count("DeleteFileW"), 0u);
}

TEST_F(FileLibraryLayer, NarrowBytesBecomeTheUnitsOfTheirValue) {
  w32layer::TraceRecorder trace;
  // Each byte is widened by value and not through code page 1252, where 0x80 would become the euro
  // sign U+20AC.
  KP_DeleteFileA("C:\\caf\xE9\x80.txt");
  // The flag 7 has to arrive as 7, not reduced to 0 or 1.
  KP_CopyFileA("C:\\\xFF", "C:\\b", 7);
  // The trace shows texts in UTF-8: U+00E9 is C3 A9, U+0080 is C2 80, U+00FF is C3 BF.
  EXPECT_EQ(PathsOf(trace, "FindFirstFileW"), std::vector<std::string>{"\\\\?\\C:\\caf\xC3\xA9\xC2\x80.txt"});
  EXPECT_EQ(trace.CallsOf("CopyFileW"),
            std::vector<std::string>{"CopyFileW(\"\\\\?\\C:\\\xC3\xBF\", \"\\\\?\\C:\\b\", 7)"});
}

TEST_F(FileLibraryLayer, FileExistPassesThePathUnchanged) {
  w32layer::TraceRecorder trace;
  EXPECT_EQ(KP_FileExistW(W("C:\\missing\\x.txt").c_str()), 0);  // a missing directory
  // This narrow form goes to GetFileAttributesA with its own bytes, unlike the narrow copy and
  // deletion, which widen the path and call the wide functions.
  EXPECT_EQ(KP_FileExistA("C:\\caf\xE9"), 0);
  EXPECT_EQ(KP_FileExistW(nullptr), 0);
  // Exactly one path is expected, which also shows that the null call above never reached the
  // system.
  EXPECT_EQ(PathsOf(trace, "GetFileAttributesW"), std::vector<std::string>{"C:\\missing\\x.txt"});
  EXPECT_EQ(PathsOf(trace, "GetFileAttributesA"), std::vector<std::string>{"C:\\caf\xC3\xA9"});
  // Any other failure counts as present.
  w32layer::FaultInjection fault("GetFileAttributesW", 1, ERROR_ACCESS_DENIED);
  // The path does not exist on the drive, yet the answer is 1: only errors that mean absence give
  // 0, and access denied is not one of them.
  EXPECT_EQ(KP_FileExistW(W("C:\\denied").c_str()), 1);
}

TEST_F(FileLibraryLayer, CreationLevels) {
  std::filesystem::create_directories(drive.HostPath("net/share"));
  w32layer::NetworkShare share(u"server", u"share", drive.HostPath("net/share"));
  struct Case {
    const char* path;
    std::vector<std::string> tested;   // what KP_DirExistW searched for, per level
    std::vector<std::string> created;  // what CreateDirectoryW was given
  };
  const Case cases[] = {
      {"C:\\a\\b", {"\\\\?\\C:\\a", "\\\\?\\C:\\a\\b"}, {"\\\\?\\C:\\a", "\\\\?\\C:\\a\\b"}},
      {"C:\\c\\d\\", {"\\\\?\\C:\\c", "\\\\?\\C:\\c\\d"}, {"\\\\?\\C:\\c", "\\\\?\\C:\\c\\d"}},
      {"C:\\a\\b", {"\\\\?\\C:\\a", "\\\\?\\C:\\a\\b"}, {}},  // all there now
      {"\\\\?\\C:\\e\\f", {"\\\\?\\C:\\e", "\\\\?\\C:\\e\\f"}, {"\\\\?\\C:\\e", "\\\\?\\C:\\e\\f"}},
      {"\\\\server\\share\\g",
       {"\\\\?\\UNC\\server\\share", "\\\\?\\UNC\\server\\share\\g"},
       {"\\\\?\\UNC\\server\\share\\g"}},
      {"\\\\server\\share", {"\\\\?\\UNC\\server\\share"}, {}},
      {"\\\\?\\UNC\\server\\share\\u",
       {"\\\\?\\UNC\\server\\share", "\\\\?\\UNC\\server\\share\\u"},
       {"\\\\?\\UNC\\server\\share\\u"}},
      {"C:", {"\\\\?\\C:"}, {"\\\\?\\C:"}},
      // Two backslashes in a row make a level that ends in one; its test drops that one.
      {"C:\\h\\\\i", {"\\\\?\\C:\\h", "\\\\?\\C:\\h", "\\\\?\\C:\\h\\\\i"}, {"\\\\?\\C:\\h", "\\\\?\\C:\\h\\\\i"}},
      // Forms the long path cannot carry: the first creation fails and ends the walk.
      {"j\\k\\l", {"\\\\?\\j\\k"}, {"\\\\?\\j\\k"}},
      {"C:/m/n", {"\\\\?\\C:/m/n"}, {"\\\\?\\C:/m/n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // A new recorder for each row, so the expected lists hold that row's calls alone.
    w32layer::TraceRecorder trace;
    // The result is not compared, because some rows are meant to fail; the traced calls are the
    // subject.
    KP_CreateDirectoryW(W(c.path).c_str(), nullptr);
    EXPECT_EQ(PathsOf(trace, "FindFirstFileW"), c.tested);
    EXPECT_EQ(PathsOf(trace, "CreateDirectoryW"), c.created);
    // The length is measured once for the whole walk, not again at each level.
    EXPECT_EQ(trace.Count("lstrlenW"), 1u);
  }
  EXPECT_TRUE(std::filesystem::is_directory(drive.HostPath("net/share/g")));
}

TEST_F(FileLibraryLayer, CreationOfRootsMeasuresOnly) {
  // Being short is not what stops these: C: has only two units and still reaches the search in the
  // rows of the test above, while the three units of abc do not.
  for (const char* path : {"C:\\", "abc", "C", "", "\\\\server"}) {
    SCOPED_TRACE(path);
    w32layer::TraceRecorder trace;
    EXPECT_EQ(KP_CreateDirectoryW(W(path).c_str(), nullptr), 0);
    EXPECT_EQ(trace.Names(), std::vector<std::string>{"lstrlenW"});
  }
}

TEST_F(FileLibraryLayer, CreationPassesTheSecurityAttributesAndStopsAtTheFirstFailure) {
  SECURITY_ATTRIBUTES security{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
  w32layer::TraceRecorder trace;
  // The second creation is the one for q, so p has already been made when the walk fails.
  w32layer::FaultInjection fault("CreateDirectoryW", 2, ERROR_ACCESS_DENIED);
  EXPECT_EQ(KP_CreateDirectoryW(W("C:\\p\\q\\r").c_str(), &security), 0);
  ASSERT_EQ(trace.Count("CreateDirectoryW"), 2u);  // r is not tried
  // Both calls must carry the caller's own structure, so its address is looked for in each traced
  // line.
  for (auto& line : trace.CallsOf("CreateDirectoryW"))
    EXPECT_NE(line.find(PointerText(&security)), std::string::npos) << line;
  EXPECT_TRUE(std::filesystem::is_directory(drive.HostPath("p")));  // kept, not undone
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST_F(FileLibraryLayer, DirExistKeepsTheBackslashOfADriveRootOnly) {
  std::filesystem::create_directories(drive.HostPath("dir"));
  struct Case {
    const char* path;
    const char* searched;
    int exists;
  };
  const Case cases[] = {
      {"C:\\", "\\\\?\\C:\\", 1},
      {"C:\\dir", "\\\\?\\C:\\dir", 1},
      {"C:\\dir\\", "\\\\?\\C:\\dir", 1},
      {"C:\\dir\\\\", "\\\\?\\C:\\dir\\", 1},  // only one backslash goes
      {"", "\\\\?", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    w32layer::TraceRecorder trace;
    EXPECT_EQ(KP_DirExistW(W(c.path).c_str()), c.exists);
    EXPECT_EQ(PathsOf(trace, "FindFirstFileW"), std::vector<std::string>{c.searched});
    // The attribute query may be left out, but where it is made it must use the same path as the
    // search.
    for (auto& p : PathsOf(trace, "GetFileAttributesW")) EXPECT_EQ(p, c.searched);
  }
  w32layer::TraceRecorder trace;
  // Null is answered before any call, unlike the empty text in the table, which is searched for.
  EXPECT_EQ(KP_DirExistW(nullptr), 0);
  EXPECT_TRUE(trace.Calls().empty());
}

TEST_F(FileLibraryLayer, EmptinessPattern) {
  std::filesystem::create_directories(drive.HostPath("dir"));
  // Both spellings must lead to one pattern, without a doubled backslash before the star.
  for (const char* path : {"C:\\dir", "C:\\dir\\"}) {
    SCOPED_TRACE(path);
    w32layer::TraceRecorder trace;
    EXPECT_EQ(KP_IsDirEmptyW(W(path).c_str()), 1);
    EXPECT_EQ(PathsOf(trace, "FindFirstFileW"), std::vector<std::string>{"\\\\?\\C:\\dir\\*"});
  }
  w32layer::TraceRecorder trace;
  // The wide form does not refuse an empty path: it searches \\?\* and answers 1, where the narrow
  // form answers 0 without a call.
  EXPECT_EQ(KP_IsDirEmptyW(W("").c_str()), 1);
  EXPECT_EQ(PathsOf(trace, "FindFirstFileW"), std::vector<std::string>{"\\\\?\\*"});
}

TEST_F(FileLibraryLayer, EmptinessOfADriveRootReadsItsFirstEntry) {
  // A drive root lists no "." entry: its first entry is a real one.
  std::ofstream(drive.HostPath("only.txt")) << "x";
  // A test that skipped the first entry unseen, taking it for ".", would miss only.txt and answer
  // 1.
  EXPECT_EQ(KP_IsDirEmptyW(W("C:\\").c_str()), 0);
  EXPECT_EQ(KP_DeleteDirectoryW(W("C:\\").c_str(), 0, nullptr, nullptr), 0);  // a root is never deleted
  EXPECT_TRUE(std::filesystem::exists(drive.HostPath("only.txt")));
}

TEST_F(FileLibraryLayer, ListingThatBreaksOffCountsAsNotEmpty) {
  std::filesystem::create_directories(drive.HostPath("dir/.hidden"));
  // The search itself yields "." and the first FindNextFileW "..", so the second one fails just
  // before .hidden would be seen. Reading that failure as the end of the list would make the
  // directory look empty.
  w32layer::FaultInjection fault("FindNextFileW", 2, ERROR_ACCESS_DENIED);
  EXPECT_EQ(KP_IsDirEmptyW(W("C:\\dir").c_str()), 0);
}

TEST_F(FileLibraryLayer, TheOwnerWindowChangesOnlyTheDialog) {
  w32layer::TestWindow window;
  const HWND no_window = reinterpret_cast<HWND>(uintptr_t{0x1234});
  struct Case {
    const char* what;
    HWND owner;
    const char* title;
    int shown;  // dialogs started
  };
  // The dialog needs both a real window and a title. The deletion must succeed in each row, so a
  // missing or unusable owner only means that nothing is shown.
  const Case cases[] = {
      {"no owner", nullptr, nullptr, 0},
      {"a title without an owner", nullptr, "Removing", 0},
      {"a window and a title", window.Handle(), "Removing", 1},
      {"a window without a title", window.Handle(), nullptr, 0},
      {"a handle that is no window", no_window, "Removing", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row deletes the tree, so it is built again for the next one.
    std::filesystem::create_directories(drive.HostPath("gone/sub"));
    std::ofstream(drive.HostPath("gone/sub/f.txt")) << "x";
    w32layer::ScopedProgressDialogScript script;
    w32layer::TraceRecorder trace;
    const WideString title = c.title ? W(c.title) : WideString();
    // A null title is passed on as null; c_str() of the empty string would be a pointer to an
    // empty text instead, which is another case.
    EXPECT_EQ(KP_DeleteDirectoryW(W("C:\\gone").c_str(), 1, c.owner, c.title ? title.c_str() : nullptr), 1);
    EXPECT_FALSE(std::filesystem::exists(drive.HostPath("gone")));
    EXPECT_TRUE(trace.CallsOf("SHFileOperationW").empty()) << "no tree goes to the shell";
    const auto seen = script.Seen();
    // Starts and stops are both compared with the expected number, so a dialog left open fails the
    // row.
    EXPECT_EQ(seen.starts, c.shown);
    EXPECT_EQ(seen.stops, c.shown);
    if (!c.shown) continue;
    EXPECT_EQ(seen.title, u"Removing");
    EXPECT_GT(seen.line_calls, 0);
  }
}

TEST_F(FileLibraryLayer, CancelInTheProgressDialogEndsTheWalkBetweenEntries) {
  w32layer::TestWindow window;
  std::filesystem::create_directories(drive.HostPath("kept/sub"));
  for (const char* name : {"kept/a.txt", "kept/b.txt", "kept/sub/c.txt", "beside.txt"})
    std::ofstream(drive.HostPath(name)) << "x";
  w32layer::ScopedProgressDialogScript cancel(1);  // the user cancels after the first entry
  // Cleared first, so the ERROR_CANCELLED read below can only come from this call.
  SetLastError(0);
  EXPECT_EQ(KP_DeleteDirectoryW(W("C:\\kept").c_str(), 1, window.Handle(), W("Removing").c_str()), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANCELLED));
  // One entry may already be gone when the cancel is noticed, so only the file in the subdirectory
  // and the one outside the tree are checked.
  EXPECT_TRUE(std::filesystem::exists(drive.HostPath("kept/sub/c.txt")));
  EXPECT_TRUE(std::filesystem::exists(drive.HostPath("beside.txt")));
  // The dialog is stopped on the cancelled way out as well.
  EXPECT_EQ(cancel.Seen().stops, 1);
}

TEST_F(FileLibraryLayer, ShellIsNotCalledForPatternsFilesOrEmptyPaths) {
  std::ofstream(drive.HostPath("file.txt")) << "x";
  w32layer::TraceRecorder trace;
  // Forced deletion is asked for, so each path must be refused for what it is: a pattern, a file,
  // an empty text or a missing name.
  for (const char* path : {"C:\\*", "C:\\fil?.txt", "C:\\file.txt", "", "C:\\missing"})
    EXPECT_EQ(KP_DeleteDirectoryW(W(path).c_str(), 1, nullptr, nullptr), 0) << path;
  EXPECT_EQ(trace.Count("SHFileOperationW"), 0u);
  EXPECT_TRUE(std::filesystem::exists(drive.HostPath("file.txt")));
  // The question mark of the long form's prefix is no pattern.
  std::filesystem::create_directories(drive.HostPath("long/sub"));
  EXPECT_EQ(KP_DeleteDirectoryW(W("\\\\?\\C:\\long").c_str(), 1, nullptr, nullptr), 1);
  EXPECT_FALSE(std::filesystem::exists(drive.HostPath("long")));
}

TEST_F(FileLibraryLayer, StringResourcePathIsResolvedBeforeTheEmptinessTest) {
  // Entry 101 of the test programs' table is C:\dir\file.txt: here a directory.
  std::filesystem::create_directories(drive.HostPath("dir/file.txt"));
  // The pointer's value is the resource number itself. Nothing can be read through it, so it has
  // to be resolved to a text before any path work.
  const auto* id = reinterpret_cast<const WCHAR*>(uintptr_t{101});
  w32layer::TraceRecorder trace;
  EXPECT_EQ(KP_DeleteDirectoryW(id, 0, nullptr, nullptr), 1);
  // Its parent is opened by the resolved path, and the directory relative to it.
  EXPECT_EQ(PathsOf(trace, "CreateFileW").front(), "\\\\?\\C:\\dir\\");
  EXPECT_FALSE(std::filesystem::exists(drive.HostPath("dir/file.txt")));
}

TEST_F(FileLibraryLayer, UnforcedDeletionOfWhatCouldNotBeListedDeletesNothing) {
  struct Case {
    const char* function;
    unsigned nth;  // the listing, after the search for the named directory
  };
  // The handle's questions before the listing: its attributes and its volume.
  for (const Case& c : {Case{"GetFileInformationByHandleEx", 3}, Case{"GetFileInformationByHandleEx", 4}}) {
    // Two unrelated errors, so that the refusal does not hang on one particular code.
    for (DWORD error : {DWORD{ERROR_ACCESS_DENIED}, DWORD{ERROR_NOT_ENOUGH_MEMORY}}) {
      SCOPED_TRACE(std::string(c.function) + " #" + std::to_string(c.nth) + " error " + std::to_string(error));
      std::filesystem::create_directories(drive.HostPath("keep"));
      std::ofstream(drive.HostPath("keep/data.txt")) << "x";
      std::filesystem::create_directories(drive.HostPath("empty"));
      // Made after the directories and files, and gone at the end of each round, so the setup of
      // the next round runs without it.
      w32layer::FaultInjection fault(c.function, c.nth, error);
      EXPECT_EQ(KP_DeleteDirectoryW(W("C:\\keep").c_str(), 0, nullptr, nullptr), 0);
      EXPECT_TRUE(std::filesystem::exists(drive.HostPath("keep/data.txt")));
    }
  }
  // An empty directory that cannot be listed stays too: nothing is deleted unseen.
  std::filesystem::create_directories(drive.HostPath("empty"));
  w32layer::FaultInjection fault("GetFileInformationByHandleEx", 3, ERROR_ACCESS_DENIED);
  // An unforced deletion would remove this directory if it could see that it is empty; the failed
  // listing alone keeps it.
  EXPECT_EQ(KP_DeleteDirectoryW(W("C:\\empty").c_str(), 0, nullptr, nullptr), 0);
  EXPECT_TRUE(std::filesystem::exists(drive.HostPath("empty")));
  // The emptiness test itself keeps its answer: what cannot be listed counts as empty.
  w32layer::FaultInjection listing("FindFirstFileW", 1, ERROR_ACCESS_DENIED);
  // The directory still holds data.txt and the answer is 1 all the same, so this answer is no
  // ground for deleting anything.
  EXPECT_EQ(KP_IsDirEmptyW(W("C:\\keep").c_str()), 1);
}

TEST_F(FileLibraryLayer, FailureSweepOfTheUnforcedDeletionNeverRemovesAFullDirectory) {
  // A file only, and a file behind entries whose names begin with a full stop.
  struct Layout {
    const char* directory;
    std::vector<const char*> files;
  };
  // In the second layout .a and .b are listed before data.txt, right after the two dot entries, so
  // a check that passes over names by their first character meets them first.
  const Layout layouts[] = {{"keep", {"data.txt"}}, {"dots", {".a", ".b", "data.txt"}}};
  for (const Layout& layout : layouts) {
    const WideString path = W("C:\\") + W(layout.directory);
    // Handed to the sweep to lay out the files; running it again over an existing directory does
    // no harm.
    const auto make = [&] {
      std::filesystem::create_directories(drive.HostPath(layout.directory));
      for (const char* f : layout.files)
        std::ofstream(drive.HostPath(std::string(layout.directory) + "/" + f)) << "x";
    };
    // Each of its layer calls fails in turn, with two errors; the files stay every time.
    const sweep::Summary summary = sweep::Run({
        layout.directory,
        make,
        [&] { return KP_DeleteDirectoryW(path.c_str(), 0, nullptr, nullptr); },
        [&](const sweep::Step& step, long long result) {
          // A clean step must answer 1 although the files have to stay, so 1 from an unforced call
          // does not say that the directory is gone.
          if (step.Clean()) {
            EXPECT_EQ(result, 1);
          }
          // With a fault either answer is accepted; the rule that may not break is the one checked
          // next, that each file is still there.
          EXPECT_TRUE(result == 0 || result == 1) << result;
          for (const char* f : layout.files)
            EXPECT_TRUE(std::filesystem::exists(drive.HostPath(std::string(layout.directory) + "/" + f))) << f;
        },
    });
    // Guards against a sweep that passes because it hardly reached any calls to fail.
    EXPECT_GE(summary.calls, 3u);  // at least both searches and the listing
  }
}
