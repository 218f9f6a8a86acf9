#include "regf_security.h"

#include <cstdint>
#include <initializer_list>
#include <iterator>

namespace w32layer::regf::detail {

namespace {

constexpr BYTE kSecurityRevision = 1;
constexpr BYTE kAclRevision = 2;
constexpr uint16_t kSelfRelative = 0x8000;
constexpr uint16_t kDaclPresent = 0x0004;
constexpr BYTE kAccessAllowed = 0;
constexpr BYTE kContainerInherit = 0x02;
constexpr uint32_t kKeyAllAccess = 0xF003F;
constexpr uint32_t kKeyRead = 0x20019;

struct Sid {
  BYTE authority;  // the last byte of the six-byte identifier authority
  std::initializer_list<uint32_t> subauthorities;
};
constexpr BYTE kWorldAuthority = 1;
constexpr BYTE kNtAuthority = 5;
const Sid kSystem{kNtAuthority, {18}};
const Sid kAdministrators{kNtAuthority, {32, 544}};
const Sid kEveryone{kWorldAuthority, {0}};

struct Ace {
  const Sid& trustee;
  uint32_t mask;
};
const Ace kDacl[] = {
    {kSystem, kKeyAllAccess}, {kAdministrators, kKeyAllAccess}, {kEveryone, kKeyRead}};

size_t SidSize(const Sid& sid) { return 8 + 4 * sid.subauthorities.size(); }

class Bytes {
 public:
  void U8(BYTE v) { out_.push_back(v); }
  void U16(uint16_t v) {
    U8(v & 0xFF);
    U8(v >> 8);
  }
  void U32(uint32_t v) {
    U16(v & 0xFFFF);
    U16(v >> 16);
  }
  void Put(const Sid& sid) {
    U8(kSecurityRevision);
    U8(static_cast<BYTE>(sid.subauthorities.size()));
    for (int i = 0; i < 5; ++i) U8(0);  // the authority is big-endian
    U8(sid.authority);
    for (uint32_t sub : sid.subauthorities) U32(sub);
  }
  std::vector<BYTE> Take() { return std::move(out_); }

 private:
  std::vector<BYTE> out_;
};

std::vector<BYTE> BuildDefaultKeySecurity() {
  constexpr uint32_t kHeader = 20, kAclHeader = 8, kAceHeader = 8;
  uint32_t acl_size = kAclHeader;
  for (const Ace& ace : kDacl) acl_size += kAceHeader + SidSize(ace.trustee);
  const uint32_t dacl_at = kHeader;
  const uint32_t owner_at = dacl_at + acl_size;
  const uint32_t group_at = owner_at + SidSize(kAdministrators);

  Bytes b;
  b.U8(kSecurityRevision);
  b.U8(0);
  b.U16(kSelfRelative | kDaclPresent);
  b.U32(owner_at);
  b.U32(group_at);
  b.U32(0);  // no SACL
  b.U32(dacl_at);

  b.U8(kAclRevision);
  b.U8(0);
  b.U16(static_cast<uint16_t>(acl_size));
  b.U16(static_cast<uint16_t>(std::size(kDacl)));
  b.U16(0);
  for (const Ace& ace : kDacl) {
    b.U8(kAccessAllowed);
    b.U8(kContainerInherit);
    b.U16(static_cast<uint16_t>(kAceHeader + SidSize(ace.trustee)));
    b.U32(ace.mask);
    b.Put(ace.trustee);
  }
  b.Put(kAdministrators);
  b.Put(kSystem);
  return b.Take();
}

}  // namespace

const std::vector<BYTE>& DefaultKeySecurity() {
  static const std::vector<BYTE>& descriptor = *new std::vector<BYTE>(BuildDefaultKeySecurity());  // never destroyed: see internal.h
  return descriptor;
}

}  // namespace w32layer::regf::detail
