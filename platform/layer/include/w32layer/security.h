/* The security of files: owner, primary group and discretionary access list, read and
   set as self-relative security descriptors. */
#ifndef W32LAYER_SECURITY_H
#define W32LAYER_SECURITY_H

#include "types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef DWORD SECURITY_INFORMATION, *PSECURITY_INFORMATION;
typedef PVOID PSECURITY_DESCRIPTOR;
typedef WORD SECURITY_DESCRIPTOR_CONTROL, *PSECURITY_DESCRIPTOR_CONTROL;

#define OWNER_SECURITY_INFORMATION 0x00000001L
#define GROUP_SECURITY_INFORMATION 0x00000002L
#define DACL_SECURITY_INFORMATION 0x00000004L
#define SACL_SECURITY_INFORMATION 0x00000008L

/* Control bits of a descriptor. */
#define SE_OWNER_DEFAULTED 0x0001
#define SE_GROUP_DEFAULTED 0x0002
#define SE_DACL_PRESENT 0x0004
#define SE_DACL_DEFAULTED 0x0008
#define SE_SACL_PRESENT 0x0010
#define SE_SACL_DEFAULTED 0x0020
#define SE_DACL_AUTO_INHERITED 0x0400
#define SE_SACL_AUTO_INHERITED 0x0800
#define SE_DACL_PROTECTED 0x1000
#define SE_SACL_PROTECTED 0x2000
#define SE_SELF_RELATIVE 0x8000

/* Entries of an access list: their types, and the flag of an entry that is only passed on. */
#define ACCESS_ALLOWED_ACE_TYPE 0x0
#define ACCESS_DENIED_ACE_TYPE 0x1
#define OBJECT_INHERIT_ACE 0x01
#define CONTAINER_INHERIT_ACE 0x02
#define INHERIT_ONLY_ACE 0x08
#define INHERITED_ACE 0x10

/* A file's security as a self-relative descriptor, of what the file or directory is, a
   link followed; the layer maps it to the host's:
   - the owner is S-1-22-1-<uid>, the primary group S-1-22-2-<gid> (the authority of Unix
     users and groups);
   - the DACL holds an allowed entry for each class of the permission bits that has any:
     the owner's SID for the owner's bits, the group's for the group's, Everyone
     (S-1-1-0) for the others'; read is FILE_GENERIC_READ, write FILE_GENERIC_WRITE with
     DELETE, execute FILE_GENERIC_EXECUTE. Everyone's entry stands for the others only.
   Only the requested parts are written: OWNER, GROUP and DACL_SECURITY_INFORMATION; a
   SACL needs a privilege the layer never grants (1314); other bits are ignored.
   *lengthNeeded gets the descriptor's size; a buffer smaller than that: FALSE with 122
   (ERROR_INSUFFICIENT_BUFFER), nothing written. A null lengthNeeded: 998. */
BOOL WINAPI GetFileSecurityW(LPCWSTR fileName, SECURITY_INFORMATION requestedInformation,
                             PSECURITY_DESCRIPTOR securityDescriptor, DWORD length, LPDWORD lengthNeeded);

/* Sets the named parts from a self-relative or an absolute descriptor (revision 1, else
   1338), by the same mapping: an owner or group that is no Unix SID of the form above
   fails with 1307 (ERROR_INVALID_OWNER) or 1308 (ERROR_INVALID_PRIMARY_GROUP), as does one
   the host does not let the process give; an access list that runs past its size, 1336.
   The DACL gives each class the read, write and execute rights its SID's entries allow
   before any of them is denied (entries passed on only, and other SIDs, count for none;
   generic rights are mapped); a null or absent DACL gives all of them to all. The set-id
   and sticky bits stay. The read-only attribute is the owner's write bit: a DACL that
   denies the owner writing makes the file read-only. A drive or share root: 5. */
BOOL WINAPI SetFileSecurityW(LPCWSTR fileName, SECURITY_INFORMATION securityInformation,
                             PSECURITY_DESCRIPTOR securityDescriptor);

#ifdef __cplusplus
}
#endif

#endif
