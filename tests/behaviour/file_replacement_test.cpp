// KP_CopyFileW over an existing file: the file keeps what the system's own copy over it
// keeps (its owner, group and DACL), takes the source's data and attributes as that copy
// gives them, and is refused where that copy refuses it; nothing of ours stays beside it.
#include <KPFileop64.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fixtures/sandbox.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#include <w32layer/control_files.h>
#endif

namespace {

using Bytes = std::vector<unsigned char>;

constexpr SECURITY_INFORMATION kIdentity =
    OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The parts of a file's security as the system shows them, self-relative.
Bytes SecurityBytes(const WideString& path, SECURITY_INFORMATION parts) {
  Bytes security(4096);
  DWORD needed = 0;
  if (!GetFileSecurityW(LongForm(path).c_str(), parts, security.data(), static_cast<DWORD>(security.size()), &needed))
    return {};
  security.resize(needed);
  return security;
}

// The owner, group and DACL in hex, to compare and show.
std::string SecurityOf(const WideString& path) {
  std::string text;
  static constexpr char kHex[] = "0123456789abcdef";
  for (unsigned char byte : SecurityBytes(path, kIdentity)) {
    text += kHex[byte >> 4];
    text += kHex[byte & 15];
  }
  return text;
}

void PutU16(Bytes& out, unsigned v) {
  out.push_back(static_cast<unsigned char>(v));
  out.push_back(static_cast<unsigned char>(v >> 8));
}
void PutU32(Bytes& out, DWORD v) {
  PutU16(out, v & 0xFFFF);
  PutU16(out, v >> 16);
}
void SetU16(Bytes& out, std::size_t at, unsigned v) {
  out[at] = static_cast<unsigned char>(v);
  out[at + 1] = static_cast<unsigned char>(v >> 8);
}

// A DACL that no new file gets: the owner every right, Everyone reading and writing, as a
// self-relative descriptor. The owner's SID is read from the file.
Bytes UnusualDacl(const WideString& path) {
  const Bytes owner_part = SecurityBytes(path, OWNER_SECURITY_INFORMATION);
  if (owner_part.size() < 20) return {};
  const std::size_t at = owner_part[4] | owner_part[5] << 8;
  const Bytes owner(owner_part.begin() + at, owner_part.begin() + at + 8 + 4 * owner_part[at + 1]);
  const Bytes everyone = {1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0};  // S-1-1-0
  Bytes sd = {1, 0};
  PutU16(sd, 0x8000 | 0x0004);  // self-relative, DACL present
  for (DWORD offset : {0u, 0u, 0u, 20u}) PutU32(sd, offset);
  const std::size_t acl = sd.size();
  sd.insert(sd.end(), {2, 0, 0, 0, 2, 0, 0, 0});  // revision 2, size below, two entries
  for (const auto& [sid, rights] : {std::pair{owner, DWORD{FILE_ALL_ACCESS}},
                                    std::pair{everyone, DWORD{FILE_GENERIC_READ | FILE_GENERIC_WRITE}}}) {
    sd.insert(sd.end(), {0, 0});  // allowed, no flags
    PutU16(sd, static_cast<unsigned>(8 + sid.size()));
    PutU32(sd, rights);
    sd.insert(sd.end(), sid.begin(), sid.end());
  }
  SetU16(sd, acl + 2, static_cast<unsigned>(sd.size() - acl));
  return sd;
}

// The test's folder: the sandbox, and on the layer a drive of its own, whose files the
// test also sees from the host.
class FileReplacement : public ::testing::Test {
 protected:
  WideString Path(const std::string& name) const { return root_ + Widen(name); }
  void Write(const WideString& path, const std::string& contents) const {
    WriteThroughSystem(LongForm(path), contents);
  }
  std::string Read(const WideString& path) const { return ReadThroughSystem(LongForm(path)); }
  // The names in the folder, sorted.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(LongForm(Path("*")).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
      std::string name;
      for (const WCHAR* c = found.cFileName; *c; ++c) name += static_cast<char>(*c);
      if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
  }

#ifdef _WIN32
  Sandbox box_;
  const WideString root_ = box_.Root() + Widen("\\");
#else
  std::string Host(const std::string& name) const { return drive_.HostPath(name); }
  w32layer::TemporaryDrive drive_{'T'};
  const WideString root_ = Widen("T:\\");
#endif
  const WideString source = Path("source.txt");
};

}  // namespace

// The target keeps its security (owner, group, DACL), which a new file would not have,
// and takes the source's data and the attributes the system's copy gives a copy of it.
// On the layer the host's owner and permission bits show it too. Where the read-only
// attribute is a permission (Wine, the layer), a read-only source changes the DACL.
TEST_F(FileReplacement, TheTargetKeepsItsSecurityAndTakesTheSourcesDataAndAttributes) {
  for (DWORD source_attributes : {DWORD{FILE_ATTRIBUTE_NORMAL}, DWORD{FILE_ATTRIBUTE_READONLY},
                                  DWORD{FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE}}) {
    SCOPED_TRACE(source_attributes);
    const WideString target = Path("target.txt"), fresh = Path("fresh.txt");
    Write(source, "the source's data");
    ASSERT_TRUE(SetFileAttributesW(LongForm(source).c_str(), source_attributes));
    ASSERT_TRUE(CopyFileW(LongForm(source).c_str(), LongForm(fresh).c_str(), TRUE)) << GetLastError();
    Write(target, "old");
    const Bytes dacl = UnusualDacl(target);
    ASSERT_TRUE(SetFileSecurityW(LongForm(target).c_str(), DACL_SECURITY_INFORMATION,
                                 const_cast<unsigned char*>(dacl.data())))
        << GetLastError();
#ifndef _WIN32
    // Another owner and group, where the host lets us give them (as root).
    const bool chowned = geteuid() == 0;
    if (chowned) {
      ASSERT_EQ(chown(Host("target.txt").c_str(), 1234, 1234), 0);
    }
#endif
    const std::string before = SecurityOf(target);
    ASSERT_FALSE(before.empty());
    ASSERT_NE(before, SecurityOf(fresh)) << "a new file would have the same security";

    EXPECT_NE(KP_CopyFileW(source.c_str(), target.c_str(), 0), 0) << GetLastError();
    EXPECT_EQ(Read(target), "the source's data");
    EXPECT_EQ(GetFileAttributesW(LongForm(target).c_str()), GetFileAttributesW(LongForm(fresh).c_str()));
    if (!(GetFileAttributesW(LongForm(fresh).c_str()) & FILE_ATTRIBUTE_READONLY)) {
      EXPECT_EQ(SecurityOf(target), before);
    }
#ifndef _WIN32
    struct stat host{};
    ASSERT_EQ(stat(Host("target.txt").c_str(), &host), 0);
    const mode_t expected = (source_attributes & FILE_ATTRIBUTE_READONLY) ? 0504 : 0706;
    EXPECT_EQ(host.st_mode & 0777, expected) << std::oct << host.st_mode;
    if (chowned) {
      EXPECT_EQ(host.st_uid, 1234u);
      EXPECT_EQ(host.st_gid, 1234u);
    }
#endif
    EXPECT_EQ(Entries(), (std::vector<std::string>{"fresh.txt", "source.txt", "target.txt"}));
    for (const WideString& file : {source, target, fresh}) {
      SetFileAttributesW(LongForm(file).c_str(), FILE_ATTRIBUTE_NORMAL);
      DeleteFileW(LongForm(file).c_str());
    }
  }
}

// Hidden, system and read-only targets are refused with 5, as the system's copy refuses
// them, and stay as they were.
TEST_F(FileReplacement, HiddenSystemAndReadOnlyTargetsAreRefused) {
  Write(source, "new");
  for (DWORD attributes : {DWORD{FILE_ATTRIBUTE_HIDDEN}, DWORD{FILE_ATTRIBUTE_SYSTEM}, DWORD{FILE_ATTRIBUTE_READONLY},
                           DWORD{FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM}}) {
    SCOPED_TRACE(attributes);
    const WideString target = Path("target.txt");
    Write(target, "old");
    ASSERT_TRUE(SetFileAttributesW(LongForm(target).c_str(), attributes));
    const DWORD shown = GetFileAttributesW(LongForm(target).c_str());
    SetLastError(0);
    EXPECT_EQ(KP_CopyFileW(source.c_str(), target.c_str(), 0), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(Read(target), "old");
    EXPECT_EQ(GetFileAttributesW(LongForm(target).c_str()), shown);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"source.txt", "target.txt"}));
    ASSERT_TRUE(SetFileAttributesW(LongForm(target).c_str(), FILE_ATTRIBUTE_NORMAL));
  }
}

// A target that another handle holds open, sharing everything, is replaced as the
// system's copy replaces it (Wine refuses a rename over an open file).
TEST_F(FileReplacement, ATargetHeldOpenWithFullSharingIsReplaced) {
  const WideString target = Path("target.txt");
  Write(source, "new");
  Write(target, "old");
  const HANDLE held =
      CreateFileW(LongForm(target).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_NE(KP_CopyFileW(source.c_str(), target.c_str(), 0), 0) << GetLastError();
  CloseHandle(held);
  EXPECT_EQ(Read(target), "new");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"source.txt", "target.txt"}));
}
