// What a copy over a file keeps of it, on the layer: the file security calls that map the
// host's owner, group and permission bits, and the library's copy, which gives a copy
// beside the target the target's security before the rename, or writes into the target
// where it cannot.
#include <KPFileop64.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <w32layer/control.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "fixtures/host_files.h"
#include "fixtures/layer_fixture.h"
#include "fixtures/wide.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<BYTE>;

constexpr SECURITY_INFORMATION kIdentity =
    OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;

// A SID as bytes: revision 1, its sub-authorities, the last byte of its authority.
Bytes Sid(BYTE authority, std::initializer_list<DWORD> subs) {
  Bytes sid = {1, static_cast<BYTE>(subs.size()), 0, 0, 0, 0, 0, authority};
  for (DWORD sub : subs)
    for (int i = 0; i < 4; ++i) sid.push_back(static_cast<BYTE>(sub >> (8 * i)));
  return sid;
}
const Bytes kEveryone = Sid(1, {0});
Bytes User(DWORD uid) { return Sid(22, {1, uid}); }
Bytes Group(DWORD gid) { return Sid(22, {2, gid}); }

struct Ace {
  BYTE type, flags;
  DWORD mask;
  Bytes sid;
};

void Put16(Bytes& out, unsigned v) {
  out.push_back(static_cast<BYTE>(v));
  out.push_back(static_cast<BYTE>(v >> 8));
}
void Put32(Bytes& out, DWORD v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// A self-relative descriptor with the given owner, group (empty: none) and DACL.
Bytes Descriptor(const Bytes& owner, const Bytes& group, const std::vector<Ace>& dacl) {
  Bytes sd = {1, 0};
  Put16(sd, SE_SELF_RELATIVE | SE_DACL_PRESENT);
  Bytes tail;
  const auto place = [&](const Bytes& part) -> DWORD {
    if (part.empty()) return 0;
    const DWORD at = static_cast<DWORD>(20 + tail.size());
    tail.insert(tail.end(), part.begin(), part.end());
    return at;
  };
  Bytes acl = {2, 0, 0, 0};
  Put16(acl, static_cast<unsigned>(dacl.size()));
  Put16(acl, 0);
  for (const Ace& ace : dacl) {
    acl.push_back(ace.type);
    acl.push_back(ace.flags);
    Put16(acl, static_cast<unsigned>(8 + ace.sid.size()));
    Put32(acl, ace.mask);
    acl.insert(acl.end(), ace.sid.begin(), ace.sid.end());
  }
  acl[2] = static_cast<BYTE>(acl.size());
  acl[3] = static_cast<BYTE>(acl.size() >> 8);
  const DWORD owner_at = place(owner), group_at = place(group), dacl_at = place(acl);
  for (DWORD at : {owner_at, group_at, DWORD{0}, dacl_at}) Put32(sd, at);
  sd.insert(sd.end(), tail.begin(), tail.end());
  return sd;
}

class CopyIdentity : public LayerTest {
 protected:
  void SetUp() override {
    LayerTest::SetUp();
    WriteHostFile(Host("file.txt"), "file");
  }
  fs::path Host(const std::string& name) const { return fs::path(drive_.HostPath(name)); }
  mode_t ModeOf(const std::string& name) const {
    struct stat info {};
    stat(Host(name).c_str(), &info);
    return info.st_mode & 07777;
  }
  Bytes SecurityOf(const char16_t* path, SECURITY_INFORMATION parts = kIdentity) const {
    Bytes sd(512);
    DWORD needed = 0;
    if (!GetFileSecurityW(path, parts, sd.data(), static_cast<DWORD>(sd.size()), &needed)) return {};
    sd.resize(needed);
    return sd;
  }
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(drive_.HostRoot())) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  w32layer::TemporaryDrive drive_{'C'};
};

}  // namespace

// The owner, group and DACL read from the permission bits and set back from them: each
// class's bits come back as they were, from this file's descriptor onto another file.
TEST_F(CopyIdentity, PermissionBitsTravelThroughTheDescriptor) {
  WriteHostFile(Host("other.txt"), "other");
  for (mode_t mode : {0600, 0644, 0750, 0007, 0421, 0000, 04755}) {
    SCOPED_TRACE(std::to_string(mode));
    ASSERT_EQ(chmod(Host("file.txt").c_str(), mode), 0);
    const Bytes sd = SecurityOf(u"C:\\file.txt");
    ASSERT_FALSE(sd.empty());
    EXPECT_EQ(Bytes(sd.begin() + 20, sd.begin() + 20 + 16), User(getuid()));  // the owner comes first
    ASSERT_TRUE(SetFileSecurityW(u"C:\\other.txt", kIdentity, const_cast<BYTE*>(sd.data()))) << GetLastError();
    EXPECT_EQ(ModeOf("other.txt"), mode & 0777);  // the set-id bits are the file's own
    EXPECT_EQ(SecurityOf(u"C:\\other.txt"), sd);
  }
}

// Each class's rights are decided by the first entry of its SID that allows or denies
// them; entries only passed on and other SIDs count for none; a DACL without entries
// gives none, no DACL all.
TEST_F(CopyIdentity, TheDaclDecidesEachClassesBits) {
  const Bytes me = User(getuid()), mine = Group(getgid());
  const BYTE allow = ACCESS_ALLOWED_ACE_TYPE, deny = ACCESS_DENIED_ACE_TYPE;
  struct Case {
    const char* what;
    std::vector<Ace> dacl;
    mode_t mode;
  };
  const Case cases[] = {
      {"generic rights",
       {{allow, 0, GENERIC_ALL, me}, {allow, 0, GENERIC_READ, mine}, {allow, 0, GENERIC_EXECUTE, kEveryone}},
       0741},
      {"a denial first", {{deny, 0, FILE_WRITE_DATA, me}, {allow, 0, FILE_ALL_ACCESS, me}}, 0500},
      {"a denial after the grant", {{allow, 0, FILE_ALL_ACCESS, me}, {deny, 0, FILE_WRITE_DATA, me}}, 0700},
      {"passed on only", {{allow, INHERIT_ONLY_ACE | OBJECT_INHERIT_ACE, FILE_ALL_ACCESS, kEveryone}}, 0000},
      {"another SID", {{allow, 0, FILE_ALL_ACCESS, Sid(5, {18})}, {allow, 0, FILE_GENERIC_READ, me}}, 0400},
      {"no entries", {}, 0000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes sd = Descriptor({}, {}, c.dacl);
    ASSERT_TRUE(SetFileSecurityW(u"C:\\file.txt", DACL_SECURITY_INFORMATION, const_cast<BYTE*>(sd.data())))
        << GetLastError();
    EXPECT_EQ(ModeOf("file.txt"), c.mode);
  }
  // No DACL present: everyone may do everything.
  Bytes absent = Descriptor({}, {}, {});
  absent[2] = static_cast<BYTE>(SE_SELF_RELATIVE);  // the control bits without SE_DACL_PRESENT
  absent[3] = static_cast<BYTE>(SE_SELF_RELATIVE >> 8);
  ASSERT_TRUE(SetFileSecurityW(u"C:\\file.txt", DACL_SECURITY_INFORMATION, absent.data()));
  EXPECT_EQ(ModeOf("file.txt"), 0777);
  // The owner's write bit is the read-only attribute.
  const Bytes read_only = Descriptor({}, {}, {{allow, 0, FILE_GENERIC_READ, me}});
  ASSERT_TRUE(SetFileSecurityW(u"C:\\file.txt", DACL_SECURITY_INFORMATION, const_cast<BYTE*>(read_only.data())));
  EXPECT_TRUE(GetFileAttributesW(u"C:\\file.txt") & FILE_ATTRIBUTE_READONLY);
}

TEST_F(CopyIdentity, RefusalsOfTheSecurityCalls) {
  // A buffer too small: the size needed, nothing written.
  DWORD needed = 0;
  BYTE small[8] = {};
  EXPECT_FALSE(GetFileSecurityW(u"C:\\file.txt", kIdentity, small, sizeof small, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(needed, SecurityOf(u"C:\\file.txt").size());
  EXPECT_EQ(small[0], 0);
  const Bytes any = Descriptor({}, {}, {});
  Bytes bad_acl = Descriptor({}, {}, {{ACCESS_ALLOWED_ACE_TYPE, 0, FILE_ALL_ACCESS, kEveryone}});
  bad_acl[20 + 2] = 9;  // the ACL's size cuts its entry short
  const Bytes system_owner = Descriptor(Sid(5, {18}), {}, {});
  const Bytes user_as_group = Descriptor({}, User(0), {});
  const auto set = [](const char16_t* path, SECURITY_INFORMATION parts, const Bytes& sd) {
    return SetFileSecurityW(path, parts, const_cast<BYTE*>(sd.data()));
  };
  struct Case {
    const char* what;
    std::function<BOOL()> call;
    DWORD error;
  };
  const Case cases[] = {
      {"a SACL",
       [&] { return GetFileSecurityW(u"C:\\file.txt", SACL_SECURITY_INFORMATION, small, sizeof small, &needed); },
       ERROR_PRIVILEGE_NOT_HELD},
      {"a missing file", [&] { return GetFileSecurityW(u"C:\\missing.txt", kIdentity, small, sizeof small, &needed); },
       ERROR_FILE_NOT_FOUND},
      {"an owner of no Unix user", [&] { return set(u"C:\\file.txt", OWNER_SECURITY_INFORMATION, system_owner); },
       ERROR_INVALID_OWNER},
      {"a group of no Unix group", [&] { return set(u"C:\\file.txt", GROUP_SECURITY_INFORMATION, user_as_group); },
       ERROR_INVALID_PRIMARY_GROUP},
      {"an ACL cut short", [&] { return set(u"C:\\file.txt", DACL_SECURITY_INFORMATION, bad_acl); }, ERROR_INVALID_ACL},
      {"the drive's root", [&] { return set(u"C:\\", DACL_SECURITY_INFORMATION, any); }, ERROR_ACCESS_DENIED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetLastError(0);
    EXPECT_FALSE(c.call());
    EXPECT_EQ(GetLastError(), c.error);
  }
  EXPECT_EQ(ReadHostFile(Host("file.txt")), "file");
}

// Where the target's security cannot be given to the copy, or the rename over the target
// is refused, the finished copy is written into the target itself: the same host file,
// the new data cut to its size, the copy's attributes, nothing beside it. A link that
// took the target's place meanwhile is refused, and what it leads to stays as it was.
TEST_F(CopyIdentity, ACopyThatCannotKeepTheIdentityByRenameWritesIntoTheTarget) {
  WriteHostFile(Host("source.txt"), "new");
  ASSERT_TRUE(SetFileAttributesW(u"C:\\source.txt", FILE_ATTRIBUTE_HIDDEN));
  for (const char* step : {"SetFileSecurityW", "MoveFileExW"}) {
    SCOPED_TRACE(step);
    WriteHostFile(Host("file.txt"), "old and longer");
    ASSERT_TRUE(SetFileAttributesW(u"C:\\file.txt", FILE_ATTRIBUTE_NORMAL));
    struct stat before {};
    ASSERT_EQ(stat(Host("file.txt").c_str(), &before), 0);
    {
      w32layer::FaultInjection refused(step, 1, step[0] == 'S' ? ERROR_INVALID_OWNER : ERROR_ACCESS_DENIED);
      EXPECT_NE(KP_CopyFileW(u"C:\\source.txt", u"C:\\file.txt", 0), 0) << GetLastError();
    }
    struct stat after {};
    ASSERT_EQ(stat(Host("file.txt").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(ReadHostFile(Host("file.txt")), "new");
    EXPECT_EQ(GetFileAttributesW(u"C:\\file.txt"), GetFileAttributesW(u"C:\\source.txt"));
    EXPECT_EQ(Entries(), (std::vector<std::string>{"file.txt", "source.txt"}));
  }
  // The target becomes a link to another file after the copy, before the write.
  ASSERT_TRUE(SetFileAttributesW(u"C:\\file.txt", FILE_ATTRIBUTE_NORMAL));
  WriteHostFile(Host("elsewhere.txt"), "elsewhere");
  w32layer::FaultInjection refused("MoveFileExW", 1, ERROR_ACCESS_DENIED);
  w32layer::CallHook swap("MoveFileExW", 1, [&] {
    fs::remove(Host("file.txt"));
    fs::create_symlink("elsewhere.txt", Host("file.txt"));
  });
  SetLastError(0);
  EXPECT_EQ(KP_CopyFileW(u"C:\\source.txt", u"C:\\file.txt", 0), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(ReadHostFile(Host("elsewhere.txt")), "elsewhere");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"elsewhere.txt", "file.txt", "source.txt"}));
}
