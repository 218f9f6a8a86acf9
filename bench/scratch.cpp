#include "scratch.h"

#include <string>
#include <vector>

#include "fixtures/remove_tree.h"
#include "harness.h"

#include <sys/stat.h>

#ifndef _WIN32
#include <w32layer/control_files.h>

#include <fstream>
#endif

namespace bench {
namespace {

// A name no earlier run used: process ids repeat under Wine, the tick count does not.
std::string RunName() {
#ifdef _WIN32
  return "kpbench-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetTickCount64());
#else
  return "kpbench-run";  // on a fresh temporary drive, in a registry that starts empty
#endif
}

}  // namespace

#ifdef _WIN32

struct Scratch::Host {
  // The parent directory: the one given, else the temporary directory.
  static WideString Parent(const std::string& root) {
    WideString parent = Widen(root);
    if (parent.empty()) {
      wchar_t temp[MAX_PATH];
      const DWORD n = GetTempPathW(MAX_PATH, temp);
      Check(n > 0 && n < MAX_PATH, "no temporary directory");
      parent.assign(temp, n);
    }
    if (parent.back() == L'\\') parent.pop_back();
    return parent;
  }
};

Scratch::Scratch(const std::string& root) : root_(Host::Parent(root) + Widen("\\") + Widen(RunName())) {
#else

// The layer's drive S is a new temporary host directory, removed with all it holds.
struct Scratch::Host {
  w32layer::TemporaryDrive drive{'S'};
};

Scratch::Scratch(const std::string&) : host_(std::make_unique<Host>()), root_(Widen("S:\\" + RunName())) {
#endif
  // Only a directory and a key that this run created are ever deleted from.
  Check(CreateDirectoryW(LongForm(root_).c_str(), nullptr) != 0, "cannot make a new scratch directory");
  key_name_ = Widen("Software\\" + RunName());
  DWORD disposition = 0;
  Check(RegCreateKeyExW(HKEY_CURRENT_USER, key_name_.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_ALL_ACCESS, nullptr, &key_, &disposition) == ERROR_SUCCESS &&
            disposition == REG_CREATED_NEW_KEY,
        "cannot make a new scratch key under HKCU\\Software");
}

Scratch::~Scratch() {
  RegCloseKey(key_);
  RegDeleteTreeW(HKEY_CURRENT_USER, key_name_.c_str());
#ifdef _WIN32
  RemoveTree(LongForm(root_));  // a tree this run made
#endif
}

std::string Scratch::HostName(const WideString& path) const {
#ifdef _WIN32
  std::string name;
  for (WCHAR c : path) name += static_cast<char>(c);  // the scratch paths are ASCII
  return name;
#else
  std::string relative;  // "S:\a\b" is a/b below the drive's host directory
  for (WCHAR c : path.substr(3)) relative += c == '\\' ? '/' : static_cast<char>(c);
  return host_->drive.HostPath(relative);
#endif
}

bool Scratch::HostStat(const std::string& host_name) {
#ifdef _WIN32
  struct _stat64 info;
  return _stat64(host_name.c_str(), &info) == 0;
#else
  struct stat info;
  return stat(host_name.c_str(), &info) == 0;
#endif
}

void Scratch::WriteFile(const WideString& path, std::size_t bytes) const {
  const std::vector<char> data(bytes, 'k');
#ifdef _WIN32
  HANDLE file = CreateFileW(LongForm(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  Check(file != INVALID_HANDLE_VALUE, "cannot write " + Show(path));
  DWORD written = 0;
  ::WriteFile(file, data.data(), static_cast<DWORD>(data.size()), &written, nullptr);
  CloseHandle(file);
  Check(written == bytes, "cannot write " + Show(path));
#else
  std::ofstream file(HostName(path), std::ios::binary);
  file.write(data.data(), static_cast<std::streamsize>(data.size()));
  Check(file.good(), "cannot write " + Show(path));
#endif
}

}  // namespace bench
