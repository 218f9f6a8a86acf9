// Listing sub-keys and values by index, both widths: the name, the size query, too small
// a buffer, the end of the list, a missing key, the last error on failure; and listing
// while another thread adds and deletes sub-keys.
#include <KPRegistry64.h>
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>

#include "behaviour/last_error_result.h"
#include "behaviour/registry_test_key.h"

namespace {

constexpr DWORD kUnset = 0xFEEDu;  // a length or type the call left alone

template <class Ch>
struct Forms;
template <>
struct Forms<WCHAR> {
  static constexpr auto EnumSubKey = KPREG_EnumSubKeyW;
  static constexpr auto EnumValue = KPREG_EnumValueW;
};
template <>
struct Forms<char> {
  static constexpr auto EnumSubKey = KPREG_EnumSubKeyA;
  static constexpr auto EnumValue = KPREG_EnumValueA;
};

struct ListCase {
  const char* what;
  const char* subkey;  // "(null)": the key itself
  DWORD index;
  bool buffer;  // false: a size query
  DWORD capacity;
  bool length_place;
  uint64_t flag;
  DWORD error;
  DWORD length;
  const char* name;  // what the buffer holds afterwards
  DWORD type = kUnset;
};

// The test key holds the sub-keys a-first (with inner) and b-second, the unnamed value and
// "number"; a-first holds the value inner-value. Values are made in the order of their
// names, which is the order every system here lists them in.
class RegistryListing : public ::testing::Test {
 protected:
  void SetUp() override {
    key_.Make("a-first\\inner");
    key_.Make("b-second");
    key_.SetText("", "", REG_SZ, "d");
    key_.SetNumber("", "number", 1);
    key_.Set("a-first", "inner-value", REG_BINARY, "x", 1);
  }

  template <class Ch, class Call>
  void Check(const ListCase& c, Call&& call) {
    SCOPED_TRACE(c.what);
    std::basic_string<Ch> buffer = InWidth<Ch>("untouched");
    buffer.resize(64, Ch{0});
    DWORD length = kUnset, type = kUnset;
    const auto subkey = InWidth<Ch>(c.subkey);
    const FlagAndError result = WithLastError(
        [&] { return call(Arg(subkey), c.index, c.buffer ? buffer.data() : nullptr, c.capacity,
                          c.length_place ? &length : nullptr, &type); });
    EXPECT_EQ(result.flag, c.flag);
    EXPECT_EQ(result.error, c.error);
    EXPECT_EQ(length, c.length);
    EXPECT_EQ(std::basic_string<Ch>(buffer.c_str()), InWidth<Ch>(c.name));
    EXPECT_EQ(type, c.type);
  }

  RegistryTestKey key_;
};

template <class Ch>
class RegistryListingForms : public RegistryListing {};
using Widths = ::testing::Types<WCHAR, char>;
TYPED_TEST_SUITE(RegistryListingForms, Widths);

constexpr DWORD kKept = kUntouchedError;

const ListCase kSubKeyCases[] = {
    {"the first", "(null)", 0, true, 64, true, 1, kKept, 7, "a-first"},
    {"below a named sub-key", "a-first", 0, true, 64, true, 1, kKept, 5, "inner"},
    {"an exact fit", "(null)", 1, true, 9, true, 1, kKept, 8, "b-second"},
    {"one unit too small", "(null)", 1, true, 8, true, 0, ERROR_MORE_DATA, 8, "untouched"},
    {"capacity 0", "(null)", 0, true, 0, true, 0, ERROR_MORE_DATA, 7, "untouched"},
    {"a size query", "(null)", 1, false, 0, true, 1, kKept, 8, "untouched"},
    {"a size query without a length", "(null)", 0, false, 0, false, 0, ERROR_INVALID_PARAMETER, kUnset, "untouched"},
    {"past the end", "(null)", 2, true, 64, true, 0, ERROR_NO_MORE_ITEMS, kUnset, "untouched"},
    {"far past the end", "(null)", 0xFFFFFFFF, false, 0, true, 0, ERROR_NO_MORE_ITEMS, kUnset, "untouched"},
    {"a key without sub-keys", "b-second", 0, true, 64, true, 0, ERROR_NO_MORE_ITEMS, kUnset, "untouched"},
    {"a missing key", "missing", 0, true, 64, true, 0, ERROR_FILE_NOT_FOUND, kUnset, "untouched"},
};

TYPED_TEST(RegistryListingForms, SubKeys) {
  for (const ListCase& c : kSubKeyCases)
    this->template Check<TypeParam>(c, [&](auto subkey, DWORD index, auto name, DWORD capacity, DWORD* length,
                                           DWORD*) {
      return Forms<TypeParam>::EnumSubKey(this->key_.Key(), subkey, index, name, capacity, length);
    });
}

const ListCase kValueCases[] = {
    {"the unnamed value", "(null)", 0, true, 64, true, 1, kKept, 0, "", REG_SZ},
    {"a named value", "(null)", 1, true, 64, true, 1, kKept, 6, "number", REG_DWORD},
    {"a value of a named sub-key", "a-first", 0, true, 64, true, 1, kKept, 11, "inner-value", REG_BINARY},
    {"a size query", "(null)", 1, false, 0, true, 1, kKept, 6, "untouched", REG_DWORD},
    {"one unit too small", "(null)", 1, true, 6, true, 0, ERROR_MORE_DATA, 6, "untouched"},
    {"past the end", "(null)", 2, true, 64, true, 0, ERROR_NO_MORE_ITEMS, kUnset, "untouched"},
    {"a key without values", "b-second", 0, false, 0, true, 0, ERROR_NO_MORE_ITEMS, kUnset, "untouched"},
    {"a missing key", "missing", 0, true, 64, true, 0, ERROR_FILE_NOT_FOUND, kUnset, "untouched"},
};

TYPED_TEST(RegistryListingForms, Values) {
  for (const ListCase& c : kValueCases)
    this->template Check<TypeParam>(c, [&](auto subkey, DWORD index, auto name, DWORD capacity, DWORD* length,
                                           DWORD* type) {
      return Forms<TypeParam>::EnumValue(this->key_.Key(), subkey, index, name, capacity, length, type);
    });
}

// Arguments refused before any registry call, and a NULL key.
TYPED_TEST(RegistryListingForms, RefusedArguments) {
  using Ch = TypeParam;
  Ch name[16] = {};
  DWORD length = kUnset;
  const auto missing = InWidth<Ch>("missing");
  EXPECT_EQ(WithLastError([&] { return Forms<Ch>::EnumSubKey(nullptr, nullptr, 0, name, 16, &length); }).error,
            static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(WithLastError([&] { return Forms<Ch>::EnumValue(nullptr, nullptr, 0, name, 16, &length, nullptr); }).error,
            static_cast<DWORD>(ERROR_INVALID_HANDLE));
  const auto low_length = reinterpret_cast<DWORD*>(ULONG_PTR{0x20});
  const auto low_name = reinterpret_cast<Ch*>(ULONG_PTR{0xFFFF});
  EXPECT_EQ(WithLastError([&] { return Forms<Ch>::EnumSubKey(this->key_.Key(), nullptr, 0, name, 16, low_length); }).error,
            static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(WithLastError([&] { return Forms<Ch>::EnumValue(this->key_.Key(), nullptr, 0, low_name, 16, &length, nullptr); }).error,
            static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(length, kUnset);
}

// The narrow forms narrow a name character to byte; an empty narrow sub-key name is
// refused, while the wide form takes it as the key itself.
TEST_F(RegistryListing, NarrowFormsTakeLatin1NamesOnly) {
  key_.Make(WideString{'n', '\\', 'c', 'a', 'f', 0xE9});
  key_.Make(WideString{'n', '\\', 0x4E2D});
  char name[16] = {};
  DWORD length = kUnset;
  ASSERT_EQ(KPREG_EnumSubKeyA(key_.Key(), "n", 0, name, 16, &length), 1);
  EXPECT_EQ(std::string(name), "caf\xE9");
  const FlagAndError beyond = WithLastError([&] { return KPREG_EnumSubKeyA(key_.Key(), "n", 1, name, 16, &length); });
  EXPECT_EQ(beyond.flag, 0u);
  EXPECT_EQ(beyond.error, static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
  WCHAR wide[16] = {};
  ASSERT_EQ(KPREG_EnumSubKeyW(key_.Key(), Widen("n").c_str(), 1, wide, 16, &length), 1);
  EXPECT_EQ(WideString(wide), WideString(1, WCHAR{0x4E2D}));

  EXPECT_EQ(WithLastError([&] { return KPREG_EnumSubKeyA(key_.Key(), "", 0, name, 16, &length); }).error,
            static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  ASSERT_EQ(KPREG_EnumSubKeyW(key_.Key(), Widen("").c_str(), 0, wide, 16, &length), 1);
  EXPECT_EQ(WideString(wide), Widen("a-first"));
}

// Another thread adds and deletes sub-keys while this one lists them, through the test's
// handle and by name: every name given is one of those that existed, every failure is the
// end of the list, and nothing crashes.
TEST(RegistryListingRace, GivesOnlyRealNames) {
  RegistryTestKey key;
  key.Make("stable");
  const std::string names[] = {"k0", "k1", "k2", "k3", "k4", "k5", "k6", "k7"};
  std::set<WideString> real = {Widen("stable")};
  for (const std::string& n : names) real.insert(Widen(n));

  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int round = 0; round < 120; ++round) {
      const WideString add = Widen(names[round % 8]), remove = Widen(names[(round + 4) % 8]);
      HKEY made = nullptr;
      if (RegCreateKeyExW(key.Key(), add.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &made, nullptr) ==
          ERROR_SUCCESS)
        RegCloseKey(made);
      RegDeleteKeyW(key.Key(), remove.c_str());
    }
    done = true;
  });
  const WideString self = Widen("");
  int listed = 0;
  while (!done || listed == 0) {
    for (const WCHAR* subkey : {static_cast<const WCHAR*>(nullptr), self.c_str()}) {
      for (DWORD index = 0;; ++index) {
        WCHAR name[64] = {};
        DWORD length = kUnset;
        const FlagAndError result = WithLastError(
            [&] { return KPREG_EnumSubKeyW(key.Key(), subkey, index, name, 64, &length); });
        if (!result.flag) {
          ASSERT_EQ(result.error, static_cast<DWORD>(ERROR_NO_MORE_ITEMS)) << "at index " << index;
          break;
        }
        ASSERT_TRUE(real.count(name)) << Show(name);
        ASSERT_EQ(length, WideString(name).size());
        ++listed;
      }
    }
  }
  writer.join();
  EXPECT_GT(listed, 0);
}

}  // namespace
