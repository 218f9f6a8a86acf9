// The eight path-name entry points on a short and a 250-unit path, against a bare
// backward scan for the marker and a bounded copy (or the one terminator a cut writes).
#include <KPFileop64.h>

#include <memory>
#include <string>

#include "cases.h"
#include "fixtures/path_names.h"

namespace bench {
namespace {

template <class Ch>
using Text = std::basic_string<Ch>;

template <class Ch>
Text<Ch> Make(const std::string& text) {
  return Text<Ch>(text.begin(), text.end());
}

const std::string kShort = "C:\\dir\\file.txt";
// 250 units: ten directory levels and a file name with an extension.
std::string LongPath() {
  std::string path = "C:\\Program Files\\Vendor Name\\Product";
  for (int level = 0; path.size() < 240; ++level) path += "\\level" + std::to_string(level);
  path.resize(240);
  return path + "\\file.name";
}

// The bare work: the last marker from the end, then the part behind it copied when it
// fits, the way a caller would write it by hand.
template <class Ch>
bool BareGet(const Ch* path, Ch marker, Ch* out, std::size_t capacity) {
  const std::size_t n = std::char_traits<Ch>::length(path);
  std::size_t from = n;
  while (from > 0 && path[from - 1] != marker) --from;
  if (from <= 1) from = 0;  // no marker, or only at the start: the whole path
  const std::size_t count = n - from;
  if (count + 1 > capacity) return false;
  std::char_traits<Ch>::copy(out, path + from, count + 1);
  return true;
}

template <class Ch>
bool BareRemove(Ch* path, Ch marker, std::size_t capacity) {
  std::size_t at = std::char_traits<Ch>::length(path);
  while (at > 0 && path[at - 1] != marker) --at;
  if (at <= 1) return true;
  if (at > capacity) return false;
  path[at - 1] = 0;
  return true;
}

template <class Ch>
struct Fixture {
  Text<Ch> path;
  Text<Ch> buffer;  // for the cuts: the path, put back after every call
  Ch out[512];
};

template <class Ch>
void AddGet(Cases& cases, const std::string& what, const std::string& path, Ch marker,
            int (*get)(const Ch*, Ch*, UINT64*)) {
  auto f = std::make_shared<Fixture<Ch>>();
  f->path = Make<Ch>(path);
  Comparison c;
  c.family = "path names";
  c.name = "KP_" + what + PathNames<Ch>::kWidth + ", " + std::to_string(path.size()) + " units vs scan + copy";
  c.library.run = [f, get] {
    UINT64 capacity = sizeof f->out / sizeof(Ch);
    Check(get(f->path.c_str(), f->out, &capacity) == 1, "path name");
    KeepAlive(f->out[0]);
  };
  c.bare.run = [f, marker] {
    Check(BareGet(f->path.c_str(), marker, f->out, sizeof f->out / sizeof(Ch)), "bare path name");
    KeepAlive(f->out[0]);
  };
  c.goal = 2.0;
  cases.push_back(std::move(c));
}

template <class Ch>
void AddRemove(Cases& cases, const std::string& what, const std::string& path, Ch marker,
               int (*remove)(Ch*, UINT64)) {
  auto f = std::make_shared<Fixture<Ch>>();
  f->path = Make<Ch>(path);
  f->buffer = f->path;
  const std::size_t cut = path.rfind(static_cast<char>(marker));
  Comparison c;
  c.family = "path names";
  c.name = "KP_" + what + PathNames<Ch>::kWidth + ", " + std::to_string(path.size()) + " units vs scan + cut";
  c.library.run = [f, remove, marker, cut] {
    Check(remove(f->buffer.data(), f->buffer.size() + 1) == 1, "path cut");
    f->buffer[cut] = marker;
  };
  c.bare.run = [f, marker, cut] {
    Check(BareRemove(f->buffer.data(), marker, f->buffer.size() + 1), "bare path cut");
    f->buffer[cut] = marker;
  };
  c.goal = 2.0;
  cases.push_back(std::move(c));
}

template <class Ch>
void AddWidth(Cases& cases) {
  using F = PathNames<Ch>;
  const Ch stop = static_cast<Ch>('.'), backslash = static_cast<Ch>('\\');
  for (const std::string& path : {kShort, LongPath()}) {
    AddGet<Ch>(cases, "GetFileExt", path, stop, F::GetExt);
    AddGet<Ch>(cases, "GetFileName", path, backslash, F::GetName);
    AddRemove<Ch>(cases, "RemoveExt", path, stop, F::RemoveExt);
    AddRemove<Ch>(cases, "RemoveFileName", path, backslash, F::RemoveName);
  }
}

}  // namespace

Cases PathNameCases(const Context&) {
  Cases cases;
  AddWidth<char>(cases);
  AddWidth<WCHAR>(cases);
  return cases;
}

}  // namespace bench
