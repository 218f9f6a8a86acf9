// A registry key of the test's own under HKEY_CURRENT_USER\Software, removed with its
// whole tree when the test ends, and set-up and checks through the system's own calls.
// Paths below the key are relative, with backslashes.
#pragma once

#include <gtest/gtest.h>

#include <win32.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "behaviour/registry_links.h"
#include "fixtures/wide.h"

class RegistryTestKey {
 public:
  RegistryTestKey() {
    std::random_device random;
    const uint64_t tag = (uint64_t{random()} << 32) ^ random();
    path_ = Widen("Software\\KPRegistryTest-" + std::to_string(tag));
    EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_,
                              nullptr),
              ERROR_SUCCESS);
  }
  ~RegistryTestKey() {
    if (key_) RegCloseKey(key_);
    RemoveTree(HKEY_CURRENT_USER, path_);
  }
  RegistryTestKey(const RegistryTestKey&) = delete;
  RegistryTestKey& operator=(const RegistryTestKey&) = delete;

  // Opened with KEY_ALL_ACCESS; the test's own handle.
  HKEY Key() const { return key_; }
  // Relative to HKEY_CURRENT_USER.
  const WideString& Path() const { return path_; }

  void Make(const std::string& relative) const { Make(Widen(relative)); }
  void Make(const WideString& relative) const {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(key_, relative.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS)
        << Show(relative);
    RegCloseKey(key);
  }
  bool Exists(const std::string& relative) const { return Exists(Widen(relative)); }
  bool Exists(const WideString& relative) const {
    HKEY key = nullptr;
    if (RegOpenKeyExW(key_, relative.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
  }
  DWORD SubKeyCount(const std::string& relative = "") const {
    HKEY key = nullptr;
    if (RegOpenKeyExW(key_, Widen(relative).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return ~DWORD{0};
    DWORD count = ~DWORD{0};
    RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                     nullptr);
    RegCloseKey(key);
    return count;
  }

  struct Value {
    DWORD type;
    std::vector<BYTE> data;
    bool operator==(const Value&) const = default;
  };
  // Stores a value as given, through the system. The data is followed by bytes that are
  // no zero: the system stores a text with the terminator that follows it in memory.
  void Set(const std::string& relative, const std::string& name, DWORD type, const void* data, DWORD size) const {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(key_, Widen(relative).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const WideString value = Widen(name);
    std::vector<BYTE> given(size + 2, 0xEE);
    if (size) std::memcpy(given.data(), data, size);
    EXPECT_EQ(RegSetValueExW(key, value.c_str(), 0, type, data ? given.data() : nullptr, size), ERROR_SUCCESS);
    RegCloseKey(key);
  }
  void SetText(const std::string& relative, const std::string& name, DWORD type, const std::string& text) const {
    const WideString wide = Widen(text);  // the terminator included
    Set(relative, name, type, wide.c_str(), static_cast<DWORD>((wide.size() + 1) * sizeof(WCHAR)));
  }
  void SetNumber(const std::string& relative, const std::string& name, DWORD number) const {
    Set(relative, name, REG_DWORD, &number, sizeof number);
  }
  // The stored type and bytes, or nothing when the key or value is missing.
  std::optional<Value> Get(const std::string& relative, const std::string& name) const {
    HKEY key = nullptr;
    if (RegOpenKeyExW(key_, Widen(relative).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return std::nullopt;
    const WideString value = Widen(name);
    Value result{};
    DWORD size = 0;
    LSTATUS status = RegQueryValueExW(key, value.c_str(), nullptr, &result.type, nullptr, &size);
    if (status == ERROR_SUCCESS) {
      result.data.resize(size);
      status = RegQueryValueExW(key, value.c_str(), nullptr, nullptr, result.data.data(), &size);
      result.data.resize(size);
    }
    RegCloseKey(key);
    if (status != ERROR_SUCCESS) return std::nullopt;
    return result;
  }

  // The bytes of a text as stored: UTF-16 little-endian units, with the given terminators.
  static std::vector<BYTE> TextBytes(const WideString& units) {
    std::vector<BYTE> bytes;
    for (WCHAR c : units) {
      bytes.push_back(static_cast<BYTE>(c & 0xFF));
      bytes.push_back(static_cast<BYTE>(c >> 8));
    }
    return bytes;
  }

 private:
  // The test's own removal, independent of the library under test: links are removed
  // as links, never followed.
  static void RemoveTree(HKEY parent, const WideString& path) { registry_links::RemoveTree(parent, path); }

  WideString path_;
  HKEY key_ = nullptr;
};
