// The differential driver: runs generated call sequences on this build and prints every
// result, out-parameter and last error, then the drive's tree and the test key.
//
//   kp_differential SEED FIRST COUNT KEY
//
// runs sequences FIRST to FIRST+COUNT-1 of SEED, each from a fresh state, on drive X:
// (the caller maps it to a scratch directory) and HKCU\KEY (made and removed here).
#include <cstdio>
#include <exception>
#include <string>

#include "driver_strings.h"
#include "scratch_state.h"
#include "session.h"
#include "state_dump.h"
#include "utf8.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <w32layer/control.h>
#endif

namespace {

void InstallStrings() {
#ifndef _WIN32
  w32layer::SetMainModuleStrings({
      {KP_DRIVER_STRING_FILE, u"" KP_DRIVER_STRING_FILE_TEXT},
      {KP_DRIVER_STRING_DOTTED, u"" KP_DRIVER_STRING_DOTTED_TEXT},
      {KP_DRIVER_STRING_DIRECTORY, u"" KP_DRIVER_STRING_DIRECTORY_TEXT},
  });
#endif
}

void RunSequence(uint64_t seed, uint64_t number, const std::string& key_path) {
  Report report;
  report.Line("=== sequence " + std::to_string(number));
  ResetDrive();
  ResetKey(key_path);
  {
    HKEY test_key = nullptr;
    RegOpenKeyExW(HKEY_CURRENT_USER, Utf8ToUtf16<WCHAR>(key_path).c_str(), 0, KEY_ALL_ACCESS, &test_key);
    Session session(key_path, test_key);
    int index = 0;
    for (const Call& call : GenerateSequence(seed, number)) {
      RunCall(++index, call, session, report);
      report.Flush();  // what ran before a crash stays in the output
    }
  }
  DumpTree(report);
  DumpKey(key_path, report);
  report.Line("=== end");
  report.Flush();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: kp_differential SEED FIRST COUNT KEY\n");
    return 2;
  }
#ifdef _WIN32
  _setmode(_fileno(stdout), _O_BINARY);  // the same bytes as on Linux: no CR before LF
#endif
  try {
    InstallStrings();
    const uint64_t seed = std::stoull(argv[1]), first = std::stoull(argv[2]), count = std::stoull(argv[3]);
    const std::string key_path = argv[4];
    for (uint64_t number = first; number < first + count; ++number) RunSequence(seed, number, key_path);
    ClearDrive();
    RemoveKey(key_path);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "kp_differential: %s\n", failure.what());
    return 1;
  }
  return 0;
}
