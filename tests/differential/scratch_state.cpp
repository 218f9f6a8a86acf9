#include "scratch_state.h"

#include <stdexcept>

#include <win32.h>

#include "fixtures/remove_tree.h"
#include "utf8.h"

namespace {

WideString Wide(const std::string& utf8) { return Utf8ToUtf16<WCHAR>(utf8); }

const WideString kRoot = Wide("\\\\?\\X:");

void Check(bool done, const std::string& what) {
  if (!done) throw std::runtime_error("cannot make the initial state: " + what);
}

void MakeDirectory(const std::string& path) {
  Check(CreateDirectoryW((kRoot + Wide("\\" + path)).c_str(), nullptr), path);
}

void MakeFile(const std::string& path, const std::string& content, bool read_only = false) {
  const WideString name = kRoot + Wide("\\" + path);
  HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  Check(file != INVALID_HANDLE_VALUE, path);
  DWORD written = 0;
  const bool wrote = WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
  CloseHandle(file);
  Check(wrote && written == content.size(), path);
  if (read_only) Check(SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_READONLY), path);
}

void SetValue(HKEY key, const char* name, DWORD type, const void* data, DWORD size) {
  Check(RegSetValueExW(key, Wide(name).c_str(), 0, type, static_cast<const BYTE*>(data), size) == ERROR_SUCCESS, name);
}

HKEY CreateKey(HKEY parent, const std::string& path) {
  HKEY key = nullptr;
  Check(RegCreateKeyExW(parent, Wide(path).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) ==
            ERROR_SUCCESS,
        path);
  return key;
}

template <std::size_t N>
void SetText(HKEY key, const char* name, DWORD type, const char16_t (&text)[N], DWORD bytes = N * 2) {
  WCHAR units[N];
  for (std::size_t i = 0; i < N; ++i) units[i] = static_cast<WCHAR>(text[i]);
  SetValue(key, name, type, units, bytes);
}

}  // namespace

void ClearDrive() { EmptyDirectory(kRoot); }

void ResetDrive() {
  ClearDrive();
  MakeDirectory("dir");
  MakeFile("dir\\inner.txt", "inner\r\n");
  MakeDirectory("dir\\sub");
  MakeFile("dir\\sub\\deep.txt", "deep");
  MakeDirectory("empty");
  MakeFile("file.txt", "file contents");
  MakeFile(".hidden", "dot");
  MakeFile("readonly.txt", "read only", true);
  MakeDirectory("dotdir");
  MakeFile("dotdir\\.keep", "");
  MakeDirectory("\xC3\x9Cn\xC3\xAF");
  MakeFile("\xC3\x9Cn\xC3\xAF\\\xC3\xA4.txt", "\xC3\xA4");
}

void RemoveKey(const std::string& key_path) {
  const LSTATUS status = RegDeleteTreeW(HKEY_CURRENT_USER, Wide(key_path).c_str());
  Check(status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND, "removal of " + key_path);
}

void ResetKey(const std::string& key_path) {
  RemoveKey(key_path);
  HKEY key = CreateKey(HKEY_CURRENT_USER, key_path);
  const DWORD number = 7;
  const BYTE bytes[] = {1, 2, 3};
  SetText(key, "", REG_SZ, u"default");
  SetText(key, "str", REG_SZ, u"text");
  SetValue(key, "num", REG_DWORD, &number, 4);
  SetValue(key, "short", REG_DWORD, &number, 2);
  SetValue(key, "bin", REG_BINARY, bytes, 3);
  SetText(key, "multi", REG_MULTI_SZ, u"a\0b\0");
  SetText(key, "exp", REG_EXPAND_SZ, u"%TEMP%\\x");
  // Stored without its terminator, and with an odd last byte.
  SetText(key, "raw", REG_SZ, u"raw", 5);
  HKEY sub = CreateKey(key, "sub");
  SetValue(sub, "num", REG_DWORD, &number, 4);
  RegCloseKey(CreateKey(sub, "deeper"));
  RegCloseKey(sub);
  RegCloseKey(CreateKey(key, "Empty"));
  RegCloseKey(key);
}
