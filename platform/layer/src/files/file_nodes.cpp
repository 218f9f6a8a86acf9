// What all handles of one object share: Windows keeps the deletion mark per file, not per
// handle, so every handle sees it and the entry goes with the last of them. Objects are
// known by device and inode while any handle of them is open in this process.
#include <atomic>
#include <map>
#include <mutex>
#include <utility>

#include "file_system.h"

namespace w32layer::files {
namespace {

struct Node {
  long handles = 0;
  bool pending = false;   // classic deletion: at the last close
  bool unlinked = false;  // POSIX deletion: the name went already
  bool Marked() const { return pending || unlinked; }
};
using Key = std::pair<dev_t, ino_t>;

struct Nodes {
  std::mutex mutex;
  std::map<Key, Node> open;
};
Nodes& Table() {
  static Nodes& nodes = *new Nodes();  // never destroyed: see internal.h
  return nodes;
}
// Nodes with a mark, so that a look-up is one load while there is none.
std::atomic<long> g_marked{0};

Key KeyOf(const struct stat& object) { return {object.st_dev, object.st_ino}; }

// Changes a node's marks and keeps the count of marked nodes; the table is locked.
void Mark(Node& node, bool pending, bool unlinked) {
  const bool before = node.Marked();
  node.pending = pending;
  node.unlinked = unlinked;
  if (before != node.Marked()) g_marked += node.Marked() ? 1 : -1;
}

}  // namespace

void AttachHandle(const struct stat& object) {
  auto& table = Table();
  std::lock_guard lock(table.mutex);
  ++table.open[KeyOf(object)].handles;
}

bool DetachHandle(const struct stat& object) {
  auto& table = Table();
  std::lock_guard lock(table.mutex);
  auto it = table.open.find(KeyOf(object));
  if (it == table.open.end() || --it->second.handles > 0) return false;
  const bool remove = it->second.pending && !it->second.unlinked;
  Mark(it->second, false, false);
  table.open.erase(it);
  return remove;
}

void SetDeletePending(const struct stat& object, bool pending) {
  auto& table = Table();
  std::lock_guard lock(table.mutex);
  auto it = table.open.find(KeyOf(object));
  if (it != table.open.end()) Mark(it->second, pending, it->second.unlinked);
}

void SetUnlinked(const struct stat& object) {
  auto& table = Table();
  std::lock_guard lock(table.mutex);
  auto it = table.open.find(KeyOf(object));
  if (it != table.open.end()) Mark(it->second, false, true);
}

bool AnyDeletePending() { return g_marked.load(std::memory_order_acquire) != 0; }

bool DeletePending(const struct stat& object) {
  if (!AnyDeletePending()) return false;
  auto& table = Table();
  std::lock_guard lock(table.mutex);
  auto it = table.open.find(KeyOf(object));
  return it != table.open.end() && it->second.Marked();
}

}  // namespace w32layer::files
