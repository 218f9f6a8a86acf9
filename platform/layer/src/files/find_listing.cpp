#include "find_listing.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

namespace w32layer::files {
namespace {

// The most entries examined through one opening of the directory.
constexpr std::size_t kMostBatch = 256;

// `link`: the entry is a host symbolic link with this status of its own; it is listed as
// the link, with the link's times and no size, as Windows lists a symbolic link. An entry
// gone since its name was read is listed as an empty file.
FoundEntry MakeEntry(int root, const std::string& relative, std::u16string name, bool drive_root,
                     const struct stat* link = nullptr) {
  FoundEntry entry{std::move(name), 0, {}, 0};
  struct stat followed {};
  const Fd fd(OpenBelow(root, relative, O_PATH));
  const bool reachable = fd && fstat(fd.Get(), &followed) == 0;
  if (link) {
    entry.info = *link;
    entry.info.st_size = 0;
    entry.attributes = LinkAttributes(reachable && S_ISDIR(followed.st_mode));
    entry.reparse_tag = IO_REPARSE_TAG_SYMLINK;
    return entry;
  }
  if (reachable) entry.info = followed;
  entry.attributes = AttributesOf(root, relative, entry.info, drive_root);
  return entry;
}

std::string Join(const std::string& directory, const std::string& name) {
  return directory.empty() ? name : directory + "/" + name;
}

}  // namespace

Listing::Listing(const WinPath& volume, const Target& dir, std::u16string_view pattern)
    : volume_(volume), here_(dir.Relative()) {
  const int root = dir.root.Get();
  // A pattern of "." or ".." (only a "\\?\" path keeps one) asks for that entry alone;
  // any other lists both dot entries or neither (see find_pattern.cpp).
  const bool dot_pattern = pattern == u"." || pattern == u"..";
  const std::u16string expression = DosExpression(pattern);
  const bool dots_listed = MatchesExpression(expression, u".");
  const auto matches_dots = [&](std::u16string_view name) { return dot_pattern ? pattern == name : dots_listed; };
  // The root of a drive has no "." and "..". At a share's root, ".." is the root again.
  if (!dir.drive_root) {
    if (matches_dots(u".")) dots_.push_back(MakeEntry(root, here_, u".", false));
    if (matches_dots(u"..")) {
      if (dir.volume_root)
        dots_.push_back(MakeEntry(root, here_, u"..", false));
      else
        dots_.push_back(MakeEntry(root, dir.parent, u"..", dir.parent.empty() && !volume.on_share));
    }
  }
  if (dot_pattern) return;
  const Fd fd(OpenBelow(root, here_, O_RDONLY | O_DIRECTORY));
  if (!fd) return;
  // A name without wildcards finds the entry of exactly that name when there is one, and
  // only then its case variants.
  const std::string exact = detail::Utf8(pattern);
  struct stat info;
  if (!HasWildcard(pattern) && fstatat(fd.Get(), exact.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
    Add(exact, pattern);
  } else {
    const bool everything = expression == u"*";
    ForEachDirectoryName(fd.Get(), [&](std::string_view host) {
      if (everything) return Add(host, {});
      const std::u16string name = detail::Utf16(host);
      if (MatchesExpression(expression, name)) Add(host, name);
    });
  }
  order_.resize(names_.size());
  for (std::uint32_t i = 0; i < order_.size(); ++i) order_[i] = i;
  // The first through the descriptors open now; later ones open the directory again.
  ExamineMore(root, fd.Get());
}

void Listing::Add(std::string_view host, std::u16string_view name) {
  Name added{hosts_.size(), folded_.size(), static_cast<std::uint16_t>(host.size()), 0};
  hosts_ += host;
  const bool ascii = std::all_of(host.begin(), host.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  const std::u16string decoded = ascii ? std::u16string() : name.empty() ? detail::Utf16(host) : std::u16string(name);
  const std::size_t units = ascii ? host.size() : decoded.size();
  folded_.resize(added.folded_at + 2 * units);
  char* out = folded_.data() + added.folded_at;
  for (std::size_t i = 0; i < units; ++i) {
    const char16_t unit = FoldCase(ascii ? static_cast<char16_t>(host[i]) : decoded[i]);
    out[2 * i] = static_cast<char>(unit >> 8);
    out[2 * i + 1] = static_cast<char>(unit & 0xFF);
  }
  added.folded_size = static_cast<std::uint16_t>(folded_.size() - added.folded_at);
  names_.push_back(added);
}

bool Listing::After(std::uint32_t a, std::uint32_t b) const {
  const Name &x = names_[a], &y = names_[b];
  if (const int order = FoldedOf(x).compare(FoldedOf(y))) return order > 0;
  return detail::Utf16(HostOf(x)) > detail::Utf16(HostOf(y));  // names that differ in case alone
}

void Listing::ExamineMore() {
  Fd root;
  if (OpenVolume(volume_, root)) root = Fd();  // the entries are then listed as gone
  const Fd dir(root ? OpenBelow(root.Get(), here_, O_RDONLY | O_DIRECTORY) : -1);
  ExamineMore(root.Get(), dir.Get());
}

void Listing::ExamineMore(int root, int dir) {
  const auto after = [this](std::uint32_t a, std::uint32_t b) { return After(a, b); };
  for (std::size_t n = 0; n < batch_ && !order_.empty(); ++n) {
    if (heaped_) {
      std::pop_heap(order_.begin(), order_.end(), after);
    } else if (batch_ == 1) {
      // The first name alone, as an emptiness test asks for it: one pass, no heap.
      auto first = std::min_element(order_.begin(), order_.end(), [&](auto a, auto b) { return after(b, a); });
      std::iter_swap(first, order_.end() - 1);
    } else {
      std::make_heap(order_.begin(), order_.end(), after);
      heaped_ = true;
      std::pop_heap(order_.begin(), order_.end(), after);
    }
    const std::string host(HostOf(names_[order_.back()]));
    order_.pop_back();
    struct stat own;
    const bool link = dir >= 0 && IsLinkAt(dir, host, &own);
    ready_.push_back(MakeEntry(root, Join(here_, host), detail::Utf16(host), false, link ? &own : nullptr));
  }
  batch_ = std::min(batch_ * 2, kMostBatch);
}

bool Listing::Next(FoundEntry& out) {
  if (!dots_.empty()) {
    out = std::move(dots_.front());
    dots_.pop_front();
    return true;
  }
  if (ready_.empty()) ExamineMore();
  if (ready_.empty()) return false;
  out = std::move(ready_.front());
  ready_.pop_front();
  return true;
}

}  // namespace w32layer::files
