// Control of the layer for tests and the demo host: call trace, fault injection,
// counters of live resources, test windows, and the main module's string table.
// The libraries never include this header. Controls may be kept in a host's globals: the
// layer's own tables are never destroyed, so a control ending at process exit is safe.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "types.h"

namespace w32layer {

// Records every layer call made while it lives, as "Name(arg, arg, ...)": texts in double
// quotes (UTF-8), NULL for a null pointer, integers in decimal unless a call formats a
// field otherwise. Recorders may nest; each sees the calls made since it was created.
class TraceRecorder {
 public:
  TraceRecorder();
  ~TraceRecorder();
  TraceRecorder(const TraceRecorder&) = delete;
  TraceRecorder& operator=(const TraceRecorder&) = delete;

  std::vector<std::string> Calls() const;
  // The calls of one function, in order.
  std::vector<std::string> CallsOf(std::string_view function) const;
  // Just the function names, in order.
  std::vector<std::string> Names() const;
  std::size_t Count(std::string_view function) const;
  void Clear();

 private:
  std::size_t start_;
};

// While it lives, the nth call (counted from 1, from the scope's start) of the named
// function fails with the given error, the way that function reports failures. With
// kAnyCall as the name, every traced layer call counts, whatever its function: the nth
// line that a TraceRecorder would show from the scope's start is the call that fails.
inline constexpr const char* kAnyCall = "*";
class FaultInjection {
 public:
  FaultInjection(std::string function, unsigned nth, DWORD error);
  ~FaultInjection();
  FaultInjection(const FaultInjection&) = delete;
  FaultInjection& operator=(const FaultInjection&) = delete;

 private:
  int id_;
};

// While it lives, the action runs just before the nth call (counted from 1, from the
// scope's start) of the named function does its work: after the trace has recorded that
// call, before an injected fault or the call itself. It runs on the calling thread, once,
// and may use the control functions; layer calls it makes are traced and counted like
// any other. Tests use it to change what a call finds, between two calls of a library.
class CallHook {
 public:
  CallHook(std::string function, unsigned nth, std::function<void()> action);
  ~CallHook();
  CallHook(const CallHook&) = delete;
  CallHook& operator=(const CallHook&) = delete;

 private:
  int id_;
};

// Live resources that a call may take and must give back.
enum class Resource {
  Handle,          // kernel handles: tokens, files
  FindHandle,      // FindFirstFileW searches
  HeapBlock,       // process heap blocks
  CoTaskMemBlock,  // CoTaskMemAlloc blocks
  ComObject,       // COM objects with a reference left
  RegistryKey,     // open registry key handles
  ComInitialization,  // successful CoInitializeEx calls not yet undone, on every thread
  Count_
};
long LiveCount(Resource resource);

// A snapshot of every counter, to compare before and after a call.
struct ResourceCounts {
  long value[static_cast<int>(Resource::Count_)] = {};
  static ResourceCounts Now();
  bool operator==(const ResourceCounts& other) const;
  std::string Describe() const;
};

// A window for the scope, as a host's owner window: IsWindow accepts its handle while
// it lives. It shows nothing; the layer has no display.
class TestWindow {
 public:
  TestWindow();
  ~TestWindow();
  TestWindow(const TestWindow&) = delete;
  TestWindow& operator=(const TestWindow&) = delete;

  HWND Handle() const { return handle_; }

 private:
  HWND handle_;
};

// The main executable's string table. Entries are grouped into the system's blocks of 16
// (block id / 16 + 1), each entry a 16-bit length followed by its UTF-16 units.
void SetMainModuleStrings(const std::map<UINT, std::u16string>& entries);
// Installs one block as raw bytes, for tests of malformed or truncated blocks.
void SetMainModuleStringBlock(WORD block, std::vector<BYTE> bytes);
void ClearMainModuleStrings();

}  // namespace w32layer

#include "control_com.h"
#include "control_files.h"
#include "control_registry.h"
