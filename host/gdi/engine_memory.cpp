// EngAllocMem and EngFreeMem over the engine's block registry. The registry is never
// destroyed: blocks a driver keeps until exit stay reachable for the leak checker.
#include "host/gdi/engine_memory.h"

#include "host/base/fault_site.h"

#include <winddi.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

namespace host::internal {
namespace {

struct Registry {
    std::mutex lock;
    std::unordered_map<void*, ULONG> tags;  // each block the engine handed out, by its tag
};

Registry& Blocks()
{
    static Registry* registry = new Registry;  // outlives static destructors and the leak check
    return *registry;
}

void* Register(void* block, ULONG tag)
{
    if (block == nullptr) {
        return nullptr;
    }
    Registry& registry = Blocks();
    try {
        std::lock_guard guard(registry.lock);
        registry.tags.emplace(block, tag);
    } catch (const std::bad_alloc&) {
        std::free(block);
        return nullptr;
    }
    return block;
}

}  // namespace

void* AllocEngineBlock(size_t bytes, ULONG tag)
{
    return Register(std::calloc(1, bytes), tag);
}

}  // namespace host::internal

WINHOSTAPI PVOID APIENTRY EngAllocMem(ULONG fl, ULONG cjMemSize, ULONG ulTag)
{
    HOST_FAULT_SITE("EngAllocMem");
    if (cjMemSize == 0) {
        return nullptr;
    }
    if (host::internal::FailureDue("EngAllocMem")) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    void* block = (fl & FL_ZERO_MEMORY) != 0 ? std::calloc(1, cjMemSize) : std::malloc(cjMemSize);
    if (block == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return host::internal::Register(block, ulTag);
}

WINHOSTAPI void APIENTRY EngFreeMem(PVOID pv)
{
    HOST_FAULT_SITE("EngFreeMem");
    if (pv == nullptr) {
        return;
    }
    host::internal::Registry& registry = host::internal::Blocks();
    {
        std::lock_guard guard(registry.lock);
        if (registry.tags.erase(pv) == 0) {
            return;  // not ours: ignored rather than trusted
        }
    }
    std::free(pv);
}
