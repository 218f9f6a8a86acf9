// What the calls of one sequence share: the test key, the handles the sequence opened,
// and how the driver's argument notation (see sequence.h) becomes what the exports take.
#pragma once

#include <string>
#include <type_traits>
#include <vector>

#include <win32.h>

#include "report.h"
#include "sequence.h"

class Session {
 public:
  Session(std::string key_path, HKEY test_key) : key_path_(std::move(key_path)), test_key_(test_key) {}
  ~Session();  // closes what is still open
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // "K", "$N", a root name or "(null)".
  HKEY Key(const std::string& arg) const;
  // A key argument that the call closed: later uses pass NULL.
  void Forget(const std::string& arg);
  // The handle of an open or create, for "$N", and the access it was asked for.
  void Keep(HKEY handle, REGSAM access) { handles_.push_back({handle, access}); }
  // An argument as printed: "$N" with the access of its handle ("$1:131097").
  std::string Shown(const std::string& arg) const;
  // A text argument with "<key>" put in.
  std::string Text(const std::string& arg) const;

 private:
  std::string key_path_;
  HKEY test_key_;
  struct Kept {
    HKEY handle;
    REGSAM access;
  };
  std::vector<Kept> handles_;
};

// The value left in the thread's last error before each call.
constexpr DWORD kUntouchedError = 0x5EED;

// Calls `call` with the last error preset and prints its result and the last error.
template <class F>
auto Observe(Report& report, F&& call) {
  SetLastError(kUntouchedError);
  auto result = call();
  const DWORD error = GetLastError();
  if constexpr (std::is_pointer_v<decltype(result)>)
    report.Field("result", ShowHandle(result));
  else
    report.Field("result", std::to_string(static_cast<long long>(result)));
  report.Field("error", error);
  return result;
}

// Runs one generated call and prints what it gave. Families of exports:
using Runner = void (*)(const Call& call, Session& session, Report& report);
struct Export {
  const char* name;
  Runner run;
};
std::vector<Export> FileExports();
std::vector<Export> RegistryKeyExports();
std::vector<Export> RegistryValueExports();
std::vector<Export> RegistryListingExports();

void RunCall(int index, const Call& call, Session& session, Report& report);

// An export's entry: its runner given the export itself; both forms of a template runner.
#define KP_RUN(name, runner) {#name, [](const Call& c, Session& s, Report& r) { runner(c, s, r, name); }}
#define KP_RUN_BOTH(name, runner) KP_RUN(name##A, runner<char>), KP_RUN(name##W, runner<WCHAR>)
