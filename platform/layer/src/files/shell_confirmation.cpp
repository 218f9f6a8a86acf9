// The answer that tests give to the shell's confirmation, and the count of questions.
#include <atomic>
#include <mutex>

#include "file_system.h"

namespace {

struct Answers {
  std::mutex mutex;
  w32layer::Confirmation current = w32layer::Confirmation::Yes;
};
Answers& State() {
  static Answers& answers = *new Answers();  // never destroyed: see internal.h
  return answers;
}
std::atomic<unsigned long> g_asked{0};

}  // namespace

namespace w32layer {

ConfirmationAnswer::ConfirmationAnswer(Confirmation answer) : start_(g_asked.load()) {
  auto& state = State();
  std::lock_guard lock(state.mutex);
  previous_ = state.current;
  state.current = answer;
}

ConfirmationAnswer::~ConfirmationAnswer() {
  auto& state = State();
  std::lock_guard lock(state.mutex);
  state.current = previous_;
}

unsigned long ConfirmationAnswer::Asked() const { return g_asked.load() - start_; }

unsigned long ConfirmationsAsked() { return g_asked.load(); }

namespace files {

bool AskDeleteConfirmation() {
  ++g_asked;
  auto& state = State();
  std::lock_guard lock(state.mutex);
  return state.current == Confirmation::Yes;
}

}  // namespace files
}  // namespace w32layer
