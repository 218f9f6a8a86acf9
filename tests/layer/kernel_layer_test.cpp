// The layer's kernel basics: text lengths of values that are no pointers, where Windows
// hides a caller's fault, and the modules a program finds by name.
#include <gtest/gtest.h>
#include <w32layer/control.h>
#include <win32.h>

#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "fixtures/layer_fixture.h"

namespace {
class KernelLayer : public LayerTest {};
}  // namespace

TEST_F(KernelLayer, LengthOfAValueBelow0x10000IsZeroAndItIsNotRead) {
  w32layer::TraceRecorder trace;
  for (uintptr_t value : {uintptr_t{1}, uintptr_t{105}, uintptr_t{0xFFFF}}) {
    SCOPED_TRACE(value);
    EXPECT_EQ(lstrlenA(reinterpret_cast<LPCSTR>(value)), 0);
    EXPECT_EQ(lstrlenW(reinterpret_cast<LPCWSTR>(value)), 0);
  }
  EXPECT_EQ(lstrlenA("abc"), 3);
  // The trace shows such a value as a pointer, not as a text.
  EXPECT_EQ(trace.CallsOf("lstrlenA")[1], "lstrlenA(0x69)");
  EXPECT_EQ(trace.CallsOf("lstrlenA")[3], "lstrlenA(\"abc\")");
}

// Two modules are known by name, and ntdll hands out NtQueryKey; anything else fails
// with the error Windows gives.
TEST_F(KernelLayer, ModulesAndTheirProcedures) {
  const HMODULE ntdll = GetModuleHandleW(u"ntdll.dll");
  ASSERT_NE(ntdll, nullptr);
  for (const char16_t* name : {u"NTDLL.DLL", u"ntdll", u"NtDll.Dll"}) EXPECT_EQ(GetModuleHandleW(name), ntdll);
  EXPECT_EQ(GetModuleHandleA("ntdll.dll"), ntdll);
  EXPECT_EQ(GetModuleHandleW(nullptr), GetModuleHandleA(nullptr));
  EXPECT_NE(GetModuleHandleW(nullptr), ntdll);
  for (const char16_t* name : {u"kernel32.dll", u"ntdll.dl", u"ntd", u"ntdll.dll.dll", u""}) {
    SetLastError(0);
    EXPECT_EQ(GetModuleHandleW(name), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  }
  SetLastError(0);
  EXPECT_EQ(GetModuleHandleA("user32.dll"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));

  EXPECT_EQ(reinterpret_cast<void (*)()>(GetProcAddress(ntdll, "NtQueryKey")),
            reinterpret_cast<void (*)()>(&NtQueryKey));
  const struct {
    HMODULE module;
    LPCSTR name;
    DWORD error;
  } failures[] = {
      {ntdll, "ntquerykey", ERROR_PROC_NOT_FOUND},  // names are matched exactly
      {ntdll, "NtQueryValueKey", ERROR_PROC_NOT_FOUND},
      {ntdll, MAKEINTRESOURCEA(1), ERROR_PROC_NOT_FOUND},
      {nullptr, "NtQueryKey", ERROR_PROC_NOT_FOUND},  // the main module
      {reinterpret_cast<HMODULE>(ULONG_PTR{0x10000}), "NtQueryKey", ERROR_MOD_NOT_FOUND},
  };
  for (const auto& f : failures) {
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(f.module, f.name), nullptr);
    EXPECT_EQ(GetLastError(), f.error);
  }
}

TEST_F(KernelLayer, ModuleCallsAreTracedAndFailOnInjectedFaults) {
  const HMODULE ntdll = GetModuleHandleW(u"ntdll.dll");
  w32layer::TraceRecorder trace;
  {
    w32layer::FaultInjection module("GetModuleHandleW", 1, ERROR_NOT_ENOUGH_MEMORY);
    w32layer::FaultInjection procedure("GetProcAddress", 1, ERROR_ACCESS_DENIED);
    EXPECT_EQ(GetModuleHandleW(u"ntdll.dll"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_EQ(GetProcAddress(ntdll, "NtQueryKey"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  }
  EXPECT_EQ(GetModuleHandleW(u"ntdll.dll"), ntdll);
  EXPECT_NE(GetProcAddress(ntdll, "NtQueryKey"), nullptr);
  EXPECT_EQ(GetProcAddress(ntdll, MAKEINTRESOURCEA(7)), nullptr);
  const std::vector<std::string> calls = trace.Calls();
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_EQ(calls[0], "GetModuleHandleW(\"ntdll.dll\")");
  EXPECT_EQ(calls[1].rfind("GetProcAddress(0x", 0), 0u) << calls[1];
  EXPECT_EQ(calls[1].substr(calls[1].find(", ")), ", \"NtQueryKey\")");
  EXPECT_EQ(calls[4].substr(calls[4].find(", ")), ", #7)");
}

// Ordinal comparison: unit by unit, without case by the simple upper case of each unit,
// which keeps the dotless i and the long s apart from I and S, as Windows does.
TEST_F(KernelLayer, CompareStringOrdinal) {
  struct Case {
    const char16_t* a;
    int length_a;
    const char16_t* b;
    int length_b;
    BOOL ignore_case;
    int expected;
  };
  const Case cases[] = {
      {u"abc", -1, u"ABC", -1, TRUE, CSTR_EQUAL},
      {u"abc", -1, u"ABC", -1, FALSE, CSTR_GREATER_THAN},
      {u"ab", -1, u"abc", -1, FALSE, CSTR_LESS_THAN},
      {u"abcX", 3, u"abc", -1, FALSE, CSTR_EQUAL},
      {u"abc", 0, u"", -1, FALSE, CSTR_EQUAL},
      {u"\u00E4", -1, u"\u00C4", -1, TRUE, CSTR_EQUAL},     // ä Ä
      {u"\u00FF", -1, u"\u0178", -1, TRUE, CSTR_EQUAL},     // ÿ Ÿ
      {u"\u0131", -1, u"I", -1, TRUE, CSTR_GREATER_THAN},   // ı stays apart from I
      {u"\u0131", -1, u"i", -1, TRUE, CSTR_GREATER_THAN},
      {u"\u017F", -1, u"S", -1, TRUE, CSTR_GREATER_THAN},   // ſ stays apart from S
      {u"\u03C3", -1, u"\u03A3", -1, TRUE, CSTR_EQUAL},     // σ Σ
      {u"\u0434", -1, u"\u0414", -1, TRUE, CSTR_EQUAL},     // д Д
      {u"\u00DF", -1, u"SS", -1, TRUE, CSTR_GREATER_THAN},  // no full mappings
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<unsigned>(c.a[0]));
    EXPECT_EQ(CompareStringOrdinal(c.a, c.length_a, c.b, c.length_b, c.ignore_case), c.expected);
  }
  SetLastError(0);
  EXPECT_EQ(CompareStringOrdinal(nullptr, -1, u"a", -1, FALSE), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(CompareStringOrdinal(u"a", -2, u"a", -1, FALSE), 0);
  w32layer::FaultInjection fault("CompareStringOrdinal", 1, ERROR_OUTOFMEMORY);
  EXPECT_EQ(CompareStringOrdinal(u"a", -1, u"a", -1, FALSE), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_OUTOFMEMORY));
}

TEST_F(KernelLayer, ProcessAndThreadIdentifiers) {
  w32layer::TraceRecorder trace;
  const DWORD thread = GetCurrentThreadId();
  DWORD other = thread;
  std::thread([&] { other = GetCurrentThreadId(); }).join();
  EXPECT_NE(other, thread);
  EXPECT_EQ(GetCurrentProcessId(), static_cast<DWORD>(getpid()));
  EXPECT_EQ(trace.Names(),
            (std::vector<std::string>{"GetCurrentThreadId", "GetCurrentThreadId", "GetCurrentProcessId"}));
}

// The ANSI code page: sizes, counted and terminated texts, and the errors Windows gives.
TEST_F(KernelLayer, MultiByteToWideCharInTheAnsiCodePage) {
  WCHAR out[8] = {};
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "a\x80\x81\xff", -1, nullptr, 0), 5);  // with the terminator
  ASSERT_EQ(MultiByteToWideChar(1252, 0, "a\x80\x81\xff", -1, out, 8), 5);
  EXPECT_EQ(std::u16string(out), (std::u16string{u'a', 0x20AC, 0x0081, 0x00FF}));
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "xyz", 2, out, 8), 2);  // counted: no terminator added
  EXPECT_EQ(out[0], u'x');
  EXPECT_EQ(out[2], 0x0081);  // left as it was
  struct Case {
    UINT code_page;
    DWORD flags;
    const char* text;
    int bytes, units;
    DWORD error;
  };
  for (const Case& c : {
           Case{CP_ACP, 0, "abc", -1, 3, ERROR_INSUFFICIENT_BUFFER},
           Case{CP_ACP, 0, "abc", 0, 8, ERROR_INVALID_PARAMETER},
           Case{CP_ACP, 0, nullptr, -1, 8, ERROR_INVALID_PARAMETER},
           Case{65001, 0, "abc", -1, 8, ERROR_INVALID_PARAMETER},  // no other code page
           Case{CP_ACP, 0x100, "abc", -1, 8, ERROR_INVALID_FLAGS},
       }) {
    SCOPED_TRACE(c.bytes);
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(c.code_page, c.flags, c.text, c.bytes, out, c.units), 0);
    EXPECT_EQ(GetLastError(), c.error);
  }
}
