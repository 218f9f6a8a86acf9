// Creations racing on paths that share their parents: a level another caller makes
// between our test and our creation is there, as for mkdir -p, and the walk goes on.
#include <KPFileop64.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/sandbox.h"

namespace {

constexpr int kThreads = 8;
// Modest, also for valgrind: the layer loses most rounds of the old walk, Wine some.
constexpr int kRounds = 20;
constexpr int kOneLeafRounds = 10;

struct Call {
  int result = 0;
  DWORD error = 0;
};

// One round: every thread creates the path `path_of(thread)` at once. The threads wait at
// a gate that opens when all are started, and are joined on every way out.
template <class PathOf>
std::vector<Call> RaceOnce(PathOf path_of) {
  std::vector<Call> calls(kThreads);
  std::atomic<int> ready{0};
  std::atomic<bool> go{false};
  struct Joined {
    std::vector<std::thread> threads;
    std::atomic<bool>& go;
    ~Joined() {
      go = true;
      for (std::thread& t : threads) t.join();
    }
  } joined{{}, go};
  for (int t = 0; t < kThreads; ++t) {
    joined.threads.emplace_back([&, t] {
      const WideString path = path_of(t);
      ++ready;
      while (!go) std::this_thread::yield();
      calls[t].result = KP_CreateDirectoryW(path.c_str(), nullptr);
      calls[t].error = GetLastError();
    });
  }
  while (ready < kThreads) std::this_thread::yield();
  go = true;
  return calls;
}

std::string Numbered(const char* prefix, int n) {
  std::string out(prefix);
  out += std::to_string(n);
  return out;
}

}  // namespace

TEST(CreationRace, EveryThreadMakesItsLeafBelowSharedParents) {
  Sandbox box;
  int failed = 0;
  for (int round = 0; round < kRounds; ++round) {
    const WideString base = box.Path(Numbered("round", round));
    const auto leaf = [&](int t) { return base + Widen(Numbered("\\p\\q\\s\\t\\r", t)); };
    const std::vector<Call> calls = RaceOnce(leaf);
    for (int t = 0; t < kThreads; ++t) {
      SCOPED_TRACE(Show(leaf(t)));
      if (calls[t].result == 0) ++failed;
      EXPECT_NE(calls[t].result, 0) << "last error " << calls[t].error;
      EXPECT_TRUE(box.IsDirectory(leaf(t)));
    }
  }
  EXPECT_EQ(failed, 0) << "of " << kThreads * kRounds << " creations";
}

TEST(CreationRace, OneLeafForAllIsMadeOnceAndIsThereForTheRest) {
  Sandbox box;
  for (int round = 0; round < kOneLeafRounds; ++round) {
    const WideString leaf = box.Path(Numbered("round", round) + "\\p\\q");
    const std::vector<Call> calls = RaceOnce([&](int) { return leaf; });
    // Each of the three levels (round, p, q) is made by one caller; a caller that made
    // none of them finds the path there already.
    int made = 0;
    for (const Call& call : calls) {
      if (call.result != 0) ++made;
      else EXPECT_EQ(call.error, static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    }
    EXPECT_GE(made, 1);
    EXPECT_LE(made, 3);
    EXPECT_TRUE(box.IsDirectory(leaf));
  }
}
