// The test's script of a user watching progress dialogs: when to cancel, and what the
// dialogs were told.
#include <algorithm>
#include <vector>

#include "progress_dialog_internal.h"

using namespace w32layer;
using namespace w32layer::detail;

namespace {

struct Scripts {
  std::mutex mutex;
  std::vector<std::pair<int, std::shared_ptr<ProgressScriptState>>> live;  // innermost last
  int next_id = 1;
};
Scripts& Live() {
  static Scripts& scripts = *new Scripts();  // never destroyed: see internal.h
  return scripts;
}

std::shared_ptr<ProgressScriptState> Find(int id) {
  auto& scripts = Live();
  std::lock_guard lock(scripts.mutex);
  for (const auto& [known, state] : scripts.live)
    if (known == id) return state;
  return nullptr;
}

}  // namespace

namespace w32layer::detail {

std::shared_ptr<ProgressScriptState> CurrentProgressScript() {
  auto& scripts = Live();
  std::lock_guard lock(scripts.mutex);
  return scripts.live.empty() ? nullptr : scripts.live.back().second;
}

}  // namespace w32layer::detail

namespace w32layer {

ScopedProgressDialogScript::ScopedProgressDialogScript(int cancel_after) {
  auto state = std::make_shared<ProgressScriptState>();
  state->cancel_after = cancel_after;
  auto& scripts = Live();
  std::lock_guard lock(scripts.mutex);
  id_ = scripts.next_id++;
  scripts.live.emplace_back(id_, std::move(state));
}

ScopedProgressDialogScript::~ScopedProgressDialogScript() {
  auto& scripts = Live();
  std::lock_guard lock(scripts.mutex);
  std::erase_if(scripts.live, [this](const auto& entry) { return entry.first == id_; });
}

ScopedProgressDialogScript::Record ScopedProgressDialogScript::Seen() const {
  const std::shared_ptr<ProgressScriptState> state = Find(id_);
  if (!state) return {};
  std::lock_guard lock(state->mutex);
  return state->seen;
}

}  // namespace w32layer
