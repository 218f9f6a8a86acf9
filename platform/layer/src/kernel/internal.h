// What every layer call uses: the trace, fault injection and the resource counters.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include <w32layer/control.h>
#include <w32layer/win32.h>

namespace w32layer::detail {

// The layer's process-wide tables are made on first use and never destroyed
// (`static T& t = *new T();`): a host may keep controls or handles in its globals, and
// their destructors, which run at exit after any of the layer's, still reach the tables.

// Whether any trace recorder, fault or hook is live: while none is, a call does no trace
// or control work beyond one atomic load.
bool AnythingArmed();
bool Tracing();
void Record(std::string line);
// Counts a call of the function for the hooks and runs those that are due.
void RunHooks(std::string_view function);
// Counts a call of the function and answers the error it must fail with, if any.
std::optional<DWORD> TakeFault(std::string_view function);
// The same for a named point inside a call ("CopyFileW.write"), which is no call of its
// own: it is not traced, and a fault of kAnyCall does not count it.
std::optional<DWORD> TakeFaultPoint(std::string_view point);
void Adjust(Resource resource, long delta);

// The handles of the two modules the layer knows: the main module's (whose string table
// the tests set) and ntdll's.
HMODULE MainModule();
HMODULE NtdllModule();

// The linguistic case mapping of LCMapStringEx; file, key and value names
// and ordinal comparisons use OrdinalUpperCase (ordinal_case.h).
char16_t UpperCase(char16_t unit);
char16_t LowerCase(char16_t unit);

// The ANSI code page, Windows-1252, in both directions; a unit without a byte gives '?'.
char16_t AnsiToUnit(unsigned char byte);
char AnsiFromUnit(char16_t unit);
std::u16string AnsiToUtf16(const char* text);

// Values below 0x10000 are no pointers on Windows: nothing readable lives there.
inline bool IsLowValue(const void* pointer) {
  return pointer && reinterpret_cast<ULONG_PTR>(pointer) < 0x10000;
}

std::string Utf8(std::u16string_view text);
std::u16string Utf16(std::string_view utf8);

// Argument formatting for the trace.
struct Hex {
  unsigned long long value;
};
std::string Arg(const WCHAR* text);
std::string Arg(const char* text);
std::string Arg(const void* pointer);
std::string Arg(Hex value);
std::string Arg(const std::string& preformatted);
template <class T>
  requires std::is_integral_v<T>
std::string Arg(T value) {
  return std::to_string(value);
}
template <class T>
  requires std::is_enum_v<T>
std::string Arg(T value) {
  return std::to_string(static_cast<long long>(value));
}
// A resource name or type: an integer identifier as #n, otherwise the text.
std::string ResourceArg(LPCSTR name);
// A text given with a count of units (-1: up to the terminator).
std::string CountedArg(const WCHAR* text, int count);

// An argument formatted only when a trace records the call: `Deferred{[=] { ... }}`.
template <class F>
struct Deferred {
  F format;
};
template <class F>
Deferred(F) -> Deferred<F>;
template <class F>
std::string Arg(const Deferred<F>& argument) {
  return argument.format();
}

template <class... A>
std::string FormatCall(std::string_view function, const A&... args) {
  std::string line(function);
  line += '(';
  bool first = true;
  ((line += (first ? "" : ", "), line += Arg(args), first = false), ...);
  line += ')';
  return line;
}

// Call at the start of every traced function: records it, runs the hooks due, counts it,
// and returns the injected error when this call is to fail.
template <class... A>
std::optional<DWORD> Enter(std::string_view function, const A&... args) {
  if (!AnythingArmed()) return std::nullopt;
  if (Tracing()) Record(FormatCall(function, args...));
  RunHooks(function);
  return TakeFault(function);
}

// Convenience for functions that report failure through the last error.
inline bool FailWith(DWORD error) {
  SetLastError(error);
  return false;
}

}  // namespace w32layer::detail
