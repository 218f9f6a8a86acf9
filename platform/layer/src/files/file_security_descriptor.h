// A file's owner, group and permission bits as a security descriptor, and back (see
// w32layer/security.h for the mapping).
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <optional>
#include <vector>

#include <w32layer/win32.h>

namespace w32layer::files {

struct HostSecurity {
  uid_t uid;
  gid_t gid;
  mode_t mode;  // the permission bits, 0777
};

// The self-relative descriptor with the requested parts (OWNER, GROUP, DACL).
std::vector<BYTE> DescribeSecurity(const HostSecurity& host, SECURITY_INFORMATION requested);

// What setting `parts` of the descriptor makes of the file's security `now`: 0 and the
// new security, or the error for a descriptor the mapping cannot take.
DWORD ReadSecurity(const void* descriptor, SECURITY_INFORMATION parts, const HostSecurity& now, HostSecurity& out);

}  // namespace w32layer::files
