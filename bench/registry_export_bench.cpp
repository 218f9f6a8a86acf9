// Exporting a key of 1,000 keys and 10,000 values to a hive file, against RegSaveKeyExW
// of the same key with the backup privilege already enabled.
#include <KPRegistry64.h>

#include <memory>
#include <string>

#include "cases.h"

namespace bench {
namespace {

// Enables or disables the backup privilege of the process.
void SetBackupPrivilege(bool enable) {
  HANDLE token = nullptr;
  Check(OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token) != 0, "OpenProcessToken");
  TOKEN_PRIVILEGES privileges{};
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = enable ? SE_PRIVILEGE_ENABLED : 0;
  const bool done = LookupPrivilegeValueW(nullptr, KPW("SeBackupPrivilege"), &privileges.Privileges[0].Luid) &&
                    AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr) &&
                    GetLastError() == ERROR_SUCCESS;
  CloseHandle(token);
  Check(done, "the backup privilege");
}

struct ExportState {
  HKEY key = nullptr;
  ~ExportState() { RegCloseKey(key); }
};

}  // namespace

Cases RegistryExportCases(const Context& context) {
  const int children = 10, grandchildren = context.Size(99, 2), values = context.Size(10, 2);
  auto s = std::make_shared<ExportState>();
  Check(RegCreateKeyExW(context.scratch.Key(), KPW("export"), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                        nullptr, &s->key, nullptr) == ERROR_SUCCESS,
        "the export key");
  int keys = 0;
  const WideString data = Widen("C:\\Program Files\\Vendor Name\\Product\\data.bin");
  const auto fill = [&](HKEY key) {
    for (int v = 0; v < values; ++v) {
      const WideString name = Widen("value" + std::to_string(v));
      Check(RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                           static_cast<DWORD>((data.size() + 1) * sizeof(WCHAR))) == ERROR_SUCCESS,
            "RegSetValueExW");
    }
    ++keys;
  };
  for (int i = 0; i < children; ++i) {
    HKEY child = nullptr;
    const WideString name = Widen("child" + std::to_string(i));
    Check(RegCreateKeyExW(s->key, name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &child, nullptr) ==
              ERROR_SUCCESS,
          "RegCreateKeyExW");
    fill(child);
    for (int j = 0; j < grandchildren; ++j) {
      HKEY grandchild = nullptr;
      const WideString sub = Widen("grandchild" + std::to_string(j));
      Check(RegCreateKeyExW(child, sub.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &grandchild, nullptr) ==
                ERROR_SUCCESS,
            "RegCreateKeyExW");
      fill(grandchild);
      RegCloseKey(grandchild);
    }
    RegCloseKey(child);
  }

  const WideString file = context.scratch.Path("export.hiv");
  const auto remove_file = [file] { Check(DeleteFileW(LongForm(file).c_str()) != 0, "the hive file"); };
  Comparison c;
  c.family = "registry export";
  c.name = "KPREG_ExportKeyW, " + std::to_string(keys) + " keys, " + std::to_string(keys * values) +
           " values vs RegSaveKeyExW, privilege enabled";
  c.repeatable = false;
  c.library.run = [s, file] { Check(KPREG_ExportKeyW(s->key, file.c_str(), nullptr) == ERROR_SUCCESS, "KPREG_ExportKeyW"); };
  c.library.teardown = remove_file;
  c.bare.setup = [] { SetBackupPrivilege(true); };
  c.bare.run = [s, file] {
    Check(RegSaveKeyExW(s->key, file.c_str(), nullptr, REG_LATEST_FORMAT) == ERROR_SUCCESS, "RegSaveKeyExW");
  };
  c.bare.teardown = [remove_file] {
    SetBackupPrivilege(false);
    remove_file();
  };
  c.goal = 1.10;
  Cases cases{c};

  // The same with the privilege enabled beforehand: what the save costs without the
  // enabling and disabling around it.
  c.name = "KPREG_ExportKeyW, privilege enabled beforehand vs RegSaveKeyExW, privilege enabled";
  c.library.setup = c.bare.setup;
  c.library.teardown = c.bare.teardown;
  c.goal = 0;
  cases.push_back(c);
  return cases;
}

}  // namespace bench
