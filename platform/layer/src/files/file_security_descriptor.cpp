// Security descriptors of files: written from the host's owner, group and permission
// bits, and read back into them. Self-relative descriptors hold offsets from their start;
// absolute ones, pointers.
#include "file_security_descriptor.h"

#include <cstdint>
#include <cstring>

namespace w32layer::files {
namespace {

constexpr BYTE kRevision = 1;
constexpr BYTE kAclRevision = 2;
constexpr BYTE kAclRevisionDs = 4;
constexpr BYTE kUnixAuthority = 22;  // S-1-22-1-<uid>, S-1-22-2-<gid>
constexpr DWORD kUnixUser = 1, kUnixGroup = 2;
constexpr BYTE kWorldAuthority = 1;  // S-1-1-0, Everyone
constexpr std::size_t kHeader = 20, kAclHeader = 8, kAceHeader = 4;

// The rights of each permission bit, and the one right that tells it back.
struct Permission {
  mode_t bit;  // for the owner; the group's and the others' are this shifted right by 3 and 6
  DWORD rights;
  DWORD tells;
};
constexpr Permission kPermissions[] = {
    {S_IRUSR, FILE_GENERIC_READ, FILE_READ_DATA},
    {S_IWUSR, FILE_GENERIC_WRITE | DELETE, FILE_WRITE_DATA},
    {S_IXUSR, FILE_GENERIC_EXECUTE, FILE_EXECUTE},
};

// Generic rights as the specific rights of a file.
DWORD MapGeneric(DWORD mask) {
  if (mask & GENERIC_READ) mask |= FILE_GENERIC_READ;
  if (mask & GENERIC_WRITE) mask |= FILE_GENERIC_WRITE;
  if (mask & GENERIC_EXECUTE) mask |= FILE_GENERIC_EXECUTE;
  if (mask & GENERIC_ALL) mask |= FILE_ALL_ACCESS;
  return mask;
}

// A SID of one authority byte (the last of six) and its sub-authorities.
struct Sid {
  BYTE authority;
  std::vector<DWORD> subs;
  bool operator==(const Sid&) const = default;
};
Sid UserSid(uid_t uid) { return {kUnixAuthority, {kUnixUser, static_cast<DWORD>(uid)}}; }
Sid GroupSid(gid_t gid) { return {kUnixAuthority, {kUnixGroup, static_cast<DWORD>(gid)}}; }
const Sid kEveryone{kWorldAuthority, {0}};

class Writer {
 public:
  void U8(BYTE v) { out_.push_back(v); }
  void U16(uint16_t v) {
    U8(static_cast<BYTE>(v));
    U8(static_cast<BYTE>(v >> 8));
  }
  void U32(DWORD v) {
    U16(static_cast<uint16_t>(v));
    U16(static_cast<uint16_t>(v >> 16));
  }
  void Put(const Sid& sid) {
    U8(kRevision);
    U8(static_cast<BYTE>(sid.subs.size()));
    for (int i = 0; i < 5; ++i) U8(0);  // the authority is big-endian
    U8(sid.authority);
    for (DWORD sub : sid.subs) U32(sub);
  }
  void SetU32(std::size_t at, DWORD v) {
    for (int i = 0; i < 4; ++i) out_[at + i] = static_cast<BYTE>(v >> (8 * i));
  }
  void SetU16(std::size_t at, uint16_t v) {
    out_[at] = static_cast<BYTE>(v);
    out_[at + 1] = static_cast<BYTE>(v >> 8);
  }
  std::size_t Size() const { return out_.size(); }
  std::vector<BYTE> Take() { return std::move(out_); }

 private:
  std::vector<BYTE> out_;
};

// Reads a descriptor's bytes in place, each read checked against the known end of a part.
uint16_t U16At(const BYTE* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
DWORD U32At(const BYTE* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<DWORD>(p[3]) << 24; }

// A SID at `p` with at most `room` bytes; nothing when it is no valid SID.
std::optional<Sid> SidAt(const BYTE* p, std::size_t room) {
  if (room < 8 || p[0] != kRevision || p[1] > 15 || room < 8 + 4u * p[1]) return std::nullopt;
  for (int i = 2; i < 7; ++i)
    if (p[i]) return Sid{0xFF, {}};  // an authority beyond one byte: valid, but none of ours
  Sid sid{p[7], {}};
  for (int i = 0; i < p[1]; ++i) sid.subs.push_back(U32At(p + 8 + 4 * i));
  return sid;
}

// The parts of a descriptor, self-relative or absolute.
struct Parts {
  SECURITY_DESCRIPTOR_CONTROL control;
  const BYTE* owner;
  const BYTE* group;
  const BYTE* dacl;
};

Parts PartsOf(const BYTE* sd) {
  Parts parts{U16At(sd + 2), nullptr, nullptr, nullptr};
  const auto at = [&](std::size_t field) -> const BYTE* {
    if (parts.control & SE_SELF_RELATIVE) {
      const DWORD offset = U32At(sd + field);
      return offset ? sd + offset : nullptr;
    }
    // Absolute: pointers, 8 bytes from the start and 8 apart (owner, group, SACL, DACL).
    const BYTE* pointer;
    std::memcpy(&pointer, sd + 8 + 2 * (field - 4), sizeof pointer);
    return pointer;
  };
  parts.owner = at(4);
  parts.group = at(8);
  parts.dacl = at(16);
  return parts;
}

// The permission bits the DACL gives each class's SID: in the entries' order, the first
// entry that allows or denies a right decides it.
DWORD ReadDacl(const BYTE* acl, const Sid (&classes)[3], mode_t& mode) {
  const BYTE revision = acl[0];
  if (revision != kAclRevision && revision != kAclRevisionDs) return ERROR_INVALID_ACL;
  const std::size_t size = U16At(acl + 2);
  const std::size_t count = U16At(acl + 4);
  if (size < kAclHeader) return ERROR_INVALID_ACL;
  mode_t allowed = 0, decided = 0;
  std::size_t at = kAclHeader;
  for (std::size_t n = 0; n < count; ++n) {
    if (at + kAceHeader > size) return ERROR_INVALID_ACL;
    const BYTE type = acl[at], flags = acl[at + 1];
    const std::size_t ace_size = U16At(acl + at + 2);
    if (ace_size < kAceHeader || at + ace_size > size) return ERROR_INVALID_ACL;
    const bool counts =
        (type == ACCESS_ALLOWED_ACE_TYPE || type == ACCESS_DENIED_ACE_TYPE) && !(flags & INHERIT_ONLY_ACE);
    if (counts) {
      if (ace_size < kAceHeader + 4) return ERROR_INVALID_ACL;
      const DWORD rights = MapGeneric(U32At(acl + at + kAceHeader));
      const std::optional<Sid> sid = SidAt(acl + at + kAceHeader + 4, ace_size - kAceHeader - 4);
      if (!sid) return ERROR_INVALID_SID;
      for (int c = 0; c < 3; ++c) {
        if (!(*sid == classes[c])) continue;
        for (const Permission& p : kPermissions) {
          const mode_t bit = p.bit >> (3 * c);
          if ((decided & bit) || !(rights & p.tells)) continue;
          decided |= bit;
          if (type == ACCESS_ALLOWED_ACE_TYPE) allowed |= bit;
        }
      }
    }
    at += ace_size;
  }
  mode = allowed;
  return 0;
}

}  // namespace

std::vector<BYTE> DescribeSecurity(const HostSecurity& host, SECURITY_INFORMATION requested) {
  Writer b;
  const bool dacl = requested & DACL_SECURITY_INFORMATION;
  b.U8(kRevision);
  b.U8(0);
  b.U16(SE_SELF_RELATIVE | (dacl ? SE_DACL_PRESENT : 0));
  for (int i = 0; i < 4; ++i) b.U32(0);  // owner, group, SACL, DACL: set below
  if (requested & OWNER_SECURITY_INFORMATION) {
    b.SetU32(4, static_cast<DWORD>(b.Size()));
    b.Put(UserSid(host.uid));
  }
  if (requested & GROUP_SECURITY_INFORMATION) {
    b.SetU32(8, static_cast<DWORD>(b.Size()));
    b.Put(GroupSid(host.gid));
  }
  if (dacl) {
    const std::size_t start = b.Size();
    b.SetU32(16, static_cast<DWORD>(start));
    b.U8(kAclRevision);
    b.U8(0);
    b.U16(0);  // its size, below
    b.U16(0);  // its entries, below
    b.U16(0);
    const Sid classes[] = {UserSid(host.uid), GroupSid(host.gid), kEveryone};
    uint16_t entries = 0;
    for (int c = 0; c < 3; ++c) {
      DWORD mask = 0;
      for (const Permission& p : kPermissions)
        if (host.mode & (p.bit >> (3 * c))) mask |= p.rights;
      if (!mask) continue;
      const std::size_t ace = b.Size();
      b.U8(ACCESS_ALLOWED_ACE_TYPE);
      b.U8(0);
      b.U16(0);
      b.U32(mask);
      b.Put(classes[c]);
      b.SetU16(ace + 2, static_cast<uint16_t>(b.Size() - ace));
      ++entries;
    }
    b.SetU16(start + 2, static_cast<uint16_t>(b.Size() - start));
    b.SetU16(start + 4, entries);
  }
  return b.Take();
}

DWORD ReadSecurity(const void* descriptor, SECURITY_INFORMATION parts, const HostSecurity& now, HostSecurity& out) {
  const auto* sd = static_cast<const BYTE*>(descriptor);
  if (!sd) return ERROR_INVALID_SECURITY_DESCR;
  if (sd[0] != kRevision) return ERROR_INVALID_SECURITY_DESCR;
  const Parts found = PartsOf(sd);
  out = now;
  // A SID's own bytes tell its length; 68 is the longest.
  constexpr std::size_t kSidRoom = 8 + 4 * 15;
  if (parts & OWNER_SECURITY_INFORMATION) {
    const std::optional<Sid> owner = found.owner ? SidAt(found.owner, kSidRoom) : std::nullopt;
    if (!owner || owner->authority != kUnixAuthority || owner->subs.size() != 2 || owner->subs[0] != kUnixUser)
      return ERROR_INVALID_OWNER;
    out.uid = static_cast<uid_t>(owner->subs[1]);
  }
  if (parts & GROUP_SECURITY_INFORMATION) {
    const std::optional<Sid> group = found.group ? SidAt(found.group, kSidRoom) : std::nullopt;
    if (!group || group->authority != kUnixAuthority || group->subs.size() != 2 || group->subs[0] != kUnixGroup)
      return ERROR_INVALID_PRIMARY_GROUP;
    out.gid = static_cast<gid_t>(group->subs[1]);
  }
  if (parts & DACL_SECURITY_INFORMATION) {
    // No DACL at all lets everyone do everything.
    if (!(found.control & SE_DACL_PRESENT) || !found.dacl) {
      out.mode = 0777;
    } else {
      const Sid classes[] = {UserSid(out.uid), GroupSid(out.gid), kEveryone};
      if (DWORD error = ReadDacl(found.dacl, classes, out.mode)) return error;
    }
  }
  return 0;
}

}  // namespace w32layer::files
