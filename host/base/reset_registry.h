// Each host component registers how to forget its test switches, so that
// host::ResetHost() resets them all without knowing them.
#pragma once

namespace host::internal {
using ResetFunction = void (*)();
// Call from a static initialiser: static const bool registered = RegisterReset(&ResetMine);
bool RegisterReset(ResetFunction reset);
}  // namespace host::internal
