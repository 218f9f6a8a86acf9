// Single registry calls, each beside the work it stands for: a handle looked up in a map
// under a lock and a few names read or one removed. And the deletion of a flat key's
// sub-keys at three sizes, to show how it grows.
#include <KPRegistry64.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "cases.h"

namespace bench {
namespace {

constexpr int kSubKeys = 10;
// A single call on our layer should cost no more than this; under Wine the figures are
// the system's, shown and not judged.
#ifdef _WIN32
constexpr double kMostPerCall = 0;
#else
constexpr double kMostPerCall = 150;
#endif

HKEY Create(HKEY parent, const WideString& name) {
  HKEY key = nullptr;
  Check(RegCreateKeyExW(parent, name.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) == ERROR_SUCCESS,
        "RegCreateKeyExW " + Show(name));
  return key;
}

WideString SubKeyName(int i) { return Widen("sub-key " + std::to_string(i)); }

// The least a registry call does: find the handle's key in a map under a lock, then
// read or change its sorted list of sub-key names.
struct Model {
  struct Key {
    std::vector<WideString> subkeys;  // sorted
  };
  std::mutex mutex;
  std::map<ULONG_PTR, Key> handles;
  ULONG_PTR handle = 0x1234;

  Key& Find() { return handles.find(handle)->second; }
};

struct CallState {
  HKEY key = nullptr;      // kSubKeys sub-keys and as many values
  HKEY deletions = nullptr;  // gets kSubKeys sub-keys before each run that deletes them
  std::vector<WideString> names;  // of the sub-keys
  Model model;
  ~CallState() {
    RegCloseKey(key);
    RegCloseKey(deletions);
  }
};

void Fill(Model& model) {
  auto& key = model.handles[model.handle];
  key.subkeys.clear();
  for (int i = 0; i < kSubKeys; ++i) key.subkeys.push_back(SubKeyName(i));
  std::sort(key.subkeys.begin(), key.subkeys.end());
}

Cases SingleCalls(const Context& context) {
  auto s = std::make_shared<CallState>();
  s->key = Create(context.scratch.Key(), Widen("calls"));
  s->deletions = Create(context.scratch.Key(), Widen("deletions"));
  for (int i = 0; i < kSubKeys; ++i) {
    RegCloseKey(Create(s->key, SubKeyName(i)));
    const DWORD number = static_cast<DWORD>(i);
    Check(RegSetValueExW(s->key, SubKeyName(i).c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                         sizeof number) == ERROR_SUCCESS,
          "RegSetValueExW");
  }
  Fill(s->model);
  for (int i = 0; i < kSubKeys; ++i) s->names.push_back(SubKeyName(i));

  Cases cases;
  Comparison c;
  c.family = "registry calls";
  c.most_ns = kMostPerCall;

  c.name = "RegQueryInfoKeyW, sub-keys and longest name of 10 vs map look-up and scan of 10 names";
  c.library.run = [s] {
    DWORD subkeys = 0, longest = 0;
    Check(RegQueryInfoKeyW(s->key, nullptr, nullptr, nullptr, &subkeys, &longest, nullptr, nullptr, nullptr, nullptr,
                           nullptr, nullptr) == ERROR_SUCCESS &&
              subkeys == kSubKeys,
          "RegQueryInfoKeyW");
    KeepAlive(longest);
  };
  c.bare.run = [s] {
    std::lock_guard lock(s->model.mutex);
    const Model::Key& key = s->model.Find();
    std::size_t longest = 0;
    for (const WideString& name : key.subkeys) longest = std::max(longest, name.size());
    KeepAlive(longest);
    KeepAlive(key.subkeys.size());
  };
  cases.push_back(c);

  c.name = "RegEnumKeyW, each of 10 in turn vs map look-up and copy of the name";
  c.library.run = [s, index = DWORD{0}]() mutable {
    WCHAR name[64];
    Check(RegEnumKeyW(s->key, index, name, 64) == ERROR_SUCCESS, "RegEnumKeyW");
    index = (index + 1) % kSubKeys;
    KeepAlive(name[0]);
  };
  c.bare.run = [s, index = std::size_t{0}]() mutable {
    WCHAR name[64];
    std::lock_guard lock(s->model.mutex);
    const WideString& found = s->model.Find().subkeys[index];
    std::copy(found.begin(), found.end(), name);
    name[found.size()] = 0;
    index = (index + 1) % kSubKeys;
    KeepAlive(name[0]);
  };
  cases.push_back(c);

  // A run deletes every sub-key, the last first as a walk does; the table gives one call.
  c.name = "RegDeleteKeyW, each of 10 sub-keys by name vs map look-up and removal of the name";
  c.repeatable = false;
  c.calls_per_run = kSubKeys;
  c.library.setup = [s] {
    for (const WideString& name : s->names) RegCloseKey(Create(s->deletions, name));
  };
  c.library.run = [s] {
    for (int i = kSubKeys - 1; i >= 0; --i)
      Check(RegDeleteKeyW(s->deletions, s->names[i].c_str()) == ERROR_SUCCESS, "RegDeleteKeyW");
  };
  c.bare.setup = [s] { Fill(s->model); };
  c.bare.run = [s] {
    for (int i = kSubKeys - 1; i >= 0; --i) {
      std::lock_guard lock(s->model.mutex);
      auto& subkeys = s->model.Find().subkeys;
      subkeys.erase(std::lower_bound(subkeys.begin(), subkeys.end(), s->names[i]));
    }
  };
  cases.push_back(c);
  return cases;
}

// A key with n sub-keys and nothing below them, deleted by the library's walk and by
// RegDeleteTreeW.
struct FlatState {
  HKEY key = nullptr;
  std::vector<WideString> names;
  ~FlatState() { RegCloseKey(key); }
};

Cases FlatKeys(const Context& context) {
  Cases cases;
  const std::vector<int> sizes = context.options.smoke ? std::vector<int>{3} : std::vector<int>{100, 1000, 10000};
  for (int n : sizes) {
    auto s = std::make_shared<FlatState>();
    s->key = Create(context.scratch.Key(), Widen("flat " + std::to_string(n)));
    for (int i = 0; i < n; ++i) s->names.push_back(SubKeyName(i));
    Comparison c;
    c.family = "registry calls";
    c.name = "KPREG_DeleteSubKeysW, flat key of " + std::to_string(n) + " vs RegDeleteTreeW(key, NULL)";
    c.series = "flat key: KPREG_DeleteSubKeysW vs RegDeleteTreeW";
    c.size = n;
    c.repeatable = false;
    c.library.setup = c.bare.setup = [s] {
      for (const WideString& name : s->names) RegCloseKey(Create(s->key, name));
    };
    c.library.run = [s] { Check(KPREG_DeleteSubKeysW(s->key) == 1, "KPREG_DeleteSubKeysW"); };
    c.bare.run = [s] { Check(RegDeleteTreeW(s->key, nullptr) == ERROR_SUCCESS, "RegDeleteTreeW"); };
    cases.push_back(c);
  }
  return cases;
}

}  // namespace

Cases RegistryCallCases(const Context& context) {
  Cases cases = SingleCalls(context);
  for (Comparison& c : FlatKeys(context)) cases.push_back(std::move(c));
  return cases;
}

}  // namespace bench
