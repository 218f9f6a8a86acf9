// Places below 0x10000 that the file library would write through or call (a result, a
// size or capacity, a buffer cut in place, a callback): nothing lives there, so every
// such call gives its failure result with 87 and writes nothing. The probes run in a
// child process, so that one that writes through its value ends that process, not the
// test program; the child names each probe before it makes it.
#include <KPFileop64.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "behaviour/child_process.h"
#include "behaviour/last_error_result.h"
#include "fixtures/path_names.h"
#include "fixtures/test_strings.h"

namespace {

// A small one, one in the middle, the highest below 0x10000.
const ULONG_PTR kLowValues[] = {0x8, 0x1234, 0xFFFF};

template <class T>
T* Low(ULONG_PTR value) {
  return reinterpret_cast<T*>(value);
}

constexpr UINT64 kCapacity = 16;

// The caller's own buffer and size place, which a refused call leaves as they were.
template <class Ch>
struct CallerPlaces {
  std::vector<Ch> buffer = std::vector<Ch>(kCapacity, static_cast<Ch>('#'));
  UINT64 size = kCapacity;
  bool Untouched() const {
    return size == kCapacity &&
           std::all_of(buffer.begin(), buffer.end(), [](Ch c) { return c == static_cast<Ch>('#'); });
  }
};

template <class Ch>
struct Probe {
  std::string what;
  std::function<int(ULONG_PTR low, CallerPlaces<Ch>&)> call;
  int failure;  // the failure result
};

template <class Ch>
std::vector<Probe<Ch>> Probes() {
  using Names = PathNames<Ch>;
  static const auto path = Names::Text("C:\\dir\\file.txt");
  const Ch* text = path.c_str();
  const Ch* entry = Low<const Ch>(KP_TEST_STRING_PATH);  // a string-table number as the path
  std::vector<Probe<Ch>> probes;
  const std::string width = Names::kWidth;
  for (const auto& [name, get] :
       {std::pair{"KP_GetFileExt", Names::GetExt}, std::pair{"KP_GetFileName", Names::GetName}}) {
    const std::string fn = name + width;
    probes.push_back(
        {fn + " result", [=](ULONG_PTR v, CallerPlaces<Ch>& p) { return get(text, Low<Ch>(v), &p.size); }, 0});
    probes.push_back({fn + " result of a string-table entry",
                      [=](ULONG_PTR v, CallerPlaces<Ch>& p) { return get(entry, Low<Ch>(v), &p.size); }, 0});
    probes.push_back({fn + " size of a size query",
                      [=](ULONG_PTR v, CallerPlaces<Ch>&) { return get(text, nullptr, Low<UINT64>(v)); }, 0});
    probes.push_back({fn + " capacity",
                      [=](ULONG_PTR v, CallerPlaces<Ch>& p) { return get(text, p.buffer.data(), Low<UINT64>(v)); }, 0});
  }
  for (const auto& [name, remove] :
       {std::pair{"KP_RemoveExt", Names::RemoveExt}, std::pair{"KP_RemoveFileName", Names::RemoveName}})
    probes.push_back(
        {name + width + " path", [=](ULONG_PTR v, CallerPlaces<Ch>&) { return remove(Low<Ch>(v), kCapacity); }, 0});
  return probes;
}

template <class Ch>
void MakeProbes(const std::vector<Probe<Ch>>& probes) {
  for (const Probe<Ch>& probe : probes)
    for (ULONG_PTR value : kLowValues) {
      SCOPED_TRACE(probe.what + " at " + std::to_string(value));
      std::printf("probe: %s at 0x%llX\n", probe.what.c_str(), static_cast<unsigned long long>(value));
      std::fflush(stdout);
      CallerPlaces<Ch> places;
      const FlagAndError got = WithLastError([&] { return probe.call(value, places); });
      EXPECT_EQ(got.flag, static_cast<uint64_t>(probe.failure));
      EXPECT_EQ(got.error, static_cast<DWORD>(ERROR_INVALID_PARAMETER));
      EXPECT_TRUE(places.Untouched());
    }
}

// Made in the child: a probe that writes through its value, or calls it, ends the child.
void MakeAllProbes() {
  MakeProbes(Probes<char>());
  MakeProbes(Probes<WCHAR>());
  // The known folders' callback is called, never written through: the same rule.
  const std::vector<Probe<char>> callback = {{"KP_EnumerateKnownFoldersW callback",
                                              [](ULONG_PTR v, CallerPlaces<char>& p) {
                                                return KP_EnumerateKnownFoldersW(
                                                    reinterpret_cast<KP_KnownFolderCallbackW>(v), &p);
                                              },
                                              1}};
  MakeProbes(callback);
}

// The child on Windows.
TEST(PathNamePlaces, ProbesOfTheChild) {
  if (!IsTestChild()) GTEST_SKIP() << "run by PlacesBelow0x10000AreRefused in a child process";
  MakeAllProbes();
}

TEST(PathNamePlaces, PlacesBelow0x10000AreRefused) {
  if (IsTestChild()) GTEST_SKIP();
  EXPECT_EQ(RunInChild("PathNamePlaces.ProbesOfTheChild", MakeAllProbes), 0);
}

}  // namespace
