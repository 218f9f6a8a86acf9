// The modules a program can ask for by name, and the procedures they hand out.
#include <cstring>
#include <string_view>

#include <w32layer/nt_file.h>

#include "internal.h"

using namespace w32layer;
using namespace w32layer::detail;

namespace {

// Their addresses are the modules' handles.
char g_main_module;
char g_ntdll_module;

// ntdll.dll, as Windows finds a loaded module: in any case, the extension ".dll" taken
// when the name has none. `unit(i)` gives the name's ith UTF-16 unit, 0 at its end.
template <class Unit>
bool IsNtdllName(Unit unit) {
  constexpr std::u16string_view kName = u"NTDLL.DLL";
  std::size_t i = 0;
  for (; i < kName.size(); ++i) {
    const char16_t got = unit(i);
    if (got == 0) return i == 5;  // "ntdll" without its extension
    if (UpperCase(got) != kName[i]) return false;
  }
  return unit(i) == 0;
}

template <class Unit>
HMODULE FindModule(bool named, Unit unit) {
  if (!named) return MainModule();
  if (IsNtdllName(unit)) return NtdllModule();
  return FailWith(ERROR_MOD_NOT_FOUND), nullptr;
}

// What GetProcAddress finds in ntdll.
struct NtdllProcedure {
  const char* name;
  FARPROC address;
};
template <class F>
FARPROC Procedure(F* function) {
  return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(function));
}
const NtdllProcedure kNtdllProcedures[] = {
    {"NtQueryKey", Procedure(&NtQueryKey)},
    {"NtDeleteKey", Procedure(&NtDeleteKey)},
    {"NtOpenFile", Procedure(&NtOpenFile)},
    {"NtQueryObject", Procedure(&NtQueryObject)},
    {"NtClose", Procedure(&NtClose)},
    {"RtlNtStatusToDosError", Procedure(&RtlNtStatusToDosError)},
};

}  // namespace

namespace w32layer::detail {
HMODULE MainModule() { return reinterpret_cast<HMODULE>(&g_main_module); }
HMODULE NtdllModule() { return reinterpret_cast<HMODULE>(&g_ntdll_module); }
}  // namespace w32layer::detail

extern "C" {

HMODULE WINAPI GetModuleHandleA(LPCSTR name) {
  if (auto fault = Enter("GetModuleHandleA", name)) return FailWith(*fault), nullptr;
  return FindModule(name != nullptr, [&](std::size_t i) { return AnsiToUnit(static_cast<unsigned char>(name[i])); });
}

HMODULE WINAPI GetModuleHandleW(LPCWSTR name) {
  if (auto fault = Enter("GetModuleHandleW", name)) return FailWith(*fault), nullptr;
  return FindModule(name != nullptr, [&](std::size_t i) { return name[i]; });
}

FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR name) {
  if (auto fault = Enter("GetProcAddress", static_cast<const void*>(module), ResourceArg(name)))
    return FailWith(*fault), nullptr;
  if (module && module != MainModule() && module != NtdllModule())
    return FailWith(ERROR_MOD_NOT_FOUND), nullptr;
  // Procedure names are matched exactly, as Windows does.
  if (module == NtdllModule() && !IS_INTRESOURCE(name))
    for (const NtdllProcedure& procedure : kNtdllProcedures)
      if (std::strcmp(name, procedure.name) == 0) return procedure.address;
  return FailWith(ERROR_PROC_NOT_FOUND), nullptr;
}

}  // extern "C"
