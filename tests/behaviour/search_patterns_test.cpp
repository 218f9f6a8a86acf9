// FindFirstFileW patterns where both builds follow Windows: trailing periods and spaces
// go before matching ("*." lists every name), ".*" stands for DOS_DOT, and the dot entries
// and dot names come with the patterns that match them. (The '?' family and the DOS
// wildcards written directly differ under Wine, which matches '?' as exactly one
// character; the layer's own tests hold Windows' listings of those.)
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "fixtures/sandbox.h"

namespace {

std::vector<std::string> Listed(const WideString& pattern) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return {"(error " + std::to_string(GetLastError()) + ")"};
  do names.push_back(std::string(found.cFileName, found.cFileName + std::char_traits<WCHAR>::length(found.cFileName)));
  while (FindNextFileW(search, &found));
  FindClose(search);
  return names;
}

}  // namespace

TEST(SearchPatterns, TrailingPeriodsAndDosDotsAsOnWindows) {
  Sandbox box;
  box.MakeDirectory(box.Path("dir"));
  for (const char* name : {".a", "..a", "a", "aa", "a.a", "a.a.a", "a..a"}) box.WriteFile(box.Path(std::string("dir\\") + name));
  const std::vector<std::string> all = {".", "..", "..a", ".a", "a", "a..a", "a.a", "a.a.a", "aa"};
  struct Case {
    const char* pattern;
    std::vector<std::string> names;
  };
  for (const Case& c : {
           Case{"*.", all},
           Case{"*. .", all},
           Case{"*.*.*", all},
           Case{"a*.", {"a", "a..a", "a.a", "a.a.a", "aa"}},
           Case{".*", {".", "..", "..a", ".a"}},
           Case{".*.*", {".", "..", "..a", ".a"}},
           Case{"a.*", {"a", "a..a", "a.a", "a.a.a"}},
           Case{"*.a", {"..a", ".a", "a..a", "a.a", "a.a.a"}},
           Case{"a. ", {"a"}},
       }) {
    SCOPED_TRACE(c.pattern);
    // NTFS lists by name without case; other host file systems in their own order.
    std::vector<std::string> names = Listed(box.Path(std::string("dir\\") + c.pattern));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, c.names);
  }
}
