// What a host on Windows sees of the DLLs themselves: lookup by name and by ordinal, and
// the version block.
#ifdef _WIN32
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "kp_version.h"

namespace {

struct Export {
  const char* name;
  WORD ordinal;
};

struct Dll {
  const wchar_t* file;
  const wchar_t* description;
  std::vector<Export> exports;
};

// The ordinals hosts may rely on: the file library's in the alphabetical order of the
// names, the registry library's in byte order ("DeleteSubKeys" before "DeletelKey").
const Dll kDlls[] = {
    {L"KPFileop64.dll",
     L"File helper Library",
     {
      {"KP_CopyFileA", 1},
      {"KP_CopyFileW", 2},
      {"KP_CreateDirectoryA", 3},
      {"KP_CreateDirectoryW", 4},
      {"KP_DeleteDirectoryA", 5},
      {"KP_DeleteDirectoryW", 6},
      {"KP_DeleteFileA", 7},
      {"KP_DeleteFileW", 8},
      {"KP_DirExistA", 9},
      {"KP_DirExistW", 10},
      {"KP_EnumerateKnownFoldersW", 11},
      {"KP_FileExistA", 12},
      {"KP_FileExistW", 13},
      {"KP_GetFileExtA", 14},
      {"KP_GetFileExtW", 15},
      {"KP_GetFileNameA", 16},
      {"KP_GetFileNameW", 17},
      {"KP_IsDirEmptyA", 18},
      {"KP_IsDirEmptyW", 19},
      {"KP_RemoveExtA", 20},
      {"KP_RemoveExtW", 21},
      {"KP_RemoveFileNameA", 22},
      {"KP_RemoveFileNameW", 23}}},
    {L"KPRegistry64.dll",
     L"Registry Library",
     {
      {"KPREG_CloseA", 1},
      {"KPREG_CloseW", 2},
      {"KPREG_ConnectA", 3},
      {"KPREG_ConnectW", 4},
      {"KPREG_CreateA", 5},
      {"KPREG_CreateW", 6},
      {"KPREG_DeleteSubKeysA", 7},
      {"KPREG_DeleteSubKeysW", 8},
      {"KPREG_DeletelKeyA", 9},
      {"KPREG_DeletelKeyW", 10},
      {"KPREG_ExportKeyA", 11},
      {"KPREG_ExportKeyW", 12},
      {"KPREG_LoadBinaryA", 13},
      {"KPREG_LoadBinaryW", 14},
      {"KPREG_LoadNewBinaryA", 15},
      {"KPREG_LoadNewBinaryW", 16},
      {"KPREG_LoadNewStringA", 17},
      {"KPREG_LoadNewStringW", 18},
      {"KPREG_LoadNumberA", 19},
      {"KPREG_LoadNumberW", 20},
      {"KPREG_LoadStringA", 21},
      {"KPREG_LoadStringW", 22},
      {"KPREG_OpenA", 23},
      {"KPREG_OpenW", 24},
      {"KPREG_SaveBinaryA", 25},
      {"KPREG_SaveBinaryW", 26},
      {"KPREG_SaveExpandedStringA", 27},
      {"KPREG_SaveExpandedStringW", 28},
      {"KPREG_SaveMultiStringA", 29},
      {"KPREG_SaveMultiStringW", 30},
      {"KPREG_SaveNumberA", 31},
      {"KPREG_SaveNumberW", 32},
      {"KPREG_SaveStringA", 33},
      {"KPREG_SaveStringW", 34},
      // Appended later, in byte order among themselves.
      {"KPREG_DeleteKeyIfEmptyA", 35},
      {"KPREG_DeleteKeyIfEmptyW", 36},
      {"KPREG_EnumSubKeyA", 37},
      {"KPREG_EnumSubKeyW", 38},
      {"KPREG_EnumValueA", 39},
      {"KPREG_EnumValueW", 40},
      {"KPREG_LoadQwordA", 41},
      {"KPREG_LoadQwordW", 42},
      {"KPREG_QueryValueA", 43},
      {"KPREG_QueryValueW", 44},
      {"KPREG_SaveQwordA", 45},
      {"KPREG_SaveQwordW", 46}}},
};

std::wstring VersionString(const wchar_t* file, const wchar_t* field) {
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeW(file, &ignored);
  if (!size) return L"(no version block)";
  std::vector<BYTE> block(size);
  if (!GetFileVersionInfoW(file, 0, size, block.data())) return L"(unreadable)";
  struct Translation {
    WORD language, codepage;
  }* translation = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation",
                      reinterpret_cast<void**>(&translation), &length) ||
      length < sizeof *translation)
    return L"(no translation)";
  wchar_t path[128];
  swprintf(path, 128, L"\\StringFileInfo\\%04x%04x\\%ls", translation->language,
           translation->codepage, field);
  wchar_t* value = nullptr;
  if (!VerQueryValueW(block.data(), path, reinterpret_cast<void**>(&value), &length))
    return L"(missing)";
  return value;
}

std::wstring Widened(const char* ascii) { return std::wstring(ascii, ascii + strlen(ascii)); }

}  // namespace

TEST(DllMetadata, NameAndOrdinalGiveTheSameFunction) {
  for (const Dll& dll : kDlls) {
    HMODULE module = LoadLibraryW(dll.file);
    ASSERT_NE(module, nullptr);
    for (const Export& e : dll.exports) {
      SCOPED_TRACE(e.name);
      FARPROC by_name = GetProcAddress(module, e.name);
      FARPROC by_ordinal = GetProcAddress(module, MAKEINTRESOURCEA(e.ordinal));
      EXPECT_NE(by_name, nullptr);
      EXPECT_EQ(by_name, by_ordinal);
    }
    FreeLibrary(module);
  }
}

TEST(DllMetadata, VersionBlock) {
  for (const Dll& dll : kDlls) {
    wchar_t path[MAX_PATH];
    HMODULE module = LoadLibraryW(dll.file);
    ASSERT_NE(module, nullptr);
    GetModuleFileNameW(module, path, MAX_PATH);
    FreeLibrary(module);
    EXPECT_EQ(VersionString(path, L"FileDescription"), dll.description);
    EXPECT_EQ(VersionString(path, L"FileVersion"), Widened(KP_VERSION_TEXT));
    EXPECT_EQ(VersionString(path, L"ProductVersion"), Widened(KP_VERSION_TEXT));
    EXPECT_EQ(VersionString(path, L"ProductName"), Widened(KP_PRODUCT_NAME));
    EXPECT_EQ(VersionString(path, L"LegalCopyright"), Widened(KP_COPYRIGHT));

    DWORD ignored = 0;
    std::vector<BYTE> block(GetFileVersionInfoSizeW(path, &ignored));
    ASSERT_TRUE(GetFileVersionInfoW(path, 0, static_cast<DWORD>(block.size()), block.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwFileVersionMS, (KP_VERSION_MAJOR << 16u) | KP_VERSION_MINOR);
    EXPECT_EQ(fixed->dwFileVersionLS, (KP_VERSION_PATCH << 16u) | KP_VERSION_TWEAK);
    EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
    EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);
  }
}
#endif
