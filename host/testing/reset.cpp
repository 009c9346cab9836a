// host::ResetHost: every component's test switches back to their defaults,
// through the resets the components registered (sandbox files stay).
#include "host/testing.h"

#include "host/base/reset_runner.h"
#include "host/gdi/driver_library.h"

namespace host {

// The kept libraries go last, so that their detach runs with every switch at its default.
__attribute__((visibility("default"))) void ResetHost()
{
    internal::RunResets();
    internal::ReleaseUnusedDriverLibraries(nullptr);
}

}  // namespace host
