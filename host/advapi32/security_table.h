// The sandbox's per-file DACLs and its users, shared by the file calls of kernel32 and the
// security calls of advapi32. A file without a DACL of its own has the folder's inherited one:
// SYSTEM and Administrators full control, Users read and execute.
#pragma once
#include <windows.h>

#include <securitybase.h>

#include <string>
#include <vector>

namespace host::internal {

// The DACL's bytes (a whole ACL); empty: the inherited default.
std::vector<BYTE> FileDaclOf(const std::u16string& windowsPath);
void SetFileDacl(const std::u16string& windowsPath, const std::vector<BYTE>& acl);
// The file went (DeleteFileW), moved (MoveFileExW keeps the moved file's DACL), or its
// name was given to a replacement (ReplaceFileW: the name keeps its DACL, the backup gets it too).
void ForgetFileSecurity(const std::u16string& windowsPath);
void MoveFileSecurity(const std::u16string& from, const std::u16string& to);
void CopyFileSecurity(const std::u16string& from, const std::u16string& to);

// ERROR_SUCCESS when the sandbox user (none set: the spooler's own account, never checked)
// is granted every right of `desired` (generic rights mapped for files) on the existing file.
DWORD CheckFileAccess(const std::u16string& windowsPath, DWORD desired);

// Generic rights in a mask mapped to the file-specific ones.
ACCESS_MASK MapFileGenericRights(ACCESS_MASK mask);

}  // namespace host::internal
