// The wide work of the value loads and saves, shared by the wide and the narrow entry
// points. Each names its value by key, sub-key name (may be null: the key itself) and
// value name (null: the unnamed value). Loads never create a sub-key; saves do.
// Results are committed to the caller's places only on success.
#pragma once

#include <cstdint>
#include <optional>

#include <win32.h>

#include "value_read.h"

namespace KPWinRegistry {

bool LoadNumber(HKEY key, LPCWSTR subkey, LPCWSTR value, DWORD* number);
bool LoadString(HKEY key, LPCWSTR subkey, LPCWSTR value, LPWSTR buffer, DWORD capacity);
bool LoadBinary(HKEY key, LPCWSTR subkey, LPCWSTR value, BYTE* buffer, DWORD capacity);
bool LoadNewBinary(HKEY key, LPCWSTR subkey, LPCWSTR value, BYTE** data, DWORD* size);
bool LoadNewString(HKEY key, LPCWSTR subkey, LPCWSTR value, LPWSTR* text, DWORD* length);

// A text value of any of the four text types, as stored but for a last odd byte, which
// is dropped, into a block that always holds two zero characters behind the data; with
// max_bytes, only a value stored in at most that many bytes.
std::optional<LoadedValue> LoadText(HKEY key, LPCWSTR subkey, LPCWSTR value);
std::optional<LoadedValue> LoadText(HKEY key, LPCWSTR subkey, LPCWSTR value, uint64_t max_bytes);

// Every save's one write: the value's target opened or created for KEY_WRITE, then the
// data set. The system's error, 0 for success.
DWORD WriteValue(HKEY key, LPCWSTR subkey, LPCWSTR value, DWORD type, const void* data, uint64_t bytes);

bool SaveNumber(HKEY key, LPCWSTR subkey, LPCWSTR value, DWORD number);
// REG_SZ or REG_EXPAND_SZ: the text and its terminator.
bool SaveText(HKEY key, LPCWSTR subkey, LPCWSTR value, DWORD type, LPCWSTR text);
// The list of texts, up to and including the empty text that closes it.
bool SaveTextList(HKEY key, LPCWSTR subkey, LPCWSTR value, LPCWSTR list);
bool SaveBinary(HKEY key, LPCWSTR subkey, LPCWSTR value, const BYTE* data, DWORD size);

}  // namespace KPWinRegistry
