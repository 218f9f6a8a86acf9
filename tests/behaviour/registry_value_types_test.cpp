// A value's type and size without its data, and 64-bit numbers, both widths: the main
// path, wrong types and sizes, missing values and keys, and the last error on failure.
#include <KPRegistry64.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "behaviour/last_error_result.h"
#include "behaviour/registry_test_key.h"

namespace {

constexpr DWORD kUnset = 0xFEEDu;
constexpr UINT64 kUnsetNumber = 0x5555555555555555u;
constexpr DWORD kKept = kUntouchedError;

template <class Ch>
struct Forms;
template <>
struct Forms<WCHAR> {
  static constexpr auto QueryValue = KPREG_QueryValueW;
  static constexpr auto LoadQword = KPREG_LoadQwordW;
  static constexpr auto SaveQword = KPREG_SaveQwordW;
};
template <>
struct Forms<char> {
  static constexpr auto QueryValue = KPREG_QueryValueA;
  static constexpr auto LoadQword = KPREG_LoadQwordA;
  static constexpr auto SaveQword = KPREG_SaveQwordA;
};

std::vector<BYTE> Bytes(const void* data, std::size_t size) {
  const auto* bytes = static_cast<const BYTE*>(data);
  return {bytes, bytes + size};
}

// The test key holds texts, numbers of both widths, a 4-byte and a 12-byte REG_QWORD and
// 8 bytes of REG_BINARY; the sub-key "sub" holds one more 64-bit number.
template <class Ch>
class RegistryValueTypes : public ::testing::Test {
 protected:
  void SetUp() override {
    key_.SetText("", "text", REG_SZ, "abc");
    key_.SetNumber("", "number", 7);
    const UINT64 qword = 0x0123456789ABCDEFu;
    key_.Set("", "qword", REG_QWORD, &qword, sizeof qword);
    key_.Set("sub", "qword", REG_QWORD, &qword, sizeof qword);
    const BYTE twelve[12] = {1};
    key_.Set("", "short qword", REG_QWORD, twelve, 4);
    key_.Set("", "long qword", REG_QWORD, twelve, sizeof twelve);
    key_.Set("", "eight bytes", REG_BINARY, &qword, sizeof qword);
  }
  std::basic_string<Ch> T(const char* text) const { return InWidth<Ch>(text); }

  RegistryTestKey key_;
};
using Widths = ::testing::Types<WCHAR, char>;
TYPED_TEST_SUITE(RegistryValueTypes, Widths);

struct QueryCase {
  const char* what;
  const char* subkey;
  const char* value;
  bool places;  // false: both places NULL, a question of existence only
  uint64_t flag;
  DWORD error;
  DWORD type;
  DWORD size;
};

const QueryCase kQueryCases[] = {
    {"a text", "(null)", "text", true, 1, kKept, REG_SZ, 8},
    {"a 64-bit number", "(null)", "qword", true, 1, kKept, REG_QWORD, 8},
    {"in a named sub-key", "sub", "qword", true, 1, kKept, REG_QWORD, 8},
    {"a 12-byte REG_QWORD as stored", "(null)", "long qword", true, 1, kKept, REG_QWORD, 12},
    {"existence only", "(null)", "number", false, 1, kKept, kUnset, kUnset},
    {"a missing value", "(null)", "missing", true, 0, ERROR_FILE_NOT_FOUND, kUnset, kUnset},
    {"no unnamed value", "(null)", "(null)", true, 0, ERROR_FILE_NOT_FOUND, kUnset, kUnset},
    {"a missing key", "missing", "text", true, 0, ERROR_FILE_NOT_FOUND, kUnset, kUnset},
};

TYPED_TEST(RegistryValueTypes, QueryValue) {
  for (const QueryCase& c : kQueryCases) {
    SCOPED_TRACE(c.what);
    const auto subkey = this->T(c.subkey), value = this->T(c.value);
    DWORD type = kUnset, size = kUnset;
    const FlagAndError result = WithLastError([&] {
      return Forms<TypeParam>::QueryValue(this->key_.Key(), Arg(subkey), Arg(value), c.places ? &type : nullptr,
                                          c.places ? &size : nullptr);
    });
    EXPECT_EQ(result.flag, c.flag);
    EXPECT_EQ(result.error, c.error);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(size, c.size);
  }
  // The data are not read: the value is as it was, and a text's size is the stored one.
  EXPECT_EQ(this->key_.Get("", "text")->data.size(), 8u);
}

struct LoadCase {
  const char* what;
  const char* subkey;
  const char* value;
  uint64_t flag;
  DWORD error;
  UINT64 number;
};

const LoadCase kLoadCases[] = {
    {"a REG_QWORD", "(null)", "qword", 1, kKept, 0x0123456789ABCDEFu},
    {"in a named sub-key", "sub", "qword", 1, kKept, 0x0123456789ABCDEFu},
    {"a REG_DWORD", "(null)", "number", 0, ERROR_INVALID_DATA, kUnsetNumber},
    {"8 bytes of REG_BINARY", "(null)", "eight bytes", 0, ERROR_INVALID_DATA, kUnsetNumber},
    {"a text", "(null)", "text", 0, ERROR_INVALID_DATA, kUnsetNumber},
    {"a 4-byte REG_QWORD", "(null)", "short qword", 0, ERROR_INVALID_DATA, kUnsetNumber},
    {"a 12-byte REG_QWORD", "(null)", "long qword", 0, ERROR_INVALID_DATA, kUnsetNumber},
    {"a missing value", "(null)", "missing", 0, ERROR_FILE_NOT_FOUND, kUnsetNumber},
    {"a missing key", "missing", "qword", 0, ERROR_FILE_NOT_FOUND, kUnsetNumber},
};

TYPED_TEST(RegistryValueTypes, LoadQword) {
  for (const LoadCase& c : kLoadCases) {
    SCOPED_TRACE(c.what);
    const auto subkey = this->T(c.subkey), value = this->T(c.value);
    UINT64 number = kUnsetNumber;
    const FlagAndError result = WithLastError(
        [&] { return Forms<TypeParam>::LoadQword(this->key_.Key(), Arg(subkey), Arg(value), &number); });
    EXPECT_EQ(result.flag, c.flag);
    EXPECT_EQ(result.error, c.error);
    EXPECT_EQ(number, c.number);
  }
}

// 8 bytes, least significant first; a missing sub-key is created; the largest number
// comes back whole.
TYPED_TEST(RegistryValueTypes, SaveQword) {
  const auto value = this->T("saved"), subkey = this->T("new\\deeper");
  const UINT64 numbers[] = {0, 0xFFFFFFFFFFFFFFFFu, 0x8877665544332211u};
  for (UINT64 number : numbers) {
    EXPECT_EQ(WithLastError([&] {
                return Forms<TypeParam>::SaveQword(this->key_.Key(), subkey.c_str(), value.c_str(), number);
              }).error,
              kKept);
    const auto stored = this->key_.Get("new\\deeper", "saved");
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, (RegistryTestKey::Value{REG_QWORD, Bytes(&number, sizeof number)}));
    UINT64 loaded = 0;
    EXPECT_EQ(Forms<TypeParam>::LoadQword(this->key_.Key(), subkey.c_str(), value.c_str(), &loaded), 1);
    EXPECT_EQ(loaded, number);
  }
  const BYTE little_endian[8] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
  EXPECT_EQ(this->key_.Get("new\\deeper", "saved")->data, Bytes(little_endian, 8));

  const FlagAndError no_key =
      WithLastError([&] { return Forms<TypeParam>::SaveQword(nullptr, nullptr, value.c_str(), 1); });
  EXPECT_EQ(no_key.flag, 0u);
  EXPECT_EQ(no_key.error, static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

// Refused before any registry call: a place below 0x10000, a NULL number, an empty
// narrow name.
TEST(RegistryValueTypesArguments, Refused) {
  RegistryTestKey key;
  const UINT64 qword = 1;
  key.Set("", "qword", REG_QWORD, &qword, sizeof qword);
  const WideString name = Widen("qword");
  const auto low_place = reinterpret_cast<DWORD*>(ULONG_PTR{0x10});
  const auto low_number = reinterpret_cast<UINT64*>(ULONG_PTR{0xFFF8});
  const DWORD invalid = ERROR_INVALID_PARAMETER;
  EXPECT_EQ(WithLastError([&] { return KPREG_QueryValueW(key.Key(), nullptr, name.c_str(), low_place, nullptr); }).error,
            invalid);
  EXPECT_EQ(WithLastError([&] { return KPREG_LoadQwordW(key.Key(), nullptr, name.c_str(), low_number); }).error,
            invalid);
  EXPECT_EQ(WithLastError([&] { return KPREG_LoadQwordA(key.Key(), nullptr, "qword", nullptr); }).error, invalid);
  EXPECT_EQ(WithLastError([&] { return KPREG_SaveQwordA(key.Key(), nullptr, "", 5); }).error, invalid);
  EXPECT_EQ(WithLastError([&] { return KPREG_QueryValueA(key.Key(), "", "qword", nullptr, nullptr); }).error, invalid);
  EXPECT_FALSE(key.Get("", ""));
}

}  // namespace
