#include "value_read.h"

#include <cstring>

namespace KPWinRegistry {
namespace {

struct AcceptedType {
  DWORD type;
  ValueKind kind;
};

// The string loads take all four text types alike.
constexpr AcceptedType kAccepted[] = {
    {REG_DWORD, ValueKind::Number}, {REG_SZ, ValueKind::Text},       {REG_EXPAND_SZ, ValueKind::Text},
    {REG_LINK, ValueKind::Text},    {REG_MULTI_SZ, ValueKind::Text}, {REG_BINARY, ValueKind::Binary},
    {REG_QWORD, ValueKind::Qword},
};

bool Accepts(ValueKind kind, DWORD type) {
  for (const AcceptedType& accepted : kAccepted)
    if (accepted.type == type && accepted.kind == kind) return true;
  return false;
}

// The first read: the value's type and stored size, judged against the kind and the room.
DWORD Examine(HKEY target, LPCWSTR value, ValueKind kind, uint64_t max_bytes, DWORD& type, DWORD& stored) {
  const auto error = static_cast<DWORD>(RegQueryValueExW(target, value, nullptr, &type, nullptr, &stored));
  if (error != ERROR_SUCCESS) return error;
  return !Accepts(kind, type) ? ERROR_INVALID_DATA : stored > max_bytes ? ERROR_MORE_DATA : ERROR_SUCCESS;
}

// The second read, into room for exactly the stored size: a value that grew meanwhile
// does not fit, and one whose type changed is not read as what it is not.
DWORD ReadData(HKEY target, LPCWSTR value, DWORD type, BYTE* data, DWORD stored, DWORD& bytes) {
  DWORD again = REG_NONE;
  bytes = stored;
  const auto error = static_cast<DWORD>(RegQueryValueExW(target, value, nullptr, &again, data, &bytes));
  if (error != ERROR_SUCCESS) return error;
  return again != type || bytes > stored ? ERROR_INVALID_DATA : ERROR_SUCCESS;
}

}  // namespace

std::optional<LoadedValue> ReadValue(HKEY target, LPCWSTR value, ValueKind kind, uint64_t max_bytes, DWORD spare,
                                     DWORD& error) {
  DWORD type = REG_NONE;
  DWORD stored = 0;
  error = Examine(target, value, kind, max_bytes, type, stored);
  if (error != ERROR_SUCCESS) return std::nullopt;
  // Not zero-filled: the system writes the data, and only what follows it is cleared.
  LoadedValue loaded{HeapBlock::Allocate(SIZE_T{stored} + spare, false), stored, type};
  error = ERROR_NOT_ENOUGH_MEMORY;
  if (!loaded.block) return std::nullopt;
  error = ReadData(target, value, type, loaded.block.As(), stored, loaded.bytes);
  if (error != ERROR_SUCCESS) return std::nullopt;
  std::memset(loaded.block.As() + loaded.bytes, 0, SIZE_T{stored} + spare - loaded.bytes);
  return loaded;
}

DWORD ReadSmallValue(HKEY target, LPCWSTR value, ValueKind kind, BYTE* data, DWORD capacity, DWORD& bytes) {
  DWORD type = REG_NONE;
  DWORD stored = 0;
  if (const DWORD error = Examine(target, value, kind, capacity, type, stored)) return error;
  return ReadData(target, value, type, data, stored, bytes);
}

DWORD ClosingZeros(DWORD type) { return type == REG_MULTI_SZ ? 2 : 1; }

uint64_t BytesWithEnd(const BYTE* data, DWORD bytes, DWORD closing) {
  const DWORD count = bytes / sizeof(WCHAR);
  const auto is_zero = [&](DWORD unit) { return data[2 * unit] == 0 && data[2 * unit + 1] == 0; };
  DWORD present = 0;
  while (present < closing && present < count && is_zero(count - 1 - present)) ++present;
  return uint64_t{count + closing - present} * sizeof(WCHAR);
}

}  // namespace KPWinRegistry
