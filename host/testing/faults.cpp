// The test API's fault switches; ResetHost clears them too. Missing exports
// and modules are the loader's switches and are not cleared here.
#include "host/testing.h"

#include "host/base/fault_switches.h"
#include "host/base/reset_registry.h"

#define HOST_TEST_API __attribute__((visibility("default")))

namespace host {

HOST_TEST_API void InjectException(const char* api, DWORD code)
{
    internal::ArmException(api, code);
}

HOST_TEST_API void InjectFailure(const char* api, int nth)
{
    internal::ArmFailure(api, nth);
}

HOST_TEST_API int PendingFailures()
{
    return internal::PendingFailureCount();
}

HOST_TEST_API std::vector<std::string> FailedSites()
{
    return internal::FailedSiteNames();
}

HOST_TEST_API void ClearFaults()
{
    internal::DisarmFaults();
}

namespace {
[[maybe_unused]] const bool g_resetRegistered = internal::RegisterReset(&ClearFaults);
}

}  // namespace host
