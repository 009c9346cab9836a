// Registry storage. Registration happens only at process attach, so readers
// take no lock.
#include "common/database/hook_registry.h"

#include <algorithm>
#include <iterator>

namespace {

// Hooks of all slots share this pool: each successful registration takes the next free run, and
// the slot's entry keeps that run's start and length.
HookFunction g_hookPool[kHookPoolSize];
UINT g_hookPoolUsed = 0;
HookSlotEntry g_hookSlots[static_cast<UINT>(HookSlot::Count)];

ControlHandlerEntry g_controlHandlers[kMaxControlHandlers];
UINT g_controlHandlerCount = 0;
ControlHandlerEntry g_controlTypeHandlers[kMaxControlTypeHandlers];
UINT g_controlTypeHandlerCount = 0;

// Ids are not compared, so registering one id twice leaves two entries, in call order.
BOOL Append(ControlHandlerEntry* table, UINT& count, UINT limit, UINT id, ControlHandlerProc handler)
{
    if (handler == nullptr || count >= limit)
        return FALSE;
    table[count++] = {id, handler};
    return TRUE;
}

}  // namespace

const HookSlotEntry& GetHookSlot(HookSlot slot)
{
    // Static because a reference to it is returned; a slot value of 13 or more thus reads as a
    // slot with no hooks.
    static const HookSlotEntry kEmpty{0, nullptr};
    auto index = static_cast<UINT>(slot);
    return index < static_cast<UINT>(HookSlot::Count) ? g_hookSlots[index] : kEmpty;
}

BOOL hook_registry_detail::StoreHooks(HookSlot slot, UINT count, const HookFunction* hooks)
{
    auto index = static_cast<UINT>(slot);
    if (count == 0 || index >= static_cast<UINT>(HookSlot::Count) || hooks == nullptr)
        return FALSE;
    // At most 127 pointers are ever stored.
    if (g_hookPoolUsed + count >= kHookPoolSize)
        return FALSE;
    HookFunction* place = g_hookPool + g_hookPoolUsed;
    std::copy(hooks, hooks + count, place);
    // Replaces the slot's earlier run instead of extending it; the old places stay taken until
    // ClearRegistries. With 10 places used, 3 hooks fill places 10 to 12 and the next run starts
    // at 13.
    g_hookSlots[index] = {count, place};
    g_hookPoolUsed += count;
    return TRUE;
}

BOOL RegisterControlHandler(UINT controlId, ControlHandlerProc handler)
{
    return Append(g_controlHandlers, g_controlHandlerCount, kMaxControlHandlers, controlId, handler);
}

BOOL RegisterControlTypeHandler(UINT controlTypeId, ControlHandlerProc handler)
{
    return Append(g_controlTypeHandlers, g_controlTypeHandlerCount, kMaxControlTypeHandlers, controlTypeId, handler);
}

const ControlHandlerEntry* ControlHandlers(UINT* count)
{
    *count = g_controlHandlerCount;
    // The live table, not a copy: entries at or past *count may be left over from before a
    // ClearRegistries.
    return g_controlHandlers;
}

const ControlHandlerEntry* ControlTypeHandlers(UINT* count)
{
    *count = g_controlTypeHandlerCount;
    return g_controlTypeHandlers;
}

void ClearRegistries()
{
    // Slots must be emptied too, since they point into pool places that later registrations
    // overwrite.
    std::fill(std::begin(g_hookSlots), std::end(g_hookSlots), HookSlotEntry{0, nullptr});
    g_hookPoolUsed = 0;
    g_controlHandlerCount = 0;
    g_controlTypeHandlerCount = 0;
}
