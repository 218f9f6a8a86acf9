// Save plus load of each value kind, against RegSetValueExW plus RegQueryValueExW of the
// same data on the same key. A load reads the value twice, its type and size first and
// then its data, so the baseline does too; the single read is shown beside it.
#include <KPRegistry64.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cases.h"

namespace bench {
namespace {

struct Kind {
  const char* name;
  DWORD type;
  std::vector<BYTE> data;  // what is stored
  std::function<bool(HKEY, LPCWSTR, const std::vector<BYTE>&)> save;
  std::function<bool(HKEY, LPCWSTR, std::vector<BYTE>&)> load;  // into a buffer of the stored size
};

std::vector<BYTE> Bytes(const WideString& units) {
  const auto* p = reinterpret_cast<const BYTE*>(units.data());
  return std::vector<BYTE>(p, p + units.size() * sizeof(WCHAR));
}

LPCWSTR Units(const std::vector<BYTE>& data) { return reinterpret_cast<LPCWSTR>(data.data()); }
LPWSTR Units(std::vector<BYTE>& data) { return reinterpret_cast<LPWSTR>(data.data()); }
DWORD Chars(const std::vector<BYTE>& data) { return static_cast<DWORD>(data.size() / sizeof(WCHAR)); }

std::vector<Kind> Kinds() {
  const auto load_text = [](HKEY key, LPCWSTR name, std::vector<BYTE>& out) {
    return KPREG_LoadStringW(key, nullptr, name, Units(out), Chars(out)) == 1;
  };
  std::vector<BYTE> binary(64);
  for (std::size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<BYTE>(i * 7);
  DWORD number = 0x12345678;
  const auto* number_bytes = reinterpret_cast<const BYTE*>(&number);
  return {
      {"number", REG_DWORD, std::vector<BYTE>(number_bytes, number_bytes + 4),
       [](HKEY key, LPCWSTR name, const std::vector<BYTE>& data) {
         return KPREG_SaveNumberW(key, nullptr, name, *reinterpret_cast<const DWORD*>(data.data())) == 1;
       },
       [](HKEY key, LPCWSTR name, std::vector<BYTE>& out) {
         return KPREG_LoadNumberW(key, nullptr, name, reinterpret_cast<DWORD*>(out.data())) == 1;
       }},
      {"string", REG_SZ, Bytes(Widen(std::string("C:\\Program Files\\Vendor Name\\Product") + '\0')),
       [](HKEY key, LPCWSTR name, const std::vector<BYTE>& data) {
         return KPREG_SaveStringW(key, nullptr, name, Units(data)) == 1;
       },
       load_text},
      {"expandable string", REG_EXPAND_SZ, Bytes(Widen(std::string("%ProgramFiles%\\Vendor Name\\Product") + '\0')),
       [](HKEY key, LPCWSTR name, const std::vector<BYTE>& data) {
         return KPREG_SaveExpandedStringW(key, nullptr, name, Units(data)) == 1;
       },
       load_text},
      {"multi-string", REG_MULTI_SZ, Bytes(Widen(std::string("first\0second\0third\0\0", 20))),
       [](HKEY key, LPCWSTR name, const std::vector<BYTE>& data) {
         return KPREG_SaveMultiStringW(key, nullptr, name, Units(data)) == 1;
       },
       load_text},
      {"binary", REG_BINARY, binary,
       [](HKEY key, LPCWSTR name, const std::vector<BYTE>& data) {
         return KPREG_SaveBinaryW(key, nullptr, name, data.data(), static_cast<DWORD>(data.size())) == 1;
       },
       [](HKEY key, LPCWSTR name, std::vector<BYTE>& out) {
         return KPREG_LoadBinaryW(key, nullptr, name, out.data(), static_cast<DWORD>(out.size())) == 1;
       }},
  };
}

// A load into a new block against the least such a load does: the size, a block of it,
// the data into the block; both free the block.
Comparison LoadNewBinaryCase(HKEY key, DWORD bytes) {
  const WideString name = Widen("value large binary");
  std::vector<BYTE> data(bytes);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<BYTE>(i * 13);
  Check(RegSetValueExW(key, name.c_str(), 0, REG_BINARY, data.data(), bytes) == ERROR_SUCCESS, "RegSetValueExW");
  Comparison c;
  c.family = "registry values";
  c.name = "KPREG_LoadNewBinaryW, " + std::to_string(bytes / 1024) + " KiB vs RegQueryValueExW (size) + HeapAlloc + "
           "RegQueryValueExW (data)";
  c.library.run = [=] {
    BYTE* block = nullptr;
    DWORD size = 0;
    Check(KPREG_LoadNewBinaryW(key, nullptr, name.c_str(), &block, &size) == 1 && size == bytes, "KPREG_LoadNewBinaryW");
    KeepAlive(block[size - 1]);
    HeapFree(GetProcessHeap(), 0, block);
  };
  c.bare.run = [=] {
    DWORD size = 0;
    Check(RegQueryValueExW(key, name.c_str(), nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS, "size");
    auto* block = static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), 0, size));
    Check(block && RegQueryValueExW(key, name.c_str(), nullptr, nullptr, block, &size) == ERROR_SUCCESS, "data");
    KeepAlive(block[size - 1]);
    HeapFree(GetProcessHeap(), 0, block);
  };
  c.goal = 1.05;
  return c;
}

}  // namespace

Cases RegistryValueCases(const Context& context) {
  HKEY key = context.scratch.Key();
  Cases cases;
  for (const Kind& kind : Kinds()) {
    auto k = std::make_shared<Kind>(kind);
    auto out = std::make_shared<std::vector<BYTE>>(kind.data.size());
    const WideString name = Widen(std::string("value ") + kind.name);
    Comparison c;
    c.family = "registry values";
    c.name = std::string("save + load, ") + kind.name + " vs RegSetValueExW + RegQueryValueExW (size, data)";
    c.library.run = [=] {
      Check(k->save(key, name.c_str(), k->data), "save");
      Check(k->load(key, name.c_str(), *out) && *out == k->data, "load");
    };
    c.bare.run = [=] {
      Check(RegSetValueExW(key, name.c_str(), 0, k->type, k->data.data(), static_cast<DWORD>(k->data.size())) ==
                ERROR_SUCCESS,
            "RegSetValueExW");
      DWORD type = 0, bytes = 0;
      Check(RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &bytes) == ERROR_SUCCESS &&
                type == k->type && bytes == out->size(),
            "RegQueryValueExW");
      Check(RegQueryValueExW(key, name.c_str(), nullptr, nullptr, out->data(), &bytes) == ERROR_SUCCESS &&
                *out == k->data,
            "RegQueryValueExW");
    };
    c.goal = 1.10;
    cases.push_back(c);
    if (kind.type != REG_DWORD) continue;
    c.name = std::string("save + load, ") + kind.name + " vs RegSetValueExW + one RegQueryValueExW";
    c.bare.run = [=] {
      Check(RegSetValueExW(key, name.c_str(), 0, k->type, k->data.data(), static_cast<DWORD>(k->data.size())) ==
                ERROR_SUCCESS,
            "RegSetValueExW");
      DWORD type = 0, bytes = static_cast<DWORD>(out->size());
      Check(RegQueryValueExW(key, name.c_str(), nullptr, &type, out->data(), &bytes) == ERROR_SUCCESS &&
                *out == k->data,
            "RegQueryValueExW");
    };
    c.goal = 0;
    cases.push_back(c);
  }
  cases.push_back(LoadNewBinaryCase(key, context.Size(1 << 20, 1 << 10)));
  return cases;
}

}  // namespace bench
