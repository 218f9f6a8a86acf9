// The shell's deletion on the layer: lists of names, trees, patterns, the confirmation.
#include <gtest/gtest.h>
#include <w32layer/control.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fixtures/layer_fixture.h"
#include "fixtures/wide.h"

namespace fs = std::filesystem;

namespace {

// Units of a list of names: each name with its terminator, then one more zero.
std::u16string ListOf(std::initializer_list<std::u16string> names) {
  std::u16string list;
  for (const auto& name : names) list += name + u'\0';
  return list + u'\0';
}

HWND SomeWindow() { return reinterpret_cast<HWND>(0x1234); }

class ShellDeleteTest : public LayerTest {
 protected:
  w32layer::TemporaryDrive drive{'C'};

  std::string Host(const std::string& relative) const { return drive.HostPath(relative); }
  void Write(const std::string& relative) const {
    fs::create_directories(fs::path(Host(relative)).parent_path());
    std::ofstream(Host(relative)) << "data";
  }
  bool Exists(const std::string& relative) const { return fs::exists(fs::symlink_status(Host(relative))); }

  // Runs a deletion of `list`; `aborted` receives fAnyOperationsAborted.
  int Delete(const std::u16string& list, FILEOP_FLAGS flags = FOF_NO_UI, HWND window = nullptr,
             BOOL* aborted = nullptr) {
    SHFILEOPSTRUCTW operation{};
    operation.hwnd = window;
    operation.wFunc = FO_DELETE;
    operation.pFrom = list.c_str();
    operation.fFlags = flags;
    operation.fAnyOperationsAborted = TRUE;  // the call must set it itself
    const int result = SHFileOperationW(&operation);
    if (aborted) *aborted = operation.fAnyOperationsAborted;
    return result;
  }
};

}  // namespace

TEST_F(ShellDeleteTest, DeletesTreesAndFilesOfTheList) {
  Write("tree/a.txt");
  Write("tree/deep/er/b.txt");
  fs::create_directories(Host("tree/empty"));
  Write("single.txt");
  Write("kept/c.txt");
  // Read-only entries go with their tree.
  ASSERT_TRUE(SetFileAttributesW(u"C:\\tree\\deep\\er\\b.txt", FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(SetFileAttributesW(u"C:\\tree\\deep", FILE_ATTRIBUTE_READONLY));
  BOOL aborted = TRUE;
  EXPECT_EQ(Delete(ListOf({u"C:\\Tree", u"c:/single.txt"}), FOF_NO_UI, nullptr, &aborted), 0);
  EXPECT_FALSE(aborted);
  EXPECT_FALSE(Exists("tree"));
  EXPECT_FALSE(Exists("single.txt"));  // a file named in the list goes like a directory
  EXPECT_TRUE(Exists("kept/c.txt"));
}

TEST_F(ShellDeleteTest, PatternsInTheLastName) {
  Write("dir/a.txt");
  Write("dir/B.TXT");
  Write("dir/c.log");
  Write("dir/sub.txt/inside");
  EXPECT_EQ(Delete(ListOf({u"C:\\dir\\*.txt"}), FOF_NO_UI | FOF_FILESONLY), 0);
  EXPECT_FALSE(Exists("dir/a.txt"));
  EXPECT_FALSE(Exists("dir/B.TXT"));
  EXPECT_TRUE(Exists("dir/sub.txt/inside"));  // only files were asked for
  EXPECT_TRUE(Exists("dir/c.log"));
  EXPECT_EQ(Delete(ListOf({u"C:\\dir\\*.txt"})), 0);
  EXPECT_FALSE(Exists("dir/sub.txt"));
  // "*" empties the directory; "." and ".." are never among the matches.
  EXPECT_EQ(Delete(ListOf({u"C:\\dir\\*"})), 0);
  EXPECT_TRUE(fs::is_directory(Host("dir")));
  EXPECT_TRUE(fs::is_empty(Host("dir")));
  EXPECT_NE(Delete(ListOf({u"C:\\dir\\*"})), 0);  // nothing matches any more
}

TEST_F(ShellDeleteTest, RefusedListsDeleteNothing) {
  Write("dir/a.txt");
  Write("full/b.txt");
  struct Case {
    const char* what;
    std::u16string list;
    FILEOP_FLAGS flags;
    int result;
  };
  for (const Case& c : {
           Case{"a missing name after a good one", ListOf({u"C:\\dir", u"C:\\missing"}), FOF_NO_UI,
                ERROR_FILE_NOT_FOUND},
           Case{"a missing directory on the way", ListOf({u"C:\\none\\a.txt"}), FOF_NO_UI, ERROR_PATH_NOT_FOUND},
           Case{"an empty list", std::u16string(2, u'\0'), FOF_NO_UI, 0x7C},
           Case{"a drive's root", ListOf({u"C:\\dir", u"C:\\"}), FOF_NO_UI, 0x74},
           Case{"an invalid name", ListOf({u"C:\\dir\\a|b"}), FOF_NO_UI, ERROR_INVALID_NAME},
           Case{"a full directory without recursion", ListOf({u"C:\\full"}), FOF_NO_UI | FOF_NORECURSION,
                ERROR_DIR_NOT_EMPTY},
       }) {
    SCOPED_TRACE(c.what);
    BOOL aborted = TRUE;
    EXPECT_EQ(Delete(c.list, c.flags, nullptr, &aborted), c.result);
    EXPECT_FALSE(aborted);
  }
  EXPECT_TRUE(Exists("dir/a.txt"));
  EXPECT_TRUE(Exists("full/b.txt"));
}

TEST_F(ShellDeleteTest, ConfirmationIsAskedUnlessSuppressed) {
  Write("dir/a.txt");
  {
    w32layer::ConfirmationAnswer cancel(w32layer::Confirmation::Cancel);
    BOOL aborted = FALSE;
    EXPECT_EQ(Delete(ListOf({u"C:\\dir"}), 0, SomeWindow(), &aborted), 0x75);
    EXPECT_TRUE(aborted);
    EXPECT_TRUE(Exists("dir/a.txt"));
    EXPECT_EQ(cancel.Asked(), 1u);
    // Told not to ask, the shell deletes without a question.
    EXPECT_EQ(Delete(ListOf({u"C:\\dir\\a.txt"}), FOF_NOCONFIRMATION | FOF_SIMPLEPROGRESS, SomeWindow()), 0);
    EXPECT_EQ(cancel.Asked(), 1u);
    EXPECT_FALSE(Exists("dir/a.txt"));
  }
  w32layer::ConfirmationAnswer yes(w32layer::Confirmation::Yes);
  BOOL aborted = TRUE;
  EXPECT_EQ(Delete(ListOf({u"C:\\dir"}), 0, SomeWindow(), &aborted), 0);
  EXPECT_FALSE(aborted);
  EXPECT_EQ(yes.Asked(), 1u);
  EXPECT_FALSE(Exists("dir"));
}

TEST_F(ShellDeleteTest, LinksAreRemovedNotFollowed) {
  const fs::path outside = fs::path(drive.HostRoot()).string() + "-outside";
  fs::create_directories(outside);
  std::ofstream(outside / "keep.txt") << "keep";
  Write("tree/a.txt");
  fs::create_directory_symlink(outside, Host("tree/out"));
  // Links inside the drive too, in the tree and named in the list.
  Write("target/canary.txt");
  fs::create_directory_symlink(Host("target"), Host("tree/in"));
  fs::create_directory_symlink("target", Host("listed"));
  EXPECT_EQ(Delete(ListOf({u"C:\\tree", u"C:\\listed"})), 0);
  EXPECT_FALSE(Exists("tree"));
  EXPECT_FALSE(Exists("listed"));
  EXPECT_TRUE(Exists("target/canary.txt"));
  EXPECT_TRUE(fs::exists(outside / "keep.txt"));
  fs::remove_all(outside);
}

// The shell works within MAX_PATH: a long path refuses the whole list, before anything
// is deleted or asked, rather than being cut short.
TEST_F(ShellDeleteTest, PathsOfMaxPathOrMoreRefuseTheWholeList) {
  // "C:\long\" and two names of 120 units: 249; with a name of 11 below, 261.
  const std::string a(120, 'a'), b(120, 'b');
  const std::string deep = "long/" + a + "/" + b;
  Write(deep + "/1234567.txt");
  Write("short/keep.txt");
  Write("other.txt");
  const std::u16string long_name = u"C:\\long\\" + Widen(a) + u"\\" + Widen(b) + u"\\1234567.txt";
  struct Case {
    std::u16string list;
    int result;
  };
  const Case cases[] = {
      {ListOf({u"C:\\other.txt", u"C:\\long"}), 0x79},        // DE_PATHTOODEEP: inside the tree
      {ListOf({u"C:\\other.txt", u"C:\\lo*"}), 0x79},         // ... of a match
      {ListOf({u"C:\\other.txt", u"\\\\?\\" + long_name}), 0x81},  // DE_FILENAMETOOLONG: a name of the list
      {ListOf({u"C:\\other.txt", long_name}), 0x81},
  };
  for (const Case& c : cases) {
    w32layer::ConfirmationAnswer answer(w32layer::Confirmation::Yes);
    EXPECT_EQ(Delete(c.list, FOF_SILENT | FOF_NOERRORUI), c.result);
    EXPECT_EQ(answer.Asked(), 0u);
    EXPECT_TRUE(Exists(deep + "/1234567.txt"));
    EXPECT_TRUE(Exists("other.txt"));
  }
  // With a name of 8, 258 units: within the limit.
  fs::rename(Host(deep + "/1234567.txt"), Host(deep + "/1234.txt"));
  EXPECT_EQ(Delete(ListOf({u"C:\\long", u"C:\\short"})), 0);
  EXPECT_FALSE(Exists("long"));
  EXPECT_FALSE(Exists("short"));
}

TEST_F(ShellDeleteTest, TraceShowsTheRecordAndFaultsDeleteNothing) {
  Write("dir/a.txt");
  w32layer::TraceRecorder trace;
  {
    w32layer::FaultInjection fault("SHFileOperationW", 1, ERROR_ACCESS_DENIED);
    EXPECT_EQ(Delete(ListOf({u"C:\\dir"})), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(Exists("dir/a.txt"));
  }
  const std::u16string list = ListOf({u"C:\\dir", u"C:\\0"});
  SHFILEOPSTRUCTW operation{};
  operation.hwnd = SomeWindow();
  operation.wFunc = FO_DELETE;
  operation.pFrom = list.c_str();
  operation.fFlags = FOF_SIMPLEPROGRESS | FOF_NOCONFIRMATION;
  operation.lpszProgressTitle = u"Title";
  SHFileOperationW(&operation);
  // The list is written as a C literal, up to and including the zero that ends it.
  EXPECT_EQ(trace.Calls(), (std::vector<std::string>{
                               R"(SHFileOperationW(NULL, 3, "C:\\dir\0\0", 0x614, NULL))",
                               R"(SHFileOperationW(0x1234, 3, "C:\\dir\0C:\\0\0\0", 0x110, "Title"))",
                           }));
}
