// Deleting a key only when it is empty, both widths: empty keys go, keys with sub-keys or
// values stay, roots, hives and links are refused, the last error says why; and against
// a writer that keeps adding and removing sub-keys with values, nothing it made is lost.
#include <KPRegistry64.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "behaviour/last_error_result.h"
#include "behaviour/registry_test_key.h"

namespace {

using registry_links::ExistsAsItself;
using registry_links::FullName;
using registry_links::MakeLink;

constexpr DWORD kKept = kUntouchedError;

template <class Ch>
struct Forms;
template <>
struct Forms<WCHAR> {
  static constexpr auto DeleteKeyIfEmpty = KPREG_DeleteKeyIfEmptyW;
};
template <>
struct Forms<char> {
  static constexpr auto DeleteKeyIfEmpty = KPREG_DeleteKeyIfEmptyA;
};

template <class Ch>
class RegistryEmptyDeletion : public ::testing::Test {
 protected:
  RegistryTestKey key_;
};
using Widths = ::testing::Types<WCHAR, char>;
TYPED_TEST_SUITE(RegistryEmptyDeletion, Widths);

struct DeleteCase {
  const char* what;
  const char* make;    // a sub-key made below the test key first ("": none)
  const char* value;   // a value given to `make` ("(none)": none; "": the unnamed one)
  const char* subkey;  // the name passed, below the test key
  uint64_t flag;
  DWORD error;
  bool stays;  // whether `make` is still there afterwards
};

const DeleteCase kCases[] = {
    {"an empty key", "empty", "(none)", "empty", 1, kKept, false},
    {"a deeper empty key", "a\\b", "(none)", "a\\b", 1, kKept, false},
    {"a key with a sub-key", "parent\\child", "(none)", "parent", 0, ERROR_KEY_HAS_CHILDREN, true},
    {"a key with a value", "valued", "v", "valued", 0, ERROR_KEY_HAS_CHILDREN, true},
    {"a key with only the unnamed value", "unnamed", "", "unnamed", 0, ERROR_KEY_HAS_CHILDREN, true},
    {"a missing key", "", "(none)", "missing", 0, ERROR_FILE_NOT_FOUND, false},
};

TYPED_TEST(RegistryEmptyDeletion, DeletesOnlyEmptyKeys) {
  using Ch = TypeParam;
  for (const DeleteCase& c : kCases) {
    SCOPED_TRACE(c.what);
    RegistryTestKey key;
    if (*c.make) key.Make(c.make);
    if (std::string(c.value) != "(none)") key.SetNumber(c.make, c.value, 1);
    const auto subkey = InWidth<Ch>(c.subkey);
    const FlagAndError result =
        WithLastError([&] { return Forms<Ch>::DeleteKeyIfEmpty(key.Key(), subkey.c_str()); });
    EXPECT_EQ(result.flag, c.flag);
    EXPECT_EQ(result.error, c.error);
    if (*c.make) {
      EXPECT_EQ(key.Exists(c.make), c.stays);
    }
  }
}

// With no sub-key name, the key of the handle itself.
TYPED_TEST(RegistryEmptyDeletion, TheKeyItself) {
  this->key_.Make("self");
  HKEY self = nullptr;
  ASSERT_EQ(RegOpenKeyExW(this->key_.Key(), Widen("self").c_str(), 0, KEY_ALL_ACCESS, &self), ERROR_SUCCESS);
  EXPECT_EQ(Forms<TypeParam>::DeleteKeyIfEmpty(self, nullptr), 1);
  RegCloseKey(self);
  EXPECT_FALSE(this->key_.Exists("self"));
}

// Roots, hive roots and the keys above them are refused before anything is asked of the
// system's deletion; a NULL key, an empty narrow name.
TYPED_TEST(RegistryEmptyDeletion, RefusesRootsAndHives) {
  using Ch = TypeParam;
  struct Refused {
    HKEY key;
    const char* subkey;
    DWORD error;
  };
  const Refused refused[] = {
      {HKEY_CURRENT_USER, "(null)", ERROR_ACCESS_DENIED},
      {HKEY_LOCAL_MACHINE, "(null)", ERROR_ACCESS_DENIED},
      {HKEY_LOCAL_MACHINE, "SOFTWARE", ERROR_ACCESS_DENIED},
      {HKEY_USERS, ".DEFAULT", ERROR_ACCESS_DENIED},
      {HKEY_CURRENT_USER, "Software", ERROR_ACCESS_DENIED},
      {nullptr, "(null)", ERROR_INVALID_HANDLE},
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.subkey);
    const auto subkey = InWidth<Ch>(r.subkey);
    const FlagAndError result = WithLastError([&] { return Forms<Ch>::DeleteKeyIfEmpty(r.key, Arg(subkey)); });
    EXPECT_EQ(result.flag, 0u);
    EXPECT_EQ(result.error, r.error);
  }
  if constexpr (sizeof(Ch) == 1) {
    EXPECT_EQ(WithLastError([&] { return KPREG_DeleteKeyIfEmptyA(this->key_.Key(), ""); }).error,
              static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
}

// A link holds the name of its target as a value: it is never empty, and the empty key
// it leads to stays too.
TEST(RegistryEmptyDeletionLinks, NeitherLinkNorTarget) {
  RegistryTestKey key;
  key.Make("target");
  HKEY target = nullptr;
  ASSERT_EQ(RegOpenKeyExW(key.Key(), Widen("target").c_str(), 0, KEY_READ, &target), ERROR_SUCCESS);
  const WideString target_name = FullName(target);
  RegCloseKey(target);
  MakeLink(key.Key(), Widen("link"), target_name);

  const FlagAndError result = WithLastError([&] { return KPREG_DeleteKeyIfEmptyW(key.Key(), Widen("link").c_str()); });
  EXPECT_EQ(result.flag, 0u);
  EXPECT_EQ(result.error, static_cast<DWORD>(ERROR_KEY_HAS_CHILDREN));
  EXPECT_TRUE(ExistsAsItself(key.Key(), Widen("link")));
  EXPECT_TRUE(ExistsAsItself(key.Key(), Widen("target")));
}

// An uninstaller deletes the shared vendor key whenever it is empty, while an installer
// keeps adding a product below it, with a value in the product, checking it and removing
// it again. The installer makes its values only in its own sub-keys, which the deletion's
// one step never takes: nothing it made is ever lost. The vendor key is the uninstaller's
// to make again after each deletion.
TEST(RegistryEmptyDeletionRace, NeverLosesWhatTheWriterMade) {
  RegistryTestKey key;
  key.Make("vendor");
  const WideString vendor = Widen("vendor"), product = Widen("product"), installed = Widen("installed"),
                   product_path = Widen("vendor\\product");
  std::atomic<bool> done{false};
  std::atomic<int> made{0}, lost{0};
  std::thread installer([&] {
    // Rounds until 150 products were made: a deleter that wins many rounds in a row
    // leaves nothing made in a fixed number of them.
    for (int round = 0; made < 150 && round < 100000; ++round) {
      HKEY parent = nullptr;
      // As an installer does, it makes the vendor key when it is gone: a deleter that is
      // never preempted but between its deletion and the key's return (valgrind's
      // scheduler) would otherwise leave no round anything to make.
      if (RegCreateKeyExW(key.Key(), vendor.c_str(), 0, nullptr, 0, KEY_CREATE_SUB_KEY, nullptr, &parent, nullptr) !=
          ERROR_SUCCESS)
        continue;
      HKEY child = nullptr;
      const LSTATUS created =
          RegCreateKeyExW(parent, product.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &child, nullptr);
      RegCloseKey(parent);
      if (created != ERROR_SUCCESS) continue;  // the vendor key went first: nothing was made
      const DWORD one = 1;
      const bool set = RegSetValueExW(child, installed.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one),
                                      sizeof one) == ERROR_SUCCESS;
      RegCloseKey(child);
      if (!set) {
        ++lost;
        continue;
      }
      ++made;
      if (!key.Get("vendor\\product", "installed")) ++lost;
      RegDeleteKeyW(key.Key(), product_path.c_str());
    }
    done = true;
  });
  int deleted = 0;
  while (!done) {
    const FlagAndError result = WithLastError([&] { return KPREG_DeleteKeyIfEmptyW(key.Key(), vendor.c_str()); });
    if (result.flag) {
      ++deleted;
      key.Make("vendor");
      continue;
    }
    // The product was there at the deletion's step, also when the installer has removed
    // it again since; only this thread deletes the vendor key.
    EXPECT_EQ(result.error, static_cast<DWORD>(ERROR_KEY_HAS_CHILDREN));
  }
  installer.join();
  EXPECT_EQ(lost, 0);
  EXPECT_GT(made, 0);
  // Once the installer is done, the vendor key is empty and goes.
  EXPECT_EQ(KPREG_DeleteKeyIfEmptyW(key.Key(), vendor.c_str()), 1);
  EXPECT_FALSE(key.Exists("vendor"));
  std::printf("deleted while the installer ran: %d, products made: %d\n", deleted, made.load());
}

// A writer makes a sub-key of the vendor key and deletes it again at once through its
// handle, over and over, as a product's short-lived state would. Each deletion of the
// vendor key either goes (the key empty at its step) or is refused for the sub-key, which
// it names, also when the sub-key is gone again by the time the call returns. The writer
// makes the vendor key again after each deletion.
TEST(RegistryEmptyDeletionRace, ASubKeyThatComesAndGoesIsTheReason) {
  using Delete = LONG(WINAPI*)(HANDLE);
  const auto remove = registry_links::Ntdll<Delete>("NtDeleteKey");
  ASSERT_NE(remove, nullptr);
  RegistryTestKey key;
  const WideString vendor = Widen("vendor"), state = Widen("state");
  const auto make_vendor = [&] {
    HKEY parent = nullptr;
    RegCreateKeyExW(key.Key(), vendor.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &parent, nullptr);
    return parent;
  };
  HKEY parent = make_vendor();
  ASSERT_NE(parent, nullptr);
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int round = 0; round < 1500; ++round) {
      HKEY made = nullptr;
      const LSTATUS status =
          RegCreateKeyExW(parent, state.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &made, nullptr);
      if (status == ERROR_SUCCESS) {
        remove(made);
        RegCloseKey(made);
      } else if (status == ERROR_KEY_DELETED) {
        RegCloseKey(parent);
        parent = make_vendor();
        if (!parent) break;
      }
    }
    done = true;
  });
  int deleted = 0, refused = 0, other = 0;
  DWORD first_other = 0;
  while (!done) {
    const FlagAndError result = WithLastError([&] { return KPREG_DeleteKeyIfEmptyW(key.Key(), vendor.c_str()); });
    if (result.flag) {
      ++deleted;
    } else if (result.error == ERROR_KEY_HAS_CHILDREN) {
      ++refused;
    } else if (result.error != ERROR_FILE_NOT_FOUND) {  // between a deletion and the writer's next key
      if (other++ == 0) first_other = result.error;
    }
  }
  writer.join();
  if (parent) RegCloseKey(parent);
  EXPECT_EQ(other, 0) << "the first with last error " << first_other;
  std::printf("vendor key deleted %d times, refused for a sub-key %d times, %d other answers\n", deleted, refused,
              other);
}

}  // namespace
