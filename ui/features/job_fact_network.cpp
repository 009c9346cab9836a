// The local IPv4 address through Windows Sockets 1.1 and the adapter address through NetBIOS.
#include "ui/features/job_fact_network.h"

#include <nb30.h>
#include <winsock.h>

#include <cstdio>
#include <cstring>

namespace {

// Both lookups write text into a caller's buffer and answer FALSE when they have no address. One
// resolves the host's own name and ends the Winsock session its caller opened; the other asks
// NetBIOS for its adapters, then resets and queries each in turn through RunNcb.
constexpr int kHostNameBytes = 256;
constexpr WORD kAdapterStatusBytes = 600;

UCHAR RunNcb(UCHAR command, UCHAR lana, void* buffer, WORD length)
{
    // None of the commands passed here carries ASYNCH, so Netbios returns only when it is done,
    // and this block and the callers' buffers may live on the stack.
    NCB ncb{};
    ncb.ncb_command = command;
    ncb.ncb_lana_num = lana;
    ncb.ncb_buffer = static_cast<UCHAR*>(buffer);
    ncb.ncb_length = length;
    if (command == NCBASTAT) {
        // A blank-padded "*" asks for the status of the local adapter.
        std::memset(ncb.ncb_callname, ' ', NCBNAMSZ);
        ncb.ncb_callname[0] = '*';
    }
    return Netbios(&ncb);
}

}  // namespace

BOOL GetLocalIpAddress(char* out, WSADATA* data)
{
    if (data == nullptr)
        return FALSE;
    BOOL found = FALSE;
    char name[kHostNameBytes] = {};
    if (out != nullptr && gethostname(name, sizeof(name)) == 0) {
        const hostent* entry = gethostbyname(name);
        if (entry != nullptr && entry->h_addr_list != nullptr && entry->h_addr_list[0] != nullptr) {
            in_addr address{};
            std::memcpy(&address, entry->h_addr_list[0], sizeof(address));
            // The text lies in a buffer Winsock owns, hence the copy before WSACleanup.
            const char* text = inet_ntoa(address);
            if (text != nullptr) {
                std::snprintf(out, kLocalAddressBytes, "%s", text);
                found = out[0] != 0;
            }
        }
    }
    WSACleanup();
    return found;
}

BOOL GetMacAddressText(WCHAR* out, UINT capacity)
{
    if (out == nullptr || capacity == 0)
        return FALSE;
    LANA_ENUM adapters{};
    if (RunNcb(NCBENUM, 0, &adapters, sizeof(adapters)) != NRC_GOODRET)
        return FALSE;
    BOOL found = FALSE;
    for (UCHAR i = 0; i < adapters.length && i <= MAX_LANA; ++i) {
        const UCHAR lana = adapters.lana[i];
        // NetBIOS on Win32 wants an adapter reset before other commands use it.
        if (RunNcb(NCBRESET, lana, nullptr, 0) != NRC_GOODRET)
            continue;
        alignas(ADAPTER_STATUS) BYTE status[kAdapterStatusBytes] = {};
        if (RunNcb(NCBASTAT, lana, status, sizeof(status)) != NRC_GOODRET)
            continue;
        const BYTE* a = reinterpret_cast<const ADAPTER_STATUS*>(status)->adapter_address;
        char text[13];
        std::snprintf(text, sizeof(text), "%02x%02x%02x%02x%02x%02x", a[0], a[1], a[2], a[3], a[4], a[5]);
        UINT n = 0;
        // Stops one short of capacity for the NUL, so a small buffer gets a cut address.
        for (; n + 1 < capacity && text[n] != 0; ++n)
            out[n] = static_cast<WCHAR>(text[n]);
        out[n] = 0;
        found = TRUE;
    }
    return found;
}
