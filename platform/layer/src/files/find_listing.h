// What a directory search hands out: the directory's matching names, read and folded
// once when the search begins, in the order an NTFS directory lists them ("." and ".."
// first, then by upper-case name), each examined only when it is handed out.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "file_system.h"

namespace w32layer::files {

struct FoundEntry {
  std::u16string name;
  DWORD attributes = 0;
  struct stat info {};
  DWORD reparse_tag = 0;
};

class Listing {
 public:
  // The matches of `pattern` in the located directory `dir` of the volume `volume` (a
  // path on it: only its volume counts).
  Listing(const WinPath& volume, const Target& dir, std::u16string_view pattern);
  bool Empty() const { return dots_.empty() && order_.empty() && ready_.empty(); }
  // The next entry, examined now; false when every one was handed out.
  bool Next(FoundEntry& out);

 private:
  // A name's places in the two texts that hold all names one after another. The folded
  // names are kept as their units' bytes, high byte first, so that comparing the bytes
  // orders them as their units (and compares fast).
  struct Name {
    std::size_t host_at, folded_at;
    std::uint16_t host_size, folded_size;
  };
  std::string_view HostOf(const Name& name) const { return std::string_view(hosts_).substr(name.host_at, name.host_size); }
  std::string_view FoldedOf(const Name& name) const {
    return std::string_view(folded_).substr(name.folded_at, name.folded_size);
  }
  // Adds a host name that matches; its folded form is made here, ASCII inline.
  void Add(std::string_view host, std::u16string_view name);
  // True when name a is listed after name b.
  bool After(std::uint32_t a, std::uint32_t b) const;
  // Examines the next few names in order, more each time, through one opening of the
  // directory: a search that stops early examines little, a full one few at a time.
  void ExamineMore();
  // The same through the volume's root and the directory, open (-1: gone).
  void ExamineMore(int root, int dir);

  WinPath volume_;
  std::string here_;  // the directory, relative to the volume's root
  std::deque<FoundEntry> dots_;
  std::string hosts_;
  std::string folded_;
  std::vector<Name> names_;
  // The names not yet examined; once more than the first is asked for, a heap, first on top.
  std::vector<std::uint32_t> order_;
  bool heaped_ = false;
  std::deque<FoundEntry> ready_;      // examined, in order
  std::size_t batch_ = 1;
};

}  // namespace w32layer::files
