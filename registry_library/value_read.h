// Reading one value: first its type and stored size, then its data into a new block.
#pragma once

#include <cstdint>
#include <optional>

#include <win32.h>

#include "owned_handles.h"

namespace KPWinRegistry {

// What a load accepts: each load takes one kind, and each kind its value types.
enum class ValueKind { Number, Text, Binary, Qword };

struct LoadedValue {
  HeapBlock block;  // zero-filled beyond the data
  DWORD bytes = 0;  // as the second read reported them
  DWORD type = REG_NONE;
};

// Reads the named value of the target when its type is of the kind and its stored size
// is at most max_bytes. The block has `spare` zero bytes behind the stored size, so a
// text stored without its terminator still ends. Nothing when the value is missing, of
// another kind, too large, the block cannot be had, or the second read fails. The second
// read takes the type again: a value whose type changed, or that grew, between the two
// reads gives nothing, rather than data read as what they are not.
// The reason of nothing is in `error`: the system's error of a read (a value that grew
// between the reads: ERROR_MORE_DATA), ERROR_NOT_ENOUGH_MEMORY for the block,
// ERROR_INVALID_DATA for a value of another kind or whose type changed between the
// reads, and ERROR_MORE_DATA for one stored in more than max_bytes.
std::optional<LoadedValue> ReadValue(HKEY target, LPCWSTR value, ValueKind kind, uint64_t max_bytes, DWORD spare,
                                     DWORD& error);

// The same two reads for a value of at most `capacity` bytes, into the caller's room
// (no block): the reason of a failure as above, `bytes` the size the second read gave.
DWORD ReadSmallValue(HKEY target, LPCWSTR value, ValueKind kind, BYTE* data, DWORD capacity, DWORD& bytes);

// The zero characters that a text of the type ends in when the library hands it out: two
// for a list (its last text's and the empty text that closes it), one otherwise.
DWORD ClosingZeros(DWORD type);

// Bytes of text data of whole characters, with the zero characters added that it lacks
// to end in `closing` of them.
uint64_t BytesWithEnd(const BYTE* data, DWORD bytes, DWORD closing);

}  // namespace KPWinRegistry
