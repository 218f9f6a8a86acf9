// Trace, fault injection and resource counters.
#include <algorithm>
#include <atomic>
#include <mutex>
#include <sstream>

#include "internal.h"
#include "utf8.h"

namespace w32layer {
namespace {

struct TraceState {
  std::mutex mutex;
  std::vector<std::string> lines;
  int recorders = 0;
};
TraceState& Trace() {
  static TraceState& state = *new TraceState();  // never destroyed: see internal.h
  return state;
}

struct Fault {
  int id;
  std::string function;
  unsigned nth;
  unsigned seen;
  DWORD error;
};
struct FaultState {
  std::mutex mutex;
  std::vector<Fault> faults;
  int next_id = 1;
};
FaultState& Faults() {
  static FaultState& state = *new FaultState();  // never destroyed: see internal.h
  return state;
}

struct Hook {
  int id;
  std::string function;
  unsigned nth;
  unsigned seen;
  std::function<void()> action;
};
struct HookState {
  std::mutex mutex;
  std::vector<Hook> hooks;
  int next_id = 1;
};
HookState& Hooks() {
  static HookState state;
  return state;
}

std::atomic<long> g_counts[static_cast<int>(Resource::Count_)];

// Live recorders, faults and hooks together, and recorders alone.
std::atomic<int> g_armed{0};
std::atomic<int> g_recorders{0};

std::string NameOf(const std::string& line) { return line.substr(0, line.find('(')); }

}  // namespace

TraceRecorder::TraceRecorder() {
  auto& t = Trace();
  std::lock_guard lock(t.mutex);
  ++t.recorders;
  ++g_recorders;
  ++g_armed;
  start_ = t.lines.size();
}

TraceRecorder::~TraceRecorder() {
  auto& t = Trace();
  std::lock_guard lock(t.mutex);
  --g_armed;
  --g_recorders;
  if (--t.recorders == 0) t.lines.clear();
}

std::vector<std::string> TraceRecorder::Calls() const {
  auto& t = Trace();
  std::lock_guard lock(t.mutex);
  return {t.lines.begin() + static_cast<std::ptrdiff_t>(std::min(start_, t.lines.size())),
          t.lines.end()};
}

std::vector<std::string> TraceRecorder::CallsOf(std::string_view function) const {
  std::vector<std::string> out;
  for (auto& line : Calls())
    if (NameOf(line) == function) out.push_back(line);
  return out;
}

std::vector<std::string> TraceRecorder::Names() const {
  std::vector<std::string> out;
  for (auto& line : Calls()) out.push_back(NameOf(line));
  return out;
}

std::size_t TraceRecorder::Count(std::string_view function) const {
  return CallsOf(function).size();
}

void TraceRecorder::Clear() {
  auto& t = Trace();
  std::lock_guard lock(t.mutex);
  start_ = t.lines.size();
}

FaultInjection::FaultInjection(std::string function, unsigned nth, DWORD error) {
  auto& f = Faults();
  std::lock_guard lock(f.mutex);
  id_ = f.next_id++;
  f.faults.push_back({id_, std::move(function), nth, 0, error});
  ++g_armed;
}

FaultInjection::~FaultInjection() {
  auto& f = Faults();
  std::lock_guard lock(f.mutex);
  std::erase_if(f.faults, [this](const Fault& x) { return x.id == id_; });
  --g_armed;
}

CallHook::CallHook(std::string function, unsigned nth, std::function<void()> action) {
  auto& h = Hooks();
  std::lock_guard lock(h.mutex);
  id_ = h.next_id++;
  h.hooks.push_back({id_, std::move(function), nth, 0, std::move(action)});
  ++g_armed;
}

CallHook::~CallHook() {
  auto& h = Hooks();
  std::lock_guard lock(h.mutex);
  std::erase_if(h.hooks, [this](const Hook& x) { return x.id == id_; });
  --g_armed;
}

long LiveCount(Resource resource) { return g_counts[static_cast<int>(resource)].load(); }

ResourceCounts ResourceCounts::Now() {
  ResourceCounts c;
  for (int i = 0; i < static_cast<int>(Resource::Count_); ++i) c.value[i] = g_counts[i].load();
  return c;
}

bool ResourceCounts::operator==(const ResourceCounts& other) const {
  return std::equal(std::begin(value), std::end(value), std::begin(other.value));
}

std::string ResourceCounts::Describe() const {
  static const char* const names[] = {"handles",        "find handles",    "heap blocks",
                                      "CoTaskMem blocks", "COM objects", "registry keys",
                                      "COM initialisations"};
  static_assert(std::size(names) == static_cast<int>(Resource::Count_));
  std::ostringstream out;
  for (int i = 0; i < static_cast<int>(Resource::Count_); ++i)
    out << (i ? ", " : "") << names[i] << " " << value[i];
  return out.str();
}

namespace detail {

bool AnythingArmed() { return g_armed.load(std::memory_order_acquire) != 0; }

bool Tracing() { return g_recorders.load(std::memory_order_acquire) != 0; }

void Record(std::string line) {
  auto& t = Trace();
  std::lock_guard lock(t.mutex);
  if (t.recorders > 0) t.lines.push_back(std::move(line));
}

std::optional<DWORD> TakeFault(std::string_view function) {
  auto& f = Faults();
  std::lock_guard lock(f.mutex);
  std::optional<DWORD> result;
  for (auto& fault : f.faults)
    if ((fault.function == function || fault.function == kAnyCall) && ++fault.seen == fault.nth && !result)
      result = fault.error;
  return result;
}

std::optional<DWORD> TakeFaultPoint(std::string_view point) {
  if (!AnythingArmed()) return std::nullopt;
  auto& f = Faults();
  std::lock_guard lock(f.mutex);
  std::optional<DWORD> result;
  for (auto& fault : f.faults)
    if (fault.function == point && ++fault.seen == fault.nth && !result) result = fault.error;
  return result;
}

void RunHooks(std::string_view function) {
  std::vector<std::function<void()>> due;
  {
    auto& h = Hooks();
    std::lock_guard lock(h.mutex);
    for (auto& hook : h.hooks)
      if (hook.function == function && ++hook.seen == hook.nth) due.push_back(hook.action);
  }
  // Outside the lock: an action may make layer calls, which come back here.
  for (auto& action : due) action();
}

void Adjust(Resource resource, long delta) { g_counts[static_cast<int>(resource)] += delta; }

std::string Utf8(std::u16string_view text) { return Utf16ToUtf8<char16_t>(text); }

std::u16string Utf16(std::string_view utf8) { return Utf8ToUtf16<char16_t>(utf8); }

std::string Arg(const WCHAR* text) {
  if (!text) return "NULL";
  if (IsLowValue(text)) return Arg(static_cast<const void*>(text));
  return '"' + Utf8(text) + '"';
}

std::string Arg(const char* text) {
  if (!text) return "NULL";
  if (IsLowValue(text)) return Arg(static_cast<const void*>(text));
  return '"' + Utf8(AnsiToUtf16(text)) + '"';  // as the layer's ANSI code page reads it
}

std::string Arg(const void* pointer) {
  if (!pointer) return "NULL";
  std::ostringstream out;
  out << pointer;
  return out.str();
}

std::string Arg(Hex value) {
  std::ostringstream out;
  out << "0x" << std::hex << std::uppercase << value.value;
  return out.str();
}

std::string Arg(const std::string& preformatted) { return preformatted; }

std::string ResourceArg(LPCSTR name) {
  if (IS_INTRESOURCE(name)) return "#" + std::to_string(reinterpret_cast<ULONG_PTR>(name));
  return Arg(name);
}

std::string CountedArg(const WCHAR* text, int count) {
  if (!text) return "NULL";
  if (count < 0) return Arg(text);
  return '"' + Utf8(std::u16string_view(text, static_cast<std::size_t>(count))) + '"';
}

}  // namespace detail
}  // namespace w32layer
