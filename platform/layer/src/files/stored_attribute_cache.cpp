#include "stored_attribute_cache.h"

#include <ctime>
#include <mutex>
#include <unordered_map>

namespace w32layer::files {
namespace {

// How long before now a change must lie to be kept: far more than a clock tick.
constexpr long long kSettledNanoseconds = 200'000'000;
constexpr std::size_t kMostHeld = 4096;

struct FileId {
  dev_t device;
  ino_t inode;
  bool operator==(const FileId&) const = default;
};
struct FileIdHash {
  std::size_t operator()(const FileId& id) const { return std::hash<ino_t>()(id.inode) ^ (id.device * 0x9E3779B97F4A7C15ULL); }
};
struct Held {
  timespec changed;
  StoredBytes stored;
};
struct Cache {
  std::mutex mutex;
  std::unordered_map<FileId, Held, FileIdHash> held;
};
Cache& TheCache() {
  static Cache& cache = *new Cache();  // never destroyed: see internal.h
  return cache;
}

long long Nanoseconds(const timespec& t) { return static_cast<long long>(t.tv_sec) * 1'000'000'000LL + t.tv_nsec; }

}  // namespace

std::optional<StoredBytes> HeldStoredAttributes(const struct stat& info) {
  Cache& cache = TheCache();
  std::lock_guard lock(cache.mutex);
  const auto it = cache.held.find({info.st_dev, info.st_ino});
  if (it == cache.held.end() || Nanoseconds(it->second.changed) != Nanoseconds(info.st_ctim)) return std::nullopt;
  return it->second.stored;
}

void HoldStoredAttributes(const struct stat& info, StoredBytes stored) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME_COARSE, &now);
  if (Nanoseconds(info.st_ctim) > Nanoseconds(now) - kSettledNanoseconds) return;
  Cache& cache = TheCache();
  std::lock_guard lock(cache.mutex);
  if (cache.held.size() >= kMostHeld) cache.held.clear();
  cache.held[{info.st_dev, info.st_ino}] = {info.st_ctim, stored};
}

}  // namespace w32layer::files
