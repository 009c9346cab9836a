// The security calls on files: SIDs, descriptors in both forms, the ACL merge of explicit
// entries, and the per-file DACL of the sandbox read and written.
#include <windows.h>

#include <securitybase.h>

#include <cstring>
#include <mutex>
#include <set>
#include <vector>

#include "host/advapi32/security_table.h"
#include "host/base/fault_site.h"
#include "host/kernel32/sandbox.h"

namespace {

// Carries out the Windows file security calls against the sandbox, treating SIDs and ACLs as raw
// bytes in their Windows layout. ValidAcl checks an incoming ACL, AcesOf splits it into entries
// and AclOf packs entries into an ACL again. A caller can read a file's DACL with
// GetFileSecurityW, merge entries into it with SetEntriesInAclW, attach the result to an absolute
// descriptor with SetSecurityDescriptorDacl and store it with SetFileSecurityW. The DACLs
// themselves live in the sandbox; the state kept here is the set of SIDs handed out, guarded by
// g_sidLock.
std::mutex g_sidLock;
std::set<void*> g_sids;   // AllocateAndInitializeSid's; guarded by g_sidLock

// Eight fixed bytes (revision, count, six of authority), then four for each sub-authority: a count
// of 2 gives 16 bytes.
size_t SidLength(const BYTE* sid)
{
    return 8 + 4 * size_t{sid[1]};
}

bool ValidSid(const BYTE* sid, size_t room)
{
    // The room test comes before the bytes are read, and the count is limited before the length is
    // worked out from it.
    return sid != nullptr && room >= 8 && sid[0] == SID_REVISION && sid[1] <= SID_MAX_SUB_AUTHORITIES &&
           SidLength(sid) <= room;
}

// A whole ACL: revision 2 or 4, its ACEs inside its size.
bool ValidAcl(const ACL* acl)
{
    if (acl == nullptr || (acl->AclRevision != 2 && acl->AclRevision != 4) || acl->AclSize < sizeof(ACL))
        return false;
    const BYTE* bytes = reinterpret_cast<const BYTE*>(acl);
    size_t at = sizeof(ACL);
    for (WORD i = 0; i < acl->AceCount; ++i) {
        // An ACE takes at least 8 bytes, a 4-byte header and the mask, so this also makes the read
        // of its size stay inside the ACL.
        if (at + 8 > acl->AclSize)
            return false;
        WORD size = 0;
        std::memcpy(&size, bytes + at + 2, 2);
        // A size of 0 would keep the walk on the same ACE, and AcesOf relies on at least 8 when it
        // takes the rest as the SID.
        if (size < 8 || at + size > acl->AclSize)
            return false;
        at += size;
    }
    return true;
}

// Copies all of AclSize, including unused space after the last ACE; the ACL must have passed
// ValidAcl.
std::vector<BYTE> AclBytes(const ACL* acl)
{
    const BYTE* bytes = reinterpret_cast<const BYTE*>(acl);
    return std::vector<BYTE>(bytes, bytes + acl->AclSize);
}

// One ACE taken apart. Everything behind the mask goes into sid unparsed, so it may be longer than
// the SID, and an ACE of another type is written back with the same bytes.
struct Ace {
    BYTE type;
    BYTE flags;
    ACCESS_MASK mask;
    std::vector<BYTE> sid;
};

// Does no bounds checks of its own, so an ACL must have passed ValidAcl. Null gives an empty list.
std::vector<Ace> AcesOf(const ACL* acl)
{
    std::vector<Ace> aces;
    if (acl == nullptr)
        return aces;
    const BYTE* bytes = reinterpret_cast<const BYTE*>(acl);
    size_t at = sizeof(ACL);
    for (WORD i = 0; i < acl->AceCount; ++i) {
        WORD size = 0;
        std::memcpy(&size, bytes + at + 2, 2);
        Ace ace{bytes[at], bytes[at + 1], 0, {}};
        std::memcpy(&ace.mask, bytes + at + 4, 4);
        ace.sid.assign(bytes + at + 8, bytes + at + size);
        aces.push_back(std::move(ace));
        at += size;
    }
    return aces;
}

std::vector<BYTE> AclOf(const std::vector<Ace>& aces)
{
    // Space for the header comes first and is filled in last, when size and count are known. One
    // ACE with a 12-byte SID takes 8 + 12 = 20 bytes, so its ACL is 28 bytes long.
    std::vector<BYTE> acl(sizeof(ACL));
    for (const Ace& ace : aces) {
        const WORD size = static_cast<WORD>(8 + ace.sid.size());
        const size_t at = acl.size();
        acl.resize(at + size);
        acl[at] = ace.type;
        acl[at + 1] = ace.flags;
        std::memcpy(&acl[at + 2], &size, 2);
        std::memcpy(&acl[at + 4], &ace.mask, 4);
        std::memcpy(&acl[at + 8], ace.sid.data(), ace.sid.size());
    }
    const ACL header{ACL_REVISION, 0, static_cast<WORD>(acl.size()), static_cast<WORD>(aces.size()), 0};
    std::memcpy(acl.data(), &header, sizeof(header));
    return acl;
}

bool SameSid(const std::vector<BYTE>& ace, const BYTE* sid)
{
    // Only the SID's own length is compared, as the ACE may hold more bytes. The count is among
    // the compared bytes, so a longer SID with the same beginning does not match.
    return ace.size() >= SidLength(sid) && std::memcmp(ace.data(), sid, SidLength(sid)) == 0;
}

// The existing file's full Windows path; false with the last error set.
bool ExistingFile(LPCWSTR path, std::u16string* full)
{
    DWORD error = ERROR_SUCCESS;
    if (path == nullptr || !host::internal::FullWindowsPath(path, full, &error)) {
        // With a null path no conversion ran and error is still ERROR_SUCCESS, so the code is
        // chosen here.
        SetLastError(path == nullptr ? static_cast<DWORD>(ERROR_INVALID_PARAMETER) : error);
        return false;
    }
    // For a missing file the last error is the one GetFileAttributesW set.
    return GetFileAttributesW(full->c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The DACL a descriptor of either form holds; *present false when it has none.
bool DaclOfDescriptor(const void* descriptor, bool* present, const ACL** dacl)
{
    const auto* head = static_cast<const SECURITY_DESCRIPTOR*>(descriptor);
    // Revision and Control lie at the same offsets in both forms, so they can be read before the
    // form is known. The Dacl field differs and must wait for the test of SE_SELF_RELATIVE.
    if (head == nullptr || head->Revision != SECURITY_DESCRIPTOR_REVISION)
        return false;
    *present = (head->Control & SE_DACL_PRESENT) != 0;
    *dacl = nullptr;
    if (!*present)
        return true;
    // The self-relative form holds offsets from the descriptor's start, with 0 for no ACL; the
    // absolute form holds pointers.
    if ((head->Control & SE_SELF_RELATIVE) != 0) {
        const auto* relative = static_cast<const SECURITY_DESCRIPTOR_RELATIVE*>(descriptor);
        if (relative->Dacl != 0)
            *dacl = reinterpret_cast<const ACL*>(static_cast<const BYTE*>(descriptor) + relative->Dacl);
    } else {
        *dacl = head->Dacl;
    }
    // A null DACL is a valid answer; *present tells it apart from a descriptor without one.
    return *dacl == nullptr || ValidAcl(*dacl);
}

// Copies a part into its caller's buffer when it fits; the size needed either way.
bool PlacePart(const BYTE* part, size_t size, void* buffer, LPDWORD capacity)
{
    // Decided before *capacity is overwritten with the needed size. A 16-byte SID offered 10 bytes
    // is not copied, *capacity becomes 16 and the result is false.
    const bool fits = capacity != nullptr && *capacity >= size;
    if (fits && size != 0 && buffer != nullptr)
        std::memcpy(buffer, part, size);
    if (capacity != nullptr)
        *capacity = static_cast<DWORD>(size);
    // An absent part of size 0 succeeds even with a null buffer.
    return fits && (size == 0 || buffer != nullptr);
}

}  // namespace

WINHOSTAPI BOOL WINAPI AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY pIdentifierAuthority, BYTE nSubAuthorityCount,
                                                DWORD nSubAuthority0, DWORD nSubAuthority1, DWORD nSubAuthority2,
                                                DWORD nSubAuthority3, DWORD nSubAuthority4, DWORD nSubAuthority5,
                                                DWORD nSubAuthority6, DWORD nSubAuthority7, PSID* pSid)
{
    HOST_FAULT_SITE("AllocateAndInitializeSid");
    if (pSid == nullptr || pIdentifierAuthority == nullptr || nSubAuthorityCount > 8) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *pSid = nullptr;
    if (host::internal::FailureDue("AllocateAndInitializeSid")) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    const DWORD rids[8] = {nSubAuthority0, nSubAuthority1, nSubAuthority2, nSubAuthority3,
                           nSubAuthority4, nSubAuthority5, nSubAuthority6, nSubAuthority7};
    // Allocated with calloc because FreeSid releases it with std::free.
    auto* sid = static_cast<BYTE*>(std::calloc(1, 8 + 4 * size_t{nSubAuthorityCount}));
    if (sid == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    sid[0] = SID_REVISION;
    sid[1] = nSubAuthorityCount;
    std::memcpy(sid + 2, pIdentifierAuthority->Value, 6);
    // The signature passes eight values every time; only the first nSubAuthorityCount are copied,
    // and the rest are ignored.
    std::memcpy(sid + 8, rids, 4 * size_t{nSubAuthorityCount});
    std::lock_guard<std::mutex> guard(g_sidLock);
    // FreeSid releases only pointers recorded here, so the SID is added before the caller receives
    // it.
    g_sids.insert(sid);
    *pSid = sid;
    return TRUE;
}

WINHOSTAPI PVOID WINAPI FreeSid(PSID pSid)
{
    HOST_FAULT_SITE("FreeSid");
    std::lock_guard<std::mutex> guard(g_sidLock);
    // A pointer that was not handed out here, or was already released, is returned unchanged and
    // not freed. Removing it from the set first makes a second FreeSid harmless unless the address
    // has been handed out again.
    if (g_sids.erase(pSid) == 0)
        return pSid;
    std::free(pSid);
    return nullptr;
}

WINHOSTAPI BOOL WINAPI GetFileSecurityW(LPCWSTR lpFileName, SECURITY_INFORMATION RequestedInformation,
                                        PSECURITY_DESCRIPTOR pSecurityDescriptor, DWORD nLength,
                                        LPDWORD lpnLengthNeeded)
{
    HOST_FAULT_SITE("GetFileSecurityW");
    std::u16string path;
    if (lpnLengthNeeded == nullptr || !ExistingFile(lpFileName, &path)) {
        // ExistingFile has set the last error for its own failures; only the null length pointer
        // still needs one.
        if (lpnLengthNeeded == nullptr)
            SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (host::internal::FailureDue("GetFileSecurityW") ||
        host::internal::CheckFileAccess(path, READ_CONTROL) != ERROR_SUCCESS) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if ((RequestedInformation & SACL_SECURITY_INFORMATION) != 0) {
        SetLastError(ERROR_PRIVILEGE_NOT_HELD);
        return FALSE;
    }
    // Owner Administrators, group SYSTEM: the spooler made the sandbox's files.
    static const BYTE kOwner[] = {1, 2, 0, 0, 0, 0, 0, 5, 32, 0, 0, 0, 0x20, 2, 0, 0};
    static const BYTE kGroup[] = {1, 1, 0, 0, 0, 0, 0, 5, 18, 0, 0, 0};
    // Starts with room for the header, so a position in this buffer is also an offset from the
    // descriptor's start. The first part lands at offset 20.
    std::vector<BYTE> out(sizeof(SECURITY_DESCRIPTOR_RELATIVE));
    SECURITY_DESCRIPTOR_RELATIVE head{SECURITY_DESCRIPTOR_REVISION, 0, SE_SELF_RELATIVE, 0, 0, 0, 0};
    // Takes the position before inserting, as that is the offset the header needs. A part not
    // asked for keeps offset 0, which means absent.
    auto append = [&out](const BYTE* part, size_t size) {
        const DWORD at = static_cast<DWORD>(out.size());
        out.insert(out.end(), part, part + size);
        return at;
    };
    if ((RequestedInformation & OWNER_SECURITY_INFORMATION) != 0)
        head.Owner = append(kOwner, sizeof(kOwner));
    if ((RequestedInformation & GROUP_SECURITY_INFORMATION) != 0)
        head.Group = append(kGroup, sizeof(kGroup));
    if ((RequestedInformation & DACL_SECURITY_INFORMATION) != 0) {
        const std::vector<BYTE> dacl = host::internal::FileDaclOf(path);
        head.Dacl = append(dacl.data(), dacl.size());
        head.Control |= SE_DACL_PRESENT;
    }
    // The header goes in last, once its offsets and control bits are final.
    std::memcpy(out.data(), &head, sizeof(head));
    *lpnLengthNeeded = static_cast<DWORD>(out.size());
    // The needed size is already stored, so a caller can ask with no buffer first and call again
    // with enough room. A DACL of 28 bytes alone needs 20 + 28 = 48.
    if (pSecurityDescriptor == nullptr || nLength < out.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(pSecurityDescriptor, out.data(), out.size());
    return TRUE;
}

WINHOSTAPI BOOL WINAPI MakeAbsoluteSD(PSECURITY_DESCRIPTOR pSelfRelativeSecurityDescriptor,
                                      PSECURITY_DESCRIPTOR pAbsoluteSecurityDescriptor,
                                      LPDWORD lpdwAbsoluteSecurityDescriptorSize, PACL pDacl, LPDWORD lpdwDaclSize,
                                      PACL pSacl, LPDWORD lpdwSaclSize, PSID pOwner, LPDWORD lpdwOwnerSize,
                                      PSID pPrimaryGroup, LPDWORD lpdwPrimaryGroupSize)
{
    HOST_FAULT_SITE("MakeAbsoluteSD");
    const auto* relative = static_cast<const SECURITY_DESCRIPTOR_RELATIVE*>(pSelfRelativeSecurityDescriptor);
    if (relative == nullptr || lpdwAbsoluteSecurityDescriptorSize == nullptr || lpdwDaclSize == nullptr ||
        lpdwSaclSize == nullptr || lpdwOwnerSize == nullptr || lpdwPrimaryGroupSize == nullptr ||
        relative->Revision != SECURITY_DESCRIPTOR_REVISION) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if ((relative->Control & SE_SELF_RELATIVE) == 0) {
        SetLastError(ERROR_BAD_DESCRIPTOR_FORMAT);
        return FALSE;
    }
    const BYTE* base = static_cast<const BYTE*>(pSelfRelativeSecurityDescriptor);
    const BYTE* owner = relative->Owner != 0 ? base + relative->Owner : nullptr;
    const BYTE* group = relative->Group != 0 ? base + relative->Group : nullptr;
    // An ACL counts only when it has both an offset and its present bit; otherwise it is handled
    // as a part of size 0.
    const auto* dacl = relative->Dacl != 0 && (relative->Control & SE_DACL_PRESENT) != 0
                           ? reinterpret_cast<const ACL*>(base + relative->Dacl) : nullptr;
    const auto* sacl = relative->Sacl != 0 && (relative->Control & SE_SACL_PRESENT) != 0
                           ? reinterpret_cast<const ACL*>(base + relative->Sacl) : nullptr;
    // Points at the caller's buffers and not into the source, so those buffers must live as long
    // as the absolute descriptor. The self-relative bit is dropped because the fields now hold
    // pointers.
    SECURITY_DESCRIPTOR absolute{SECURITY_DESCRIPTOR_REVISION, 0,
                                 static_cast<SECURITY_DESCRIPTOR_CONTROL>(relative->Control & ~SE_SELF_RELATIVE),
                                 owner != nullptr ? pOwner : nullptr, group != nullptr ? pPrimaryGroup : nullptr,
                                 sacl != nullptr ? pSacl : nullptr, dacl != nullptr ? pDacl : nullptr};
    bool fits = PlacePart(reinterpret_cast<const BYTE*>(&absolute), sizeof(absolute), pAbsoluteSecurityDescriptor,
                          lpdwAbsoluteSecurityDescriptorSize);
    // PlacePart stands before "&& fits" so that it runs even after an earlier part did not fit;
    // the other way round, the later sizes would not be reported. Parts that do fit are copied
    // even when the call as a whole fails.
    fits = PlacePart(reinterpret_cast<const BYTE*>(dacl), dacl != nullptr ? dacl->AclSize : 0, pDacl, lpdwDaclSize) && fits;
    fits = PlacePart(reinterpret_cast<const BYTE*>(sacl), sacl != nullptr ? sacl->AclSize : 0, pSacl, lpdwSaclSize) && fits;
    fits = PlacePart(owner, owner != nullptr ? SidLength(owner) : 0, pOwner, lpdwOwnerSize) && fits;
    fits = PlacePart(group, group != nullptr ? SidLength(group) : 0, pPrimaryGroup, lpdwPrimaryGroupSize) && fits;
    if (!fits) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    return TRUE;
}

WINHOSTAPI BOOL WINAPI SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR pSecurityDescriptor, BOOL bDaclPresent,
                                                 PACL pDacl, BOOL bDaclDefaulted)
{
    HOST_FAULT_SITE("SetSecurityDescriptorDacl");
    auto* descriptor = static_cast<SECURITY_DESCRIPTOR*>(pSecurityDescriptor);
    if (descriptor == nullptr || descriptor->Revision != SECURITY_DESCRIPTOR_REVISION) {
        SetLastError(ERROR_INVALID_SECURITY_DESCR);
        return FALSE;
    }
    // A self-relative descriptor holds offsets, so a pointer cannot be stored in it.
    if ((descriptor->Control & SE_SELF_RELATIVE) != 0) {
        SetLastError(ERROR_INVALID_SECURITY_DESCR);
        return FALSE;
    }
    // Clears the earlier DACL and both of its bits first, so nothing of them is left when
    // bDaclPresent is false.
    descriptor->Control &= static_cast<SECURITY_DESCRIPTOR_CONTROL>(~(SE_DACL_PRESENT | SE_DACL_DEFAULTED));
    descriptor->Dacl = nullptr;
    if (bDaclPresent) {
        descriptor->Control |= SE_DACL_PRESENT;
        // Keeps the pointer and not a copy: the ACL must outlive the descriptor. A null pDacl
        // marked present is what SetFileSecurityW stores as full control for everyone.
        descriptor->Dacl = pDacl;
        if (bDaclDefaulted)
            descriptor->Control |= SE_DACL_DEFAULTED;
    }
    return TRUE;
}

WINHOSTAPI BOOL WINAPI SetFileSecurityW(LPCWSTR lpFileName, SECURITY_INFORMATION SecurityInformation,
                                        PSECURITY_DESCRIPTOR pSecurityDescriptor)
{
    HOST_FAULT_SITE("SetFileSecurityW");
    std::u16string path;
    if (!ExistingFile(lpFileName, &path))
        return FALSE;
    bool present = false;
    const ACL* dacl = nullptr;
    // The descriptor is checked even when the call asks for no DACL change.
    if (!DaclOfDescriptor(pSecurityDescriptor, &present, &dacl)) {
        SetLastError(ERROR_INVALID_SECURITY_DESCR);
        return FALSE;
    }
    if ((SecurityInformation & SACL_SECURITY_INFORMATION) != 0) {
        SetLastError(ERROR_PRIVILEGE_NOT_HELD);
        return FALSE;
    }
    if (host::internal::FailureDue("SetFileSecurityW") ||
        host::internal::CheckFileAccess(path, WRITE_DAC) != ERROR_SUCCESS) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // Only the DACL is stored; a call for owner or group alone ends here without changing
    // anything.
    if ((SecurityInformation & DACL_SECURITY_INFORMATION) == 0)
        return TRUE;
    // No DACL (or none present) lets everyone do everything: Everyone's full control stands for it.
    if (dacl == nullptr)
        host::internal::SetFileDacl(path, AclOf({{ACCESS_ALLOWED_ACE_TYPE, 0, FILE_ALL_ACCESS, {1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0}}}));
    else
        host::internal::SetFileDacl(path, AclBytes(dacl));
    return TRUE;
}

WINHOSTAPI DWORD WINAPI SetEntriesInAclW(ULONG cCountOfExplicitEntries, PEXPLICIT_ACCESS_W pListOfExplicitEntries,
                                         PACL OldAcl, PACL* NewAcl)
{
    HOST_FAULT_SITE("SetEntriesInAclW");
    // Errors are returned as the function's result, not through the last error.
    if (NewAcl == nullptr || (cCountOfExplicitEntries != 0 && pListOfExplicitEntries == nullptr) ||
        (OldAcl != nullptr && !ValidAcl(OldAcl)))
        return ERROR_INVALID_PARAMETER;
    *NewAcl = nullptr;
    if (host::internal::FailureDue("SetEntriesInAclW"))
        return ERROR_NOT_ENOUGH_MEMORY;
    // A null OldAcl gives an empty list, so the new ACL is built from the explicit entries alone.
    std::vector<Ace> old = AcesOf(OldAcl);
    std::vector<Ace> newDenied;
    std::vector<Ace> newAllowed;
    for (ULONG i = 0; i < cCountOfExplicitEntries; ++i) {
        const EXPLICIT_ACCESS_W& entry = pListOfExplicitEntries[i];
        const auto* sid = reinterpret_cast<const BYTE*>(entry.Trustee.ptstrName);
        // In the SID form ptstrName carries a pointer to the SID instead of a name.
        if (entry.Trustee.TrusteeForm != TRUSTEE_IS_SID || entry.Trustee.pMultipleTrustee != nullptr)
            return ERROR_INVALID_PARAMETER;
        // The entry gives no length for its SID, so the room is that of the largest one, 8 + 4 *
        // 15 = 68 bytes. This checks the revision and the count.
        if (!ValidSid(sid, 8 + 4 * SID_MAX_SUB_AUTHORITIES))
            return ERROR_INVALID_SID;
        const std::vector<BYTE> sidBytes(sid, sid + SidLength(sid));
        // Keeps the four inheritance bits and drops INHERITED_ACE (0x10), so the new ACE counts as
        // explicit in later merges.
        const BYTE flags = static_cast<BYTE>(entry.grfInheritance & 0x0F);
        switch (entry.grfAccessMode) {
        case SET_ACCESS:
        case REVOKE_ACCESS:
            // The trustee's explicit entries go; an inherited one stays, as it comes from the folder.
            std::erase_if(old, [&](const Ace& ace) { return (ace.flags & INHERITED_ACE) == 0 && SameSid(ace.sid, sid); });
            // SET_ACCESS puts a new ACE in place of the removed ones; REVOKE_ACCESS only removes.
            if (entry.grfAccessMode == SET_ACCESS)
                newAllowed.push_back({ACCESS_ALLOWED_ACE_TYPE, flags, entry.grfAccessPermissions, sidBytes});
            break;
        // Adds an ACE and leaves the trustee's old ones, so an access check can gather rights from
        // both.
        case GRANT_ACCESS:
            newAllowed.push_back({ACCESS_ALLOWED_ACE_TYPE, flags, entry.grfAccessPermissions, sidBytes});
            break;
        case DENY_ACCESS:
            newDenied.push_back({ACCESS_DENIED_ACE_TYPE, flags, entry.grfAccessPermissions, sidBytes});
            break;
        default:
            // Every error inside the loop comes before the allocation, so nothing has to be
            // released and *NewAcl stays null.
            return ERROR_INVALID_PARAMETER;
        }
    }
    // Canonical order: explicit denied, explicit allowed, then the inherited ones.
    std::vector<Ace> merged = newDenied;
    // Appends the old ACEs of one type and origin in their present order.
    auto take = [&](bool inherited, BYTE type) {
        for (const Ace& ace : old)
            if (((ace.flags & INHERITED_ACE) != 0) == inherited && ace.type == type)
                merged.push_back(ace);
    };
    // New denied ACEs are already in merged, so the old explicit ones follow them. With an old
    // explicit allow A and inherited allow B, denying C and granting D gives C, D, A, B.
    take(false, ACCESS_DENIED_ACE_TYPE);
    merged.insert(merged.end(), newAllowed.begin(), newAllowed.end());
    take(false, ACCESS_ALLOWED_ACE_TYPE);
    // This condition is the exact opposite of what the two take calls pick, so each remaining old
    // ACE lands in the result once. ACE types other than plain allow and deny also go to the end.
    for (const Ace& ace : old)
        if ((ace.flags & INHERITED_ACE) != 0 || (ace.type != ACCESS_ALLOWED_ACE_TYPE && ace.type != ACCESS_DENIED_ACE_TYPE))
            merged.push_back(ace);
    const std::vector<BYTE> bytes = AclOf(merged);
    // Callers of this API release the new ACL with LocalFree, so it has to come from LocalAlloc.
    void* out = LocalAlloc(LPTR, bytes.size());
    if (out == nullptr)
        return ERROR_NOT_ENOUGH_MEMORY;
    std::memcpy(out, bytes.data(), bytes.size());
    *NewAcl = static_cast<PACL>(out);
    return ERROR_SUCCESS;
}
