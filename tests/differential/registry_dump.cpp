#include <algorithm>
#include <vector>

#include <win32.h>

#include "inputs.h"
#include "state_dump.h"
#include "utf8.h"

namespace {

using WideText = std::basic_string<WCHAR>;

std::vector<WideText> Subkeys(HKEY key) {
  std::vector<WideText> names;
  for (DWORD index = 0;; ++index) {
    WCHAR name[256];
    DWORD length = 256;
    if (RegEnumKeyExW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names.emplace_back(name, length);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Values are found by the names the sequences use, the only ones they can make.
void DumpValues(HKEY key, Report& report) {
  for (const std::string& name : ValueNames()) {
    const WideText wide = Utf8ToUtf16<WCHAR>(name);
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(key, wide.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) continue;
    std::vector<BYTE> data(size + 1);
    RegQueryValueExW(key, wide.c_str(), nullptr, &type, data.data(), &size);
    report.Line("    value " + ShowUtf8(name) + " type " + std::to_string(type) + " " + ShowBytes(data.data(), size));
  }
}

void Dump(HKEY key, const WideText& path, Report& report) {
  report.Line("  key " + ShowWide(path.c_str()));
  DumpValues(key, report);
  for (const WideText& name : Subkeys(key)) {
    HKEY sub = nullptr;
    if (RegOpenKeyExW(key, name.c_str(), 0, KEY_READ, &sub) != ERROR_SUCCESS) {
      report.Line("  key " + ShowWide((path + static_cast<WCHAR>('\\') + name).c_str()) + " cannot be opened");
      continue;
    }
    Dump(sub, path + static_cast<WCHAR>('\\') + name, report);
    RegCloseKey(sub);
  }
}

}  // namespace

void DumpKey(const std::string& key_path, Report& report) {
  report.Line("--- registry");
  HKEY key = nullptr;
  const LSTATUS status = RegOpenKeyExW(HKEY_CURRENT_USER, Utf8ToUtf16<WCHAR>(key_path).c_str(), 0, KEY_READ, &key);
  if (status != ERROR_SUCCESS) {
    report.Line("  test key missing " + std::to_string(status));
    return;
  }
  Dump(key, {}, report);
  RegCloseKey(key);
}
