// host::ResetHost: every component's test switches back to their defaults,
// through the resets the components registered (sandbox files stay).
#include "host/testing.h"

#include "host/base/reset_runner.h"

namespace host {

__attribute__((visibility("default"))) void ResetHost()
{
    internal::RunResets();
}

}  // namespace host
