// Windows Sockets 1.1 as the driver uses it: start-up, the host's own name and its
// addresses. The C library has functions and records of the same names: its headers come
// first, then the Windows names are mapped to the host's own (WinHost*), so both can be in
// one translation unit and the host never stands in for the C library's.
#pragma once
#include <arpa/inet.h>
#include <netdb.h>
#include <unistd.h>

#include "windef.h"

#include <cstddef>

#define in_addr WinHostInAddr
#define hostent WinHostHostent
#define gethostname WinHostGetHostName
#define gethostbyname WinHostGetHostByName
#define inet_ntoa WinHostInetNtoa

#define WSAAPI
#define WSADESCRIPTION_LEN 256
#define WSASYS_STATUS_LEN 128
#define SOCKET_ERROR (-1)
#ifndef AF_INET
#define AF_INET 2
#endif

#define WSAEFAULT 10014L
#define WSAVERNOTSUPPORTED 10092L
#define WSANOTINITIALISED 10093L
#define WSAHOST_NOT_FOUND 11001L
#define WSANO_DATA 11004L

struct WSADATA {
    WORD wVersion;
    WORD wHighVersion;
    unsigned short iMaxSockets;
    unsigned short iMaxUdpDg;
    char* lpVendorInfo;
    char szDescription[WSADESCRIPTION_LEN + 1];
    char szSystemStatus[WSASYS_STATUS_LEN + 1];
};
typedef WSADATA* LPWSADATA;
static_assert(sizeof(WSADATA) == 408 && offsetof(WSADATA, lpVendorInfo) == 8 &&
                  offsetof(WSADATA, szDescription) == 16 && offsetof(WSADATA, szSystemStatus) == 273,
              "WSADATA has its Windows x64 layout");

struct in_addr {
    union {
        struct {
            UCHAR s_b1, s_b2, s_b3, s_b4;
        } S_un_b;
        struct {
            USHORT s_w1, s_w2;
        } S_un_w;
        ULONG S_addr;
    } S_un;
};
static_assert(sizeof(in_addr) == 4, "in_addr is 4 bytes");

struct hostent {
    char* h_name;
    char** h_aliases;
    short h_addrtype;
    short h_length;
    char** h_addr_list;
};
static_assert(sizeof(hostent) == 32 && offsetof(hostent, h_addrtype) == 16 && offsetof(hostent, h_addr_list) == 24,
              "hostent has its Windows x64 layout");

#ifndef MAKEWORD
#define MAKEWORD(low, high) ((WORD)(((BYTE)(low)) | ((WORD)((BYTE)(high))) << 8))
#endif

WINHOSTAPI int WSAAPI WSAStartup(WORD wVersionRequested, LPWSADATA lpWSAData);
WINHOSTAPI int WSAAPI WSACleanup(void);
WINHOSTAPI int WSAAPI WSAGetLastError(void);
WINHOSTAPI int WSAAPI gethostname(char* name, int namelen);
WINHOSTAPI hostent* WSAAPI gethostbyname(const char* name);
WINHOSTAPI char* WSAAPI inet_ntoa(in_addr in);
