// The wide work of the value loads and saves, shared by the wide and the narrow entry
// points. Each names its value by key, sub-key name (may be null: the key itself) and
// value name (null: the unnamed value). Loads never create a sub-key; saves do.
// Results are committed to the caller's places only on success.
#pragma once

#include <cstdint>
#include <optional>

#include <win32.h>

#include "narrow_arguments.h"
#include "value_read.h"

namespace KPWinRegistry {

// Each yields 0, or the reason of the failure: kRefusedArgument for a missing place, the
// system's error (a missing key or value: ERROR_FILE_NOT_FOUND), ERROR_INVALID_DATA for
// a value of another type or size, ERROR_MORE_DATA for one that the buffer cannot hold.
DWORD LoadNumber(HKEY key, LPCWSTR subkey, LPCWSTR value, DWORD* number);
DWORD LoadString(HKEY key, LPCWSTR subkey, LPCWSTR value, LPWSTR buffer, DWORD capacity);
DWORD LoadBinary(HKEY key, LPCWSTR subkey, LPCWSTR value, BYTE* buffer, DWORD capacity);
DWORD LoadNewBinary(HKEY key, LPCWSTR subkey, LPCWSTR value, BYTE** data, DWORD* size);
DWORD LoadNewString(HKEY key, LPCWSTR subkey, LPCWSTR value, LPWSTR* text, DWORD* length);

// The value read from the caller's key or its sub-key, opened for KEY_READ (ReadValue).
std::optional<LoadedValue> LoadValue(HKEY key, LPCWSTR subkey, LPCWSTR value, ValueKind kind, uint64_t max_bytes,
                                     DWORD spare, DWORD& error);

// A number of exactly `size` bytes (at most 8), of the kind, into `number` only on
// success; any other size is ERROR_INVALID_DATA. Read into room of its own, no block.
DWORD LoadFixedNumber(HKEY key, LPCWSTR subkey, LPCWSTR value, ValueKind kind, void* number, DWORD size);

// A text value of any of the four text types, as stored but for a last odd byte, which
// is dropped, into a block that always holds two zero characters behind the data; with
// max_bytes, only a value stored in at most that many bytes. Nothing, with the reason in
// `error`, when it cannot be loaded.
std::optional<LoadedValue> LoadText(HKEY key, LPCWSTR subkey, LPCWSTR value, DWORD& error);
std::optional<LoadedValue> LoadText(HKEY key, LPCWSTR subkey, LPCWSTR value, uint64_t max_bytes, DWORD& error);

// Every save's one write: the value's target opened or created for KEY_WRITE, then the
// data set. The system's error, 0 for success.
DWORD WriteValue(HKEY key, LPCWSTR subkey, LPCWSTR value, DWORD type, const void* data, uint64_t bytes);

// The saves yield 0, kRefusedArgument for a missing text or data, or WriteValue's error.
DWORD SaveNumber(HKEY key, LPCWSTR subkey, LPCWSTR value, DWORD number);
// REG_SZ or REG_EXPAND_SZ: the text and its terminator.
DWORD SaveText(HKEY key, LPCWSTR subkey, LPCWSTR value, DWORD type, LPCWSTR text);
// The list of texts, up to and including the empty text that closes it.
DWORD SaveTextList(HKEY key, LPCWSTR subkey, LPCWSTR value, LPCWSTR list);
DWORD SaveBinary(HKEY key, LPCWSTR subkey, LPCWSTR value, const BYTE* data, DWORD size);

}  // namespace KPWinRegistry
