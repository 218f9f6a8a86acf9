// The value loads in both widths, on a value of any type and size, against a model of
// their contract: what each load accepts, what it writes into a caller's buffer of
// exactly the stated capacity (at the end of its own allocation), the termination rules
// of the text loads, and that a failed load leaves buffers and places alone. Every call
// gives back what it took.
#include <KPRegistry64.h>
#include <w32layer/control.h>
#include <w32layer/win32.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "fuzz_input.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr DWORD kTypes[] = {REG_NONE, REG_SZ,   REG_EXPAND_SZ, REG_BINARY, REG_DWORD, 5 /* big-endian */,
                            REG_LINK, REG_MULTI_SZ, 8, 9, 10, 11 /* QWORD */};
const char16_t kSubKey[] = u"Software\\Fuzz";
const char kSubKeyA[] = "Software\\Fuzz";

bool IsText(DWORD type) {
  return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_LINK || type == REG_MULTI_SZ;
}

// A caller's buffer of exactly `size` bytes with a pattern in it.
struct Buffer {
  explicit Buffer(std::size_t n) : size(n), bytes(static_cast<uint8_t*>(std::malloc(n + !n))) {
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(0xA5 ^ i);
  }
  ~Buffer() { std::free(bytes); }
  bool Untouched(std::size_t from) const {
    for (std::size_t i = from; i < size; ++i)
      if (bytes[i] != static_cast<uint8_t>(0xA5 ^ i)) return false;
    return true;
  }
  std::size_t size;
  uint8_t* bytes;
};

// What the wide string load delivers: the stored whole units (a last odd byte is half a
// character and goes), ended by zero units that the data lack: one for a text, two for a
// list.
Bytes WideText(const Bytes& stored, DWORD type) {
  Bytes out(stored.begin(), stored.begin() + (stored.size() & ~std::size_t{1}));
  const std::size_t closing = type == REG_MULTI_SZ ? 2 : 1;
  std::size_t present = 0;
  while (present < closing && out.size() >= 2 * (present + 1) && !out[out.size() - 2 * present - 1] &&
         !out[out.size() - 2 * present - 2])
    ++present;
  out.insert(out.end(), 2 * (closing - present), 0);
  return out;
}

// What the narrow loads make: the units of the stored whole units up to the first zero,
// each as its byte; nothing for an empty text or a unit above U+00FF.
std::optional<std::string> NarrowText(const Bytes& stored) {
  std::string out;
  for (std::size_t i = 0; i + 1 < stored.size(); i += 2) {
    const unsigned unit = stored[i] | stored[i + 1] << 8;
    if (!unit) break;
    if (unit > 0xFF) return std::nullopt;
    out += static_cast<char>(unit);
  }
  if (out.empty()) return std::nullopt;
  return out;
}

// The place a load targets: the sub-key by name, or an open handle to it.
struct Target {
  HKEY key;
  const char16_t* subkey;
  const char* subkey_narrow;
  const char16_t* value;
  const char* value_narrow;
};

void CheckLoads(const Target& t, DWORD type, const Bytes& stored, uint16_t capacity) {
  const std::string info = " (type " + std::to_string(type) + ", " + std::to_string(stored.size()) +
                           " bytes, capacity " + std::to_string(capacity) + ")";
  for (bool wide : {true, false}) {
    const std::string form = wide ? "W" : "A";
    {  // Numbers: exactly 4 bytes of REG_DWORD.
      DWORD number = 0x5EED5EED;
      const unsigned char ok = wide ? KPREG_LoadNumberW(t.key, t.subkey, t.value, &number)
                                    : KPREG_LoadNumberA(t.key, t.subkey_narrow, t.value_narrow, &number);
      const bool expected = type == REG_DWORD && stored.size() == 4;
      Check(ok == expected, "LoadNumber" + form + " result" + info);
      DWORD model = 0x5EED5EED;
      if (expected) std::memcpy(&model, stored.data(), 4);
      Check(number == model, "LoadNumber" + form + " number" + info);
    }
    {  // Byte blocks into the caller's buffer.
      Buffer buffer(capacity);
      const unsigned char ok =
          wide ? KPREG_LoadBinaryW(t.key, t.subkey, t.value, buffer.bytes, capacity)
               : KPREG_LoadBinaryA(t.key, t.subkey_narrow, t.value_narrow, buffer.bytes, capacity);
      const bool expected = type == REG_BINARY && stored.size() <= capacity;
      Check(ok == expected, "LoadBinary" + form + " result" + info);
      if (expected) Check(std::equal(stored.begin(), stored.end(), buffer.bytes), "LoadBinary" + form + " data" + info);
      Check(buffer.Untouched(expected ? stored.size() : 0), "LoadBinary" + form + " wrote beyond the data" + info);
    }
    {  // Byte blocks handed out.
      BYTE* block = nullptr;
      DWORD size = 0xFFFF;
      const unsigned char ok = wide ? KPREG_LoadNewBinaryW(t.key, t.subkey, t.value, &block, &size)
                                    : KPREG_LoadNewBinaryA(t.key, t.subkey_narrow, t.value_narrow, &block, &size);
      const bool expected = type == REG_BINARY;
      Check(ok == expected, "LoadNewBinary" + form + " result" + info);
      if (expected) {
        Check(block && size == stored.size() && std::equal(stored.begin(), stored.end(), block),
              "LoadNewBinary" + form + " block" + info);
        HeapFree(GetProcessHeap(), 0, block);
      } else {
        Check(!block && size == 0xFFFF, "LoadNewBinary" + form + " wrote its places on failure" + info);
      }
    }
  }

  // Texts, wide: the stored units, terminated; capacity in characters.
  {
    Buffer buffer(std::size_t{capacity} * 2);
    const unsigned char ok = KPREG_LoadStringW(t.key, t.subkey, t.value, reinterpret_cast<LPWSTR>(buffer.bytes), capacity);
    const Bytes text = WideText(stored, type);
    const bool expected = IsText(type) && stored.size() <= buffer.size && text.size() <= buffer.size;
    Check(ok == expected, "LoadStringW result" + info);
    if (expected) Check(std::equal(text.begin(), text.end(), buffer.bytes), "LoadStringW data" + info);
    Check(buffer.Untouched(expected ? text.size() : 0), "LoadStringW wrote beyond the text" + info);
  }
  {
    LPWSTR block = nullptr;
    DWORD length = 0xFFFF;
    const unsigned char ok = KPREG_LoadNewStringW(t.key, t.subkey, t.value, &block, &length);
    Check(ok == IsText(type), "LoadNewStringW result" + info);
    if (ok) {
      const uint8_t* bytes = reinterpret_cast<const uint8_t*>(block);
      const std::size_t whole = stored.size() & ~std::size_t{1};
      Check(length == whole && std::equal(stored.begin(), stored.begin() + whole, bytes), "LoadNewStringW block" + info);
      // Two zero characters behind the data, so that a text or a list always ends.
      Check(block[whole / 2] == 0 && block[whole / 2 + 1] == 0, "LoadNewStringW block not terminated" + info);
      HeapFree(GetProcessHeap(), 0, block);
    } else {
      Check(!block && length == 0xFFFF, "LoadNewStringW wrote its places on failure" + info);
    }
  }
  // Texts, narrow: the first text, unit to byte; capacity in bytes.
  const std::optional<std::string> narrow = IsText(type) ? NarrowText(stored) : std::nullopt;
  {
    Buffer buffer(capacity);
    const unsigned char ok =
        KPREG_LoadStringA(t.key, t.subkey_narrow, t.value_narrow, reinterpret_cast<LPSTR>(buffer.bytes), capacity);
    const bool expected = narrow && narrow->size() + 1 <= capacity;
    Check(ok == expected, "LoadStringA result" + info);
    if (expected)
      Check(std::memcmp(buffer.bytes, narrow->c_str(), narrow->size() + 1) == 0, "LoadStringA data" + info);
    Check(buffer.Untouched(expected ? narrow->size() + 1 : 0), "LoadStringA wrote beyond the text" + info);
  }
  {
    LPSTR block = nullptr;
    DWORD length = 0xFFFF;
    const unsigned char ok = KPREG_LoadNewStringA(t.key, t.subkey_narrow, t.value_narrow, &block, &length);
    Check(ok == narrow.has_value(), "LoadNewStringA result" + info);
    if (ok) {
      Check(std::strcmp(block, narrow->c_str()) == 0, "LoadNewStringA text" + info);
      Check(length == stored.size() / 2, "LoadNewStringA length" + info);
      HeapFree(GetProcessHeap(), 0, block);
    } else {
      Check(!block && length == 0xFFFF, "LoadNewStringA wrote its places on failure" + info);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  const uint8_t choice = in.Byte();
  const DWORD type = choice < 0xF0 ? kTypes[choice % std::size(kTypes)] : in.Word();
  const uint8_t form = in.Byte();
  const uint16_t capacity = in.Unit() % 1024;
  const Bytes stored = in.Rest();

  const auto before = w32layer::ResourceCounts::Now();
  const bool unnamed = form & 1;
  w32layer::WriteRegistryValue(HKEY_CURRENT_USER, kSubKey, unnamed ? u"" : u"v", type, stored);
  Target target{HKEY_CURRENT_USER, kSubKey, kSubKeyA, unnamed ? nullptr : u"v", unnamed ? nullptr : "v"};
  HKEY opened = nullptr;
  if (form & 2) {  // the caller's own handle, no sub-key name
    Check(RegOpenKeyExW(HKEY_CURRENT_USER, kSubKey, 0, KEY_READ, &opened) == ERROR_SUCCESS, "open the key");
    target = {opened, nullptr, nullptr, target.value, target.value_narrow};
  }
  CheckLoads(target, type, stored, capacity);
  if (opened) RegCloseKey(opened);
  const auto after = w32layer::ResourceCounts::Now();
  Check(after == before, "resources not given back: " + before.Describe() + " / " + after.Describe());
  return 0;
}
