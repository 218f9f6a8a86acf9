// Loads into the caller's own buffer: numbers, texts and byte blocks.
#include <cstring>
#include <limits>

#include "entry_frame.h"
#include "key_targets.h"
#include "narrow_arguments.h"
#include "value_operations.h"

namespace KPWinRegistry {
namespace {

constexpr uint64_t kAnySize = std::numeric_limits<uint64_t>::max();
// Room behind a text block for a zero character, also after an odd byte count.
constexpr DWORD kTextSpare = sizeof(WCHAR) + 1;

std::optional<LoadedValue> Load(HKEY key, LPCWSTR subkey, LPCWSTR value, ValueKind kind, uint64_t max_bytes,
                                DWORD spare = 0) {
  TargetKey target = OpenTarget(key, subkey, KEY_READ);
  if (!target) return std::nullopt;
  return ReadValue(target.get(), value, kind, max_bytes, spare);
}

}  // namespace

std::optional<LoadedValue> LoadText(HKEY key, LPCWSTR subkey, LPCWSTR value) {
  return Load(key, subkey, value, ValueKind::Text, kAnySize, kTextSpare);
}

// Only a number of exactly 4 bytes: a shorter one would leave part of the old content.
bool LoadNumber(HKEY key, LPCWSTR subkey, LPCWSTR value, DWORD* number) {
  if (!number) return false;
  auto loaded = Load(key, subkey, value, ValueKind::Number, sizeof(DWORD));
  if (!loaded || loaded->bytes != sizeof(DWORD)) return false;
  std::memcpy(number, loaded->block.As(), sizeof(DWORD));
  return true;
}

// The text as stored, multi-strings whole and expandable strings unexpanded. The
// buffer always ends up holding a terminated text: one stored without its zero gets one
// behind it when there is room, and fails otherwise.
bool LoadString(HKEY key, LPCWSTR subkey, LPCWSTR value, LPWSTR buffer, DWORD capacity) {
  if (!buffer) return false;
  const uint64_t room = uint64_t{capacity} * sizeof(WCHAR);
  auto loaded = Load(key, subkey, value, ValueKind::Text, room, kTextSpare);
  if (!loaded) return false;
  const BYTE* data = loaded->block.As();
  // Whole characters, a last odd byte padded with zero (the block holds zeros behind the
  // data), then a terminator unless the last character is one already.
  const DWORD whole = (loaded->bytes + 1) / sizeof(WCHAR) * sizeof(WCHAR);
  const uint64_t bytes = EndsInZeroUnit(data, whole) ? whole : uint64_t{whole} + sizeof(WCHAR);
  if (bytes > room) return false;
  std::memcpy(buffer, data, bytes);
  return true;
}

bool LoadBinary(HKEY key, LPCWSTR subkey, LPCWSTR value, BYTE* buffer, DWORD capacity) {
  if (!buffer) return false;
  auto loaded = Load(key, subkey, value, ValueKind::Binary, capacity);
  if (!loaded) return false;
  std::memcpy(buffer, loaded->block.As(), loaded->bytes);
  return true;
}

bool LoadNewBinary(HKEY key, LPCWSTR subkey, LPCWSTR value, BYTE** data, DWORD* size) {
  if (!data || !size) return false;
  auto loaded = Load(key, subkey, value, ValueKind::Binary, kAnySize);
  if (!loaded) return false;
  *size = loaded->bytes;
  *data = static_cast<BYTE*>(loaded->block.Release());
  return true;
}

// The reported length is in bytes, as stored. The block holds a zero character behind
// the data even when the value was stored without one.
bool LoadNewString(HKEY key, LPCWSTR subkey, LPCWSTR value, LPWSTR* text, DWORD* length) {
  if (!text) return false;
  auto loaded = LoadText(key, subkey, value);
  if (!loaded) return false;
  if (length) *length = loaded->bytes;
  *text = static_cast<LPWSTR>(loaded->block.Release());
  return true;
}

}  // namespace KPWinRegistry

using namespace KPWinRegistry;

// Flag results, full width: see entry_frame.h.
extern "C" {

Flag KPREG_LoadNumberW(HKEY key, LPCWSTR subkey, LPCWSTR value, DWORD* number) {
  return FlagEntry<CRegW>([&] { return LoadNumber(key, subkey, value, number); });
}

Flag KPREG_LoadNumberA(HKEY key, LPCSTR subkey, LPCSTR value, DWORD* number) {
  return FlagEntry<CRegA>([&] {
    return WithWideNames(subkey, value, [&](LPCWSTR s, LPCWSTR v) { return LoadNumber(key, s, v, number); });
  });
}

Flag KPREG_LoadStringW(HKEY key, LPCWSTR subkey, LPCWSTR value, LPWSTR buffer, DWORD capacity) {
  return FlagEntry<CRegW>([&] { return LoadString(key, subkey, value, buffer, capacity); });
}

Flag KPREG_LoadBinaryW(HKEY key, LPCWSTR subkey, LPCWSTR value, BYTE* buffer, DWORD capacity) {
  return FlagEntry<CRegW>([&] { return LoadBinary(key, subkey, value, buffer, capacity); });
}

Flag KPREG_LoadBinaryA(HKEY key, LPCSTR subkey, LPCSTR value, BYTE* buffer, DWORD capacity) {
  return FlagEntry<CRegA>([&] {
    return WithWideNames(subkey, value,
                         [&](LPCWSTR s, LPCWSTR v) { return LoadBinary(key, s, v, buffer, capacity); });
  });
}

Flag KPREG_LoadNewBinaryW(HKEY key, LPCWSTR subkey, LPCWSTR value, BYTE** data, DWORD* size) {
  return FlagEntry<CRegW>([&] { return LoadNewBinary(key, subkey, value, data, size); });
}

Flag KPREG_LoadNewBinaryA(HKEY key, LPCSTR subkey, LPCSTR value, BYTE** data, DWORD* size) {
  return FlagEntry<CRegA>([&] {
    return WithWideNames(subkey, value, [&](LPCWSTR s, LPCWSTR v) { return LoadNewBinary(key, s, v, data, size); });
  });
}

Flag KPREG_LoadNewStringW(HKEY key, LPCWSTR subkey, LPCWSTR value, LPWSTR* text, DWORD* length) {
  return FlagEntry<CRegW>([&] { return LoadNewString(key, subkey, value, text, length); });
}

}  // extern "C"
