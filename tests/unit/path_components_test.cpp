#include "path_components.h"

#include <gtest/gtest.h>

#include "fixtures/wide.h"

TEST(PathComponents, OneDirectoryBelowARoot) {
  struct Case {
    const char* path;
    DWORD refusal;  // 0: deletable
  };
  const Case cases[] = {
      {"C:\\dir", 0},
      {"C:\\dir\\", 0},
      {"C:/dir/sub", 0},
      {"\\\\server\\share\\dir", 0},
      {"\\\\?\\C:\\dir", 0},
      {"\\\\?\\C:\\lit.", 0},  // a long form is taken as written
      {"\\\\?\\unc\\server\\share\\dir", 0},
      {"C:\\dir\\\\", ERROR_INVALID_NAME},  // doubled separators
      {"C:\\a\\\\b", ERROR_INVALID_NAME},
      {"C:dir", ERROR_INVALID_NAME},  // relative forms
      {"dir", ERROR_INVALID_NAME},
      {"\\dir", ERROR_INVALID_NAME},
      {"\\\\.\\C:\\dir", ERROR_INVALID_NAME},  // devices
      {"\\\\?\\Volume{0}\\dir", ERROR_INVALID_NAME},
      {"\\\\?\\C:\\a/b", ERROR_INVALID_NAME},
      {"\\\\server", ERROR_INVALID_NAME},
      {"C:\\", ERROR_ACCESS_DENIED},  // roots
      {"\\\\?\\C:\\", ERROR_ACCESS_DENIED},
      {"\\\\server\\share\\", ERROR_ACCESS_DENIED},
      {"\\\\server\\share\\.", ERROR_INVALID_NAME},
      {"C:\\di*", ERROR_INVALID_NAME},
      {"C:\\d?r", ERROR_INVALID_NAME},
      {"C:\\a..\\b", ERROR_INVALID_NAME},
      {"", ERROR_INVALID_NAME},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(DirectoryPathRefusal(CTextW(Widen(c.path).c_str())), c.refusal);
  }
}

TEST(PathComponents, AlteredNames) {
  for (const char* path : {"C:\\a.", "C:\\a \\b", "C:\\a\\.", "C:\\a\\..\\b", "C:/a/./b", "\\\\server.\\share"})
    EXPECT_TRUE(HasAlteredName(Widen(path).c_str())) << path;
  for (const char* path : {"C:\\a.b", "C:\\.config", "C:\\a\\", "C:\\a\\\\b", "\\\\server\\share\\ a"})
    EXPECT_FALSE(HasAlteredName(Widen(path).c_str())) << path;
}

TEST(PathComponents, WhereTheLevelsOfACreationBegin) {
  struct Case {
    const char* path;
    int32_t start;
  };
  const Case cases[] = {
      {"C:\\a\\b", 3},
      {"C:\\", 3},  // a root alone
      {"C:", 1},
      {"C", 1},
      {"", -1},
      {"dir\\sub", 3},
      {"\\\\server\\share\\a", 9},  // the share is the first level
      {"\\\\server", -1},
      {"\\\\?\\C:\\a", 7},
      {"\\\\?\\C:", 7},
      {"\\\\?\\UNC\\server\\share\\a", 15},
      {"\\\\?\\unc\\server\\share\\a", 15},  // UNC in any case
      {"\\\\?\\UNC\\server\\", 15},
      {"\\\\?\\UNC\\server", 14},
      {"\\\\?\\Volume{0}\\a", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const WideString path = Widen(c.path);
    EXPECT_EQ(LevelsStart(path.c_str(), static_cast<int32_t>(path.size())), c.start);
  }
}
