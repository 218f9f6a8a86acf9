// The path names read the caller's text in place: no heap allocation for a path of any
// length, narrow or wide. This program counts every operator new of its own process, the
// library's objects included (they are linked in).
#include <KPFileop64.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

#include "fixtures/path_names.h"
#include "fixtures/test_strings.h"
#include "fixtures/wide.h"

namespace {
bool counting = false;
long allocations = 0;
}  // namespace

void* operator new(std::size_t bytes) {
  if (counting) ++allocations;
  if (void* block = std::malloc(bytes ? bytes : 1)) return block;
  throw std::bad_alloc();
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }

namespace {

// Allocations made by the body.
template <class F>
long AllocationsOf(F&& body) {
  allocations = 0;
  counting = true;
  body();
  counting = false;
  return allocations;
}

// "C:\dir\file.txt", and paths of about 250 and 5,000 units that end the same way.
std::string PathOf(std::size_t length) {
  std::string path = "C:\\dir";
  while (path.size() + 9 < length) path += "\\level";
  return path + "\\file.txt";
}

template <class Ch>
void CheckNoAllocation() {
  using W = PathNames<Ch>;
  for (std::size_t length : {15u, 250u, 5000u}) {
    const std::string narrow = PathOf(length);
    SCOPED_TRACE(std::to_string(narrow.size()) + " units");
    const std::basic_string<Ch> path(narrow.begin(), narrow.end());
    std::basic_string<Ch> buffer(path.size() + 1, Ch{});
    UINT64 size = 0;
    const long made = AllocationsOf([&] {
      for (auto get : {W::GetExt, W::GetName}) {
        EXPECT_EQ(get(path.c_str(), nullptr, &size), 1);
        UINT64 capacity = buffer.size();
        EXPECT_EQ(get(path.c_str(), buffer.data(), &capacity), 1);
        capacity = 2;  // too small: a failure allocates nothing either
        EXPECT_EQ(get(path.c_str(), buffer.data(), &capacity), 0);
      }
      for (auto remove : {W::RemoveExt, W::RemoveName}) {
        std::char_traits<Ch>::copy(buffer.data(), path.c_str(), path.size() + 1);
        EXPECT_EQ(remove(buffer.data(), buffer.size()), 1);
      }
    });
    EXPECT_EQ(made, 0);
    // The last cut left the directory part.
    EXPECT_EQ(std::basic_string<Ch>(buffer.c_str()), path.substr(0, path.size() - 9));
  }
}

}  // namespace

TEST(PathNamesAllocation, NarrowPathsNeedNoAllocation) { CheckNoAllocation<char>(); }
TEST(PathNamesAllocation, WidePathsNeedNoAllocation) { CheckNoAllocation<WCHAR>(); }

// A string-resource number still reads its entry (into a string of its own).
TEST(PathNamesAllocation, StringResourceEntriesStillLoad) {
  UINT64 length = 0;
  ASSERT_EQ(KP_GetFileNameW(reinterpret_cast<LPCWSTR>(uintptr_t{KP_TEST_STRING_PATH}), nullptr, &length), 1);
  EXPECT_EQ(length, 8u);  // "file.txt"
}
