// The per-file DACL table and the sandbox users' tokens, with the access check a file open
// makes: denied entries that match refuse, allowed ones add up until every right asked is held.
#include "host/advapi32/security_table.h"

#include <cstring>
#include <map>
#include <mutex>

#include "host/base/reset_registry.h"
#include "host/kernel32/sandbox.h"
#include "host/testing.h"

namespace {

// Decides whether the current sandbox user may open a file, from DACLs kept as raw ACL bytes by
// path. The file calls store, move, copy and drop entries as files change; a path without an entry
// gets a DACL built on demand. CheckFileAccess compares the entries with the SIDs of the user's
// token, and FileAccessEntries lists them as text for tests. One non-recursive mutex guards both
// the map and the user, so no function may call another that locks while it holds it.
struct SecurityState {
    std::mutex lock;
    std::map<std::u16string, std::vector<BYTE>> dacls;   // by upper-case path; guarded by lock
    host::SandboxUser user = host::SandboxUser::Spooler;
};

SecurityState& State()
{
    static SecurityState* state = new SecurityState;
    return *state;
}

// Folds only a to z and does not resolve relative paths, so callers that mean the same file must
// pass the same full path.
std::u16string Key(const std::u16string& path)
{
    std::u16string key = path;
    for (char16_t& c : key)
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
    return key;
}

// A SID's bytes: revision 1, the authority, the sub-authorities.
std::vector<BYTE> SidBytes(BYTE authority, std::initializer_list<DWORD> rids)
{
    std::vector<BYTE> sid(8 + 4 * rids.size());
    sid[0] = SID_REVISION;
    sid[1] = static_cast<BYTE>(rids.size());
    // The authority is a six-byte big-endian number in bytes 2 to 7, so a value that fits one byte
    // goes last and the others stay zero.
    sid[7] = authority;
    size_t at = 8;
    for (DWORD rid : rids) {
        std::memcpy(&sid[at], &rid, 4);
        at += 4;
    }
    return sid;
}

void AppendAce(std::vector<BYTE>* acl, BYTE type, BYTE flags, ACCESS_MASK mask, const std::vector<BYTE>& sid)
{
    // An entry is 8 bytes of type, flags, size and mask, then the SID: 20 bytes for one
    // sub-authority, 24 for two.
    const WORD size = static_cast<WORD>(8 + sid.size());
    const size_t at = acl->size();
    acl->resize(at + size);
    // Taken after the resize, which may move the buffer.
    BYTE* ace = acl->data() + at;
    ace[0] = type;
    ace[1] = flags;
    std::memcpy(ace + 2, &size, 2);
    std::memcpy(ace + 4, &mask, 4);
    std::memcpy(ace + 8, sid.data(), sid.size());
}

std::vector<BYTE> DefaultDacl()
{
    std::vector<BYTE> acl(sizeof(ACL));
    AppendAce(&acl, ACCESS_ALLOWED_ACE_TYPE, INHERITED_ACE, FILE_ALL_ACCESS, SidBytes(5, {SECURITY_LOCAL_SYSTEM_RID}));
    AppendAce(&acl, ACCESS_ALLOWED_ACE_TYPE, INHERITED_ACE, FILE_ALL_ACCESS,
              SidBytes(5, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS}));
    AppendAce(&acl, ACCESS_ALLOWED_ACE_TYPE, INHERITED_ACE, FILE_GENERIC_READ | FILE_GENERIC_EXECUTE,
              SidBytes(5, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_USERS}));
    // Written last, when the total is known: 8 for the header plus 20, 24 and 24 gives 76 bytes.
    // The count of 3 must follow the number of AppendAce calls above.
    ACL header{ACL_REVISION, 0, static_cast<WORD>(acl.size()), 3, 0};
    std::memcpy(acl.data(), &header, sizeof(header));
    return acl;
}

// The SIDs of the sandbox user's token.
std::vector<std::vector<BYTE>> TokenOf(host::SandboxUser user)
{
    const std::vector<BYTE> everyone = SidBytes(1, {SECURITY_WORLD_RID});
    const std::vector<BYTE> interactive = SidBytes(5, {SECURITY_INTERACTIVE_RID});
    // Guest holds neither Users nor Authenticated Users, so no entry of the default DACL matches
    // it and its checked opens are refused unless the file has a DACL that lets it in.
    if (user == host::SandboxUser::Guest)
        return {SidBytes(5, {21, 1004336348, 1177238915, 682003330, 501}), everyone, interactive,
                SidBytes(5, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_GUESTS})};
    return {SidBytes(5, {21, 1004336348, 1177238915, 682003330, 1001}), everyone, interactive,
            SidBytes(5, {SECURITY_AUTHENTICATED_USER_RID}), SidBytes(5, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_USERS})};
}

bool InToken(const std::vector<std::vector<BYTE>>& token, const BYTE* sid, size_t room)
{
    // The compared bytes include the sub-authority count, so a token SID cannot match merely as
    // the beginning of a longer one. The room test keeps the comparison inside the entry.
    for (const std::vector<BYTE>& own : token)
        if (own.size() <= room && std::memcmp(own.data(), sid, own.size()) == 0)
            return true;
    return false;
}

void ResetSecurity()
{
    SecurityState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    state.dacls.clear();
    state.user = host::SandboxUser::Spooler;
}

[[maybe_unused]] const bool g_resetRegistered = host::internal::RegisterReset(&ResetSecurity);

// Reads the authority high byte first and each sub-authority in native order; the SYSTEM SID
// becomes S-1-5-18.
std::string SidText(const BYTE* sid)
{
    ULONGLONG authority = 0;
    for (int i = 2; i < 8; ++i)
        authority = (authority << 8) | sid[i];
    std::string text = "S-" + std::to_string(sid[0]) + "-" + std::to_string(authority);
    for (BYTE i = 0; i < sid[1]; ++i) {
        DWORD rid = 0;
        std::memcpy(&rid, sid + 8 + 4 * i, 4);
        text += "-" + std::to_string(rid);
    }
    return text;
}

}  // namespace

namespace host::internal {

ACCESS_MASK MapFileGenericRights(ACCESS_MASK mask)
{
    // Clears the four generic bits, which the tests below replace with file rights; specific and
    // standard rights pass through. CheckFileAccess maps both the request and the entries, so the
    // two sides compare in the same terms.
    ACCESS_MASK mapped = mask & 0x0FFFFFFF;
    if ((mask & GENERIC_READ) != 0)
        mapped |= FILE_GENERIC_READ;
    if ((mask & GENERIC_WRITE) != 0)
        mapped |= FILE_GENERIC_WRITE;
    if ((mask & GENERIC_EXECUTE) != 0)
        mapped |= FILE_GENERIC_EXECUTE;
    if ((mask & GENERIC_ALL) != 0)
        mapped |= FILE_ALL_ACCESS;
    return mapped;
}

std::vector<BYTE> FileDaclOf(const std::u16string& windowsPath)
{
    SecurityState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    auto found = state.dacls.find(Key(windowsPath));
    // The default is built for the answer and not stored, so a later lookup still finds no entry.
    return found != state.dacls.end() ? found->second : DefaultDacl();
}

void SetFileDacl(const std::u16string& windowsPath, const std::vector<BYTE>& acl)
{
    SecurityState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    state.dacls[Key(windowsPath)] = acl;
}

void ForgetFileSecurity(const std::u16string& windowsPath)
{
    SecurityState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    state.dacls.erase(Key(windowsPath));
}

void MoveFileSecurity(const std::u16string& from, const std::u16string& to)
{
    SecurityState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    auto found = state.dacls.find(Key(from));
    // A source with the default DACL must leave the target with the default too, so an entry left
    // from an earlier file of that name is dropped.
    if (found == state.dacls.end()) {
        state.dacls.erase(Key(to));
        return;
    }
    // The bytes are taken out before the erase destroys them, and stored only afterwards, so a
    // rename that changes only the case keeps its DACL.
    std::vector<BYTE> acl = std::move(found->second);
    state.dacls.erase(found);
    state.dacls[Key(to)] = std::move(acl);
}

void CopyFileSecurity(const std::u16string& from, const std::u16string& to)
{
    SecurityState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    auto found = state.dacls.find(Key(from));
    // As in a move, a source without an entry clears the target's; here the source keeps its own.
    if (found == state.dacls.end())
        state.dacls.erase(Key(to));
    else
        state.dacls[Key(to)] = found->second;
}

DWORD CheckFileAccess(const std::u16string& windowsPath, DWORD desired)
{
    host::SandboxUser user;
    {
        // The lock ends with this block because FileDaclOf below takes the same mutex and would
        // deadlock.
        SecurityState& state = State();
        std::lock_guard<std::mutex> guard(state.lock);
        user = state.user;
    }
    if (user == host::SandboxUser::Spooler)
        return ERROR_SUCCESS;
    // SYNCHRONIZE is not checked, so a DACL that leaves it out does not refuse an open.
    const ACCESS_MASK wanted = MapFileGenericRights(desired) & ~SYNCHRONIZE;
    const std::vector<BYTE> acl = FileDaclOf(windowsPath);
    const std::vector<std::vector<BYTE>> token = TokenOf(user);
    ACL header;
    std::memcpy(&header, acl.data(), sizeof(header));
    ACCESS_MASK granted = 0;
    size_t at = sizeof(ACL);
    for (WORD i = 0; i < header.AceCount && at + 8 <= acl.size(); ++i) {
        WORD size = 0;
        std::memcpy(&size, &acl[at + 2], 2);
        // A size below 8 would make the SID's room wrap around, and zero would never advance. A
        // malformed entry ends the walk, leaving only the rights gathered so far.
        if (size < 8 || at + size > acl.size())
            break;
        ACCESS_MASK mask = 0;
        std::memcpy(&mask, &acl[at + 4], 4);
        mask = MapFileGenericRights(mask);
        if (InToken(token, &acl[at + 8], size - 8u)) {
            // Order matters: a denial counts only for rights still missing. With read and write
            // wanted, allow read, deny read, allow write succeeds; with the denial first, the open
            // is refused.
            if (acl[at] == ACCESS_DENIED_ACE_TYPE && (mask & wanted & ~granted) != 0)
                return ERROR_ACCESS_DENIED;
            if (acl[at] == ACCESS_ALLOWED_ACE_TYPE)
                granted |= mask;
        }
        if ((wanted & ~granted) == 0)
            return ERROR_SUCCESS;
        at += size;
    }
    // Success here needs a request with nothing left to check and no entry walked; otherwise an
    // empty DACL refuses.
    return (wanted & ~granted) == 0 ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

}  // namespace host::internal

namespace host {

__attribute__((visibility("default"))) void SetSandboxUser(SandboxUser user)
{
    SecurityState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    state.user = user;
}

__attribute__((visibility("default"))) std::vector<FileAccessEntry> FileAccessEntries(const std::u16string& windowsPath)
{
    std::u16string full;
    DWORD error = 0;
    // A path that cannot be made full gives an empty list, the same answer as a DACL without
    // entries.
    if (!internal::FullWindowsPath(windowsPath.c_str(), &full, &error))
        return {};
    const std::vector<BYTE> acl = internal::FileDaclOf(full);
    std::vector<FileAccessEntry> entries;
    ACL header;
    std::memcpy(&header, acl.data(), sizeof(header));
    size_t at = sizeof(ACL);
    for (WORD i = 0; i < header.AceCount && at + 8 <= acl.size(); ++i) {
        WORD size = 0;
        std::memcpy(&size, &acl[at + 2], 2);
        // Stricter than the access check: 8 bytes of entry header and the 8 fixed bytes of a SID
        // must be there, since SidText reads them.
        if (size < 16 || at + size > acl.size())
            break;
        DWORD mask = 0;
        std::memcpy(&mask, &acl[at + 4], 4);
        // The mask is reported as stored, generic bits included, unlike in CheckFileAccess, which
        // maps it first.
        entries.push_back({SidText(&acl[at + 8]), acl[at], acl[at + 1], mask});
        at += size;
    }
    return entries;
}

}  // namespace host
