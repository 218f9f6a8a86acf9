// The stored attributes of files as last read, by file, for the attribute queries that
// would otherwise read them again on every call.
#pragma once

#include <sys/stat.h>

#include <optional>

#include <w32layer/types.h>

namespace w32layer::files {

// What was read: the four stored bytes as a number, or nothing stored.
using StoredBytes = std::optional<DWORD>;

// The stored attributes of the file with this status, when they were read while its
// change time was already what it is now. Setting or removing them changes that time.
std::optional<StoredBytes> HeldStoredAttributes(const struct stat& info);
// Keeps what was read of a file with this status; only when its change time lies well
// before now, so that a change in the same tick of the clock still shows a new time.
void HoldStoredAttributes(const struct stat& info, StoredBytes stored);

}  // namespace w32layer::files
