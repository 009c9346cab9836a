// Fault sites: every served API names itself here first, so that a test can
// make it raise a structured exception or fail as when out of resources.
#pragma once
#include <windows.h>

namespace host::internal {
// Throws HostException (address = the caller's return address) when an
// exception is armed for `api` or for "*".
void FaultSite(const char* api, void* callerAddress);
// True (and consumed) when an injected failure for `api` is due on this call.
bool FailureDue(const char* api);
}  // namespace host::internal

#define HOST_FAULT_SITE(api) ::host::internal::FaultSite(api, __builtin_return_address(0))
