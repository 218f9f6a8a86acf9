// A copy over an existing file is made beside it under a name of our own and, once
// complete, renamed over it in one step: a copy that fails part-way (a full disk) leaves
// the old file as it was. The rename puts a new file in the old one's place, so the old
// one's security (owner, group, DACL) is given to the copy first: that is what the
// system's copy over a file keeps, since it writes into the file itself.
//
// ReplaceFileW is not used: it gives the result the replaced file's attributes, where a
// copy has the source's; it keeps the DACL but not the owner; and after some failures
// (1176) the replaced file is under neither name. GetFileSecurityW and SetFileSecurityW
// before a rename keep all three, on Windows, Wine and our layer alike.
//
// Where the system refuses a step that keeps the target's identity (an owner that the
// caller may not give, a rename over a file another process holds open, which Wine and
// NTFS without POSIX semantics refuse with 5), the finished copy is written into the
// target as the system's copy writes into it: only then can a failure part-way cut the
// target short, as it would without us. That write goes through a handle that opened the
// target's name as itself, never through a link put there meanwhile.
#include "file_replacement.h"

#include <string>
#include <vector>

#include "name_beside.h"
#include "plain_entry.h"
#include "stale_temporaries.h"
#include "unique_handle.h"

namespace {

using Text = std::basic_string<WCHAR>;

constexpr TextView kTag = KPW("kp");
// Names tried: a name is passed over only when something is there, and the names are
// unpredictable, so a second attempt already means a clash of 64 random bits.
constexpr int kAttempts = 16;
// What the system's copy refuses to copy over.
constexpr DWORD kRefusedTarget = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY;
constexpr SECURITY_INFORMATION kIdentity =
    OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;

struct FileTraits {
  using Handle = HANDLE;
  static Handle Invalid() { return INVALID_HANDLE_VALUE; }
  static void Close(Handle handle) { CloseHandle(handle); }
};
using File = UniqueHandle<FileTraits>;

// Our copy beside the target, removed when it goes out of scope unless it was placed:
// also a part of it that a failed copy left (Wine's copy leaves what it wrote). A copy
// of a read-only file is read-only itself, which would keep it.
class CopyBeside {
 public:
  CopyBeside() = default;
  ~CopyBeside() { Remove(); }
  CopyBeside(const CopyBeside&) = delete;
  CopyBeside& operator=(const CopyBeside&) = delete;

  // Copies `from` to a new name of ours in `folder`, never onto an existing file: what is
  // under a name taken meanwhile is someone else's. FALSE with the system's error.
  BOOL Make(LPCWSTR from, const Text& folder) {
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
      name_ = NameBeside(folder, kTag);
      if (CopyFileW(from, name_.c_str(), TRUE)) return TRUE;
      const DWORD error = GetLastError();
      if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
        Remove();
        return FALSE;
      }
      name_.clear();
    }
    return FALSE;
  }
  LPCWSTR Name() const { return name_.c_str(); }
  void Placed() { name_.clear(); }

 private:
  void Remove() {
    if (name_.empty()) return;
    const DWORD error = GetLastError();
    SetFileAttributesW(name_.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(name_.c_str());
    SetLastError(error);
    name_.clear();
  }

  Text name_;
};

// Gives the copy the target's owner, group and DACL. The attributes stay the copy's:
// where the system reads the read-only attribute from the permissions (Wine, the layer),
// the target's DACL would change it, so they are put back.
bool GiveIdentity(LPCWSTR target, LPCWSTR copy) {
  std::vector<unsigned char> security(512);
  DWORD needed = 0;
  while (!GetFileSecurityW(target, kIdentity, security.data(), static_cast<DWORD>(security.size()), &needed)) {
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed <= security.size()) return false;
    security.resize(needed);
  }
  const DWORD attributes = GetFileAttributesW(copy);
  if (attributes == INVALID_FILE_ATTRIBUTES || !SetFileSecurityW(copy, kIdentity, security.data())) return false;
  return GetFileAttributesW(copy) == attributes || SetFileAttributesW(copy, attributes);
}

// Writes the finished copy into the target itself, through a handle that opened the
// target's name as itself: a link or anything else put in its place is refused (5). The
// data, then the copy's size, attributes and write time, as the system's copy leaves a
// file it wrote into. The target's own sharing decides as for the system's copy (32).
BOOL WriteIntoTarget(LPCWSTR copy, LPCWSTR to, const Text& folder) {
  File in(CreateFileW(copy, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!in) return FALSE;
  File out(CreateFileW(to, GENERIC_WRITE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!out) return FALSE;
  if (!IsPlainFileEntry(out.get(), folder, TextView(to).substr(folder.size()), NameCase::Ignored)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  FILE_BASIC_INFO copied{};
  if (!GetFileInformationByHandleEx(in.get(), FileBasicInfo, &copied, sizeof copied)) return FALSE;
  std::vector<char> buffer(1 << 16);
  FILE_END_OF_FILE_INFO end{};
  for (;;) {
    DWORD got = 0, put = 0;
    if (!ReadFile(in.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) return FALSE;
    if (got == 0) break;
    if (!WriteFile(out.get(), buffer.data(), got, &put, nullptr)) return FALSE;
    end.EndOfFile.QuadPart += got;
  }
  if (!SetFileInformationByHandle(out.get(), FileEndOfFileInfo, &end, sizeof end)) return FALSE;
  FILE_BASIC_INFO basic{};
  basic.LastWriteTime = copied.LastWriteTime;
  basic.FileAttributes = copied.FileAttributes;
  return SetFileInformationByHandle(out.get(), FileBasicInfo, &basic, sizeof basic);
}

BOOL ReplaceExisting(LPCWSTR from, LPCWSTR to, const Text& folder) {
  CopyBeside copy;
  if (!copy.Make(from, folder)) return FALSE;
  if (GiveIdentity(to, copy.Name()) && MoveFileExW(copy.Name(), to, MOVEFILE_REPLACE_EXISTING)) {
    copy.Placed();
    return TRUE;
  }
  // The complete copy goes into the target itself, which keeps everything it is.
  return WriteIntoTarget(copy.Name(), to, folder);
}

// Puts the copy in place of nothing, or of a link.
BOOL PlaceNew(LPCWSTR from, LPCWSTR to, const Text& folder) {
  CopyBeside copy;
  if (!copy.Make(from, folder)) return FALSE;
  // Replacing: a file that appeared meanwhile is replaced as the system's copy would.
  if (!MoveFileExW(copy.Name(), to, MOVEFILE_REPLACE_EXISTING)) return FALSE;
  copy.Placed();
  return TRUE;
}

}  // namespace

BOOL CopyThenReplace(LPCWSTR from, LPCWSTR to) {
  // A path that ends in its folder names no file that a failure could cost.
  const std::size_t length = std::char_traits<WCHAR>::length(to);
  if (length == 0 || to[length - 1] == KPW('\\')) return CopyFileW(from, to, FALSE);
  // The system's copy opens the source first: a missing one is its first refusal.
  if (GetFileAttributesW(from) == INVALID_FILE_ATTRIBUTES) return FALSE;
  const DWORD attributes = GetFileAttributesW(to);
  const DWORD error = GetLastError();
  const bool missing = attributes == INVALID_FILE_ATTRIBUTES &&
                       (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME);
  if (attributes == INVALID_FILE_ATTRIBUTES && !missing) return FALSE;
  if (!missing) {
    // A directory is the system's to refuse; the other refusals are its copy's own.
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return CopyFileW(from, to, FALSE);
    if (attributes & kRefusedTarget) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
  }
  Text folder;
  if (const DWORD refused = FolderBeside(to, folder)) {
    SetLastError(refused);
    return FALSE;
  }
  RemoveStaleTemporaries(folder, kTag);
  // A link is replaced as it is, never written through: it has no identity to keep.
  if (missing || (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return PlaceNew(from, to, folder);
  return ReplaceExisting(from, to, folder);
}
