// EnumPortsW over the ports of the local machine: the records first, then their texts.
// The list is the test's (host::SetPortsForTest); ResetHost restores the default one.
#include "host/base/fault_site.h"
#include "host/base/reset_registry.h"
#include "host/testing.h"
#include "host/winspool/info_packer.h"

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace host::internal {
namespace {

// Holds one process-wide port list and reports it through EnumPortsW. The list starts as
// DefaultPorts; SetPortsForTest replaces it whole and the reset hook puts the defaults back, both
// under g_portLock. EnumPortsW copies the list under that lock, counts the space with one
// InfoPacker and, if the buffer is large enough, lays out the records and texts with a second one.
std::vector<PortSetup> DefaultPorts()
{
    return {{u"LPT1:", u"Local Port", u"Local Port", PORT_TYPE_WRITE},
            {u"COM1:", u"Local Port", u"Local Port", PORT_TYPE_WRITE | PORT_TYPE_READ},
            {u"FILE:", u"Local Port", u"Print to File", PORT_TYPE_WRITE}};
}

std::mutex g_portLock;
std::vector<PortSetup> g_ports = DefaultPorts();   // guarded by g_portLock

void ResetPorts()
{
    std::lock_guard lock(g_portLock);
    g_ports = DefaultPorts();
}

// Registers during static initialisation, so the hook is in place without an explicit call; the
// variable exists only for that side effect.
[[maybe_unused]] const bool g_resetRegistered = RegisterReset(&ResetPorts);

// Needs a level already checked: anything but 1 gets the level 2 size.
size_t RecordSize(DWORD level)
{
    return level == 1 ? sizeof(PORT_INFO_1W) : sizeof(PORT_INFO_2W);
}

}  // namespace
}  // namespace host::internal

namespace host {
__attribute__((visibility("default"))) void SetPortsForTest(const std::vector<PortSetup>& ports)
{
    std::lock_guard lock(internal::g_portLock);
    internal::g_ports = ports;
}
}  // namespace host

WINHOSTAPI BOOL WINAPI EnumPortsW(LPWSTR pName, DWORD Level, LPBYTE pPort, DWORD cbBuf, LPDWORD pcbNeeded,
                                  LPDWORD pcReturned)
{
    HOST_FAULT_SITE("EnumPortsW");
    using namespace host::internal;
    if (pcbNeeded == nullptr || pcReturned == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *pcReturned = 0;
    if (pName != nullptr && pName[0] != 0) {
        SetLastError(ERROR_INVALID_NAME);
        return FALSE;
    }
    if (Level != 1 && Level != 2) {
        SetLastError(ERROR_INVALID_LEVEL);
        return FALSE;
    }
    if (FailureDue("EnumPortsW")) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    // Both passes below work on this one snapshot, so a SetPortsForTest in between cannot make the
    // texts outgrow the counted size.
    std::vector<host::PortSetup> ports;
    {
        std::lock_guard lock(g_portLock);
        ports = g_ports;
    }
    const size_t records = ports.size() * RecordSize(Level);
    // Counting starts behind all the records. The default ports at level 1 need 3 * 8 bytes of
    // records and 3 * 12 of names, 60 in all.
    InfoPacker counter(nullptr, static_cast<DWORD>(records));
    for (const host::PortSetup& port : ports) {
        counter.String(port.name);
        if (Level == 2) {
            counter.String(port.monitorName);
            counter.String(port.description);
        }
    }
    *pcbNeeded = static_cast<DWORD>(counter.Used());
    if (pPort == nullptr || cbBuf < counter.Used()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    // Has to request the same texts as the counting loop, or the size checked above would not
    // cover what is written.
    InfoPacker writer(pPort, static_cast<DWORD>(records));
    for (size_t i = 0; i < ports.size(); ++i) {
        if (Level == 1) {
            PORT_INFO_1W info{writer.String(ports[i].name)};
            std::memcpy(pPort + i * sizeof(info), &info, sizeof(info));
            continue;
        }
        PORT_INFO_2W info{};
        info.pPortName = writer.String(ports[i].name);
        info.pMonitorName = writer.String(ports[i].monitorName);
        info.pDescription = writer.String(ports[i].description);
        info.fPortType = ports[i].portType;
        std::memcpy(pPort + i * sizeof(info), &info, sizeof(info));
    }
    *pcReturned = static_cast<DWORD>(ports.size());
    return TRUE;
}
