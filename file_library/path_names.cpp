// Path names taken apart as plain text: extension, file name, directory part.
// No file-system call is made; narrow forms work on the bytes themselves.
//
// The caller's text is read in place: an ordinary path costs no allocation. Only a
// string-resource number needs a string of its own, to hold the loaded entry.
#include <KPFileop64.h>

#include <string>

#include "entry_guard.h"
#include "text.h"
#include "text_argument.h"

namespace {

template <class Ch>
constexpr Ch kFullStop = static_cast<Ch>('.');
template <class Ch>
constexpr Ch kBackslash = static_cast<Ch>('\\');

// A place the call writes through or reads a capacity from: nothing is mapped below
// 0x10000, so a value there is refused like null.
bool IsPlace(const void* place) { return place && !IsNumberArgument(place); }

// A text and its length in units. Positions and lengths are handled as 32-bit signed
// values, as the text type reports them.
template <class Ch>
struct PathText {
  const Ch* units;
  std::size_t size;
  int32_t Length() const { return static_cast<int32_t>(size); }
};

template <class Ch>
PathText<Ch> Measure(const Ch* text) {
  return {text, std::char_traits<Ch>::length(text)};
}

// Position of the last marker, or -1. A marker at position 0 does not count: ".profile"
// has no extension, "\file.txt" no directory part.
template <class Ch>
int32_t FindMarker(PathText<Ch> path, Ch marker) {
  int32_t p = -1;
  for (std::size_t i = path.size; i-- > 0;)
    if (path.units[i] == marker) {
      p = static_cast<int32_t>(i);
      break;
    }
  return p > 0 && p < path.Length() ? p : -1;
}

// Copies the last `count` units of a text and its terminator when the capacity holds
// them. A text too long for a 32-bit length has a negative count and never fits.
template <class Ch>
bool CopyTail(Ch* destination, UINT64 capacity, const Ch* tail, int32_t count) {
  if (count < 0 || capacity < static_cast<UINT64>(count) + 1) return false;
  std::char_traits<Ch>::copy(destination, tail, static_cast<std::size_t>(count) + 1);
  return true;
}

// A capacity too small for the result: as the system says it.
template <class Ch>
Outcome GetPartOf(PathText<Ch> path, Ch* result, UINT64* size, Ch marker) {
  const int32_t p = FindMarker(path, marker);
  const Ch* part = p < 0 ? path.units : path.units + p + 1;
  const int32_t length = p < 0 ? path.Length() : static_cast<int32_t>(path.size - (p + 1));
  if (!result) {
    *size = static_cast<UINT64>(length);
    return Done(1);
  }
  if (CopyTail(result, *size, part, length)) return Done(1);
  if (*size >= 1) result[0] = 0;  // nothing of a result that does not fit
  return Failed(ERROR_INSUFFICIENT_BUFFER);
}

template <class Ch>
int GetPart(const Ch* path, Ch* result, UINT64* size, Ch marker) {
  return GuardedEntry([&] {
    // A null result asks for the size; a result below 0x10000 is no string-table number.
    if (!path || !IsPlace(size) || (result && !IsPlace(result))) return Failed(kRefusedArgument);
    if (!IS_INTRESOURCE(path)) return GetPartOf(Measure(path), result, size, marker);
    const CText<Ch> entry(path);  // the main executable's string-table entry
    return GetPartOf(PathText<Ch>{entry.Text(), entry.size()}, result, size, marker);
  });
}

template <class Ch>
int RemovePart(Ch* path, UINT64 size, Ch marker) {
  return GuardedEntry([&] {
    // A string-resource number names no buffer that could take the result.
    if (!IsPlace(path) || size == 0) return Failed(kRefusedArgument);
    const int32_t p = FindMarker(Measure(path), marker);
    if (p < 0) return Done(1);
    // A cut path that does not fit leaves the caller's path as it was; one that fits is
    // the path's own first p units, so only the terminator is written.
    if (size < static_cast<UINT64>(p) + 1) return Failed(ERROR_INSUFFICIENT_BUFFER);
    path[p] = 0;
    return Done(1);
  });
}

}  // namespace

extern "C" {

int KP_GetFileExtA(LPCSTR path, LPSTR result, UINT64* size) {
  return GetPart(path, result, size, kFullStop<char>);
}
int KP_GetFileExtW(LPCWSTR path, LPWSTR result, UINT64* size) {
  return GetPart(path, result, size, kFullStop<WCHAR>);
}
int KP_GetFileNameA(LPCSTR path, LPSTR result, UINT64* size) {
  return GetPart(path, result, size, kBackslash<char>);
}
int KP_GetFileNameW(LPCWSTR path, LPWSTR result, UINT64* size) {
  return GetPart(path, result, size, kBackslash<WCHAR>);
}
int KP_RemoveExtA(LPSTR path, UINT64 size) { return RemovePart(path, size, kFullStop<char>); }
int KP_RemoveExtW(LPWSTR path, UINT64 size) { return RemovePart(path, size, kFullStop<WCHAR>); }
int KP_RemoveFileNameA(LPSTR path, UINT64 size) { return RemovePart(path, size, kBackslash<char>); }
int KP_RemoveFileNameW(LPWSTR path, UINT64 size) {
  return RemovePart(path, size, kBackslash<WCHAR>);
}

}  // extern "C"
