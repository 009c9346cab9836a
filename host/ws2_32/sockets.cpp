// Windows Sockets 1.1: start-up counting and the host's name and IPv4 addresses,
// which a test sets (host::SetHostNetworkForTest).
#include <winsock.h>

#include <windows.h>

#include <strings.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "host/base/fault_site.h"
#include "host/base/reset_registry.h"
#include "host/testing.h"

namespace {

// Answers the Winsock name and address calls from values held in memory, with no network behind
// them. One NetworkState, shared by the threads under its mutex, holds the host name, the
// addresses and the count of open start-ups. WSAStartup raises that count and WSACleanup lowers
// it; while it is zero, gethostname and gethostbyname fail with WSANOTINITIALISED. Error codes and
// host entries are kept per thread, so one thread's call does not overwrite another's answer.
constexpr const char* kDefaultHostName = "zbn36host";
constexpr const char* kDefaultAddress = "192.0.2.36";

struct NetworkState {
    std::mutex lock;
    std::string hostName = kDefaultHostName;
    // kDefaultAddress as bytes. This one serves until the first reset and the text form after it,
    // so the two must be changed together.
    std::vector<std::array<BYTE, 4>> addresses{{192, 0, 2, 36}};
    int startups = 0;
};

NetworkState& State()
{
    // Built on the first call, so code that runs during static initialisation can already use it.
    static NetworkState state;
    return state;
}

// Set by failures only; a call that succeeds leaves the last error standing.
thread_local int t_lastError = 0;

int Fail(int error)
{
    t_lastError = error;
    return SOCKET_ERROR;
}

bool ParseAddress(const std::string& text, std::array<BYTE, 4>* out)
{
    unsigned parts[4] = {};
    char tail = 0;
    if (std::sscanf(text.c_str(), "%u.%u.%u.%u%c", &parts[0], &parts[1], &parts[2], &parts[3], &tail) != 4)
        return false;
    for (int i = 0; i < 4; ++i) {
        if (parts[i] > 255)
            return false;
        (*out)[i] = static_cast<BYTE>(parts[i]);
    }
    return true;
}

void ResetNetwork()
{
    // Takes and releases the lock itself, so it must run before the guard below: std::mutex is not
    // recursive.
    host::SetHostNetworkForTest(kDefaultHostName, {kDefaultAddress});
    std::lock_guard guard(State().lock);
    State().startups = 0;
}

// The variable exists only so that its initialiser registers the reset at load time.
[[maybe_unused]] const bool g_resetRegistered = host::internal::RegisterReset(&ResetNetwork);

// The answer of gethostbyname, per thread as Windows keeps it.
struct HostEntry {
    std::string name;
    std::vector<std::array<BYTE, 4>> addresses;
    // Pointers into addresses, ended by a null; they must be rebuilt whenever addresses is
    // assigned.
    std::vector<char*> list;
    char* aliases[1] = {nullptr};
    hostent entry{};
};
thread_local HostEntry t_entry;

// Takes the lock, so a caller must not already hold it.
bool Started()
{
    std::lock_guard guard(State().lock);
    return State().startups > 0;
}

}  // namespace

namespace host {

__attribute__((visibility("default"))) void SetHostNetworkForTest(const std::string& hostName,
                                                                   const std::vector<std::string>& addresses)
{
    NetworkState& state = State();
    std::lock_guard guard(state.lock);
    state.hostName = hostName;
    state.addresses.clear();
    for (const std::string& text : addresses) {
        std::array<BYTE, 4> bytes{};
        // Text that does not parse is skipped without notice; if none is left, gethostbyname
        // answers WSANO_DATA.
        if (ParseAddress(text, &bytes))
            state.addresses.push_back(bytes);
    }
}

__attribute__((visibility("default"))) int WinsockStartupsOutstanding()
{
    std::lock_guard guard(State().lock);
    return State().startups;
}

}  // namespace host

// Versions 1.1 to 2.2; a lower request is refused.
WINHOSTAPI int WSAAPI WSAStartup(WORD wVersionRequested, LPWSADATA lpWSAData)
{
    HOST_FAULT_SITE("WSAStartup");
    if (lpWSAData == nullptr)
        return WSAEFAULT;
    // The major version is in the low byte: 0x0101 is 1.1, and 0x0001 is 1.0, which is refused.
    const BYTE major = static_cast<BYTE>(wVersionRequested & 0xFF);
    const BYTE minor = static_cast<BYTE>(wVersionRequested >> 8);
    if (major < 1 || (major == 1 && minor < 1))
        return WSAVERNOTSUPPORTED;
    std::memset(lpWSAData, 0, sizeof(*lpWSAData));
    // A request up to 2.2 is echoed back; 2.3 or 3.0 is answered with 2.2.
    lpWSAData->wVersion = major > 2 || (major == 2 && minor > 2) ? MAKEWORD(2, 2) : wVersionRequested;
    lpWSAData->wHighVersion = MAKEWORD(2, 2);
    std::snprintf(lpWSAData->szDescription, sizeof(lpWSAData->szDescription), "WinSock 2.0");
    std::snprintf(lpWSAData->szSystemStatus, sizeof(lpWSAData->szSystemStatus), "Running");
    std::lock_guard guard(State().lock);
    // Counted last, so a refused call needs no WSACleanup.
    ++State().startups;
    return 0;
}

WINHOSTAPI int WSAAPI WSACleanup(void)
{
    HOST_FAULT_SITE("WSACleanup");
    std::lock_guard guard(State().lock);
    if (State().startups == 0) {
        t_lastError = WSANOTINITIALISED;
        return SOCKET_ERROR;
    }
    --State().startups;
    return 0;
}

WINHOSTAPI int WSAAPI WSAGetLastError(void)
{
    return t_lastError;
}

WINHOSTAPI int WSAAPI gethostname(char* name, int namelen)
{
    HOST_FAULT_SITE("gethostname");
    if (!Started())
        return Fail(WSANOTINITIALISED);
    std::string hostName;
    {
        std::lock_guard guard(State().lock);
        hostName = State().hostName;
    }
    // The terminator needs room too: the nine-character default name fails with namelen 9 and fits
    // with 10.
    if (name == nullptr || namelen <= static_cast<int>(hostName.size()))
        return Fail(WSAEFAULT);
    std::memcpy(name, hostName.c_str(), hostName.size() + 1);
    return 0;
}

// The host's own name (any case) gives its addresses; a name with none gives
// WSANO_DATA, any other name WSAHOST_NOT_FOUND.
WINHOSTAPI hostent* WSAAPI gethostbyname(const char* name)
{
    HOST_FAULT_SITE("gethostbyname");
    if (!Started()) {
        t_lastError = WSANOTINITIALISED;
        return nullptr;
    }
    NetworkState& state = State();
    // Held until the copy is complete, so the name and the addresses come from the same setting.
    std::lock_guard guard(state.lock);
    if (name == nullptr || strcasecmp(name, state.hostName.c_str()) != 0) {
        t_lastError = WSAHOST_NOT_FOUND;
        return nullptr;
    }
    if (state.addresses.empty()) {
        t_lastError = WSANO_DATA;
        return nullptr;
    }
    HostEntry& entry = t_entry;
    entry.name = state.hostName;
    entry.addresses = state.addresses;
    entry.list.clear();
    // Runs after the copy above, since assigning the vector can move the bytes these pointers
    // refer to.
    for (std::array<BYTE, 4>& address : entry.addresses)
        entry.list.push_back(reinterpret_cast<char*>(address.data()));
    entry.list.push_back(nullptr);
    entry.entry.h_name = entry.name.data();
    entry.entry.h_aliases = entry.aliases;
    entry.entry.h_addrtype = AF_INET;
    entry.entry.h_length = 4;
    entry.entry.h_addr_list = entry.list.data();
    // Points into the thread's own storage: the caller must not free it, and the thread's next
    // successful call overwrites it.
    return &entry.entry;
}

// Dotted decimal in a per-thread buffer, as Windows keeps it until the thread's next call.
WINHOSTAPI char* WSAAPI inet_ntoa(in_addr in)
{
    HOST_FAULT_SITE("inet_ntoa");
    thread_local char text[16];
    std::snprintf(text, sizeof(text), "%u.%u.%u.%u", in.S_un.S_un_b.s_b1, in.S_un.S_un_b.s_b2, in.S_un.S_un_b.s_b3,
                  in.S_un.S_un_b.s_b4);
    return text;
}
