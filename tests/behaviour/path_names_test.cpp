// Taking path names apart, narrow and wide, through the exported functions.
#include <KPFileop64.h>
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "fixtures/path_names.h"
#include "fixtures/wide.h"

namespace {

struct Row {
  const char* path;
  const char* ext;                    // KP_GetFileExt
  std::optional<const char*> no_ext;  // KP_RemoveExt; nullopt: returns 1 without writing
  const char* name;                   // KP_GetFileName
  std::optional<const char*> no_name; // KP_RemoveFileName
};

const Row kRows[] = {
    {"C:\\dir\\file.txt", "txt", "C:\\dir\\file", "file.txt", "C:\\dir"},
    {"C:\\dir\\file", "C:\\dir\\file", std::nullopt, "file", "C:\\dir"},
    {"archive.tar.gz", "gz", "archive.tar", "archive.tar.gz", std::nullopt},
    {".profile", ".profile", std::nullopt, ".profile", std::nullopt},
    {"C:\\dir\\.profile", "profile", "C:\\dir\\", ".profile", "C:\\dir"},
    {"C:\\a.b\\c", "b\\c", "C:\\a", "c", "C:\\a.b"},
    {"C:\\dir\\", "C:\\dir\\", std::nullopt, "", "C:\\dir"},
    {"file.", "", "file", "file.", std::nullopt},
    {"\\file.txt", "txt", "\\file", "\\file.txt", std::nullopt},
    {"C:\\", "C:\\", std::nullopt, "", "C:"},
    {"C:file.txt", "txt", "C:file", "C:file.txt", std::nullopt},
    {"C:/dir/file.txt", "txt", "C:/dir/file", "C:/dir/file.txt", std::nullopt},
    {"\\", "\\", std::nullopt, "\\", std::nullopt},
    {"", "", std::nullopt, "", std::nullopt},
};

template <class Ch>
using GetFn = int (*)(const Ch*, Ch*, UINT64*);
template <class Ch>
using RemoveFn = int (*)(Ch*, UINT64);

constexpr UINT64 kUntouched = 0xDEADBEEF;

// The size query, then a copy with length + 1, then one with exactly the length.
template <class Ch>
void CheckGet(GetFn<Ch> get, const char* path_text, const char* expected_text) {
  const auto path = PathNames<Ch>::Text(path_text);
  const auto expected = PathNames<Ch>::Text(expected_text);

  UINT64 length = kUntouched;
  ASSERT_EQ(get(path.c_str(), nullptr, &length), 1);
  ASSERT_EQ(length, expected.size());

  std::vector<Ch> buffer(length + 2, static_cast<Ch>('#'));
  UINT64 capacity = length + 1;
  ASSERT_EQ(get(path.c_str(), buffer.data(), &capacity), 1);
  EXPECT_EQ(std::basic_string<Ch>(buffer.data()), expected);
  EXPECT_EQ(capacity, length + 1) << "the size must not be written when a buffer is given";

  std::fill(buffer.begin(), buffer.end(), static_cast<Ch>('#'));
  capacity = length;
  EXPECT_EQ(get(path.c_str(), buffer.data(), &capacity), 0);
  EXPECT_EQ(capacity, length);
  if (length >= 1)
    EXPECT_EQ(buffer[0], 0) << "a result that does not fit leaves an empty text";
  else
    EXPECT_EQ(buffer[0], static_cast<Ch>('#')) << "capacity 0 leaves the buffer untouched";
}

template <class Ch>
void CheckRemove(RemoveFn<Ch> remove, const char* path_text, std::optional<const char*> cut) {
  const auto path = PathNames<Ch>::Text(path_text);
  auto buffer = path;
  ASSERT_EQ(remove(buffer.data(), path.size() + 1), 1);
  EXPECT_EQ(std::basic_string<Ch>(buffer.c_str()), cut ? PathNames<Ch>::Text(*cut) : path);
}

template <class Ch>
void CheckAllRows() {
  for (const Row& row : kRows) {
    SCOPED_TRACE(std::string("path \"") + row.path + "\"");
    {
      SCOPED_TRACE("GetFileExt");
      CheckGet<Ch>(PathNames<Ch>::GetExt, row.path, row.ext);
    }
    {
      SCOPED_TRACE("GetFileName");
      CheckGet<Ch>(PathNames<Ch>::GetName, row.path, row.name);
    }
    {
      SCOPED_TRACE("RemoveExt");
      CheckRemove<Ch>(PathNames<Ch>::RemoveExt, row.path, row.no_ext);
    }
    {
      SCOPED_TRACE("RemoveFileName");
      CheckRemove<Ch>(PathNames<Ch>::RemoveName, row.path, row.no_name);
    }
  }
}

template <class Ch>
void CheckRefusals() {
  auto path = PathNames<Ch>::Text("C:\\dir\\file.txt");
  UINT64 size = 100;
  std::vector<Ch> buffer(16, static_cast<Ch>('#'));
  EXPECT_EQ(PathNames<Ch>::GetExt(nullptr, buffer.data(), &size), 0);
  EXPECT_EQ(PathNames<Ch>::GetName(path.c_str(), buffer.data(), nullptr), 0);
  EXPECT_EQ(PathNames<Ch>::GetName(path.c_str(), nullptr, nullptr), 0);
  EXPECT_EQ(buffer[0], static_cast<Ch>('#'));
  EXPECT_EQ(size, 100u);

  EXPECT_EQ(PathNames<Ch>::RemoveExt(nullptr, 10), 0);
  auto copy = path;
  EXPECT_EQ(PathNames<Ch>::RemoveName(copy.data(), 0), 0);
  EXPECT_EQ(copy, path);

  // A size below what the cut path needs ("C:\dir" needs 7) fails and keeps the path.
  EXPECT_EQ(PathNames<Ch>::RemoveName(copy.data(), 6), 0);
  EXPECT_EQ(std::basic_string<Ch>(copy.c_str()), path);
  EXPECT_EQ(PathNames<Ch>::RemoveName(copy.data(), 7), 1);
  EXPECT_EQ(std::basic_string<Ch>(copy.c_str()), PathNames<Ch>::Text("C:\\dir"));

  // A string-resource number names no buffer that could be written.
  EXPECT_EQ(PathNames<Ch>::RemoveExt(reinterpret_cast<Ch*>(uintptr_t{101}), 100), 0);
}

}  // namespace

TEST(PathNames, NarrowTable) { CheckAllRows<char>(); }
TEST(PathNames, WideTable) { CheckAllRows<WCHAR>(); }
TEST(PathNames, NarrowRefusals) { CheckRefusals<char>(); }
TEST(PathNames, WideRefusals) { CheckRefusals<WCHAR>(); }

// The narrow forms compare bytes: a double-byte character whose second byte is 0x5C is
// split there, while the wide form sees one unit that is no marker.
TEST(PathNames, NarrowFormsSplitAtTheBackslashByte) {
  const char narrow[] = "C:\\x\x95\x5C" "a";  // 0x95 0x5C: one double-byte character
  char name[16];
  UINT64 capacity = sizeof name;
  ASSERT_EQ(KP_GetFileNameA(narrow, name, &capacity), 1);
  EXPECT_STREQ(name, "a");

  const WCHAR wide[] = {'C', ':', '\\', 'x', 0x8868, 'a', 0};  // the same character as one unit
  WCHAR wide_name[16];
  capacity = 16;
  ASSERT_EQ(KP_GetFileNameW(wide, wide_name, &capacity), 1);
  EXPECT_EQ(WideString(wide_name), WideString(wide + 3));
}

TEST(PathNames, BytesAboveAsciiAreKeptAsTheyAre) {
  const char path[] = "C:\\caf\xE9\\\xFF\x80.\xE9";
  char ext[8];
  UINT64 capacity = sizeof ext;
  ASSERT_EQ(KP_GetFileExtA(path, ext, &capacity), 1);
  EXPECT_STREQ(ext, "\xE9");
  char name[8];
  capacity = sizeof name;
  ASSERT_EQ(KP_GetFileNameA(path, name, &capacity), 1);
  EXPECT_STREQ(name, "\xFF\x80.\xE9");
}
