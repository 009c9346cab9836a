// The list of component resets. Registration runs from static initialisers of
// any file, so the list is a function-local static, never destroyed.
#include "host/base/reset_registry.h"

#include <mutex>
#include <vector>

#include "host/base/reset_runner.h"

namespace host::internal {
namespace {

struct ResetList {
    std::mutex lock;
    std::vector<ResetFunction> resets;  // guarded by lock
};

ResetList& Registry()
{
    static ResetList* registry = new ResetList;  // outlives every static destructor
    return *registry;
}

}  // namespace

bool RegisterReset(ResetFunction reset)
{
    if (reset == nullptr)
        return false;
    ResetList& registry = Registry();
    std::lock_guard<std::mutex> guard(registry.lock);
    registry.resets.push_back(reset);
    return true;
}

void RunResets()
{
    std::vector<ResetFunction> resets;
    {
        ResetList& registry = Registry();
        std::lock_guard<std::mutex> guard(registry.lock);
        resets = registry.resets;
    }
    for (ResetFunction reset : resets)
        reset();
}

}  // namespace host::internal
