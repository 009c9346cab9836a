// NetBIOS: the LAN adapters a test sets (host::SetNetAdaptersForTest), enumerated,
// reset and asked for their status.
#include <nb30.h>

#include <windows.h>

#include <cstring>
#include <mutex>
#include <vector>

#include "host/base/fault_site.h"
#include "host/base/reset_registry.h"
#include "host/testing.h"

namespace {

// Answers three NetBIOS commands from a list of adapters held behind one mutex. Netbios copies the
// list under the lock, then looks up the LANA and works on its copy, so a test that replaces the
// list meanwhile cannot disturb a running call. The list starts with this one adapter, and the
// registered reset puts it back.
const host::NetAdapterSetup kDefaultAdapter{0, {0x02, 0x00, 0x5e, 0x10, 0x36, 0x01}, true};

struct AdapterState {
    std::mutex lock;
    std::vector<host::NetAdapterSetup> adapters{kDefaultAdapter};
};

AdapterState& State()
{
    static AdapterState state;
    return state;
}

void ResetAdapters()
{
    // Goes through the setter, which takes the lock itself; holding the lock here too would
    // deadlock, since std::mutex is not recursive.
    host::SetNetAdaptersForTest({kDefaultAdapter});
}

[[maybe_unused]] const bool g_resetRegistered = host::internal::RegisterReset(&ResetAdapters);

// The result points into the caller's vector, so it is valid only while that vector lives
// unchanged. With a duplicate LANA the first entry wins.
const host::NetAdapterSetup* FindAdapter(const std::vector<host::NetAdapterSetup>& adapters, UCHAR lana)
{
    for (const host::NetAdapterSetup& adapter : adapters) {
        if (adapter.lana == lana)
            return &adapter;
    }
    return nullptr;
}

// "*" padded with spaces: the adapter itself.
bool AsksLocalAdapter(const NCB& ncb)
{
    if (ncb.ncb_callname[0] != '*')
        return false;
    for (int i = 1; i < NCBNAMSZ; ++i) {
        if (ncb.ncb_callname[i] != ' ')
            return false;
    }
    return true;
}

UCHAR Enumerate(NCB* ncb, const std::vector<host::NetAdapterSetup>& adapters)
{
    // Room for a whole LANA_ENUM is required even for one adapter, because the full struct is
    // copied out.
    if (ncb->ncb_buffer == nullptr || ncb->ncb_length < sizeof(LANA_ENUM))
        return NRC_BUFLEN;
    LANA_ENUM list{};
    for (const host::NetAdapterSetup& adapter : adapters) {
        // MAX_LANA is 254 and lana has 255 slots: the last entry goes in at index 254, and further
        // adapters are dropped without an error.
        if (list.length <= MAX_LANA)
            list.lana[list.length++] = adapter.lana;
    }
    std::memcpy(ncb->ncb_buffer, &list, sizeof(list));
    return NRC_GOODRET;
}

UCHAR Status(NCB* ncb, const host::NetAdapterSetup& adapter)
{
    // Checked before the buffer, so a silent adapter times out even when the buffer is too small
    // as well.
    if (!AsksLocalAdapter(*ncb) || !adapter.answers)
        return NRC_CMDTMO;
    if (ncb->ncb_buffer == nullptr || ncb->ncb_length < sizeof(ADAPTER_STATUS))
        return NRC_BUFLEN;
    ADAPTER_STATUS status{};
    std::memcpy(status.adapter_address, adapter.address.data(), sizeof(status.adapter_address));
    status.rev_major = 3;
    status.adapter_type = 0xFE;   // Ethernet
    status.max_dgram_size = 512;
    std::memcpy(ncb->ncb_buffer, &status, sizeof(status));
    ncb->ncb_length = sizeof(status);
    return NRC_GOODRET;
}

}  // namespace

namespace host {

__attribute__((visibility("default"))) void SetNetAdaptersForTest(const std::vector<NetAdapterSetup>& adapters)
{
    std::lock_guard guard(State().lock);
    State().adapters = adapters;
}

}  // namespace host

// Synchronous commands only; the return code is also left in ncb_retcode.
WINHOSTAPI UCHAR WINAPI Netbios(PNCB pcnb)
{
    HOST_FAULT_SITE("Netbios");
    if (pcnb == nullptr)
        return NRC_BUFLEN;
    std::vector<host::NetAdapterSetup> adapters;
    {
        std::lock_guard guard(State().lock);
        adapters = State().adapters;
    }
    // Stands for every command without a case below, including a known one with the ASYNCH bit
    // set.
    UCHAR result = NRC_ILLCMD;
    const host::NetAdapterSetup* adapter = FindAdapter(adapters, pcnb->ncb_lana_num);
    switch (pcnb->ncb_command) {
    case NCBENUM:
        result = Enumerate(pcnb, adapters);
        break;
    case NCBRESET:
        result = adapter != nullptr ? NRC_GOODRET : NRC_BRIDGE;
        break;
    case NCBASTAT:
        result = adapter != nullptr ? Status(pcnb, *adapter) : NRC_BRIDGE;
        break;
    default:
        break;
    }
    pcnb->ncb_retcode = result;
    pcnb->ncb_cmd_cplt = result;
    return result;
}
