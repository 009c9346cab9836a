// The engine's memory registry, shared by every engine call that hands out a block.
// The registry owns the blocks, so a block kept for the process is reachable, not leaked.
#pragma once
#include <windows.h>

#include <cstddef>

namespace host::internal {

// A zeroed block of `bytes`, registered under `tag` until EngFreeMem; nullptr when out of memory.
void* AllocEngineBlock(size_t bytes, ULONG tag);

}  // namespace host::internal
