// File security as the sandbox keeps it: the descriptor's size query and both forms, the ACL
// merge of explicit entries, and the access a sandbox user gets at CreateFileW.
#include <gtest/gtest.h>

#include <windows.h>

#include <securitybase.h>

#include <fstream>
#include <vector>

#include "tests/support/host_fixture.h"

namespace {

// Checks how a file's DACL decides what a sandbox user may open, and how that DACL is read, merged
// and kept. The fixture makes one file; Merge rewrites its DACL the way a program does, Opens
// tries an access as the current user, and host::FileAccessEntries shows the entries that result.
// The sandbox user is state of the host, so tests go back to Spooler before each further Merge.
constexpr const char16_t* kFile = u"C:\\Data\\store.xml";

class FileSecurity : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        ASSERT_TRUE(CreateDirectoryW(u"C:\\Data", nullptr));
        HANDLE file = CreateFileW(kFile, GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, file);
        CloseHandle(file);
    }
    void TearDown() override
    {
        // Runs even after a failed ASSERT, so a test that stopped while acting as a guest does not
        // hand that user on.
        host::SetSandboxUser(host::SandboxUser::Spooler);
        HostTest::TearDown();
    }
    // OPEN_EXISTING keeps a failed check from creating the file. On refusal nothing else is
    // called, so the caller can still read CreateFileW's last error.
    static bool Opens(DWORD access)
    {
        HANDLE file = CreateFileW(kFile, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return false;
        CloseHandle(file);
        return true;
    }
    // The file's DACL replaced by one merged from `entries`.
    static DWORD Merge(std::vector<EXPLICIT_ACCESS_W> entries, bool keepOld = true)
    {
        // First call of the size protocol: no buffer and size 0 must fail, but leave the needed
        // byte count for the second call.
        DWORD needed = 0;
        EXPECT_FALSE(GetFileSecurityW(kFile, DACL_SECURITY_INFORMATION, nullptr, 0, &needed));
        EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
        std::vector<BYTE> relative(needed);
        EXPECT_TRUE(GetFileSecurityW(kFile, DACL_SECURITY_INFORMATION, relative.data(), needed, &needed));
        DWORD absoluteSize = 0, daclSize = 0, saclSize = 0, ownerSize = 0, groupSize = 0;
        // GetFileSecurityW gives the self-relative form, one block with offsets, while
        // SetSecurityDescriptorDacl needs the absolute form with pointers. The conversion asks for
        // its sizes first too.
        EXPECT_FALSE(MakeAbsoluteSD(relative.data(), nullptr, &absoluteSize, nullptr, &daclSize, nullptr, &saclSize,
                                    nullptr, &ownerSize, nullptr, &groupSize));
        // The absolute header with 64-bit pointers: 4 bytes of fields padded to 8, plus four
        // pointers of 8, makes 40.
        EXPECT_EQ(40u, absoluteSize);
        EXPECT_EQ(0u, ownerSize + groupSize + saclSize) << "only the DACL was asked for";
        std::vector<BYTE> absolute(absoluteSize), dacl(daclSize);
        EXPECT_TRUE(MakeAbsoluteSD(relative.data(), absolute.data(), &absoluteSize, reinterpret_cast<PACL>(dacl.data()),
                                   &daclSize, nullptr, &saclSize, nullptr, &ownerSize, nullptr, &groupSize));
        PACL merged = nullptr;
        // Without the old ACL the result holds just the given entries; with it they are merged
        // into what the file had.
        const DWORD error = SetEntriesInAclW(static_cast<ULONG>(entries.size()), entries.data(),
                                             keepOld ? reinterpret_cast<PACL>(dacl.data()) : nullptr, &merged);
        if (error != ERROR_SUCCESS)
            return error;
        // The descriptor only points at the merged ACL, so that must stay allocated until
        // SetFileSecurityW has returned.
        EXPECT_TRUE(SetSecurityDescriptorDacl(absolute.data(), TRUE, merged, FALSE));
        // The error is taken before LocalFree, which could change it; 0 equals ERROR_SUCCESS.
        const DWORD result = SetFileSecurityW(kFile, DACL_SECURITY_INFORMATION, absolute.data()) ? 0 : GetLastError();
        LocalFree(merged);
        return result;
    }
    static EXPLICIT_ACCESS_W Entry(PSID sid, DWORD access, ACCESS_MODE mode)
    {
        EXPLICIT_ACCESS_W entry{};
        entry.grfAccessPermissions = access;
        entry.grfAccessMode = mode;
        entry.Trustee.TrusteeForm = TRUSTEE_IS_SID;
        entry.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
        // With TRUSTEE_IS_SID the name field carries the SID pointer itself, so the SID must
        // outlive the merge.
        entry.Trustee.ptstrName = static_cast<LPWSTR>(sid);
        return entry;
    }
};

}  // namespace

// Without an entry of its own a file has the folder's: users read, only administrators write.
TEST_F(FileSecurity, TheInheritedDaclLetsUsersRead)
{
    const std::vector<host::FileAccessEntry> entries = host::FileAccessEntries(kFile);
    ASSERT_EQ(3u, entries.size());
    // The well-known SIDs of Local System, then Administrators, then Users.
    EXPECT_EQ("S-1-5-18", entries[0].trustee);
    EXPECT_EQ("S-1-5-32-544", entries[1].trustee);
    EXPECT_EQ("S-1-5-32-545", entries[2].trustee);
    EXPECT_EQ(static_cast<DWORD>(FILE_GENERIC_READ | FILE_GENERIC_EXECUTE), entries[2].mask);
    EXPECT_TRUE(Opens(GENERIC_READ | GENERIC_WRITE)) << "the spooler's account is not checked";
    host::SetSandboxUser(host::SandboxUser::StandardUser);
    EXPECT_TRUE(Opens(GENERIC_READ));
    EXPECT_FALSE(Opens(GENERIC_WRITE));
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
    host::SetSandboxUser(host::SandboxUser::Guest);
    // The guest matches none of the three trustees, so even reading is refused.
    EXPECT_FALSE(Opens(GENERIC_READ));
}

// An Everyone entry reaches a guest, an Authenticated Users entry does not; SET_ACCESS replaces
// the trustee's entry, DENY_ACCESS goes first and wins.
TEST_F(FileSecurity, EntriesTellEveryoneFromAuthenticatedUsers)
{
    SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID everyone = nullptr;
    PSID users = nullptr;
    ASSERT_TRUE(AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone));
    ASSERT_TRUE(AllocateAndInitializeSid(&nt, 1, SECURITY_AUTHENTICATED_USER_RID, 0, 0, 0, 0, 0, 0, 0, &users));

    ASSERT_EQ(0u, Merge({Entry(users, GENERIC_READ | GENERIC_WRITE, SET_ACCESS)}));
    host::SetSandboxUser(host::SandboxUser::StandardUser);
    EXPECT_TRUE(Opens(GENERIC_READ | GENERIC_WRITE));
    EXPECT_FALSE(SetFileSecurityW(kFile, DACL_SECURITY_INFORMATION, nullptr));
    host::SetSandboxUser(host::SandboxUser::Guest);
    EXPECT_FALSE(Opens(GENERIC_WRITE));
    host::SetSandboxUser(host::SandboxUser::Spooler);

    // The previous merge left an entry for `users`, so adding instead of replacing would give two
    // of them in the count below.
    ASSERT_EQ(0u, Merge({Entry(everyone, GENERIC_WRITE, SET_ACCESS), Entry(users, GENERIC_READ, SET_ACCESS)}));
    int usersEntries = 0;
    for (const host::FileAccessEntry& entry : host::FileAccessEntries(kFile))
        usersEntries += entry.trustee == "S-1-5-11" ? 1 : 0;
    EXPECT_EQ(1, usersEntries) << "SET_ACCESS replaced the trustee's entry";
    host::SetSandboxUser(host::SandboxUser::Guest);
    EXPECT_TRUE(Opens(GENERIC_WRITE));
    host::SetSandboxUser(host::SandboxUser::Spooler);

    // The Everyone entry that allows writing is carried over from the previous merge, so the deny
    // entry has to stand ahead of it to win.
    ASSERT_EQ(0u, Merge({Entry(users, GENERIC_WRITE, DENY_ACCESS)}));
    EXPECT_EQ(static_cast<BYTE>(ACCESS_DENIED_ACE_TYPE), host::FileAccessEntries(kFile).front().aceType);
    host::SetSandboxUser(host::SandboxUser::StandardUser);
    EXPECT_FALSE(Opens(GENERIC_WRITE));
    EXPECT_FALSE(Opens(GENERIC_READ)) << "a denied GENERIC_WRITE takes READ_CONTROL with it, as on Windows";

    EXPECT_EQ(nullptr, FreeSid(everyone));
    EXPECT_EQ(nullptr, FreeSid(users));
    // FreeSid answers null when it freed the SID and the pointer itself when it did not, as for
    // this stack buffer.
    BYTE notOurs[12] = {};
    EXPECT_EQ(static_cast<PVOID>(notOurs), FreeSid(notOurs));
}

// A moved file keeps its DACL, a deleted one's goes with it; a replaced name keeps the old one.
TEST_F(FileSecurity, TheDaclFollowsTheFile)
{
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID users = nullptr;
    ASSERT_TRUE(AllocateAndInitializeSid(&nt, 1, SECURITY_AUTHENTICATED_USER_RID, 0, 0, 0, 0, 0, 0, 0, &users));
    // Dropping the old entries leaves exactly one, so below a count of 1 means the file's own DACL
    // and 3 the inherited one.
    ASSERT_EQ(0u, Merge({Entry(users, GENERIC_ALL, SET_ACCESS)}, false));
    FreeSid(users);
    ASSERT_EQ(1u, host::FileAccessEntries(kFile).size());
    // Written through the Linux path, so the new file has no DACL set on it before it takes the
    // old name.
    std::ofstream(host::LinuxPathOf(u"C:\\Data\\new.tmp")) << "new";
    ASSERT_TRUE(ReplaceFileW(kFile, u"C:\\Data\\new.tmp", u"C:\\Data\\old.bak", 0, nullptr, nullptr));
    EXPECT_EQ(1u, host::FileAccessEntries(kFile).size());
    EXPECT_EQ(1u, host::FileAccessEntries(u"C:\\Data\\old.bak").size());
    ASSERT_TRUE(MoveFileExW(kFile, u"C:\\Data\\moved.xml", 0));
    EXPECT_EQ(1u, host::FileAccessEntries(u"C:\\Data\\moved.xml").size());
    ASSERT_TRUE(DeleteFileW(u"C:\\Data\\moved.xml"));
    // The same name again after the deletion: three inherited entries show that the old DACL was
    // not left behind under the path.
    std::ofstream(host::LinuxPathOf(u"C:\\Data\\moved.xml")) << "again";
    EXPECT_EQ(3u, host::FileAccessEntries(u"C:\\Data\\moved.xml").size());
    DWORD needed = 0;
    // A missing file is reported as such, not as a buffer that is too small.
    EXPECT_FALSE(GetFileSecurityW(u"C:\\Data\\none.xml", DACL_SECURITY_INFORMATION, nullptr, 0, &needed));
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
}
