// Share modes: an open file keeps out the opens, deletions, moves and copies its sharing
// does not allow, with ERROR_SHARING_VIOLATION, through the system and the exports alike.
#include <KPFileop64.h>
#include <gtest/gtest.h>

#include <functional>

#include "fixtures/sandbox.h"

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr DWORD kShareReadWrite = FILE_SHARE_READ | FILE_SHARE_WRITE;

class FileSharing : public ::testing::Test {
 protected:
  Sandbox box;
  const WideString file = box.Path("held.txt");
  const WideString source = box.Path("source.txt");
  void SetUp() override {
    box.WriteFile(file, "held");
    box.WriteFile(source, "source");
  }
  HANDLE Open(DWORD access, DWORD share, DWORD disposition = OPEN_EXISTING) const {
    return CreateFileW(file.c_str(), access, share, nullptr, disposition, 0, nullptr);
  }
};

// A handle closed at the end of the scope.
struct Held {
  HANDLE handle;
  ~Held() {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
};

}  // namespace

TEST_F(FileSharing, OpensConflictByRightsAndSharing) {
  struct Case {
    const char* what;
    DWORD held_access, held_share, access, share, disposition;
    DWORD error;
  };
  for (const Case& c : {
           Case{"readers sharing reading", GENERIC_READ, FILE_SHARE_READ, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, 0},
           Case{"a writer where only reading is shared", GENERIC_READ, FILE_SHARE_READ, GENERIC_WRITE, kShareAll,
                OPEN_EXISTING, ERROR_SHARING_VIOLATION},
           Case{"a reader denying the writer there", GENERIC_WRITE, kShareAll, GENERIC_READ, FILE_SHARE_READ,
                OPEN_EXISTING, ERROR_SHARING_VIOLATION},
           Case{"attributes only, against no sharing", GENERIC_READ, 0, FILE_READ_ATTRIBUTES, 0, OPEN_EXISTING, 0},
           Case{"deletion where it is not shared", GENERIC_READ, kShareReadWrite, DELETE, kShareAll, OPEN_EXISTING,
                ERROR_SHARING_VIOLATION},
           Case{"deletion where it is shared", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, DELETE, kShareAll,
                OPEN_EXISTING, 0},
           Case{"a truncation refused", GENERIC_WRITE, FILE_SHARE_READ, GENERIC_WRITE, kShareAll, CREATE_ALWAYS,
                ERROR_SHARING_VIOLATION},
       }) {
    SCOPED_TRACE(c.what);
    {
      const Held held{Open(c.held_access, c.held_share)};
      ASSERT_NE(held.handle, INVALID_HANDLE_VALUE);
      const Held second{Open(c.access, c.share, c.disposition)};
      EXPECT_EQ(second.handle == INVALID_HANDLE_VALUE ? GetLastError() : 0, c.error);
    }
    EXPECT_EQ(box.ReadFile(file), "held");  // read once the handles are closed
  }
}

TEST_F(FileSharing, DeletionMoveAndCopyMeetTheSharingOfAnOpenFile) {
  const WideString moved = box.Path("moved.txt");
  struct Case {
    const char* what;
    DWORD held_share;
    std::function<bool()> call;
    DWORD error = ERROR_SHARING_VIOLATION;
  };
  for (const Case& c : {
           Case{"DeleteFileW", kShareReadWrite, [&] { return DeleteFileW(file.c_str()) != 0; }},
           Case{"MoveFileExW of it", kShareReadWrite, [&] { return MoveFileExW(file.c_str(), moved.c_str(), 0) != 0; }},
           Case{"MoveFileExW onto it", kShareReadWrite,
                [&] { return MoveFileExW(source.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING) != 0; },
                ERROR_ACCESS_DENIED},  // the file system refuses to replace it
           Case{"CopyFileW onto it", FILE_SHARE_READ | FILE_SHARE_DELETE,
                [&] { return CopyFileW(source.c_str(), file.c_str(), FALSE) != 0; }},
       }) {
    SCOPED_TRACE(c.what);
    {
      const Held held{Open(GENERIC_READ, c.held_share)};
      ASSERT_NE(held.handle, INVALID_HANDLE_VALUE);
      SetLastError(0);
      EXPECT_FALSE(c.call());
      EXPECT_EQ(GetLastError(), c.error);
    }
    EXPECT_EQ(box.ReadFile(file), "held");
    EXPECT_EQ(box.ReadFile(source), "source");
  }
  {
    const Held held{Open(GENERIC_READ, FILE_SHARE_READ)};
    EXPECT_EQ(KP_DeleteFileW(file.c_str()), 0);
    EXPECT_EQ(KP_CopyFileW(source.c_str(), file.c_str(), 0), 0);
  }
  EXPECT_EQ(box.ReadFile(file), "held");
  {
    const Held held{Open(GENERIC_READ, kShareAll)};  // a reader that shares everything
    EXPECT_TRUE(CopyFileW(source.c_str(), file.c_str(), FALSE));
  }
  EXPECT_EQ(box.ReadFile(file), "source");
}
