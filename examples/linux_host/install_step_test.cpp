// The Linux build as a test double: the host's own C code (install_step.c) runs against
// the .so files on a drive C and a registry of the test's own, set up and checked through
// the layer's control header. Exit status 0 when every check holds.
#include <w32layer/control.h>

#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "install_step.h"

namespace {

int failures = 0;

void Check(bool holds, const char* what) {
  std::cout << (holds ? "ok    " : "FAIL  ") << what << "\n";
  if (!holds) ++failures;
}

std::vector<BYTE> TextValue(std::u16string_view text) {
  std::vector<BYTE> bytes;
  for (char16_t c : text) bytes.insert(bytes.end(), {static_cast<BYTE>(c & 0xFF), static_cast<BYTE>(c >> 8)});
  bytes.insert(bytes.end(), {0, 0});
  return bytes;
}

std::string Contents(const std::string& host_path) {
  std::ifstream in(host_path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

int main() {
  w32layer::TemporaryDrive drive('C');  // C:\ is a fresh host directory, removed at the end
  w32layer::ResetRegistry();            // and the registry starts empty
  { std::ofstream(drive.HostPath("source.ini")) << "[example]\n"; }

  // Without the setting, the step fails at its first step and changes nothing.
  Check(RunInstallStep(KP_WIDE("C:\\source.ini")) == 1, "no InstallDir value: step 1 fails");
  Check(!w32layer::RegistryKeyExists(HKEY_CURRENT_USER, u"Software\\ExampleHost"), "no key created");

  w32layer::WriteRegistryValue(HKEY_CURRENT_USER, u"Software\\ExampleHost", u"InstallDir", REG_SZ,
                               TextValue(u"C:\\Program Files\\Example\\config"));
  Check(RunInstallStep(KP_WIDE("C:\\source.ini")) == 0, "with InstallDir: every step succeeds");
  Check(Contents(drive.HostPath("Program Files/Example/config/settings.ini")) == "[example]\n",
        "the file is copied into the new directory");
  const auto installed = w32layer::ReadRegistryValue(HKEY_CURRENT_USER, u"Software\\ExampleHost", u"Installed");
  Check(installed && *installed == w32layer::RegistryValue{REG_DWORD, {1, 0, 0, 0}}, "Installed = 1 is recorded");

  Check(RunInstallStep(KP_WIDE("C:\\missing.ini")) == 3, "a missing source file: step 3 fails");

  std::cout << (failures ? "FAILED\n" : "passed\n");
  return failures ? 1 : 0;
}
