#include <algorithm>
#include <cstdio>
#include <vector>

#include <win32.h>

#include "state_dump.h"
#include "utf8.h"

namespace {

using WideText = std::basic_string<WCHAR>;

struct Entry {
  WideText name;
  DWORD attributes;
};

std::vector<Entry> List(const WideText& directory) {
  std::vector<Entry> entries;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((directory + static_cast<WCHAR>('\\') + static_cast<WCHAR>('*')).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return entries;
  do {
    const WideText name = found.cFileName;
    if (name.size() <= 2 && name.find_first_not_of(static_cast<WCHAR>('.')) == WideText::npos) continue;
    entries.push_back({name, found.dwFileAttributes});
  } while (FindNextFileW(search, &found));
  FindClose(search);
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
  return entries;
}

// Size, first bytes and a digest (FNV-1a) of a file's content.
std::string Content(const WideText& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "unreadable " + std::to_string(GetLastError());
  std::vector<unsigned char> bytes;
  unsigned char block[4096];
  DWORD got = 0;
  while (ReadFile(file, block, sizeof block, &got, nullptr) && got > 0) bytes.insert(bytes.end(), block, block + got);
  CloseHandle(file);
  uint64_t digest = 0xCBF29CE484222325ull;
  for (unsigned char b : bytes) digest = (digest ^ b) * 0x100000001B3ull;
  char text[64];
  std::snprintf(text, sizeof text, " fnv:%016llx", static_cast<unsigned long long>(digest));
  return "size " + std::to_string(bytes.size()) + " head " + ShowBytes(bytes.data(), std::min<std::size_t>(bytes.size(), 4)) + text;
}

void Dump(const WideText& root, const WideText& relative, Report& report) {
  for (const Entry& entry : List(root + relative)) {
    const WideText path = relative + static_cast<WCHAR>('\\') + entry.name;
    const bool directory = entry.attributes & FILE_ATTRIBUTE_DIRECTORY;
    std::string line = "  " + ShowWide(path.c_str()) + (directory ? " dir" : " file");
    if (entry.attributes & FILE_ATTRIBUTE_READONLY) line += " read-only";
    if (!directory) line += " " + Content(root + path);
    report.Line(line);
    if (directory) Dump(root, path, report);
  }
}

}  // namespace

void DumpTree(Report& report) {
  report.Line("--- tree");
  Dump(Utf8ToUtf16<WCHAR>("\\\\?\\X:"), {}, report);
}
