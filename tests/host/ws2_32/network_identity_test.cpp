// The host's network identity: Windows Sockets 1.1 start-up, name and address look-up, and
// NetBIOS adapter enumeration and status, as a test sets them.
#include <gtest/gtest.h>
#include <nb30.h>
#include <winsock.h>

#include <windows.h>

#include <cstring>
#include <string>

#include "tests/support/host_fixture.h"

namespace {

// Pins down what a program learns about the host from its sockets, NetBIOS, time and code page
// calls. Socket look-ups work only between WSAStartup and WSACleanup, so that test holds one
// start-up open while it changes the host's name and addresses. NetBIOS requests go through
// RunNcb, which fills one control block per request and compares the two places where the result
// appears.
class NetworkIdentityTest : public HostTest {};

TEST_F(NetworkIdentityTest, SocketsAnswerOnlyBetweenStartupAndCleanup)
{
    char name[64] = {};
    EXPECT_EQ(SOCKET_ERROR, gethostname(name, sizeof(name)));
    EXPECT_EQ(WSANOTINITIALISED, WSAGetLastError());
    WSADATA data{};
    // A refused version must not count as a start-up: the count below is 1 after the next call
    // succeeds.
    EXPECT_EQ(WSAVERNOTSUPPORTED, WSAStartup(MAKEWORD(1, 0), &data));
    ASSERT_EQ(0, WSAStartup(MAKEWORD(1, 1), &data));
    EXPECT_EQ(MAKEWORD(1, 1), data.wVersion);
    EXPECT_EQ(1, host::WinsockStartupsOutstanding());

    ASSERT_EQ(0, gethostname(name, sizeof(name)));
    EXPECT_STREQ("zbn36host", name);
    EXPECT_EQ(SOCKET_ERROR, gethostname(name, 9));   // no room for the NUL
    EXPECT_EQ(WSAEFAULT, WSAGetLastError());

    // The host is named in lower case, so this look-up also shows that case does not matter.
    const hostent* entry = gethostbyname("ZBN36HOST");
    ASSERT_NE(nullptr, entry);
    EXPECT_EQ(AF_INET, entry->h_addrtype);
    EXPECT_EQ(4, entry->h_length);
    in_addr address{};
    // An address list entry points to four raw bytes in network order, so they are copied into an
    // in_addr.
    std::memcpy(&address, entry->h_addr_list[0], sizeof(address));
    EXPECT_STREQ("192.0.2.36", inet_ntoa(address));
    EXPECT_EQ(nullptr, entry->h_addr_list[1]);
    EXPECT_EQ(nullptr, gethostbyname("elsewhere"));
    EXPECT_EQ(WSAHOST_NOT_FOUND, WSAGetLastError());

    // The third string does not parse as an address and is dropped, leaving two entries and the
    // closing null.
    host::SetHostNetworkForTest("pc7", {"10.0.0.1", "10.0.0.2", "not an address"});
    entry = gethostbyname("pc7");
    ASSERT_NE(nullptr, entry);
    std::memcpy(&address, entry->h_addr_list[1], sizeof(address));
    EXPECT_STREQ("10.0.0.2", inet_ntoa(address));
    EXPECT_EQ(nullptr, entry->h_addr_list[2]);
    // A known name without addresses gives WSANO_DATA, unlike the unknown name above, which gives
    // WSAHOST_NOT_FOUND.
    host::SetHostNetworkForTest("pc7", {});
    EXPECT_EQ(nullptr, gethostbyname("pc7"));
    EXPECT_EQ(WSANO_DATA, WSAGetLastError());

    EXPECT_EQ(0, WSACleanup());
    EXPECT_EQ(0, host::WinsockStartupsOutstanding());
    // The one start-up is already released, so a second clean-up has nothing to match and fails.
    EXPECT_EQ(SOCKET_ERROR, WSACleanup());
}

// Sends one request and returns its result code. callName may have at most NCBNAMSZ characters,
// since it is copied into that field without a check.
UCHAR RunNcb(UCHAR command, UCHAR lana, void* buffer, WORD length, const char* callName = "*")
{
    NCB ncb{};
    ncb.ncb_command = command;
    ncb.ncb_lana_num = lana;
    ncb.ncb_buffer = static_cast<UCHAR*>(buffer);
    ncb.ncb_length = length;
    // NetBIOS names are padded with blanks, not ended by a NUL: "*" becomes a star and 15 blanks.
    std::memset(ncb.ncb_callname, ' ', NCBNAMSZ);
    std::memcpy(ncb.ncb_callname, callName, std::strlen(callName));
    const UCHAR result = Netbios(&ncb);
    EXPECT_EQ(result, ncb.ncb_retcode);
    return result;
}

TEST_F(NetworkIdentityTest, NetbiosListsResetsAndReportsTheAdapters)
{
    host::SetNetAdaptersForTest({{2, {1, 2, 3, 4, 5, 6}, true}, {7, {9, 8, 7, 6, 5, 4}, false}});
    LANA_ENUM list{};
    ASSERT_EQ(NRC_GOODRET, RunNcb(NCBENUM, 0, &list, sizeof(list)));
    ASSERT_EQ(2, list.length);
    EXPECT_EQ(2, list.lana[0]);
    EXPECT_EQ(7, list.lana[1]);
    // Ten bytes would hold the count and both numbers, yet the call wants room for a whole
    // LANA_ENUM.
    EXPECT_EQ(NRC_BUFLEN, RunNcb(NCBENUM, 0, &list, 10));

    EXPECT_EQ(NRC_GOODRET, RunNcb(NCBRESET, 2, nullptr, 0));
    // Adapter numbers need not be consecutive: 3 lies between 2 and 7 but names no adapter.
    EXPECT_EQ(NRC_BRIDGE, RunNcb(NCBRESET, 3, nullptr, 0));
    BYTE status[600] = {};
    ASSERT_EQ(NRC_GOODRET, RunNcb(NCBASTAT, 2, status, sizeof(status)));
    // The status block starts with the adapter's six-byte hardware address.
    EXPECT_EQ(0, std::memcmp(status, "\x01\x02\x03\x04\x05\x06", 6));
    EXPECT_EQ(NRC_BUFLEN, RunNcb(NCBASTAT, 2, status, 20));
    EXPECT_EQ(NRC_CMDTMO, RunNcb(NCBASTAT, 7, status, sizeof(status)));    // does not answer
    EXPECT_EQ(NRC_CMDTMO, RunNcb(NCBASTAT, 2, status, sizeof(status), "OTHER"));
}

TEST_F(NetworkIdentityTest, SystemTimesBecomeFileTimes)
{
    SYSTEMTIME time{};
    time.wYear = 2000;
    time.wMonth = 1;
    time.wDay = 1;
    FILETIME file{};
    ASSERT_TRUE(SystemTimeToFileTime(&time, &file));
    // 2000-01-01 is 145731 days after 1601-01-01.
    EXPECT_EQ(145731ULL * 86400ULL * 10000000ULL,
              (static_cast<ULONGLONG>(file.dwHighDateTime) << 32) | file.dwLowDateTime);
    time.wMonth = 2;
    time.wDay = 29;
    time.wSecond = 1;
    time.wMilliseconds = 5;
    FILETIME leap{};
    ASSERT_TRUE(SystemTimeToFileTime(&time, &leap));
    const ULONGLONG a = (static_cast<ULONGLONG>(file.dwHighDateTime) << 32) | file.dwLowDateTime;
    const ULONGLONG b = (static_cast<ULONGLONG>(leap.dwHighDateTime) << 32) | leap.dwLowDateTime;
    // From 1 January to 29 February is 31 + 28 = 59 days. In units of 100 ns, one second adds
    // 10,000,000 and 5 ms add 50,000.
    EXPECT_EQ(59ULL * 86400ULL * 10000000ULL + 10000000ULL + 50000ULL, b - a);
    time.wYear = 2001;   // no 29 February
    EXPECT_FALSE(SystemTimeToFileTime(&time, &leap));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
}

TEST_F(NetworkIdentityTest, LeadBytesFollowTheAnsiCodePage)
{
    EXPECT_FALSE(IsDBCSLeadByte(0x82));
    // Code page 932 has lead bytes 0x81 to 0x9F and 0xE0 to 0xFC, so 0xA0 falls in the gap between
    // them.
    host::SetAnsiCodePage(932);
    EXPECT_TRUE(IsDBCSLeadByte(0x82));
    EXPECT_TRUE(IsDBCSLeadByte(0xE0));
    EXPECT_FALSE(IsDBCSLeadByte(0xA0));   // a half-width katakana
    EXPECT_FALSE(IsDBCSLeadByte('A'));
}

}  // namespace
