// Loads into the caller's own buffer: numbers, texts and byte blocks.
#include <cstring>
#include <limits>

#include "entry_frame.h"
#include "key_targets.h"
#include "narrow_arguments.h"
#include "value_operations.h"
#include "wide_arguments.h"

namespace KPWinRegistry {
namespace {

constexpr uint64_t kAnySize = std::numeric_limits<uint64_t>::max();
// Room behind a text block for the two zero characters that end a list.
constexpr DWORD kTextSpare = 2 * sizeof(WCHAR);

}  // namespace

std::optional<LoadedValue> LoadValue(HKEY key, LPCWSTR subkey, LPCWSTR value, ValueKind kind, uint64_t max_bytes,
                                     DWORD spare, DWORD& error) {
  LONG status = ERROR_SUCCESS;
  TargetKey target = OpenTarget(key, subkey, KEY_READ, 0, status);
  error = static_cast<DWORD>(status);
  if (!target) return std::nullopt;
  return ReadValue(target.get(), value, kind, max_bytes, spare, error);
}

std::optional<LoadedValue> LoadText(HKEY key, LPCWSTR subkey, LPCWSTR value, DWORD& error) {
  return LoadText(key, subkey, value, kAnySize, error);
}

std::optional<LoadedValue> LoadText(HKEY key, LPCWSTR subkey, LPCWSTR value, uint64_t max_bytes, DWORD& error) {
  auto loaded = LoadValue(key, subkey, value, ValueKind::Text, max_bytes, kTextSpare, error);
  // A last odd byte is half a character, not one: it is dropped, so that every load,
  // wide or narrow, ends the text at the same place.
  if (loaded && loaded->bytes % sizeof(WCHAR)) loaded->block.As()[--loaded->bytes] = 0;
  return loaded;
}

DWORD LoadFixedNumber(HKEY key, LPCWSTR subkey, LPCWSTR value, ValueKind kind, void* number, DWORD size) {
  BYTE data[sizeof(UINT64)];
  if (size > sizeof data) return kRefusedArgument;
  LONG status = ERROR_SUCCESS;
  TargetKey target = OpenTarget(key, subkey, KEY_READ, 0, status);
  if (!target) return static_cast<DWORD>(status);
  DWORD bytes = 0;
  const DWORD error = ReadSmallValue(target.get(), value, kind, data, size, bytes);
  if (error != ERROR_SUCCESS) return error == ERROR_MORE_DATA ? ERROR_INVALID_DATA : error;
  if (bytes != size) return ERROR_INVALID_DATA;
  std::memcpy(number, data, size);
  return ERROR_SUCCESS;
}

// Only a number of exactly 4 bytes: a shorter one would leave part of the old content,
// and a longer one is no number of this kind either.
DWORD LoadNumber(HKEY key, LPCWSTR subkey, LPCWSTR value, DWORD* number) {
  if (!IsPlace(number)) return kRefusedArgument;
  return LoadFixedNumber(key, subkey, value, ValueKind::Number, number, sizeof(DWORD));
}

// The text as stored, multi-strings whole and expandable strings unexpanded. The
// buffer always ends up holding a text that ends: a text in its zero, a list in two. The
// zeros that the stored data lack are added behind it when there is room; otherwise the
// load fails and the buffer stays as it was.
DWORD LoadString(HKEY key, LPCWSTR subkey, LPCWSTR value, LPWSTR buffer, DWORD capacity) {
  if (!IsPlace(buffer)) return kRefusedArgument;
  const uint64_t room = uint64_t{capacity} * sizeof(WCHAR);
  DWORD error = ERROR_SUCCESS;
  auto loaded = LoadText(key, subkey, value, room, error);
  if (!loaded) return error;
  // The block holds zeros behind the data, enough for the end of a list.
  const uint64_t bytes = BytesWithEnd(loaded->block.As(), loaded->bytes, ClosingZeros(loaded->type));
  if (bytes > room) return ERROR_MORE_DATA;
  std::memcpy(buffer, loaded->block.As(), bytes);
  return ERROR_SUCCESS;
}

DWORD LoadBinary(HKEY key, LPCWSTR subkey, LPCWSTR value, BYTE* buffer, DWORD capacity) {
  if (!IsPlace(buffer)) return kRefusedArgument;
  DWORD error = ERROR_SUCCESS;
  auto loaded = LoadValue(key, subkey, value, ValueKind::Binary, capacity, 0, error);
  if (!loaded) return error;
  std::memcpy(buffer, loaded->block.As(), loaded->bytes);
  return ERROR_SUCCESS;
}

DWORD LoadNewBinary(HKEY key, LPCWSTR subkey, LPCWSTR value, BYTE** data, DWORD* size) {
  if (!IsPlace(data) || !IsPlace(size)) return kRefusedArgument;
  DWORD error = ERROR_SUCCESS;
  auto loaded = LoadValue(key, subkey, value, ValueKind::Binary, kAnySize, 0, error);
  if (!loaded) return error;
  *size = loaded->bytes;
  *data = static_cast<BYTE*>(loaded->block.Release());
  return ERROR_SUCCESS;
}

// The reported length is in bytes, as stored (without a last half character). The block
// holds two zero characters behind the data, so that a text or a list stored without its
// end still ends.
DWORD LoadNewString(HKEY key, LPCWSTR subkey, LPCWSTR value, LPWSTR* text, DWORD* length) {
  if (!IsPlace(text) || !IsReadableOrNull(length)) return kRefusedArgument;
  DWORD error = ERROR_SUCCESS;
  auto loaded = LoadText(key, subkey, value, error);
  if (!loaded) return error;
  if (length) *length = loaded->bytes;
  *text = static_cast<LPWSTR>(loaded->block.Release());
  return ERROR_SUCCESS;
}

}  // namespace KPWinRegistry

using namespace KPWinRegistry;

// Flag results, full width, and the last error on failure: see entry_frame.h.
extern "C" {

Flag KPREG_LoadNumberW(HKEY key, LPCWSTR subkey, LPCWSTR value, DWORD* number) {
  return FlagEntry<CRegW>(
      [&] { return AllReadable(subkey, value) ? LoadNumber(key, subkey, value, number) : kRefusedArgument; });
}

Flag KPREG_LoadNumberA(HKEY key, LPCSTR subkey, LPCSTR value, DWORD* number) {
  return FlagEntry<CRegA>([&] {
    return WithWideNames(subkey, value, [&](LPCWSTR s, LPCWSTR v) { return LoadNumber(key, s, v, number); });
  });
}

Flag KPREG_LoadStringW(HKEY key, LPCWSTR subkey, LPCWSTR value, LPWSTR buffer, DWORD capacity) {
  return FlagEntry<CRegW>(
      [&] { return AllReadable(subkey, value) ? LoadString(key, subkey, value, buffer, capacity) : kRefusedArgument; });
}

Flag KPREG_LoadBinaryW(HKEY key, LPCWSTR subkey, LPCWSTR value, BYTE* buffer, DWORD capacity) {
  return FlagEntry<CRegW>(
      [&] { return AllReadable(subkey, value) ? LoadBinary(key, subkey, value, buffer, capacity) : kRefusedArgument; });
}

Flag KPREG_LoadBinaryA(HKEY key, LPCSTR subkey, LPCSTR value, BYTE* buffer, DWORD capacity) {
  return FlagEntry<CRegA>([&] {
    return WithWideNames(subkey, value,
                         [&](LPCWSTR s, LPCWSTR v) { return LoadBinary(key, s, v, buffer, capacity); });
  });
}

Flag KPREG_LoadNewBinaryW(HKEY key, LPCWSTR subkey, LPCWSTR value, BYTE** data, DWORD* size) {
  return FlagEntry<CRegW>(
      [&] { return AllReadable(subkey, value) ? LoadNewBinary(key, subkey, value, data, size) : kRefusedArgument; });
}

Flag KPREG_LoadNewBinaryA(HKEY key, LPCSTR subkey, LPCSTR value, BYTE** data, DWORD* size) {
  return FlagEntry<CRegA>([&] {
    return WithWideNames(subkey, value, [&](LPCWSTR s, LPCWSTR v) { return LoadNewBinary(key, s, v, data, size); });
  });
}

Flag KPREG_LoadNewStringW(HKEY key, LPCWSTR subkey, LPCWSTR value, LPWSTR* text, DWORD* length) {
  return FlagEntry<CRegW>(
      [&] { return AllReadable(subkey, value) ? LoadNewString(key, subkey, value, text, length) : kRefusedArgument; });
}

}  // extern "C"
