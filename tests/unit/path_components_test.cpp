#include "path_components.h"

#include <gtest/gtest.h>

#include "fixtures/wide.h"

TEST(PathComponents, OneDirectoryBelowARoot) {
  struct Case {
    const char* path;
    bool deletable;
  };
  const Case cases[] = {
      {"C:\\dir", true},
      {"C:\\dir\\", true},
      {"C:/dir/sub", true},
      {"\\\\server\\share\\dir", true},
      {"\\\\?\\C:\\dir", true},
      {"\\\\?\\C:\\lit.", true},  // a long form is taken as written
      {"\\\\?\\unc\\server\\share\\dir", true},
      {"C:\\dir\\\\", false},  // doubled separators
      {"C:\\a\\\\b", false},
      {"C:dir", false},  // relative forms
      {"dir", false},
      {"\\dir", false},
      {"\\\\.\\C:\\dir", false},  // devices
      {"\\\\?\\Volume{0}\\dir", false},
      {"\\\\?\\C:\\a/b", false},
      {"\\\\server", false},
      {"\\\\server\\share\\.", false},
      {"C:\\di*", false},
      {"C:\\d?r", false},
      {"C:\\a..\\b", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(IsOneDirectoryBelowARoot(CTextW(Widen(c.path).c_str())), c.deletable);
  }
}

TEST(PathComponents, AlteredNames) {
  for (const char* path : {"C:\\a.", "C:\\a \\b", "C:\\a\\.", "C:\\a\\..\\b", "C:/a/./b", "\\\\server.\\share"})
    EXPECT_TRUE(HasAlteredName(Widen(path).c_str())) << path;
  for (const char* path : {"C:\\a.b", "C:\\.config", "C:\\a\\", "C:\\a\\\\b", "\\\\server\\share\\ a"})
    EXPECT_FALSE(HasAlteredName(Widen(path).c_str())) << path;
}
