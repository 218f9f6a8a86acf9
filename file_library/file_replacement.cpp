#include "file_replacement.h"

#include <atomic>
#include <string>

namespace {

using WideText = std::basic_string<WCHAR>;

void AppendHex(WideText& text, unsigned long long value) {
  const WCHAR digits[] = KPW("0123456789abcdef");
  WCHAR buffer[16];
  int n = 0;
  do buffer[n++] = digits[value & 0xF];
  while ((value >>= 4) != 0);
  while (n > 0) text += buffer[--n];
}

// A name in the target's folder that no other process or thread of ours chooses.
WideText NameBeside(const WideText& to, unsigned attempt) {
  static std::atomic<unsigned long long> counter{0};
  WideText name = to.substr(0, to.rfind(KPW('\\')) + 1) + KPW("~kp");
  AppendHex(name, GetCurrentProcessId());
  name += KPW('-');
  AppendHex(name, GetCurrentThreadId());
  name += KPW('-');
  AppendHex(name, counter++ * 16 + attempt);
  return name += KPW(".tmp");
}

}  // namespace

BOOL CopyThenReplace(LPCWSTR from, LPCWSTR to) {
  const WideText target(to);
  // A path that ends in its folder names no file that a failure could cost.
  if (target.empty() || target.back() == KPW('\\')) return CopyFileW(from, to, FALSE);
  for (unsigned attempt = 0; attempt < 16; ++attempt) {
    const WideText beside = NameBeside(target, attempt);
    // Never onto an existing file: what is under that name is someone else's.
    const BOOL copied = CopyFileW(from, beside.c_str(), TRUE);
    if (!copied && GetLastError() == ERROR_FILE_EXISTS) continue;
    if (copied && MoveFileExW(beside.c_str(), to, MOVEFILE_REPLACE_EXISTING)) return copied;
    const DWORD error = GetLastError();
    // A part-written or unplaced copy is ours to remove; a copy of a read-only file is
    // read-only itself, which would keep it.
    SetFileAttributesW(beside.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(beside.c_str());
    SetLastError(error);
    return FALSE;
  }
  return FALSE;
}
