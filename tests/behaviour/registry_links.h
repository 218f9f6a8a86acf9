// Link keys for the tests of both builds, made, read and removed through the system's
// own calls: ntdll's NtQueryKey for a key's full name, REG_OPTION_CREATE_LINK and the
// REG_LINK value SymbolicLinkValue for a link, and a removal of the test's own that never
// follows one (every key opened as itself, each deleted by its handle with NtDeleteKey).
#pragma once

#include <gtest/gtest.h>

#include <win32.h>

#include <cstring>
#include <vector>

#include "fixtures/wide.h"

namespace registry_links {

template <class Function>
Function Ntdll(const char* name) {
  const FARPROC found = GetProcAddress(GetModuleHandleW(Widen("ntdll.dll").c_str()), name);
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(found));
}

// The key's full name (\REGISTRY\...), or the empty text.
inline WideString FullName(HKEY key) {
  using Query = LONG(WINAPI*)(HANDLE, ULONG, PVOID, ULONG, PULONG);
  std::vector<BYTE> block(4096);
  ULONG needed = 0;
  const auto query = Ntdll<Query>("NtQueryKey");
  if (!query || query(key, 3, block.data(), static_cast<ULONG>(block.size()), &needed) != 0) return {};
  ULONG bytes = 0;
  std::memcpy(&bytes, block.data(), sizeof bytes);
  WideString name(bytes / sizeof(WCHAR), 0);
  std::memcpy(name.data(), block.data() + sizeof bytes, bytes);
  return name;
}

inline WideString FullName(HKEY root, const WideString& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
  WideString name = FullName(key);
  RegCloseKey(key);
  return name;
}

// A new link key below `parent` that leads to the key of that full name.
inline void MakeLink(HKEY parent, const WideString& name, const WideString& target) {
  HKEY link = nullptr;
  ASSERT_EQ(RegCreateKeyExW(parent, name.c_str(), 0, nullptr, REG_OPTION_CREATE_LINK, KEY_ALL_ACCESS | KEY_CREATE_LINK,
                            nullptr, &link, nullptr),
            ERROR_SUCCESS)
      << Show(name);
  // The target's name without a terminator, as the system reads it.
  EXPECT_EQ(RegSetValueExW(link, Widen("SymbolicLinkValue").c_str(), 0, REG_LINK,
                           reinterpret_cast<const BYTE*>(target.data()), static_cast<DWORD>(target.size() * sizeof(WCHAR))),
            ERROR_SUCCESS);
  RegCloseKey(link);
}

// Whether the key exists as itself (a link as the link).
inline bool ExistsAsItself(HKEY parent, const WideString& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(parent, path.c_str(), REG_OPTION_OPEN_LINK, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// Removes the key with everything below it, a level at a time on a stack of open keys,
// links as links; what it cannot remove stays.
inline void RemoveTree(HKEY parent, const WideString& path) {
  using Delete = LONG(WINAPI*)(HANDLE);
  const auto remove = Ntdll<Delete>("NtDeleteKey");
  const DWORD access = KEY_READ | KEY_WRITE | DELETE;
  HKEY top = nullptr;
  if (!remove || RegOpenKeyExW(parent, path.c_str(), REG_OPTION_OPEN_LINK, access, &top) != ERROR_SUCCESS) return;
  struct Level {
    HKEY key;
    DWORD skipped;  // its sub-keys that could not be removed, at the lowest indices
  };
  std::vector<Level> open{{top, 0}};
  WCHAR name[256];
  while (!open.empty()) {
    Level& level = open.back();
    if (RegEnumKeyW(level.key, level.skipped, name, 256) == ERROR_SUCCESS) {
      HKEY child = nullptr;
      if (RegOpenKeyExW(level.key, name, REG_OPTION_OPEN_LINK, access, &child) != ERROR_SUCCESS) {
        ++level.skipped;
        continue;
      }
      DWORD type = 0;
      const bool link = RegQueryValueExW(child, Widen("SymbolicLinkValue").c_str(), nullptr, &type, nullptr,
                                         nullptr) == ERROR_SUCCESS && type == REG_LINK;
      if (!link) {
        open.push_back({child, 0});  // `level` is not used after this
        continue;
      }
      if (remove(child) != 0) ++level.skipped;
      RegCloseKey(child);
      continue;
    }
    const bool removed = remove(level.key) == 0;
    RegCloseKey(level.key);
    open.pop_back();
    if (!removed && !open.empty()) ++open.back().skipped;
  }
}

}  // namespace registry_links
