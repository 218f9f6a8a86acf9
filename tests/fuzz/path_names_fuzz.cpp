// The path-name exports in both widths against a model of their contract: results of
// size queries, copies into buffers of exactly the stated capacity (placed at the end of
// their own allocation, so that AddressSanitizer sees any unit written past it), and
// cuts in place that never write beyond the stated size.
#include <KPFileop64.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz_input.h"

namespace {

template <class Ch>
using Text = std::basic_string<Ch>;

// The last marker counts when it is not the first unit.
template <class Ch>
std::size_t Marker(const Text<Ch>& path, Ch marker) {
  const std::size_t p = path.rfind(marker);
  return p != Text<Ch>::npos && p > 0 ? p : Text<Ch>::npos;
}

// Units in an allocation of exactly their number, filled with a pattern.
template <class Ch>
struct Guarded {
  explicit Guarded(std::size_t units) : count(units), units(static_cast<Ch*>(std::malloc(units * sizeof(Ch) + !units))) {
    for (std::size_t i = 0; i < count; ++i) this->units[i] = static_cast<Ch>(0x5A + i);
  }
  ~Guarded() { std::free(units); }
  bool Untouched(std::size_t from) const {
    for (std::size_t i = from; i < count; ++i)
      if (units[i] != static_cast<Ch>(0x5A + i)) return false;
    return true;
  }
  std::size_t count;
  Ch* units;
};

template <class Ch>
struct Exports {
  int (*get_ext)(const Ch*, Ch*, UINT64*);
  int (*get_name)(const Ch*, Ch*, UINT64*);
  int (*remove_ext)(Ch*, UINT64);
  int (*remove_name)(Ch*, UINT64);
};
const Exports<char> kNarrow{KP_GetFileExtA, KP_GetFileNameA, KP_RemoveExtA, KP_RemoveFileNameA};
const Exports<WCHAR> kWide{KP_GetFileExtW, KP_GetFileNameW, KP_RemoveExtW, KP_RemoveFileNameW};

template <class Ch>
void CheckGet(int (*get)(const Ch*, Ch*, UINT64*), const Text<Ch>& path, Ch marker, uint8_t slack,
              const std::string& name) {
  const std::size_t p = Marker(path, marker);
  const Text<Ch> expected = p == Text<Ch>::npos ? path : path.substr(p + 1);

  UINT64 length = 0xDEAD;
  Check(get(path.c_str(), nullptr, &length) == 1, name + ": size query fails");
  Check(length == expected.size(), name + ": size query gives the wrong length");

  // Capacities around the one needed: too small by a few, exact, and larger.
  const std::size_t needed = expected.size() + 1;
  const std::size_t capacity = slack < 4 ? (needed > slack ? needed - 1 - slack : 0) : needed + (slack - 4) % 4;
  Guarded<Ch> buffer(capacity);
  UINT64 size = capacity;
  const int result = get(path.c_str(), buffer.units, &size);
  Check(size == capacity, name + ": the capacity was written");
  if (capacity >= needed) {
    Check(result == 1, name + ": a fitting copy fails");
    Check(Text<Ch>(buffer.units, expected.size()) == expected && buffer.units[expected.size()] == 0,
          name + ": wrong or unterminated result");
    Check(buffer.Untouched(needed), name + ": written past the terminator");
  } else {
    Check(result == 0, name + ": a copy that does not fit succeeds");
    if (capacity >= 1) Check(buffer.units[0] == 0, name + ": no empty text after a failed copy");
    Check(buffer.Untouched(capacity ? 1 : 0), name + ": a failed copy wrote more than the first unit");
  }
}

template <class Ch>
void CheckRemove(int (*remove)(Ch*, UINT64), const Text<Ch>& path, Ch marker, uint8_t slack,
                 const std::string& name) {
  const std::size_t p = Marker(path, marker);
  // Sizes from 0 (refused) through the cut's needs to beyond the path's own.
  const long base = static_cast<long>(p == Text<Ch>::npos ? path.size() + 1 : p + 1);
  const std::size_t size = slack % 8 == 0 ? 0 : static_cast<std::size_t>(std::max(1L, base + slack % 8 - 4));
  Guarded<Ch> buffer(std::max(size, path.size() + 1));
  std::copy(path.begin(), path.end(), buffer.units);
  buffer.units[path.size()] = 0;
  const Text<Ch> before(buffer.units, buffer.count);
  const int result = remove(buffer.units, size);
  const Text<Ch> after(buffer.units, buffer.count);
  if (size == 0) {
    Check(result == 0 && after == before, name + ": size 0 is not refused untouched");
  } else if (p == Text<Ch>::npos) {
    Check(result == 1 && after == before, name + ": no marker, yet not 1 with the buffer unchanged");
  } else if (size >= p + 1) {
    Check(result == 1, name + ": a fitting cut fails");
    Check(after.compare(0, p, path, 0, p) == 0 && after[p] == 0, name + ": wrong cut");
    Check(after.compare(p + 1, Text<Ch>::npos, before, p + 1, Text<Ch>::npos) == 0,
          name + ": written past the cut's terminator");
  } else {
    Check(result == 0 && after == before, name + ": a cut that does not fit changed the path");
  }
}

template <class Ch>
void CheckAll(const Exports<Ch>& e, const Text<Ch>& path, uint8_t slack, const std::string& width) {
  CheckGet(e.get_ext, path, static_cast<Ch>('.'), slack, "GetFileExt" + width);
  CheckGet(e.get_name, path, static_cast<Ch>('\\'), static_cast<uint8_t>(slack >> 1), "GetFileName" + width);
  CheckRemove(e.remove_ext, path, static_cast<Ch>('.'), static_cast<uint8_t>(slack >> 2), "RemoveExt" + width);
  CheckRemove(e.remove_name, path, static_cast<Ch>('\\'), static_cast<uint8_t>(slack >> 3), "RemoveFileName" + width);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  const uint8_t slack = in.Byte();
  const std::vector<uint8_t> rest = in.Rest();
  // The narrow path: the bytes up to the first zero; the wide one: the units so read.
  Text<char> narrow;
  for (uint8_t b : rest) {
    if (!b) break;
    narrow += static_cast<char>(b);
  }
  Text<WCHAR> wide;
  for (std::size_t i = 0; i + 1 < rest.size(); i += 2) {
    const WCHAR unit = static_cast<WCHAR>(rest[i] | rest[i + 1] << 8);
    if (!unit) break;
    wide += unit;
  }
  CheckAll(kNarrow, narrow, slack, "A");
  CheckAll(kWide, wide, slack, "W");
  return 0;
}
