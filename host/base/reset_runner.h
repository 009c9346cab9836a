// Runs what host components registered with RegisterReset (host::ResetHost's body).
#pragma once

namespace host::internal {
// Calls every registered reset in registration order, outside the registry's lock.
void RunResets();
}  // namespace host::internal
