// The switches behind the fault sites, set by the test API (host/testing/faults.cpp).
#pragma once
#include <windows.h>

#include <string>
#include <vector>

namespace host::internal {
// Arms a one-shot exception for `api`, or for every site when `api` is "*".
void ArmException(const char* api, DWORD code);
// Arms a failure of the `nth` (1-based) next FailureDue(api), or of any site for "*".
void ArmFailure(const char* api, int nth);
void DisarmFaults();
int PendingFailureCount();
std::vector<std::string> FailedSiteNames();
}  // namespace host::internal
