// The reason every failing file export leaves as the thread's last error: one table of
// failing calls, each with the result it must give and the last error it must leave.
// The last error is set to a marker before each call, so a call that sets none fails.
#include <KPFileop64.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "behaviour/last_error_result.h"
#include "fixtures/sandbox.h"
#include "fixtures/scratch_drive.h"

namespace {

// The sandbox's paths, wide and narrow, by a relative name.
struct Paths {
  const Sandbox& box;
  WideString W(const char* relative) const { return box.Path(relative); }
  std::string A(const char* relative) const {
    const WideString wide = W(relative);
    return std::string(wide.begin(), wide.end());
  }
};

struct FailingCall {
  const char* what;
  std::function<int(const Paths&)> call;
  int result;
  DWORD error;
};

const FailingCall kFailingCalls[] = {
    // Copies and file deletions: the system's error, or the refusal.
    {"a copy of a missing file",
     [](const Paths& p) { return KP_CopyFileW(p.W("missing").c_str(), p.W("copy").c_str(), 0); }, 0,
     ERROR_FILE_NOT_FOUND},
    {"a copy onto a file with fail-if-exists",
     [](const Paths& p) { return KP_CopyFileW(p.W("file.txt").c_str(), p.W("full\\x.txt").c_str(), 1); }, 0,
     ERROR_FILE_EXISTS},
    {"a copy from null", [](const Paths& p) { return KP_CopyFileW(nullptr, p.W("copy").c_str(), 0); }, 0,
     ERROR_INVALID_PARAMETER},
    {"a narrow copy to an empty name", [](const Paths& p) { return KP_CopyFileA(p.A("file.txt").c_str(), "", 0); }, 0,
     ERROR_INVALID_PARAMETER},
    {"a deletion of a missing file", [](const Paths& p) { return KP_DeleteFileW(p.W("missing").c_str()); }, 0,
     ERROR_FILE_NOT_FOUND},
    {"a file deletion of a directory", [](const Paths& p) { return KP_DeleteFileA(p.A("dir").c_str()); }, 0,
     ERROR_ACCESS_DENIED},
    {"a narrow deletion of an empty name", [](const Paths&) { return KP_DeleteFileA(""); }, 0,
     ERROR_INVALID_PARAMETER},

    // Questions: a "no" says why.
    {"a missing file exists", [](const Paths& p) { return KP_FileExistW(p.W("missing").c_str()); }, 0,
     ERROR_FILE_NOT_FOUND},
    {"a null path exists", [](const Paths&) { return KP_FileExistA(nullptr); }, 0, ERROR_INVALID_PARAMETER},
    {"a file is a directory", [](const Paths& p) { return KP_DirExistW(p.W("file.txt").c_str()); }, 0,
     ERROR_DIRECTORY},
    {"a missing directory", [](const Paths& p) { return KP_DirExistA(p.A("missing").c_str()); }, 0,
     ERROR_FILE_NOT_FOUND},
    {"a directory with a file is empty", [](const Paths& p) { return KP_IsDirEmptyW(p.W("full").c_str()); }, 0,
     ERROR_DIR_NOT_EMPTY},
    {"a null directory is empty", [](const Paths&) { return KP_IsDirEmptyW(nullptr); }, 0, ERROR_INVALID_PARAMETER},

    // Directory creation.
    {"a directory that exists already", [](const Paths& p) { return KP_CreateDirectoryW(p.W("dir").c_str(), nullptr); },
     0, ERROR_ALREADY_EXISTS},
    {"a creation path with ..", [](const Paths& p) { return KP_CreateDirectoryW(p.W("dir\\..\\up").c_str(), nullptr); },
     0, ERROR_INVALID_NAME},
    {"a creation path with a pattern",
     [](const Paths& p) { return KP_CreateDirectoryA(p.A("new*").c_str(), nullptr); }, 0, ERROR_INVALID_NAME},
    {"a creation path ending in a full stop",
     [](const Paths& p) { return KP_CreateDirectoryW(p.W("new.").c_str(), nullptr); }, 0, ERROR_INVALID_NAME},
    {"a creation of an empty narrow path", [](const Paths&) { return KP_CreateDirectoryA("", nullptr); }, 0,
     ERROR_INVALID_PARAMETER},

    // Directory deletion (roots: the scratch drive's test below).
    {"a deletion of a missing directory",
     [](const Paths& p) { return KP_DeleteDirectoryW(p.W("missing").c_str(), 1, nullptr, nullptr); }, 0,
     ERROR_FILE_NOT_FOUND},
    {"a directory deletion of a file",
     [](const Paths& p) { return KP_DeleteDirectoryW(p.W("file.txt").c_str(), 1, nullptr, nullptr); }, 0,
     ERROR_DIRECTORY},
    {"a deletion path with ..",
     [](const Paths& p) { return KP_DeleteDirectoryA(p.A("dir\\sub\\..").c_str(), 1, nullptr, nullptr); }, 0,
     ERROR_INVALID_NAME},
    {"a deletion path ending in a space",
     [](const Paths& p) { return KP_DeleteDirectoryW(p.W("dir ").c_str(), 1, nullptr, nullptr); }, 0,
     ERROR_INVALID_NAME},
    {"a narrow deletion with an empty title",
     [](const Paths& p) { return KP_DeleteDirectoryA(p.A("dir").c_str(), 1, nullptr, ""); }, 0,
     ERROR_INVALID_PARAMETER},

    // Path names: a capacity too small, as the system says it.
    {"a file name into a buffer one too small",
     [](const Paths&) {
       WCHAR name[8];
       UINT64 size = 8;
       return KP_GetFileNameW(KP_WIDE("C:\\dir\\file.txt"), name, &size);
     },
     0, ERROR_INSUFFICIENT_BUFFER},
    {"an extension without a place for its size",
     [](const Paths&) {
       char ext[8];
       return KP_GetFileExtA("a.txt", ext, nullptr);
     },
     0, ERROR_INVALID_PARAMETER},
    {"a cut path that does not fit",
     [](const Paths&) {
       WCHAR path[] = KP_WIDE("C:\\dir\\file.txt");
       return KP_RemoveFileNameW(path, 6);
     },
     0, ERROR_INSUFFICIENT_BUFFER},
    {"a cut without a buffer", [](const Paths&) { return KP_RemoveExtA(nullptr, 8); }, 0, ERROR_INVALID_PARAMETER},

    // The known folders: 1 is the failure there.
    {"known folders without a callback", [](const Paths&) { return KP_EnumerateKnownFoldersW(nullptr, nullptr); }, 1,
     ERROR_INVALID_PARAMETER},
};

void Check(const FailingCall& c, const Paths& paths) {
  SCOPED_TRACE(c.what);
  const FlagAndError got = WithLastError([&] { return c.call(paths); });
  EXPECT_EQ(got.flag, static_cast<uint64_t>(c.result));
  EXPECT_EQ(got.error, c.error);
}

}  // namespace

TEST(FileLastError, EveryFailingCallLeavesItsReason) {
  Sandbox box;
  box.WriteFile(box.Path("file.txt"));
  box.MakeDirectory(box.Path("dir"));
  box.MakeDirectory(box.Path("dir\\sub"));
  box.MakeDirectory(box.Path("full"));
  box.WriteFile(box.Path("full\\x.txt"));
  const Paths paths{box};
  for (const FailingCall& c : kFailingCalls) Check(c, paths);
  // What the refused calls named is as it was.
  EXPECT_TRUE(box.IsDirectory(box.Path("dir\\sub")));
  EXPECT_FALSE(box.Exists(box.Path("copy")));
  EXPECT_FALSE(box.Exists(box.Path("up")));
}

// A drive root is never deleted: refused as access denied, in any spelling.
TEST(FileLastError, ARootIsRefusedAsAccessDenied) {
  ScratchDrive drive;
  if (!drive.Ready()) return;
  drive.MakeDirectory(KP_WIDE("M:\\keep"));
  for (const char* root : {"M:\\", "M:", "\\\\?\\M:\\"}) {
    SCOPED_TRACE(root);
    SetLastError(kUntouchedError);
    EXPECT_EQ(KP_DeleteDirectoryA(root, 1, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  }
  EXPECT_TRUE(drive.Exists(KP_WIDE("M:\\keep")));
}
