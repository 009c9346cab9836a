// The host's network identity for the job facts: its IPv4 address and an adapter address.
#pragma once
#include <windows.h>

struct WSADATA;

constexpr UINT kLocalAddressBytes = 256;
constexpr UINT kMacAddressChars = 256;

// The first IPv4 address of the host's own name (gethostname, gethostbyname) as dotted text
// into out (kLocalAddressBytes). Takes the WSADATA of a successful WSAStartup(1.1) and ends it
// with WSACleanup in every case; FALSE without an address.
BOOL GetLocalIpAddress(char* out, WSADATA* data);
// The address of the last LAN adapter that answers NCBASTAT, as 12 lower-case hexadecimal
// digits, into out (capacity characters); FALSE when none answers.
BOOL GetMacAddressText(WCHAR* out, UINT capacity);
