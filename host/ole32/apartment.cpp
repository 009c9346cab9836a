// CoInitialize(Ex) and CoUninitialize: one apartment per thread. Nested calls of the
// same kind are counted; a call for the other kind is refused and not counted, so it
// must not be balanced by CoUninitialize.
#include <objbase.h>

#include <atomic>

#include "host/base/fault_site.h"
#include "host/ole32/com_internal.h"

namespace {

enum class Apartment { None, SingleThreaded, MultiThreaded };

struct ThreadApartment {
    Apartment kind = Apartment::None;
    int count = 0;  // counted initialisations not yet uninitialised
};

thread_local ThreadApartment t_apartment;
std::atomic<int> g_unbalancedUninitializes{0};

constexpr DWORD kKnownFlags = COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE | COINIT_SPEED_OVER_MEMORY;

HRESULT EnterApartment(LPVOID reserved, DWORD coInit)
{
    if (reserved != nullptr || (coInit & ~kKnownFlags) != 0)
        return E_INVALIDARG;
    if (host::internal::ComChangedModeForced())
        return RPC_E_CHANGED_MODE;
    Apartment wanted = (coInit & COINIT_APARTMENTTHREADED) != 0 ? Apartment::SingleThreaded : Apartment::MultiThreaded;
    ThreadApartment& thread = t_apartment;
    if (thread.count == 0) {
        thread.kind = wanted;
        thread.count = 1;
        return S_OK;
    }
    if (thread.kind != wanted)
        return RPC_E_CHANGED_MODE;
    ++thread.count;
    return S_FALSE;
}

}  // namespace

namespace host::internal {

bool ThreadInApartment()
{
    return t_apartment.count > 0 || ComChangedModeForced();
}

int ApartmentInitCount()
{
    return t_apartment.count;
}

int UnbalancedUninitializes()
{
    return g_unbalancedUninitializes.load();
}

void ClearUnbalancedUninitializes()
{
    g_unbalancedUninitializes = 0;
}

}  // namespace host::internal

// CoInitializeEx(NULL, COINIT_APARTMENTTHREADED).
WINHOSTAPI HRESULT WINAPI CoInitialize(LPVOID pvReserved)
{
    HOST_FAULT_SITE("CoInitialize");
    if (host::internal::FailureDue("CoInitialize"))
        return E_OUTOFMEMORY;
    return EnterApartment(pvReserved, COINIT_APARTMENTTHREADED);
}

// S_OK enters the apartment, S_FALSE counts a nested call, RPC_E_CHANGED_MODE when the
// thread is in the other kind (not counted); E_INVALIDARG for a non-NULL pvReserved or
// unknown flags.
WINHOSTAPI HRESULT WINAPI CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit)
{
    HOST_FAULT_SITE("CoInitializeEx");
    if (host::internal::FailureDue("CoInitializeEx"))
        return E_OUTOFMEMORY;
    return EnterApartment(pvReserved, dwCoInit);
}

// Undoes one counted initialisation; the last one leaves the apartment. A call with
// nothing to undo does nothing (the host counts it for tests).
WINHOSTAPI void WINAPI CoUninitialize(void)
{
    HOST_FAULT_SITE("CoUninitialize");
    ThreadApartment& thread = t_apartment;
    if (thread.count == 0) {
        ++g_unbalancedUninitializes;
        return;
    }
    if (--thread.count == 0)
        thread.kind = Apartment::None;
}
