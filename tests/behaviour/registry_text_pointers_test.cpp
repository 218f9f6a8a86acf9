// Wide text arguments below 0x10000 hold no text: every entry point gives its failure
// result without reading them, as the narrow forms do. The probes run in a child process,
// so that one that reads the value ends that process, not the test program; the child
// names each probe before it makes it. (gtest's death tests do not run under Wine.)
#include <KPRegistry64.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <functional>
#include <vector>

#include "behaviour/child_process.h"
#include "behaviour/registry_test_key.h"
#include "fixtures/sandbox.h"

namespace {

// The values a probe passes: the lowest, one in the middle, the highest below 0x10000.
const ULONG_PTR kLowValues[] = {0x1, 0x1234, 0xFFFF};

LPCWSTR Low(ULONG_PTR value) { return reinterpret_cast<LPCWSTR>(value); }

// The failure result with ERROR_INVALID_PARAMETER as the last error.
bool Refused(unsigned char flag) { return flag == 0 && GetLastError() == ERROR_INVALID_PARAMETER; }

struct Probe {
  const char* name;
  std::function<bool(HKEY key, LPCWSTR low, LPCWSTR file)> failed;  // true: the failure result
};

std::vector<Probe> Probes() {
  const LPCWSTR name = KPW("name");
  return {
      {"KPREG_OpenW sub-key", [](HKEY key, LPCWSTR low, LPCWSTR) { return !KPREG_OpenW(key, low, KEY_READ); }},
      {"KPREG_CreateW sub-key", [](HKEY key, LPCWSTR low, LPCWSTR) { return !KPREG_CreateW(key, low, KEY_READ); }},
      {"KPREG_ConnectW machine",
       [](HKEY, LPCWSTR low, LPCWSTR) { return !KPREG_ConnectW(HKEY_LOCAL_MACHINE, low); }},
      {"KPREG_DeletelKeyW sub-key",
       [](HKEY key, LPCWSTR low, LPCWSTR) { return KPREG_DeletelKeyW(key, low, nullptr) == 0; }},
      {"KPREG_DeletelKeyW value",
       [=](HKEY key, LPCWSTR low, LPCWSTR) { return KPREG_DeletelKeyW(key, nullptr, low) == 0; }},
      {"KPREG_SaveStringW value name",
       [=](HKEY key, LPCWSTR low, LPCWSTR) { return KPREG_SaveStringW(key, nullptr, low, name) == 0; }},
      {"KPREG_SaveStringW text",
       [=](HKEY key, LPCWSTR low, LPCWSTR) { return KPREG_SaveStringW(key, nullptr, name, low) == 0; }},
      {"KPREG_SaveMultiStringW list",
       [=](HKEY key, LPCWSTR low, LPCWSTR) { return KPREG_SaveMultiStringW(key, nullptr, name, low) == 0; }},
      {"KPREG_SaveNumberW sub-key",
       [=](HKEY key, LPCWSTR low, LPCWSTR) { return KPREG_SaveNumberW(key, low, name, 1) == 0; }},
      {"KPREG_LoadStringW sub-key",
       [=](HKEY key, LPCWSTR low, LPCWSTR) {
         WCHAR buffer[8];
         return KPREG_LoadStringW(key, low, name, buffer, 8) == 0;
       }},
      {"KPREG_LoadNewBinaryW value",
       [](HKEY key, LPCWSTR low, LPCWSTR) {
         BYTE* data = nullptr;
         DWORD size = 0;
         return KPREG_LoadNewBinaryW(key, nullptr, low, &data, &size) == 0;
       }},
      {"KPREG_ExportKeyW file",
       [](HKEY key, LPCWSTR low, LPCWSTR) { return KPREG_ExportKeyW(key, low, nullptr) == ERROR_INVALID_PARAMETER; }},
      // The later exports also say so in the last error; their output texts and places are
      // not written either.
      {"KPREG_EnumSubKeyW sub-key",
       [](HKEY key, LPCWSTR low, LPCWSTR) {
         WCHAR buffer[8];
         DWORD length = 0;
         return Refused(KPREG_EnumSubKeyW(key, low, 0, buffer, 8, &length));
       }},
      {"KPREG_EnumSubKeyA name buffer",
       [](HKEY key, LPCWSTR low, LPCWSTR) {
         DWORD length = 0;
         return Refused(KPREG_EnumSubKeyA(key, nullptr, 0, reinterpret_cast<LPSTR>(const_cast<LPWSTR>(low)), 8, &length));
       }},
      {"KPREG_EnumValueW name buffer",
       [](HKEY key, LPCWSTR low, LPCWSTR) {
         DWORD length = 0;
         return Refused(KPREG_EnumValueW(key, nullptr, 0, const_cast<LPWSTR>(low), 8, &length, nullptr));
       }},
      {"KPREG_EnumValueW type",
       [](HKEY key, LPCWSTR low, LPCWSTR) {
         WCHAR buffer[8];
         DWORD length = 0;
         return Refused(KPREG_EnumValueW(key, nullptr, 0, buffer, 8, &length, reinterpret_cast<DWORD*>(const_cast<LPWSTR>(low))));
       }},
      {"KPREG_QueryValueW value",
       [](HKEY key, LPCWSTR low, LPCWSTR) { return Refused(KPREG_QueryValueW(key, nullptr, low, nullptr, nullptr)); }},
      {"KPREG_QueryValueA sub-key",
       [](HKEY key, LPCWSTR low, LPCWSTR) {
         return Refused(KPREG_QueryValueA(key, reinterpret_cast<LPCSTR>(low), "name", nullptr, nullptr));
       }},
      {"KPREG_SaveQwordW value",
       [](HKEY key, LPCWSTR low, LPCWSTR) { return Refused(KPREG_SaveQwordW(key, nullptr, low, 1)); }},
      {"KPREG_LoadQwordW sub-key",
       [=](HKEY key, LPCWSTR low, LPCWSTR) {
         UINT64 number = 0;
         return Refused(KPREG_LoadQwordW(key, low, name, &number));
       }},
      {"KPREG_DeleteKeyIfEmptyW sub-key",
       [](HKEY key, LPCWSTR low, LPCWSTR) { return Refused(KPREG_DeleteKeyIfEmptyW(key, low)); }},
  };
}

// Made in the child: a probe that reads its value ends the child.
void MakeProbes() {
  RegistryTestKey key;
  key.SetText("", "name", REG_SZ, "kept");
  Sandbox sandbox;
  const WideString file = sandbox.Path("never.hiv");
  for (const Probe& probe : Probes())
    for (ULONG_PTR value : kLowValues) {
      SCOPED_TRACE(probe.name + std::string(" with ") + std::to_string(value));
      std::printf("probe: %s with 0x%llX\n", probe.name, static_cast<unsigned long long>(value));
      std::fflush(stdout);
      EXPECT_TRUE(probe.failed(key.Key(), Low(value), file.c_str()));
    }
  // Nothing was written meanwhile.
  EXPECT_EQ(key.Get("", "name"), (RegistryTestKey::Value{REG_SZ, RegistryTestKey::TextBytes(Widen("kept") + WCHAR{0})}));
  EXPECT_EQ(key.SubKeyCount(), 0u);
  EXPECT_FALSE(sandbox.Exists(file));
}

// The child on Windows.
TEST(RegistryTextPointers, ProbesOfTheChild) {
  if (!IsTestChild()) GTEST_SKIP() << "run by ValuesBelow0x10000AreNeverRead in a child process";
  MakeProbes();
}

TEST(RegistryTextPointers, ValuesBelow0x10000AreNeverRead) {
  if (IsTestChild()) GTEST_SKIP();
  EXPECT_EQ(RunInChild("RegistryTextPointers.ProbesOfTheChild", MakeProbes), 0);
}

}  // namespace
