// Which catalogue a new manager sees: the selected view of the default catalogue, or the
// innermost catalogue a test has installed.
#include <algorithm>
#include <mutex>
#include <utility>

#include "known_folders_internal.h"

using namespace w32layer;
using namespace w32layer::detail;

namespace {

struct Installed {
  int id;
  std::shared_ptr<const KnownFolderCatalogue> folders;
};

struct CatalogueState {
  std::mutex mutex;
  KnownFolderView view = KnownFolderView::Native64;
  std::vector<Installed> installed;  // innermost last
  int next_id = 1;
};
CatalogueState& State() {
  static CatalogueState& state = *new CatalogueState();  // never destroyed: see internal.h
  return state;
}

}  // namespace

namespace w32layer {

ScopedKnownFolderView::ScopedKnownFolderView(KnownFolderView view) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  previous_ = std::exchange(s.view, view);
}

ScopedKnownFolderView::~ScopedKnownFolderView() {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  s.view = previous_;
}

ScopedKnownFolderCatalogue::ScopedKnownFolderCatalogue(std::vector<KnownFolderEntry> folders) {
  auto folders_ptr = std::make_shared<const KnownFolderCatalogue>(std::move(folders));
  auto& s = State();
  std::lock_guard lock(s.mutex);
  id_ = s.next_id++;
  s.installed.push_back({id_, std::move(folders_ptr)});
}

ScopedKnownFolderCatalogue::~ScopedKnownFolderCatalogue() {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  std::erase_if(s.installed, [this](const Installed& x) { return x.id == id_; });
}

namespace detail {

std::shared_ptr<const KnownFolderCatalogue> CurrentKnownFolders() {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  if (!s.installed.empty()) return s.installed.back().folders;
  return DefaultKnownFolders(s.view);
}

}  // namespace detail
}  // namespace w32layer
