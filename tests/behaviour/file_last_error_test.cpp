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

// Succeeding calls of every export, in both forms, many of which make system calls on
// their way that fail or set codes of their own (a level looked for before it is made, the
// end of a listing, a temporary copy renamed into place, a path refused for its length
// and asked again): the last error after each is the marker the caller set. They run in
// this order, each on what the ones before left.
namespace {

struct SucceedingCall {
  const char* what;
  std::function<bool(const Paths&)> succeeded;
};

// A file more than 260 characters down: the narrow existence test asks again for it.
const std::string kLongName = std::string(250, 'l');
const std::string kLongFile = kLongName + "\\file.txt";

// The known folders' callback, which only counts.
void CountFolder(LPVOID user, const KP_KnownFolderW*) { ++*static_cast<int*>(user); }

template <class Ch, class Get>
bool SizeThenDelivery(Get get, const Ch* path) {
  UINT64 length = 0;
  if (!get(path, nullptr, &length)) return false;
  Ch buffer[64];
  UINT64 capacity = length + 1;
  return capacity <= 64 && get(path, buffer, &capacity);
}

const SucceedingCall kSucceedingCalls[] = {
    {"copy onto an existing file",
     [](const Paths& p) { return KP_CopyFileW(p.W("file.txt").c_str(), p.W("target.txt").c_str(), 0) != 0; }},
    {"copy to a new name, fail-if-exists",
     [](const Paths& p) { return KP_CopyFileW(p.W("file.txt").c_str(), p.W("copy.txt").c_str(), 1) != 0; }},
    {"narrow copy onto an existing file",
     [](const Paths& p) { return KP_CopyFileA(p.A("file.txt").c_str(), p.A("copy.txt").c_str(), 0) != 0; }},
    {"create three levels",
     [](const Paths& p) { return KP_CreateDirectoryW(p.W("made\\a\\b").c_str(), nullptr) != 0; }},
    {"narrow create below an existing one",
     [](const Paths& p) { return KP_CreateDirectoryA(p.A("made\\a\\c").c_str(), nullptr) != 0; }},
    {"a directory exists", [](const Paths& p) { return KP_DirExistW(p.W("made\\a\\").c_str()) == 1; }},
    {"narrow: a directory exists", [](const Paths& p) { return KP_DirExistA(p.A("made\\a\\b").c_str()) == 1; }},
    {"a file exists", [](const Paths& p) { return KP_FileExistW(p.W("copy.txt").c_str()) == 1; }},
    {"narrow: a file exists", [](const Paths& p) { return KP_FileExistA(p.A("copy.txt").c_str()) == 1; }},
    {"a file past 260 characters exists",
     [](const Paths& p) { return KP_FileExistW(p.W(kLongFile.c_str()).c_str()) == 1; }},
    {"narrow: a file past 260 characters exists",
     [](const Paths& p) { return KP_FileExistA(p.A(kLongFile.c_str()).c_str()) == 1; }},
    {"an empty directory", [](const Paths& p) { return KP_IsDirEmptyW(p.W("made\\a\\b").c_str()) == 1; }},
    {"narrow: a directory of dot entries", [](const Paths& p) { return KP_IsDirEmptyA(p.A("dots").c_str()) == 1; }},
    {"a missing directory counts as empty", [](const Paths& p) { return KP_IsDirEmptyW(p.W("missing").c_str()) == 1; }},
    {"an empty wide path counts as empty", [](const Paths&) { return KP_IsDirEmptyW(KP_WIDE("")) == 1; }},
    {"delete a file", [](const Paths& p) { return KP_DeleteFileW(p.W("copy.txt").c_str()) != 0; }},
    {"narrow: delete a file", [](const Paths& p) { return KP_DeleteFileA(p.A("target.txt").c_str()) != 0; }},
    {"unforced: a directory that holds a file stays",
     [](const Paths& p) { return KP_DeleteDirectoryW(p.W("full").c_str(), 0, nullptr, nullptr) == 1; }},
    {"unforced: a directory of dot entries goes",
     [](const Paths& p) { return KP_DeleteDirectoryA(p.A("dots").c_str(), 0, nullptr, nullptr) == 1; }},
    {"forced: a tree goes",
     [](const Paths& p) { return KP_DeleteDirectoryW(p.W("made").c_str(), 1, nullptr, nullptr) == 1; }},
    {"narrow, forced: a tree goes",
     [](const Paths& p) { return KP_DeleteDirectoryA(p.A("full").c_str(), 1, nullptr, "Deleting") == 1; }},
    {"the known folders",
     [](const Paths&) {
       int folders = 0;
       return KP_EnumerateKnownFoldersW(CountFolder, &folders) == 0 && folders > 0;
     }},
    {"an extension",
     [](const Paths&) { return SizeThenDelivery<WCHAR>(KP_GetFileExtW, KP_WIDE("C:\\dir\\file.txt")); }},
    {"narrow: an extension", [](const Paths&) { return SizeThenDelivery<char>(KP_GetFileExtA, "C:\\dir\\file.txt"); }},
    {"a file name",
     [](const Paths&) { return SizeThenDelivery<WCHAR>(KP_GetFileNameW, KP_WIDE("C:\\dir\\file.txt")); }},
    {"narrow: a file name", [](const Paths&) { return SizeThenDelivery<char>(KP_GetFileNameA, "file"); }},
    {"cut the extension",
     [](const Paths&) {
       WCHAR path[] = KP_WIDE("C:\\dir\\file.txt");
       return KP_RemoveExtW(path, 16) == 1;
     }},
    {"narrow: cut a missing extension",
     [](const Paths&) {
       char path[] = "C:\\dir\\file";
       return KP_RemoveExtA(path, sizeof path) == 1;
     }},
    {"cut the file name",
     [](const Paths&) {
       WCHAR path[] = KP_WIDE("C:\\dir\\file.txt");
       return KP_RemoveFileNameW(path, 16) == 1;
     }},
    {"narrow: cut the file name",
     [](const Paths&) {
       char path[] = "C:\\dir\\file.txt";
       return KP_RemoveFileNameA(path, sizeof path) == 1;
     }},
};

}  // namespace

TEST(FileLastError, EverySucceedingCallLeavesTheCallersLastError) {
  Sandbox box;
  box.WriteFile(box.Path("file.txt"));
  box.WriteFile(box.Path("target.txt"), "old");
  box.MakeDirectory(box.Path(kLongName));
  box.WriteFile(box.Path(kLongFile));
  box.MakeDirectory(box.Path("dots"));
  box.WriteFile(box.Path("dots\\.config"));
  box.MakeDirectory(box.Path("full"));
  box.WriteFile(box.Path("full\\x.txt"));
  const Paths paths{box};
  for (const SucceedingCall& c : kSucceedingCalls) {
    SCOPED_TRACE(c.what);
    const FlagAndError got = WithLastError([&] { return c.succeeded(paths); });
    EXPECT_EQ(got.flag, 1u);
    EXPECT_EQ(got.error, kUntouchedError);
  }
  // The calls did what they answered.
  EXPECT_EQ(box.ReadFile(box.Path("file.txt")), "data");
  EXPECT_FALSE(box.Exists(box.Path("copy.txt")));
  EXPECT_FALSE(box.Exists(box.Path("target.txt")));
  EXPECT_FALSE(box.Exists(box.Path("made")));
  EXPECT_FALSE(box.Exists(box.Path("dots")));
  EXPECT_FALSE(box.Exists(box.Path("full")));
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
