// Loading and saving values through the exported functions.
#include <KPRegistry64.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>

#include "behaviour/registry_test_key.h"

namespace {

using Value = RegistryTestKey::Value;

WideString Units(const std::string& text) { return Widen(text); }  // text may hold '\0's
std::vector<BYTE> Stored(const std::string& text) { return RegistryTestKey::TextBytes(Units(text)); }

class RegistryValues : public ::testing::Test {
 protected:
  RegistryTestKey test_key_;
  HKEY Key() const { return test_key_.Key(); }
  WideString W(const char* text) const { return Widen(text); }
};

TEST_F(RegistryValues, SavesStoreTheirTypeAndExactByteCount) {
  const BYTE bytes[] = {1, 2, 3};
  const struct {
    const char* name;
    std::function<unsigned char(HKEY, const WCHAR*)> save;  // gets the key and the value's name
    std::optional<Value> stored;                            // nothing: refused, nothing written
  } cases[] = {
      {"number", [](HKEY k, const WCHAR* v) { return KPREG_SaveNumberW(k, nullptr, v, 0x01020304); },
       Value{REG_DWORD, {4, 3, 2, 1}}},
      {"text", [](HKEY k, const WCHAR* v) { return KPREG_SaveStringW(k, nullptr, v, Widen("abc").c_str()); },
       Value{REG_SZ, Stored(std::string("abc\0", 4))}},
      {"empty text", [](HKEY k, const WCHAR* v) { return KPREG_SaveStringW(k, nullptr, v, Widen("").c_str()); },
       Value{REG_SZ, {0, 0}}},
      {"null text", [](HKEY k, const WCHAR* v) { return KPREG_SaveStringW(k, nullptr, v, nullptr); }, std::nullopt},
      {"expandable text",
       [](HKEY k, const WCHAR* v) { return KPREG_SaveExpandedStringW(k, nullptr, v, Widen("%A%").c_str()); },
       Value{REG_EXPAND_SZ, Stored(std::string("%A%\0", 4))}},
      {"list of one", [](HKEY k, const WCHAR* v) { return KPREG_SaveMultiStringW(k, nullptr, v, Units(std::string("a\0\0", 3)).c_str()); },
       Value{REG_MULTI_SZ, Stored(std::string("a\0\0", 3))}},
      // The whole list, up to the empty text that closes it.
      {"list of two", [](HKEY k, const WCHAR* v) { return KPREG_SaveMultiStringW(k, nullptr, v, Units(std::string("a\0b\0\0", 5)).c_str()); },
       Value{REG_MULTI_SZ, Stored(std::string("a\0b\0\0", 5))}},
      {"bytes", [&](HKEY k, const WCHAR* v) { return KPREG_SaveBinaryW(k, nullptr, v, bytes, 3); },
       Value{REG_BINARY, {1, 2, 3}}},
      {"no bytes", [&](HKEY k, const WCHAR* v) { return KPREG_SaveBinaryW(k, nullptr, v, bytes, 0); },
       Value{REG_BINARY, {}}},
      {"narrow number", [](HKEY k, const WCHAR*) { return KPREG_SaveNumberA(k, nullptr, "narrow number", 7); },
       Value{REG_DWORD, {7, 0, 0, 0}}},
      {"narrow text", [](HKEY k, const WCHAR*) { return KPREG_SaveStringA(k, nullptr, "narrow text", "caf\xE9"); },
       Value{REG_SZ, {'c', 0, 'a', 0, 'f', 0, 0xE9, 0, 0, 0}}},
      {"narrow empty text", [](HKEY k, const WCHAR*) { return KPREG_SaveStringA(k, nullptr, "narrow empty text", ""); },
       std::nullopt},
      {"narrow expandable",
       [](HKEY k, const WCHAR*) { return KPREG_SaveExpandedStringA(k, nullptr, "narrow expandable", "%A%"); },
       Value{REG_EXPAND_SZ, Stored(std::string("%A%\0", 4))}},
      {"narrow list", [](HKEY k, const WCHAR*) { return KPREG_SaveMultiStringA(k, nullptr, "narrow list", "a"); },
       Value{REG_MULTI_SZ, Stored(std::string("a\0\0", 3))}},
      {"narrow bytes", [&](HKEY k, const WCHAR*) { return KPREG_SaveBinaryA(k, nullptr, "narrow bytes", bytes, 2); },
       Value{REG_BINARY, {1, 2}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.save(Key(), W(c.name).c_str()), c.stored ? 1 : 0);
    EXPECT_EQ(test_key_.Get("", c.name), c.stored);
  }
}

TEST_F(RegistryValues, NamesAndSubKeys) {
  // A null value name is the unnamed value; a narrow "" is refused.
  EXPECT_EQ(KPREG_SaveNumberA(Key(), nullptr, nullptr, 5), 1);
  EXPECT_TRUE(test_key_.Get("", "").has_value());
  EXPECT_EQ(KPREG_SaveNumberA(Key(), nullptr, "", 6), 0);
  EXPECT_EQ(KPREG_SaveNumberA(Key(), "", "n", 6), 0);
  DWORD number = 0;
  EXPECT_EQ(KPREG_LoadNumberW(Key(), nullptr, nullptr, &number), 1);
  EXPECT_EQ(number, 5u);
  EXPECT_EQ(KPREG_LoadNumberA(Key(), nullptr, "", &number), 0);

  // A save creates a missing sub-key, a load never does.
  EXPECT_EQ(KPREG_SaveNumberW(Key(), W("new\\deeper").c_str(), W("n").c_str(), 9), 1);
  EXPECT_EQ(test_key_.Get("new\\deeper", "n"), (Value{REG_DWORD, {9, 0, 0, 0}}));
  EXPECT_EQ(KPREG_LoadNumberW(Key(), W("new\\deeper").c_str(), W("n").c_str(), &number), 1);
  EXPECT_EQ(number, 9u);
  EXPECT_EQ(KPREG_LoadNumberA(Key(), "new\\deeper", "n", &number), 1);
  EXPECT_EQ(KPREG_LoadNumberW(Key(), W("missing").c_str(), W("n").c_str(), &number), 0);
  WCHAR text[8];
  EXPECT_EQ(KPREG_LoadStringW(Key(), W("missing").c_str(), W("n").c_str(), text, 8), 0);
  EXPECT_FALSE(test_key_.Exists("missing"));

  // Bytes above 0x7F are the characters of the same value, in names too.
  EXPECT_EQ(KPREG_SaveStringA(Key(), "\xC4", "\xE9", "\x80\xFF"), 1);
  const WCHAR subkey[] = {0xC4, 0};
  EXPECT_TRUE(test_key_.Exists(WideString(subkey)));
  char narrow[4] = {};
  EXPECT_EQ(KPREG_LoadStringA(Key(), "\xC4", "\xE9", narrow, 4), 1);
  EXPECT_STREQ(narrow, "\x80\xFF");
}

TEST_F(RegistryValues, NumberLoads) {
  test_key_.SetNumber("", "n", 0xCAFE);
  test_key_.SetText("", "text", REG_SZ, "5");
  test_key_.Set("", "bytes", REG_BINARY, "\1\2\3\4", 4);
  DWORD number = 1;
  EXPECT_EQ(KPREG_LoadNumberW(Key(), nullptr, W("n").c_str(), &number), 1);
  EXPECT_EQ(number, 0xCAFEu);
  for (const char* other : {"text", "bytes", "missing"}) {
    SCOPED_TRACE(other);
    number = 1;
    EXPECT_EQ(KPREG_LoadNumberW(Key(), nullptr, W(other).c_str(), &number), 0);
    EXPECT_EQ(number, 1u);
  }
  EXPECT_EQ(KPREG_LoadNumberW(Key(), nullptr, W("n").c_str(), nullptr), 0);
}

TEST_F(RegistryValues, StringLoadsIntoTheCallersBuffer) {
  test_key_.SetText("", "abc", REG_SZ, "abc");
  test_key_.SetText("", "expand", REG_EXPAND_SZ, "%SystemRoot%\\x");
  test_key_.Set("", "list", REG_MULTI_SZ, Units(std::string("a\0b\0\0", 5)).c_str(), 10);
  test_key_.SetNumber("", "n", 1);

  // "abc" is 8 bytes with its zero: 4 characters fit, 3 do not.
  WCHAR wide[16];
  std::fill(std::begin(wide), std::end(wide), WCHAR{'#'});
  EXPECT_EQ(KPREG_LoadStringW(Key(), nullptr, W("abc").c_str(), wide, 3), 0);
  EXPECT_EQ(wide[0], '#');
  EXPECT_EQ(KPREG_LoadStringW(Key(), nullptr, W("abc").c_str(), wide, 4), 1);
  EXPECT_EQ(WideString(wide, 5), Units(std::string("abc\0#", 5)));  // nothing beyond the data

  char narrow[16];
  std::memset(narrow, '#', sizeof narrow);
  EXPECT_EQ(KPREG_LoadStringA(Key(), nullptr, "abc", narrow, 3), 0);
  EXPECT_EQ(narrow[0], '#');
  EXPECT_EQ(KPREG_LoadStringA(Key(), nullptr, "abc", narrow, 4), 1);
  EXPECT_EQ(std::string(narrow, 5), std::string("abc\0#", 5));

  // Expandable strings stay unexpanded; a list comes whole, to the narrow form its first text.
  EXPECT_EQ(KPREG_LoadStringW(Key(), nullptr, W("expand").c_str(), wide, 16), 1);
  EXPECT_EQ(Show(wide), "%SystemRoot%\\x");
  EXPECT_EQ(KPREG_LoadStringW(Key(), nullptr, W("list").c_str(), wide, 5), 1);
  EXPECT_EQ(WideString(wide, 5), Units(std::string("a\0b\0\0", 5)));
  EXPECT_EQ(KPREG_LoadStringA(Key(), nullptr, "list", narrow, 16), 1);
  EXPECT_STREQ(narrow, "a");

  EXPECT_EQ(KPREG_LoadStringW(Key(), nullptr, W("n").c_str(), wide, 16), 0);
  EXPECT_EQ(KPREG_LoadStringA(Key(), nullptr, "n", narrow, 16), 0);
}

TEST_F(RegistryValues, NarrowLoadsRefuseWhatOneByteCannotHold) {
  const WCHAR above[] = {'a', 0x100, 0};
  test_key_.Set("", "above", REG_SZ, above, sizeof above);
  test_key_.SetText("", "empty", REG_SZ, "");
  char narrow[8] = "#";
  LPSTR text = nullptr;
  DWORD length = 99;
  for (const char* name : {"above", "empty"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(KPREG_LoadStringA(Key(), nullptr, name, narrow, 8), 0);
    EXPECT_EQ(KPREG_LoadNewStringA(Key(), nullptr, name, &text, &length), 0);
  }
  EXPECT_STREQ(narrow, "#");
  EXPECT_EQ(text, nullptr);
  EXPECT_EQ(length, 99u);
}

TEST_F(RegistryValues, NewStringBlocksBelongToTheCaller) {
  test_key_.SetText("", "abc", REG_SZ, "abc");
  test_key_.SetText("", "empty", REG_SZ, "");
  test_key_.Set("", "list", REG_MULTI_SZ, Units(std::string("a\0b\0\0", 5)).c_str(), 10);
  const struct {
    const char* name;
    std::string stored;  // the units, zeros included
    std::optional<std::string> narrow;
    DWORD narrow_length;  // characters of the stored value
  } cases[] = {
      {"abc", std::string("abc\0", 4), "abc", 4},
      {"empty", std::string("\0", 1), std::nullopt, 0},  // the narrow form refuses an empty text
      {"list", std::string("a\0b\0\0", 5), "a", 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LPWSTR wide = nullptr;
    DWORD length = 0;
    ASSERT_EQ(KPREG_LoadNewStringW(Key(), nullptr, W(c.name).c_str(), &wide, &length), 1);
    EXPECT_EQ(length, 2 * c.stored.size());  // bytes
    EXPECT_EQ(WideString(wide, length / 2), Units(c.stored));
    EXPECT_TRUE(HeapFree(GetProcessHeap(), 0, wide));
    ASSERT_EQ(KPREG_LoadNewStringW(Key(), nullptr, W(c.name).c_str(), &wide, nullptr), 1);  // no length asked
    EXPECT_TRUE(HeapFree(GetProcessHeap(), 0, wide));

    LPSTR narrow = nullptr;
    length = 0;
    EXPECT_EQ(KPREG_LoadNewStringA(Key(), nullptr, c.name, &narrow, &length), c.narrow ? 1 : 0);
    if (!c.narrow) continue;
    EXPECT_EQ(std::string(narrow), *c.narrow);
    EXPECT_EQ(length, c.narrow_length);
    EXPECT_TRUE(HeapFree(GetProcessHeap(), 0, narrow));
  }
}

// The units a wide load hands out for stored list data: its whole characters, and the
// zero characters it lacks to end in two.
WideString EndedList(const std::vector<BYTE>& stored) {
  WideString units;
  for (std::size_t i = 0; i + 1 < stored.size(); i += 2) units += static_cast<WCHAR>(stored[i] | stored[i + 1] << 8);
  std::size_t zeros = 0;
  while (zeros < 2 && zeros < units.size() && units[units.size() - 1 - zeros] == 0) ++zeros;
  return units + WideString(2 - zeros, 0);
}

// A list loaded wide always ends in two zero characters, also when it was stored without
// them: a host walking it to the empty text stays inside what it got.
TEST_F(RegistryValues, LoadedListsEnd) {
  const struct {
    const char* name;
    std::string units;
  } lists[] = {{"closed", std::string("a\0b\0\0", 5)}, {"open", std::string("a\0b\0", 4)},
               {"bare", std::string("a\0b", 3)}};
  for (const auto& list : lists) {
    SCOPED_TRACE(list.name);
    const std::vector<BYTE> given = Stored(list.units);
    test_key_.Set("", list.name, REG_MULTI_SZ, given.data(), static_cast<DWORD>(given.size()));
    const auto stored = test_key_.Get("", list.name);
    ASSERT_TRUE(stored.has_value());
    const WideString ended = EndedList(stored->data);
    EXPECT_EQ(ended, Units(std::string("a\0b\0\0", 5)));

    WCHAR wide[8];
    std::fill(std::begin(wide), std::end(wide), WCHAR{'#'});
    const DWORD exact = static_cast<DWORD>(ended.size());
    EXPECT_EQ(KPREG_LoadStringW(Key(), nullptr, W(list.name).c_str(), wide, exact - 1), 0);
    EXPECT_EQ(wide[0], '#');
    EXPECT_EQ(KPREG_LoadStringW(Key(), nullptr, W(list.name).c_str(), wide, exact), 1);
    EXPECT_EQ(WideString(wide, exact + 1), ended + Widen("#"));

    LPWSTR block = nullptr;
    DWORD length = 0;
    ASSERT_EQ(KPREG_LoadNewStringW(Key(), nullptr, W(list.name).c_str(), &block, &length), 1);
    EXPECT_EQ(length, stored->data.size());
    // The walk a host makes: text after text, up to the empty one.
    std::vector<WideString> texts;
    for (const WCHAR* at = block; *at; at += texts.back().size() + 1) texts.emplace_back(at);
    EXPECT_EQ(texts, (std::vector<WideString>{W("a"), W("b")}));
    EXPECT_GE(HeapSize(GetProcessHeap(), 0, block), SIZE_T{length} + 4);
    EXPECT_TRUE(HeapFree(GetProcessHeap(), 0, block));
  }
}

// A text stored with half a character at its end ends before it in both widths.
TEST_F(RegistryValues, BothWidthsEndAnOddTextAlike) {
  const BYTE odd[] = {'a', 0, 'b', 0, 'c', 0, 'd'};
  test_key_.Set("", "odd", REG_SZ, odd, sizeof odd);
  WCHAR wide[8] = {};
  ASSERT_EQ(KPREG_LoadStringW(Key(), nullptr, W("odd").c_str(), wide, 8), 1);
  char narrow[8] = {};
  ASSERT_EQ(KPREG_LoadStringA(Key(), nullptr, "odd", narrow, 8), 1);
  EXPECT_EQ(Show(wide), "abc");
  EXPECT_STREQ(narrow, "abc");
  LPWSTR block = nullptr;
  ASSERT_EQ(KPREG_LoadNewStringW(Key(), nullptr, W("odd").c_str(), &block, nullptr), 1);
  EXPECT_EQ(Show(block), "abc");
  EXPECT_TRUE(HeapFree(GetProcessHeap(), 0, block));
  LPSTR narrow_block = nullptr;
  ASSERT_EQ(KPREG_LoadNewStringA(Key(), nullptr, "odd", &narrow_block, nullptr), 1);
  EXPECT_STREQ(narrow_block, "abc");
  EXPECT_TRUE(HeapFree(GetProcessHeap(), 0, narrow_block));
}

TEST_F(RegistryValues, BinaryLoads) {
  test_key_.Set("", "three", REG_BINARY, "\1\2\3", 3);
  test_key_.Set("", "none", REG_BINARY, "", 0);
  test_key_.SetText("", "text", REG_SZ, "abc");
  BYTE buffer[4] = {9, 9, 9, 9};
  EXPECT_EQ(KPREG_LoadBinaryW(Key(), nullptr, W("three").c_str(), buffer, 2), 0);
  EXPECT_EQ(buffer[0], 9);
  EXPECT_EQ(KPREG_LoadBinaryA(Key(), nullptr, "three", buffer, 3), 1);
  EXPECT_EQ(std::vector<BYTE>(buffer, buffer + 4), (std::vector<BYTE>{1, 2, 3, 9}));
  EXPECT_EQ(KPREG_LoadBinaryW(Key(), nullptr, W("text").c_str(), buffer, 4), 0);

  BYTE* block = nullptr;
  DWORD size = 99;
  ASSERT_EQ(KPREG_LoadNewBinaryW(Key(), nullptr, W("three").c_str(), &block, &size), 1);
  EXPECT_EQ(size, 3u);
  EXPECT_EQ(std::vector<BYTE>(block, block + 3), (std::vector<BYTE>{1, 2, 3}));
  EXPECT_TRUE(HeapFree(GetProcessHeap(), 0, block));
  // An empty value still gives a block, of size 0.
  block = nullptr;
  ASSERT_EQ(KPREG_LoadNewBinaryA(Key(), nullptr, "none", &block, &size), 1);
  EXPECT_NE(block, nullptr);
  EXPECT_EQ(size, 0u);
  EXPECT_TRUE(HeapFree(GetProcessHeap(), 0, block));
  EXPECT_EQ(KPREG_LoadNewBinaryW(Key(), nullptr, W("text").c_str(), &block, &size), 0);
  EXPECT_EQ(KPREG_LoadNewBinaryW(Key(), nullptr, W("three").c_str(), &block, nullptr), 0);
}

}  // namespace
