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

}  // namespace

std::optional<LoadedValue> ReadValue(HKEY target, LPCWSTR value, ValueKind kind, uint64_t max_bytes, DWORD spare,
                                     DWORD& error) {
  DWORD type = REG_NONE;
  DWORD stored = 0;
  error = static_cast<DWORD>(RegQueryValueExW(target, value, nullptr, &type, nullptr, &stored));
  if (error != ERROR_SUCCESS) return std::nullopt;
  error = !Accepts(kind, type) ? ERROR_INVALID_DATA : stored > max_bytes ? ERROR_MORE_DATA : ERROR_SUCCESS;
  if (error != ERROR_SUCCESS) return std::nullopt;

  // Not zero-filled: the system writes the data, and only what follows it is cleared.
  LoadedValue loaded{HeapBlock::Allocate(SIZE_T{stored} + spare, false), stored, type};
  error = ERROR_NOT_ENOUGH_MEMORY;
  if (!loaded.block) return std::nullopt;
  // The buffer's size is the stored size: a value that grew meanwhile does not fit, and
  // the load fails rather than deliver part of it.
  DWORD again = REG_NONE;
  error = static_cast<DWORD>(RegQueryValueExW(target, value, nullptr, &again, loaded.block.As(), &loaded.bytes));
  if (error != ERROR_SUCCESS) return std::nullopt;
  error = ERROR_INVALID_DATA;
  if (again != type || loaded.bytes > stored) return std::nullopt;
  std::memset(loaded.block.As() + loaded.bytes, 0, SIZE_T{stored} + spare - loaded.bytes);
  error = ERROR_SUCCESS;
  return loaded;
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
