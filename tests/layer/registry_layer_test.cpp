// The layer's registry: keys and their handles, access rights, deletion, values,
// connecting, and saving a key to a hive file.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <w32layer/control.h>
#include <w32layer/win32.h>

#include "fixtures/layer_fixture.h"
#include "fixtures/wide.h"

namespace {

using w32layer::LiveCount;
using w32layer::ReadRegistryValue;
using w32layer::RegistryKeyExists;
using w32layer::RegistrySubKeyNames;
using w32layer::RegistryValue;
using w32layer::Resource;

// An open key handle, closed at the end of the scope.
class Key {
 public:
  Key() = default;
  // A Key whose call failed still holds null and must not be closed, since closing null is an
  // error (ERROR_INVALID_HANDLE). The result of a real close is ignored, so a handle to a deleted
  // key can end here too.
  ~Key() {
    if (key_) RegCloseKey(key_);
  }
  // Copies are barred because two owners would close the same handle twice.
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  HKEY get() const { return key_; }
  // The registry call writes straight into the member. An old handle is not closed first, so a Key
  // can be passed again after a failed call but not after a successful one, or the first handle
  // would leak.
  HKEY* out() { return &key_; }

 private:
  HKEY key_ = nullptr;
};

// Each int is cut to its low byte. DWORD data is spelled low byte first, so {0x78, 0x56, 0x34,
// 0x12} stands for 0x12345678.
std::vector<BYTE> Bytes(std::initializer_list<int> values) {
  std::vector<BYTE> out;
  for (int v : values) out.push_back(static_cast<BYTE>(v));
  return out;
}

// A text's UTF-16LE bytes, with as many terminating zero units as asked for.
std::vector<BYTE> Text(std::u16string_view text, int terminators = 1) {
  // The text comes as a view so that it can hold zero units inside, as a REG_MULTI_SZ needs.
  // Text(u"ab") gives 61 00 62 00 00 00, six bytes, and with terminators set to 0 only the first
  // four.
  std::vector<BYTE> out;
  for (char16_t c : text) out.insert(out.end(), {BYTE(c & 0xFF), BYTE(c >> 8)});
  for (int i = 0; i < terminators; ++i) out.insert(out.end(), {0, 0});
  return out;
}

// Gives a handle in the form the call trace prints it, so that expected trace lines can be built
// around a value known only at run time.
std::string Hex(HKEY key) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%llX",
                static_cast<unsigned long long>(reinterpret_cast<ULONG_PTR>(key)));
  return text;
}

class RegistryLayerTest : public LayerTest {
 protected:
  // The registry outlives a single test, so it is reset here. Tests can then share names such as
  // Software without seeing each other's keys.
  void SetUp() override {
    w32layer::ResetRegistry();
    LayerTest::SetUp();
  }

  // Returns the call's own error code, so a test can compare it directly; 0 is success. No class
  // text is passed, and a test that needs one calls RegCreateKeyExW itself.
  static LONG Create(HKEY from, const WCHAR* path, Key& key, REGSAM access = KEY_ALL_ACCESS,
                     DWORD* disposition = nullptr, DWORD options = 0) {
    return RegCreateKeyExW(from, path, 0, nullptr, options, access, nullptr, key.out(),
                           disposition);
  }
  static LONG Open(HKEY from, const WCHAR* path, Key& key, REGSAM access = KEY_ALL_ACCESS) {
    return RegOpenKeyExW(from, path, 0, access, key.out());
  }
  // The value is passed as its four bytes in memory, and the parameter lives until the call
  // returns. The rights of the given handle decide whether the write is allowed.
  static LONG SetDword(HKEY key, const WCHAR* name, DWORD value) {
    return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
  }
};

TEST_F(RegistryLayerTest, PredefinedKeysAndRightsHaveTheirWindowsValues) {
  // The roots are 32-bit values sign-extended to 64 bits: 0x80000001 has its top bit set, so the
  // upper half fills with ones and gives 0xFFFFFFFF80000001.
  const std::pair<HKEY, unsigned long long> keys[] = {
      {HKEY_CLASSES_ROOT, 0xFFFFFFFF80000000ULL},  {HKEY_CURRENT_USER, 0xFFFFFFFF80000001ULL},
      {HKEY_LOCAL_MACHINE, 0xFFFFFFFF80000002ULL}, {HKEY_USERS, 0xFFFFFFFF80000003ULL},
      {HKEY_PERFORMANCE_DATA, 0xFFFFFFFF80000004ULL}, {HKEY_CURRENT_CONFIG, 0xFFFFFFFF80000005ULL},
  };
  for (auto [key, value] : keys) EXPECT_EQ(reinterpret_cast<ULONG_PTR>(key), value);
  // The composite rights are sums of single bits: KEY_READ is 0x20000 + 0x1 + 0x8 + 0x10 and
  // KEY_WRITE is 0x20000 + 0x2 + 0x4. Later tests rely on the two sharing only the 0x20000 bit.
  EXPECT_EQ(static_cast<REGSAM>(KEY_READ), 0x20019u);
  EXPECT_EQ(static_cast<REGSAM>(KEY_WRITE), 0x20006u);
  EXPECT_EQ(static_cast<REGSAM>(KEY_EXECUTE), 0x20019u);
  EXPECT_EQ(static_cast<REGSAM>(KEY_ALL_ACCESS), 0xF003Fu);
}

TEST_F(RegistryLayerTest, CreateMakesMissingParentsAndOpenFindsKeysWithoutCase) {
  DWORD disposition = 0;
  {
    // The inner scope closes the handle, so the live count falls from 1 to 0 while the key itself
    // stays in the registry.
    Key key;
    ASSERT_EQ(Create(HKEY_CURRENT_USER, u"Software\\Vendor\\App", key, KEY_ALL_ACCESS, &disposition), 0);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    EXPECT_EQ(LiveCount(Resource::RegistryKey), 1);
  }
  EXPECT_EQ(LiveCount(Resource::RegistryKey), 0);
  EXPECT_EQ(RegistrySubKeyNames(HKEY_CURRENT_USER, u"Software"), std::vector<std::u16string>{u"Vendor"});

  Key again;
  // The path differs in case and ends in a backslash, and still reaches the key made above. The
  // handle gets only KEY_READ, which matters for the writes below.
  ASSERT_EQ(Create(HKEY_CURRENT_USER, u"SOFTWARE\\vendor\\APP\\", again, KEY_READ, &disposition), 0);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
  EXPECT_EQ(RegistrySubKeyNames(HKEY_CURRENT_USER, u"Software"), std::vector<std::u16string>{u"Vendor"})
      << "the first spelling stays";

  // Null and empty names give a new handle to the key itself.
  for (const WCHAR* same : {static_cast<const WCHAR*>(nullptr), u""}) {
    Key self;
    // The new handle is opened with KEY_ALL_ACCESS through one that has only KEY_READ. Rights are
    // granted from the key and not inherited from the handle used to reach it, so the write that
    // follows succeeds.
    ASSERT_EQ(Open(again.get(), same, self), 0);
    EXPECT_NE(self.get(), again.get());
    ASSERT_EQ(SetDword(self.get(), u"Through", 7), 0);
  }
  EXPECT_TRUE(ReadRegistryValue(HKEY_CURRENT_USER, u"Software\\Vendor\\App", u"through"));

  Key missing;
  // A missing last component and a missing one in the middle of the path give the same error.
  EXPECT_EQ(Open(HKEY_CURRENT_USER, u"Software\\Vendor\\Other", missing), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(Open(HKEY_CURRENT_USER, u"Software\\Nowhere\\App", missing), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(missing.get(), nullptr);
  // Case beyond ASCII by the simple upper-case table: U+00E4 finds U+00C4, but U+0131
  // (dotless i) and U+017F (long s) are no I and S.
  Key umlaut, upper, plain, dotless, long_s;
  ASSERT_EQ(Create(HKEY_CURRENT_USER, u"Software\\\u00E4", umlaut), 0);
  EXPECT_EQ(Open(HKEY_CURRENT_USER, u"SOFTWARE\\\u00C4", upper), 0);
  ASSERT_EQ(Create(HKEY_CURRENT_USER, u"Software\\I", plain), 0);
  EXPECT_EQ(Open(HKEY_CURRENT_USER, u"Software\\\u0131", dotless), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(Open(HKEY_CURRENT_USER, u"Software\\\u017F", long_s), ERROR_FILE_NOT_FOUND);
  // As Windows: a failed open leaves no old handle in the result, trailing backslashes
  // are ignored however many, and a creation without a result is a bad key.
  HKEY stale = reinterpret_cast<HKEY>(uintptr_t{0x1234});
  // The variable starts as a non-null value, so finding null afterwards proves that the failed
  // call wrote to it.
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Nowhere", 0, KEY_READ, &stale), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(stale, nullptr);
  Key doubled;
  EXPECT_EQ(Open(HKEY_CURRENT_USER, u"Software\\Vendor\\App\\\\", doubled), 0);
  // The path names an existing key and is valid, so the error can only come from the null result
  // pointer.
  EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Vendor", 0, nullptr, 0, KEY_READ, nullptr, nullptr,
                            nullptr),
            ERROR_BADKEY);
}

TEST_F(RegistryLayerTest, KeyPathsAreCheckedBeforeAnythingIsCreated) {
  // One unit more than the longest component allowed: 255 units are accepted at the end of this
  // test, 256 are not.
  const std::u16string too_long(256, u'k');
  const struct {
    std::u16string path;
    LONG error;
  } cases[] = {
      {u"\\Leading", ERROR_BAD_PATHNAME},
      {u"Two\\\\Separators", ERROR_BAD_PATHNAME},
      {u"Ok\\" + too_long, ERROR_INVALID_PARAMETER},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Show(c.path));
    Key created, opened;
    // Creating and opening must agree on the error, although opening a well-formed path that is
    // missing would give ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(Create(HKEY_CURRENT_USER, c.path.c_str(), created), c.error);
    EXPECT_EQ(Open(HKEY_CURRENT_USER, c.path.c_str(), opened), c.error);
  }
  // The third path begins with the valid component Ok. If components were created one by one as
  // they were checked, Ok would be left behind here; the root must still be empty.
  EXPECT_TRUE(RegistrySubKeyNames(HKEY_CURRENT_USER, u"").empty());
  Key longest;
  EXPECT_EQ(Create(HKEY_CURRENT_USER, std::u16string(255, u'k').c_str(), longest), 0);
}

TEST_F(RegistryLayerTest, DeepPathsAreTakenWholeInOneCall) {
  // More components than a path holds without allocating, in one call each way.
  std::u16string path, shouted;
  // Builds levela\levelb and so on, together with the same path in upper case. The letters wrap
  // after 26, so level 27 is levela again, which shows that equal names at different depths do not
  // mix.
  for (int i = 0; i < 40; ++i) {
    path += (i ? u"\\level" : u"level") + std::u16string(1, static_cast<char16_t>(u'a' + i % 26));
    shouted += (i ? u"\\LEVEL" : u"LEVEL") + std::u16string(1, static_cast<char16_t>(u'A' + i % 26));
  }
  Key created, opened;
  ASSERT_EQ(Create(HKEY_CURRENT_USER, path.c_str(), created), 0);
  // Opening by the upper-case path with two trailing backslashes must reach the same leaf; the
  // value written here is read back through the lower-case path.
  ASSERT_EQ(Open(HKEY_CURRENT_USER, (shouted + u"\\\\").c_str(), opened), 0);
  ASSERT_EQ(SetDword(opened.get(), u"v", 1), 0);
  EXPECT_TRUE(ReadRegistryValue(HKEY_CURRENT_USER, path, u"v"));
  Key missing;
  // Two backslashes are ignored at the end of a path but are an error once a component follows
  // them, even where that component would not have been found anyway.
  EXPECT_EQ(Open(HKEY_CURRENT_USER, (shouted + u"\\Further").c_str(), missing), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(Open(HKEY_CURRENT_USER, (shouted + u"\\\\Further").c_str(), missing), ERROR_BAD_PATHNAME);
  // Only the last of the 40 components is deleted. It goes although two handles to it are still
  // open.
  EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, shouted.c_str()), 0);
  EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, path));

  // The documented depth of 512 levels holds for a path given whole.
  std::u16string deepest(u"d");
  // The loop starts at 1 because the first d is already there, so 511 rounds give 512 levels below
  // the root.
  for (int i = 1; i < 512; ++i) deepest += u"\\d";
  Key at_limit, past_limit;
  EXPECT_EQ(Create(HKEY_CURRENT_USER, deepest.c_str(), at_limit), 0);
  // The first 512 levels exist by now and only one would be added, yet the whole path is counted
  // and 513 is refused.
  EXPECT_EQ(Create(HKEY_CURRENT_USER, (deepest + u"\\d").c_str(), past_limit), ERROR_INVALID_PARAMETER);
}

TEST_F(RegistryLayerTest, KeysGoFromAnyPlaceAmongTheirSiblings) {
  // The names ka to kl are collected in ascending order, which is also the order of enumeration,
  // so this list can be compared directly once the deleted names are taken out.
  std::vector<std::u16string> left;
  for (int i = 0; i < 12; ++i) {
    left.push_back(u"k" + std::u16string(1, static_cast<char16_t>(u'a' + i)));
    w32layer::CreateRegistryKey(HKEY_CURRENT_USER, u"Flat\\" + left.back());
  }
  // These handles must be opened before the deletions, because they are used afterwards to show
  // that the right three keys were marked as deleted.
  Key first, middle, last;
  ASSERT_EQ(Open(HKEY_CURRENT_USER, u"Flat\\ka", first), 0);
  ASSERT_EQ(Open(HKEY_CURRENT_USER, u"Flat\\kf", middle), 0);
  ASSERT_EQ(Open(HKEY_CURRENT_USER, u"Flat\\kl", last), 0);
  for (const char16_t* name : {u"Flat\\KA", u"Flat\\kf", u"Flat\\KL"}) {
    SCOPED_TRACE(Show(name));
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, name), 0);
    // The second deletion of the same name must find nothing; if it succeeded, the first would
    // have removed some other sibling or none.
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, name), ERROR_FILE_NOT_FOUND);
  }
  // The names are matched in lower case because that is how they were created, even where the
  // deletion above was spelled in upper case.
  std::erase_if(left, [](const std::u16string& n) { return n == u"ka" || n == u"kf" || n == u"kl"; });
  EXPECT_EQ(RegistrySubKeyNames(HKEY_CURRENT_USER, u"Flat"), left);
  WCHAR name[8];
  for (HKEY gone : {first.get(), middle.get(), last.get()}) EXPECT_EQ(RegEnumKeyW(gone, 0, name, 8), ERROR_KEY_DELETED);
  // What is left is found and enumerated in its order.
  Key flat;
  ASSERT_EQ(Open(HKEY_CURRENT_USER, u"Flat", flat, KEY_READ), 0);
  // Nine keys remain and the indexes close up over the gaps: index 0 is now kb, since ka is gone.
  // Opening each name as well checks that lookup and enumeration still agree.
  for (DWORD i = 0; i < left.size(); ++i) {
    ASSERT_EQ(RegEnumKeyW(flat.get(), i, name, 8), 0);
    EXPECT_EQ(std::u16string(name), left[i]);
    Key found;
    EXPECT_EQ(Open(flat.get(), name, found), 0);
  }
}

TEST_F(RegistryLayerTest, SubKeysAreEnumeratedInUpperCaseOrder) {
  // Upper-case order puts '_' after the letters; a lower-case or a case-sensitive order
  // would not.
  for (const char16_t* name : {u"b", u"_x", u"C", u"a"})
    w32layer::CreateRegistryKey(HKEY_CURRENT_USER, std::u16string(u"Parent\\") + name);
  // These two values supply the maxima checked below. "Longest name" has 12 units, and the text
  // "default" with its terminator takes 8 units, which is 16 bytes.
  w32layer::WriteRegistryValue(HKEY_CURRENT_USER, u"Parent", u"Longest name", REG_BINARY, Bytes({1, 2, 3}));
  w32layer::WriteRegistryValue(HKEY_CURRENT_USER, u"Parent", u"", REG_SZ, Text(u"default"));

  Key parent;
  ASSERT_EQ(Open(HKEY_CURRENT_USER, u"Parent", parent, KEY_READ), 0);
  DWORD subkeys = 0, longest = 0, values = 0, longest_value_name = 0, largest_value = 0;
  ASSERT_EQ(RegQueryInfoKeyW(parent.get(), nullptr, nullptr, nullptr, &subkeys, &longest, nullptr,
                             &values, &longest_value_name, &largest_value, nullptr, nullptr),
            0);
  // The lengths are counted without a terminator, so the longest sub-key name, _x, counts as 2.
  // Data size is in bytes and does include the terminator stored with the text.
  EXPECT_EQ(subkeys, 4u);
  EXPECT_EQ(longest, 2u);
  EXPECT_EQ(values, 2u);
  EXPECT_EQ(longest_value_name, 12u);
  EXPECT_EQ(largest_value, 16u);

  std::vector<std::u16string> names;
  WCHAR name[8];
  // The index grows with each call until the layer reports the end. Any other error also leaves
  // the loop, which is why the final result is checked separately.
  DWORD index = 0;
  LONG result;
  while ((result = RegEnumKeyW(parent.get(), index++, name, 8)) == ERROR_SUCCESS) names.push_back(name);
  EXPECT_EQ(result, ERROR_NO_MORE_ITEMS);
  // '_' is 0x5F, between 'Z' (0x5A) and 'a' (0x61). Comparing in lower case would put _x first,
  // and comparing case-sensitively would give C, _x, a, b.
  EXPECT_EQ(names, (std::vector<std::u16string>{u"a", u"b", u"C", u"_x"}));

  // A name and its terminator must fit.
  WCHAR small[2] = {u'#', u'#'};
  // Index 3 is _x, which needs three units with its terminator and has two here. The '#' checked
  // next shows that no part of a name is written when it does not fit.
  EXPECT_EQ(RegEnumKeyW(parent.get(), 3, small, 2), ERROR_MORE_DATA);
  EXPECT_EQ(small[0], u'#');
  // The count goes in as capacity including the terminator and comes out as length without it, so
  // 3 goes in and 2 comes back.
  DWORD chars = 3;
  EXPECT_EQ(RegEnumKeyExW(parent.get(), 3, name, &chars, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(chars, 2u);
  EXPECT_EQ(std::u16string(name), u"_x");
}

TEST_F(RegistryLayerTest, ClassTextsFollowTheSizeProtocol) {
  // The class parameter is a pointer to writable text, so a string object is used where a literal
  // would not convert.
  std::u16string key_class = u"Class";
  Key parent, child;
  ASSERT_EQ(Create(HKEY_CURRENT_USER, u"Parent", parent), 0);
  ASSERT_EQ(RegCreateKeyExW(parent.get(), u"Child", 0, key_class.data(), 0, KEY_ALL_ACCESS, nullptr,
                            child.out(), nullptr),
            0);
  WCHAR text[8] = {u'#'};
  // "Class" has five units and needs a sixth for its terminator, so a capacity of 5 is one short
  // and 6 is just enough.
  DWORD chars = 5, longest_class = 0;
  EXPECT_EQ(RegQueryInfoKeyW(child.get(), text, &chars, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr, nullptr, nullptr),
            ERROR_MORE_DATA);
  EXPECT_EQ(chars, 5u) << "the length without the terminator";
  EXPECT_EQ(text[0], u'#');
  chars = 6;
  ASSERT_EQ(RegQueryInfoKeyW(child.get(), text, &chars, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr, nullptr, nullptr),
            0);
  EXPECT_EQ(std::u16string(text), u"Class");
  // The parent has no class text of its own; the figure is the longest class among its sub-keys,
  // here that of Child.
  ASSERT_EQ(RegQueryInfoKeyW(parent.get(), nullptr, nullptr, nullptr, nullptr, nullptr, &longest_class,
                             nullptr, nullptr, nullptr, nullptr, nullptr),
            0);
  EXPECT_EQ(longest_class, 5u);

  WCHAR name[8];
  DWORD name_chars = 8;
  // The same shortage of one unit, now through enumeration. The name has ample room, so the error
  // is due to the class buffer alone.
  chars = 5;
  EXPECT_EQ(RegEnumKeyExW(parent.get(), 0, name, &name_chars, nullptr, text, &chars, nullptr), ERROR_MORE_DATA);
  // Only the class capacity is set again. The name capacity is passed on as the failed call left
  // it, so this call also needs that call to have left at least six units for "Child".
  chars = 8;
  ASSERT_EQ(RegEnumKeyExW(parent.get(), 0, name, &name_chars, nullptr, text, &chars, nullptr), 0);
  EXPECT_EQ(std::u16string(name), u"Child");
  EXPECT_EQ(std::u16string(text), u"Class");
  EXPECT_EQ(chars, 5u);
}

TEST_F(RegistryLayerTest, EachCallNeedsItsRightInTheHandle) {
  // The target needs both a value and a sub-key: without Sub, a permitted RegEnumKeyW would report
  // the end of the list and not success.
  w32layer::WriteRegistryValue(HKEY_CURRENT_USER, u"Target\\Sub", u"v", REG_DWORD, Bytes({1, 0, 0, 0}));
  const struct {
    const char* call;
    REGSAM needed;
    // A plain function pointer, so the lambdas in the table can capture nothing and take what they
    // need from the handle or from locals.
    LONG (*run)(HKEY);
  } calls[] = {
      {"RegQueryValueExW", KEY_QUERY_VALUE,
       [](HKEY k) { return RegQueryValueExW(k, u"v", nullptr, nullptr, nullptr, nullptr); }},
      {"RegQueryInfoKeyW", KEY_QUERY_VALUE,
       [](HKEY k) {
         DWORD n;
         return RegQueryInfoKeyW(k, nullptr, nullptr, nullptr, &n, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, nullptr);
       }},
      {"RegSetValueExW", KEY_SET_VALUE, [](HKEY k) { return SetDword(k, u"w", 2); }},
      {"RegDeleteValueW", KEY_SET_VALUE, [](HKEY k) { return RegDeleteValueW(k, u"v"); }},
      {"RegEnumKeyW", KEY_ENUMERATE_SUB_KEYS,
       [](HKEY k) {
         WCHAR name[8];
         return RegEnumKeyW(k, 0, name, 8);
       }},
  };
  // Four handles with a single right each are tried against the five calls. KEY_NOTIFY serves none
  // of them, so that round expects five refusals.
  for (REGSAM access : {static_cast<REGSAM>(KEY_QUERY_VALUE), static_cast<REGSAM>(KEY_SET_VALUE),
                        static_cast<REGSAM>(KEY_ENUMERATE_SUB_KEYS), static_cast<REGSAM>(KEY_NOTIFY)}) {
    for (const auto& c : calls) {
      SCOPED_TRACE(std::string(c.call) + " with access " + std::to_string(access));
      // The value is written afresh for each case because a permitted RegDeleteValueW has removed
      // it. It goes through the test helper, which needs no handle with write access.
      w32layer::WriteRegistryValue(HKEY_CURRENT_USER, u"Target", u"v", REG_DWORD, Bytes({1, 0, 0, 0}));
      Key key;
      ASSERT_EQ(Open(HKEY_CURRENT_USER, u"Target", key, access), 0);
      // The expected result follows from the bits alone. With KEY_SET_VALUE, for instance, the set
      // and the delete succeed and the other three are denied.
      EXPECT_EQ(c.run(key.get()), (access & c.needed) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED);
    }
  }
  // Generic rights map to the key rights.
  Key generic;
  ASSERT_EQ(Open(HKEY_CURRENT_USER, u"Target", generic, GENERIC_READ), 0);
  EXPECT_EQ(RegQueryValueExW(generic.get(), u"v", nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(SetDword(generic.get(), u"w", 2), ERROR_ACCESS_DENIED);

  // Creating is checked against the parent key, not the handle: a read handle creates.
  Key reader, created;
  ASSERT_EQ(Open(HKEY_CURRENT_USER, u"Target", reader, KEY_READ), 0);
  EXPECT_EQ(Create(reader.get(), u"New", created), 0);
  Key both;
  // The two registry view flags contradict each other and are refused together, although the rest
  // of the access mask is valid and the key exists.
  EXPECT_EQ(Open(HKEY_CURRENT_USER, u"Target", both, KEY_WOW64_32KEY | KEY_WOW64_64KEY | KEY_READ),
            ERROR_INVALID_PARAMETER);
}

TEST_F(RegistryLayerTest, RefusedRightsStopOpensCreatesAndDeletes) {
  w32layer::CreateRegistryKey(HKEY_CURRENT_USER, u"Software\\Locked\\Inner");
  {
    // The refusal is given in lower case and must still match the key created as Software\Locked.
    // It covers two of the rights in KEY_WRITE and leaves reading alone.
    w32layer::ScopedKeyRefusal refusal(HKEY_CURRENT_USER, u"software\\locked", KEY_SET_VALUE | KEY_CREATE_SUB_KEY);
    // A request is granted whole or not at all: KEY_READ | KEY_WRITE is denied and not cut down to
    // its readable part. Only MAXIMUM_ALLOWED, tried after the loop, adapts to the key.
    const struct {
      REGSAM access;
      LONG open;
    } opens[] = {
        {KEY_READ, ERROR_SUCCESS},
        {KEY_WRITE, ERROR_ACCESS_DENIED},
        {KEY_READ | KEY_WRITE, ERROR_ACCESS_DENIED},
        {GENERIC_WRITE, ERROR_ACCESS_DENIED},
        {KEY_SET_VALUE, ERROR_ACCESS_DENIED},
    };
    for (const auto& c : opens) {
      SCOPED_TRACE(c.access);
      Key opened, created;
      EXPECT_EQ(Open(HKEY_CURRENT_USER, u"Software\\Locked", opened, c.access), c.open);
      // Creating a key that already exists amounts to opening it, so the same results are expected
      // from both calls.
      EXPECT_EQ(Create(HKEY_CURRENT_USER, u"Software\\Locked", created, c.access), c.open);
    }
    // MAXIMUM_ALLOWED gets what the key allows, and no more.
    Key most;
    ASSERT_EQ(Open(HKEY_CURRENT_USER, u"Software\\Locked", most, MAXIMUM_ALLOWED), 0);
    // ERROR_FILE_NOT_FOUND is the good result here: the handle was allowed to query, and there is
    // merely no value called x. A handle without the right would give ERROR_ACCESS_DENIED.
    EXPECT_EQ(RegQueryValueExW(most.get(), u"x", nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(SetDword(most.get(), u"x", 1), ERROR_ACCESS_DENIED);
    // No sub-key can be made below it, whichever handle asks; the existing one opens.
    Key sub;
    EXPECT_EQ(Create(HKEY_CURRENT_USER, u"Software\\Locked\\New\\Deeper", sub), ERROR_ACCESS_DENIED);
    EXPECT_EQ(Create(most.get(), u"New", sub), ERROR_ACCESS_DENIED);
    // Creating Inner needs no new key below the locked one, so it succeeds, and with full access
    // too: the refusal applies to the named key and not to its children.
    EXPECT_EQ(Create(most.get(), u"Inner", sub), 0);
    EXPECT_EQ(RegistrySubKeyNames(HKEY_CURRENT_USER, u"Software\\Locked"), std::vector<std::u16string>{u"Inner"});
  }
  {
    // A refusal can name a key that does not exist yet; a refused create leaves nothing.
    w32layer::ScopedKeyRefusal refusal(HKEY_CURRENT_USER, u"Fresh\\Key", KEY_SET_VALUE);
    Key fresh;
    EXPECT_EQ(Create(HKEY_CURRENT_USER, u"Fresh\\Key", fresh, KEY_WRITE), ERROR_ACCESS_DENIED);
    // The parent Fresh did not exist either. It must not be left behind when the access check on
    // the last component fails.
    EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, u"Fresh"));
    EXPECT_EQ(Create(HKEY_CURRENT_USER, u"Fresh\\Key", fresh, KEY_READ), 0);
  }
  {
    // Deleting is checked against the DELETE right on the key itself, whatever handle the path
    // starts from.
    w32layer::ScopedKeyRefusal refusal(HKEY_CURRENT_USER, u"Software\\Locked\\Inner", DELETE);
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\Locked\\Inner"), ERROR_ACCESS_DENIED);
  }
  // The refusals end with their scopes.
  Key writable;
  EXPECT_EQ(Open(HKEY_CURRENT_USER, u"Software\\Locked", writable, KEY_WRITE), 0);
  // The earlier handle to Inner was closed with its scope, and with the refusal gone the same
  // deletion now works.
  EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\Locked\\Inner"), 0);
}

TEST_F(RegistryLayerTest, DeleteKeyRefusesTreesRootsAndNullNames) {
  w32layer::CreateRegistryKey(HKEY_CURRENT_USER, u"Tree\\Leaf");
  w32layer::CreateRegistryKey(HKEY_LOCAL_MACHINE, u"SOFTWARE");
  const struct {
    HKEY from;
    const WCHAR* name;
    LONG error;
  } refused[] = {
      {HKEY_CURRENT_USER, nullptr, ERROR_INVALID_PARAMETER},
      {HKEY_CURRENT_USER, u"Tree", ERROR_ACCESS_DENIED},  // it has a sub-key
      {HKEY_CURRENT_USER, u"Tree\\Missing", ERROR_FILE_NOT_FOUND},
      {HKEY_CURRENT_USER, u"", ERROR_ACCESS_DENIED},   // a root
      {HKEY_LOCAL_MACHINE, u"SOFTWARE", ERROR_ACCESS_DENIED},  // a hive of its own
      {nullptr, u"Tree", ERROR_INVALID_HANDLE},
  };
  // The handle is checked as well as the name: "Tree" exists under the current user, but a null
  // starting key gives ERROR_INVALID_HANDLE.
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name ? Show(c.name) : "NULL");
    EXPECT_EQ(RegDeleteKeyW(c.from, c.name), c.error);
  }
  EXPECT_TRUE(RegistryKeyExists(HKEY_CURRENT_USER, u"Tree\\Leaf"));
  Key hive;
  // Nothing can be created directly below HKEY_LOCAL_MACHINE, while the next line creates freely
  // inside one of its hives.
  EXPECT_EQ(Create(HKEY_LOCAL_MACHINE, u"NewHive", hive), ERROR_ACCESS_DENIED);
  EXPECT_EQ(Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Vendor", hive), 0);

  // The handle's rights do not matter; the empty name deletes the key itself.
  Key leaf;
  ASSERT_EQ(Open(HKEY_CURRENT_USER, u"Tree\\Leaf", leaf, KEY_QUERY_VALUE), 0);
  // The leaf has to go first. Tree was refused above because it had a sub-key, and its own
  // deletion succeeds only now that it has none.
  EXPECT_EQ(RegDeleteKeyW(leaf.get(), u""), 0);
  EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"TREE"), 0);
  EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, u"Tree"));
}

TEST_F(RegistryLayerTest, HandlesToADeletedKeyFailWithKeyDeleted) {
  w32layer::WriteRegistryValue(HKEY_CURRENT_USER, u"Gone", u"v", REG_DWORD, Bytes({1, 0, 0, 0}));
  Key stale;
  ASSERT_EQ(Open(HKEY_CURRENT_USER, u"Gone", stale), 0);
  ASSERT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"Gone"), 0);
  Key recreated;
  // With a key of the same name in place again, a lookup by path would succeed. The errors below
  // therefore show that a handle belongs to the key it was opened on and not to its name.
  ASSERT_EQ(Create(HKEY_CURRENT_USER, u"Gone", recreated), 0);  // a new key of that name

  HKEY k = stale.get();
  Key sub;
  WCHAR name[8];
  DWORD count = 0;
  // The calls run in the order written, as the table is filled. They cover reading, writing,
  // enumerating, opening, creating, deleting and saving, and the null and empty names get no
  // exception.
  const LONG results[] = {
      RegQueryValueExW(k, u"v", nullptr, nullptr, nullptr, nullptr),
      SetDword(k, u"v", 2),
      RegDeleteValueW(k, u"v"),
      RegEnumKeyW(k, 0, name, 8),
      RegQueryInfoKeyW(k, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr, nullptr,
                       nullptr, nullptr, nullptr),
      Open(k, nullptr, sub),
      Create(k, u"Sub", sub),
      RegDeleteKeyW(k, u""),
      RegSaveKeyExW(k, u"C:\\gone.hiv", nullptr, REG_LATEST_FORMAT),
  };
  for (std::size_t i = 0; i < std::size(results); ++i) EXPECT_EQ(results[i], ERROR_KEY_DELETED) << "call " << i;
  EXPECT_FALSE(ReadRegistryValue(HKEY_CURRENT_USER, u"Gone", u"v")) << "the new key is empty";

  // A reset deletes every key that handles still hold; the handles close as usual.
  w32layer::ResetRegistry();
  // This handle was valid until the reset. Both Key objects still close their handles when the
  // test ends.
  EXPECT_EQ(SetDword(recreated.get(), u"v", 1), ERROR_KEY_DELETED);
}

TEST_F(RegistryLayerTest, ValuesKeepTheirBytesExactly) {
  Key key;
  ASSERT_EQ(Create(HKEY_CURRENT_USER, u"Values", key), 0);
  // A text whose length leaves out its terminator is stored with the zero that follows it
  // in memory, as Windows does; without one there, and for other types, as given.
  const auto followed = Text(u"ab"), unfollowed = Text(u"abX", 0);
  // Size 4 covers only the letters a and b. The two bytes after them in memory are zero, so six
  // bytes are stored; the same call with REG_BINARY stores four.
  ASSERT_EQ(RegSetValueExW(key.get(), u"Kept", 0, REG_SZ, followed.data(), 4), 0);
  EXPECT_EQ(ReadRegistryValue(HKEY_CURRENT_USER, u"Values", u"Kept"), (RegistryValue{REG_SZ, followed}));
  ASSERT_EQ(RegSetValueExW(key.get(), u"Bin", 0, REG_BINARY, followed.data(), 4), 0);
  EXPECT_EQ(ReadRegistryValue(HKEY_CURRENT_USER, u"Values", u"Bin"), (RegistryValue{REG_BINARY, Text(u"ab", 0)}));
  // Here the two bytes after the given four belong to the X, so nothing is added and the text
  // stays unterminated. The queries below depend on this four-byte value.
  ASSERT_EQ(RegSetValueExW(key.get(), u"Text", 0, REG_SZ, unfollowed.data(), 4), 0);
  const auto unterminated = Text(u"ab", 0);
  EXPECT_EQ(ReadRegistryValue(HKEY_CURRENT_USER, u"Values", u"Text"), (RegistryValue{REG_SZ, unterminated}));
  // These two are removed so that the later list of value names holds just Text and the default
  // value.
  ASSERT_EQ(RegDeleteValueW(key.get(), u"Kept"), 0);
  ASSERT_EQ(RegDeleteValueW(key.get(), u"Bin"), 0);

  // The size protocol: no buffer gives type and size, a short one ERROR_MORE_DATA.
  DWORD type = 0, size = 0;
  ASSERT_EQ(RegQueryValueExW(key.get(), u"TEXT", nullptr, &type, nullptr, &size), 0);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(size, 4u);
  BYTE buffer[8] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
  // One byte less than the four stored. The failed call must still report type and full size, so
  // that a caller can allocate and retry, and must leave the buffer untouched.
  size = 3;
  type = 0;
  EXPECT_EQ(RegQueryValueExW(key.get(), u"Text", nullptr, &type, buffer, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(buffer[0], 0xEE);
  // Room after an unterminated text gets its terminator; the size stays the stored one.
  size = 8;
  ASSERT_EQ(RegQueryValueExW(key.get(), u"Text", nullptr, nullptr, buffer, &size), 0);
  EXPECT_EQ(size, 4u);
  // Four bytes of text are followed by one zero unit, bytes 4 and 5. Byte 6 still has its filler,
  // which shows that the rest of the buffer was not cleared.
  EXPECT_EQ(std::vector<BYTE>(buffer, buffer + 7), (std::vector<BYTE>{'a', 0, 'b', 0, 0, 0, 0xEE}));
  std::fill(std::begin(buffer), std::end(buffer), 0xEE);
  // The buffer is really eight bytes long, but only four are declared, and the declared size is
  // what counts.
  size = 4;
  ASSERT_EQ(RegQueryValueExW(key.get(), u"Text", nullptr, nullptr, buffer, &size), 0);
  EXPECT_EQ(buffer[4], 0xEE) << "no room, no terminator";
  // Type and size in one DWORD: the capacity is read before the type is written.
  DWORD shared = 8;
  // If the type were written first, the shared DWORD would become 1 (REG_SZ), that would be read
  // as the capacity, and the four bytes would no longer fit.
  EXPECT_EQ(RegQueryValueExW(key.get(), u"Text", nullptr, &shared, buffer, &shared), 0);
  // A missing value reports a size of 0.
  size = 5;
  // The size was set to 5 before the call, so the 0 checked next must have been written by it.
  EXPECT_EQ(RegQueryValueExW(key.get(), u"None", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(size, 0u);

  // Overwriting keeps the first spelling and takes the new type; the default value has
  // the null and the empty name.
  ASSERT_EQ(SetDword(key.get(), u"TEXT", 5), 0);
  // A null data pointer is accepted with a size of 0 and stores an empty value. The same pointer
  // with a size of 4 is refused in the table below.
  ASSERT_EQ(RegSetValueExW(key.get(), nullptr, 0, REG_BINARY, nullptr, 0), 0);
  EXPECT_EQ(w32layer::RegistryValueNames(HKEY_CURRENT_USER, u"Values"), (std::vector<std::u16string>{u"Text", u""}));
  EXPECT_EQ(ReadRegistryValue(HKEY_CURRENT_USER, u"Values", u"text"), (RegistryValue{REG_DWORD, Bytes({5, 0, 0, 0})}));
  size = 1;
  EXPECT_EQ(RegQueryValueExW(key.get(), u"", nullptr, &type, nullptr, &size), 0);
  EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
  EXPECT_EQ(size, 0u);

  DWORD reserved = 0;
  // The calls run while the table is being filled, before the loop compares anything, so they
  // share the state of the key at this point. They must leave the existing values as they are.
  const struct {
    const char* what;
    LONG result;
    LONG error;
  } refused[] = {
      {"missing value", RegQueryValueExW(key.get(), u"None", nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND},
      {"reserved given", RegQueryValueExW(key.get(), u"Text", &reserved, nullptr, nullptr, nullptr), ERROR_INVALID_PARAMETER},
      {"data without size", RegQueryValueExW(key.get(), u"Text", nullptr, nullptr, buffer, nullptr), ERROR_INVALID_PARAMETER},
      {"bytes without data", RegSetValueExW(key.get(), u"Bad", 0, REG_BINARY, nullptr, 4), ERROR_NOACCESS},
      {"data at a low address", RegSetValueExW(key.get(), u"Bad", 0, REG_SZ, reinterpret_cast<const BYTE*>(8), 4),
       ERROR_NOACCESS},
      {"delete missing", RegDeleteValueW(key.get(), u"None"), ERROR_FILE_NOT_FOUND},
      {"name too long", SetDword(key.get(), std::u16string(16384, u'n').c_str(), 1), ERROR_INVALID_PARAMETER},
  };
  for (const auto& c : refused) EXPECT_EQ(c.result, c.error) << c.what;
  // Two refused writes used this name; neither may have left a value behind.
  EXPECT_FALSE(ReadRegistryValue(HKEY_CURRENT_USER, u"Values", u"Bad"));

  // Values are deleted without regard to case, and the null name removes the default value that
  // was stored under it above.
  EXPECT_EQ(RegDeleteValueW(key.get(), u"text"), 0);
  EXPECT_EQ(RegDeleteValueW(key.get(), nullptr), 0);
  EXPECT_TRUE(w32layer::RegistryValueNames(HKEY_CURRENT_USER, u"Values").empty());
}

TEST_F(RegistryLayerTest, ConnectReachesOnlyTheLocalMachineAndTwoRoots) {
  w32layer::CreateRegistryKey(HKEY_LOCAL_MACHINE, u"SOFTWARE");
  w32layer::CreateRegistryKey(HKEY_USERS, u".DEFAULT");
  const std::u16string own = w32layer::LocalComputerName();
  std::u16string lower;
  // Lowers only the letters A to Z, which is enough to check that the machine name is compared
  // without case.
  for (char16_t c : own) lower += (c >= u'A' && c <= u'Z') ? char16_t(c - u'A' + u'a') : c;
  const std::u16string backslashed = u"\\\\" + lower;
  // Four ways to name the local machine: null, empty, the plain name, and the lower-case name
  // after two backslashes.
  const WCHAR* local[] = {nullptr, u"", own.c_str(), backslashed.c_str()};
  for (const WCHAR* machine : local) {
    SCOPED_TRACE(machine ? Show(machine) : "NULL");
    for (auto [root, child] : {std::pair{HKEY_LOCAL_MACHINE, u"SOFTWARE"}, std::pair{HKEY_USERS, u".DEFAULT"}}) {
      Key connected, sub;
      ASSERT_EQ(RegConnectRegistryW(machine, root, connected.out()), 0);
      // A connection yields a real handle and not the predefined root, so it has to be closed,
      // which the Key does. Opening a known child through it shows that it leads to the same hive.
      EXPECT_NE(connected.get(), root);
      EXPECT_EQ(Open(connected.get(), child, sub, KEY_READ), 0);
    }
    for (HKEY refused : {HKEY_CURRENT_USER, HKEY_CLASSES_ROOT, HKEY_CURRENT_CONFIG, HKEY_PERFORMANCE_DATA}) {
      Key none;
      EXPECT_EQ(RegConnectRegistryW(machine, refused, none.out()), ERROR_INVALID_HANDLE);
    }
  }
  // Another machine's name fails with or without the backslashes, and so do two backslashes with
  // no name after them.
  for (const WCHAR* remote : {u"\\\\ELSEWHERE", u"ELSEWHERE", u"\\\\"}) {
    Key none;
    EXPECT_EQ(RegConnectRegistryW(remote, HKEY_LOCAL_MACHINE, none.out()), ERROR_BAD_NETPATH);
    EXPECT_EQ(none.get(), nullptr);
  }
}

TEST_F(RegistryLayerTest, CloseTakesBackHandlesAndLeavesPredefinedKeys) {
  for (HKEY root : {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS,
                    HKEY_CURRENT_CONFIG, HKEY_PERFORMANCE_DATA})
    EXPECT_EQ(RegCloseKey(root), 0);
  EXPECT_EQ(RegCloseKey(nullptr), ERROR_INVALID_HANDLE);
  HKEY key = nullptr;
  // A bare handle is used because the test closes it itself; a Key would close it once more at the
  // end of the scope.
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Closing", 0, nullptr, 0, KEY_READ, nullptr, &key, nullptr), 0);
  EXPECT_EQ(LiveCount(Resource::RegistryKey), 1);
  EXPECT_EQ(RegCloseKey(key), 0);
  EXPECT_EQ(LiveCount(Resource::RegistryKey), 0);
  // The second close must be noticed as such. A closed handle is rejected and not taken for a live
  // one.
  EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
  // The root keys still work after being closed.
  Key again;
  EXPECT_EQ(Open(HKEY_CURRENT_USER, u"Closing", again), 0);
}

TEST_F(RegistryLayerTest, CallsAreTracedAndFailOnInjectedFaults) {
  w32layer::CreateRegistryKey(HKEY_CURRENT_USER, u"Software");
  // Recording starts after the key has been set up, since the list below must match the recorded
  // calls exactly.
  w32layer::TraceRecorder trace;
  Key key;
  ASSERT_EQ(Open(HKEY_CURRENT_USER, u"Software", key, KEY_READ | KEY_WRITE), 0);
  ASSERT_EQ(SetDword(key.get(), u"n", 5), 0);
  DWORD size = 0;
  ASSERT_EQ(RegQueryValueExW(key.get(), u"n", nullptr, nullptr, nullptr, &size), 0);
  const std::string k = Hex(key.get());
  // Access 0x2001F is KEY_READ (0x20019) combined with KEY_WRITE (0x20006). The value 5 appears as
  // its four bytes, low byte first, and the size pointer appears as the 0 it held on entry.
  EXPECT_EQ(trace.Calls(), (std::vector<std::string>{
                               "RegOpenKeyExW(HKEY_CURRENT_USER, \"Software\", 0, 0x2001F)",
                               "RegSetValueExW(" + k + ", \"n\", 0, 4, [05 00 00 00], 4)",
                               "RegQueryValueExW(" + k + ", \"n\", NULL, NULL, NULL, 0)",
                           }));

  {
    // The second read fails as a value that grew meanwhile would.
    w32layer::FaultInjection grew("RegQueryValueExW", 2, ERROR_MORE_DATA);
    DWORD value = 0;
    size = 4;
    EXPECT_EQ(RegQueryValueExW(key.get(), u"n", nullptr, nullptr, nullptr, &size), 0);
    EXPECT_EQ(RegQueryValueExW(key.get(), u"n", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
              ERROR_MORE_DATA);
    // An injected failure must look like a real one to the caller, so no data may have reached the
    // buffer.
    EXPECT_EQ(value, 0u);
  }
  {
    w32layer::FaultInjection refused("RegCreateKeyExW", 1, ERROR_ACCESS_DENIED);
    Key sub;
    EXPECT_EQ(Create(key.get(), u"Sub", sub), ERROR_ACCESS_DENIED);
    // The one live handle is the key opened at the start of the test. The refused create neither
    // opened a handle nor made the key.
    EXPECT_EQ(LiveCount(Resource::RegistryKey), 1);
    EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, u"Software\\Sub"));
  }
}

TEST_F(RegistryLayerTest, HooksRunOnceJustBeforeTheirCall) {
  w32layer::WriteRegistryValue(HKEY_CURRENT_USER, u"Hooked", u"n", REG_DWORD, Bytes({1, 0, 0, 0}));
  Key key;
  ASSERT_EQ(Open(HKEY_CURRENT_USER, u"Hooked", key, KEY_READ), 0);
  int runs = 0;
  // The hook is tied to the second query and changes the value's type from REG_DWORD to
  // REG_BINARY. It writes through the helper, because the handle in this test has only KEY_READ.
  w32layer::CallHook hook("RegQueryValueExW", 2, [&] {
    ++runs;
    w32layer::WriteRegistryValue(HKEY_CURRENT_USER, u"Hooked", u"n", REG_BINARY, Bytes({2, 0, 0, 0}));
  });
  std::vector<DWORD> types;
  for (int i = 0; i < 3; ++i) {
    DWORD type = 0;
    EXPECT_EQ(RegQueryValueExW(key.get(), u"n", nullptr, &type, nullptr, nullptr), 0);
    types.push_back(type);
  }
  // The first query runs before the hook. The second already sees the change, so the hook ran
  // ahead of it, and the third sees the lasting result without a further run.
  EXPECT_EQ(types, (std::vector<DWORD>{REG_DWORD, REG_BINARY, REG_BINARY}));
  EXPECT_EQ(runs, 1);
}

// 64-bit hosts may pass a root zero-extended rather than sign-extended; Windows takes
// both, and so does every call here.
TEST_F(RegistryLayerTest, RootsAreTakenInEitherForm) {
  // Passing through a DWORD drops the upper half, so 0xFFFFFFFF80000001 becomes 0x80000001 with
  // zeros above it.
  const auto zero_extended = [](HKEY root) {
    return reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(root))));
  };
  w32layer::TraceRecorder trace;
  Key created, opened, connected;
  ASSERT_EQ(Create(zero_extended(HKEY_CURRENT_USER), u"Zero", created), 0);
  ASSERT_EQ(SetDword(zero_extended(HKEY_CURRENT_USER), u"root value", 3), 0);
  EXPECT_TRUE(ReadRegistryValue(HKEY_CURRENT_USER, u"", u"root value"));
  EXPECT_EQ(Open(HKEY_CURRENT_USER, u"Zero", opened), 0);
  EXPECT_EQ(RegConnectRegistryW(nullptr, zero_extended(HKEY_LOCAL_MACHINE), connected.out()), 0);
  // The compared prefix is 34 characters: 16 for the call name and its bracket, 17 for the root's
  // name and one for the comma. The trace must name the root even when it came zero-extended.
  EXPECT_EQ(trace.CallsOf("RegCreateKeyExW")[0].substr(0, 34), "RegCreateKeyExW(HKEY_CURRENT_USER,");
  for (HKEY other : {HKEY_CLASSES_ROOT, HKEY_PERFORMANCE_DATA, HKEY_CURRENT_CONFIG})
    EXPECT_EQ(RegCloseKey(zero_extended(other)), 0);  // predefined: nothing to close
  EXPECT_TRUE(RegistryKeyExists(zero_extended(HKEY_CURRENT_USER), u"Zero"));
  // Any other upper half is no predefined key.
  const auto odd = reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x0000000180000001ULL));
  Key none;
  EXPECT_EQ(Open(odd, u"Zero", none), ERROR_INVALID_HANDLE);
}

// A fresh registry is laid out as a fresh system's: the hives below HKEY_LOCAL_MACHINE
// and HKEY_USERS are there, and no call adds to them or takes them away.
TEST_F(RegistryLayerTest, TheMachineAndUsersStartWithTheirHives) {
  EXPECT_EQ(RegistrySubKeyNames(HKEY_LOCAL_MACHINE, u""), (std::vector<std::u16string>{u"SOFTWARE", u"SYSTEM"}));
  EXPECT_EQ(RegistrySubKeyNames(HKEY_USERS, u""), std::vector<std::u16string>{u".DEFAULT"});
  for (HKEY empty : {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_CURRENT_CONFIG})
    EXPECT_TRUE(RegistrySubKeyNames(empty, u"").empty());
  Key vendor, hive;
  // Below a hive, keys can be created and deleted as usual, and the hive itself is found without
  // regard to case.
  EXPECT_EQ(Create(HKEY_LOCAL_MACHINE, u"Software\\Vendor", vendor), 0);
  EXPECT_EQ(Create(HKEY_USERS, u".DEFAULT\\Software", hive), 0);
  Key refused;
  EXPECT_EQ(Create(HKEY_LOCAL_MACHINE, u"HARDWARE2", refused), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"SYSTEM"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteKeyW(HKEY_USERS, u".DEFAULT\\Software"), 0);
  // The hive has no sub-key any more, since Software was just deleted, so the refusal is due to
  // its being a hive.
  EXPECT_EQ(RegDeleteKeyW(HKEY_USERS, u".DEFAULT"), ERROR_ACCESS_DENIED);
  // The reset removes what the test added inside the hive and leaves the hive itself in place.
  w32layer::ResetRegistry();
  EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Vendor"));
  EXPECT_TRUE(RegistryKeyExists(HKEY_LOCAL_MACHINE, u"SOFTWARE"));
}

TEST_F(RegistryLayerTest, VolatileKeysTakeOnlyVolatileChildren) {
  Key temporary, child, lasting;
  ASSERT_EQ(Create(HKEY_CURRENT_USER, u"Temporary", temporary, KEY_ALL_ACCESS, nullptr, REG_OPTION_VOLATILE), 0);
  // The same call with REG_OPTION_VOLATILE succeeds on the next line, so only the missing option
  // is at fault here. The list of sub-keys then confirms that the refused key was not created.
  EXPECT_EQ(Create(temporary.get(), u"Lasting", lasting), ERROR_CHILD_MUST_BE_VOLATILE);
  EXPECT_EQ(Create(temporary.get(), u"Child", child, KEY_ALL_ACCESS, nullptr, REG_OPTION_VOLATILE), 0);
  EXPECT_EQ(RegistrySubKeyNames(HKEY_CURRENT_USER, u"Temporary"), std::vector<std::u16string>{u"Child"});
}

TEST_F(RegistryLayerTest, ConcurrentCallsKeepTheTreeWhole) {
  constexpr int kThreads = 8, kKeys = 40;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t] {
      // Each thread works in a branch of its own, TA to TH, but they may all try to create Shared
      // at the same time. Exactly one Shared with eight children must come out.
      const std::u16string base = u"Shared\\T" + std::u16string(1, char16_t(u'A' + t));
      for (int i = 0; i < kKeys; ++i) {
        Key key;
        const std::u16string path = base + u"\\K" + Widen(std::to_string(i));
        // The thread just stops on a failure. An even-numbered key it did not create is then
        // missing from the counts taken after the join.
        if (Create(HKEY_CURRENT_USER, path.c_str(), key) != 0) return;
        SetDword(key.get(), u"i", static_cast<DWORD>(i));
        // Odd keys are deleted again through their own handles while other threads are changing
        // the tree. Of K0 to K39, the 20 even ones remain.
        if (i % 2) RegDeleteKeyW(key.get(), u"");
      }
    });
  for (auto& t : threads) t.join();
  ASSERT_EQ(RegistrySubKeyNames(HKEY_CURRENT_USER, u"Shared").size(), static_cast<std::size_t>(kThreads));
  for (int t = 0; t < kThreads; ++t) {
    const std::u16string base = u"Shared\\T" + std::u16string(1, char16_t(u'A' + t));
    EXPECT_EQ(RegistrySubKeyNames(HKEY_CURRENT_USER, base).size(), static_cast<std::size_t>(kKeys / 2));
    // K38 is the last even key of its branch. Its value shows that the data written also ended up
    // under the right key.
    EXPECT_EQ(ReadRegistryValue(HKEY_CURRENT_USER, base + u"\\K38", u"i"), (RegistryValue{REG_DWORD, Bytes({38, 0, 0, 0})}));
  }
}

// ---- Saving to a hive file ----

class RegistrySaveTest : public RegistryLayerTest {
 protected:
  void SetUp() override {
    RegistryLayerTest::SetUp();
    // The temporary drive takes the place of C:, so a path such as C:\saved.hiv leads to a file
    // the test can reach through HostPath.
    drive_ = std::make_unique<w32layer::TemporaryDrive>('C');
  }
  void TearDown() override {
    // The drive goes before the base class is torn down. HostPath uses it, so no host path can be
    // asked for after this point.
    drive_.reset();
    RegistryLayerTest::TearDown();
  }
  std::string HostPath(const char* relative) const { return drive_->HostPath(relative); }

  // The file as hivexregedit exports it; empty when it cannot be read.
  std::string Export(const std::string& host_path) const {
    // Errors are merged into the output so that the tool's own message ends up in the returned
    // text. The single quotes keep the shell from interpreting the path and the root key's
    // backslash.
    const std::string command = "hivexregedit --export '" + host_path + "' '\\' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return {};
    std::string text;
    char chunk[4096];
    while (size_t n = fread(chunk, 1, sizeof chunk, pipe)) text.append(chunk, n);
    // A non-zero exit, which is also what the shell gives when the tool is not installed, returns
    // a marked text with the output, so a failed comparison shows the reason.
    return pclose(pipe) == 0 ? text : "hivexregedit failed: " + text;
  }

 private:
  std::unique_ptr<w32layer::TemporaryDrive> drive_;
};

TEST_F(RegistrySaveTest, SavesTheKeyWithItsWholeSubTree) {
  using w32layer::WriteRegistryValue;
  WriteRegistryValue(HKEY_CURRENT_USER, u"Software\\Saved", u"Number", REG_DWORD, Bytes({0x78, 0x56, 0x34, 0x12}));
  WriteRegistryValue(HKEY_CURRENT_USER, u"Software\\Saved", u"", REG_SZ, Text(u"top"));
  // The explicit length of 3 keeps the zero between a and b, where a literal alone would end. With
  // two terminators that makes five units, the ten bytes expected in the export.
  WriteRegistryValue(HKEY_CURRENT_USER, u"Software\\Saved\\Child", u"List", REG_MULTI_SZ, Text(std::u16string_view(u"a\0b", 3), 2));
  WriteRegistryValue(HKEY_CURRENT_USER, u"Software\\Saved\\Child\\Grandchild", u"Raw", REG_BINARY, Bytes({0xDE, 0xAD}));
  // A neighbour of the saved key, there to show that the export stays within the chosen sub-tree.
  WriteRegistryValue(HKEY_CURRENT_USER, u"Software\\Sibling", u"Outside", REG_DWORD, Bytes({1, 0, 0, 0}));
  Key saved, temporary;
  ASSERT_EQ(Open(HKEY_CURRENT_USER, u"Software\\Saved", saved, KEY_READ), 0);
  // A volatile key inside the saved tree. It is absent from the expected text, since such keys are
  // not written to the file.
  ASSERT_EQ(Create(saved.get(), u"Temporary", temporary, KEY_ALL_ACCESS, nullptr, REG_OPTION_VOLATILE), 0);

  // Saving depends on the backup privilege and not only on the handle, which has just KEY_READ
  // here. The privilege must stay enabled until the save has been made.
  w32layer::ScopedProcessPrivilege backup(SE_BACKUP_NAME, w32layer::PrivilegeState::Enabled);
  ASSERT_EQ(RegSaveKeyExW(saved.get(), u"C:\\saved.hiv", nullptr, REG_LATEST_FORMAT), 0);
  const std::string text = Export(HostPath("saved.hiv"));
  // The saved key becomes the root of the file, so its own name and the path above it do not
  // appear. The DWORD bytes 78 56 34 12 are shown as 12345678.
  EXPECT_EQ(text,
            "Windows Registry Editor Version 5.00\n\n"
            "[\\]\n"
            "@=hex(1):74,00,6f,00,70,00,00,00\n"
            "\"Number\"=dword:12345678\n\n"
            "[\\Child]\n"
            "\"List\"=hex(7):61,00,00,00,62,00,00,00,00,00\n\n"
            "[\\Child\\Grandchild]\n"
            "\"Raw\"=hex(3):de,ad\n\n");
}

TEST_F(RegistrySaveTest, RefusesWithoutThePrivilegeAndOverAnExistingFile) {
  w32layer::WriteRegistryValue(HKEY_CURRENT_USER, u"Saved", u"v", REG_DWORD, Bytes({1, 0, 0, 0}));
  // Holding the privilege is not enough; it must also be enabled. In both states the call has to
  // fail before it creates the file.
  for (auto state : {w32layer::PrivilegeState::NotHeld, w32layer::PrivilegeState::Disabled}) {
    w32layer::ScopedProcessPrivilege backup(SE_BACKUP_NAME, state);
    EXPECT_EQ(RegSaveKeyExW(HKEY_CURRENT_USER, u"C:\\refused.hiv", nullptr, REG_LATEST_FORMAT),
              ERROR_PRIVILEGE_NOT_HELD);
    EXPECT_FALSE(std::filesystem::exists(HostPath("refused.hiv")));
  }

  w32layer::ScopedProcessPrivilege backup(SE_BACKUP_NAME, w32layer::PrivilegeState::Enabled);
  // The temporary stream is destroyed at the end of this statement, so the text is written out and
  // the file closed before the save is tried.
  std::ofstream(HostPath("existing.hiv")) << "keep me";
  // Each row has a single thing wrong with it while the privilege is enabled, so the error points
  // to that one cause. File names are compared without case, as the first row shows.
  const struct {
    const char* what;
    const WCHAR* file;
    DWORD flags;
    LONG error;
  } refused[] = {
      {"existing file, other case", u"C:\\EXISTING.HIV", REG_LATEST_FORMAT, ERROR_ALREADY_EXISTS},
      {"missing directory", u"C:\\missing\\out.hiv", REG_LATEST_FORMAT, ERROR_PATH_NOT_FOUND},
      {"no file", nullptr, REG_LATEST_FORMAT, ERROR_INVALID_PARAMETER},
      {"unknown flags", u"C:\\out.hiv", 3, ERROR_INVALID_PARAMETER},
  };
  for (const auto& c : refused) EXPECT_EQ(RegSaveKeyExW(HKEY_CURRENT_USER, c.file, nullptr, c.flags), c.error) << c.what;
  // Read back through the host path, the old content shows that the refused save neither truncated
  // nor replaced the file.
  std::ifstream kept(HostPath("existing.hiv"));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "keep me");
  EXPECT_FALSE(std::filesystem::exists(HostPath("out.hiv")));
  EXPECT_EQ(RegSaveKeyExW(nullptr, u"C:\\out.hiv", nullptr, REG_LATEST_FORMAT), ERROR_INVALID_HANDLE);
}

}  // namespace
