// Slot lists of sheets and document records: nodes in the order their ids were added.
#include "ui/entry/context_slots.h"

#include "common/constraints/sheet_context.h"
#include "common/services/memory.h"
#include "ui/entry/document_record.h"

namespace {

// Keeps small values under numeric ids in a singly linked list, one list to a sheet or document
// record. An id has to be added before it can be set, since setting looks for an existing node and
// fails without one. The document functions reach their list through the hook state's record and
// treat a missing record like a missing id.
ContextSlot** DocumentSlots(DocumentHookState* state)
{
    return state != nullptr && state->record != nullptr ? &state->record->slots : nullptr;
}

BOOL SetSlotValue(ContextSlot* head, UINT id, ULONG_PTR value)
{
    ContextSlot* slot = FindContextSlot(head, id);
    if (slot == nullptr)
        return FALSE;
    // The old value is overwritten without a call to its release function, so a caller replacing
    // an owned value must deal with the old one first.
    slot->value = value;
    return TRUE;
}

}  // namespace

INT AddContextSlot(ContextSlot** head, UINT id, SlotReleaseProc release)
{
    if (head == nullptr)
        return kSlotNotAdded;
    // tail points at the link to fill, first the head and then a node's next, so an empty list
    // needs no case of its own.
    ContextSlot** tail = head;
    for (; *tail != nullptr; tail = &(*tail)->next)
        if ((*tail)->id == id)
            return kSlotPresent;
    auto* slot = static_cast<ContextSlot*>(MemAlloc(GMEM_ZEROINIT, sizeof(ContextSlot)));
    if (slot == nullptr)
        return kSlotNotAdded;
    slot->id = id;
    slot->release = release;
    *tail = slot;
    return kSlotAdded;
}

ContextSlot* FindContextSlot(ContextSlot* head, UINT id)
{
    for (ContextSlot* slot = head; slot != nullptr; slot = slot->next)
        if (slot->id == id)
            return slot;
    return nullptr;
}

void ReleaseContextSlots(ContextSlot** head)
{
    if (head == nullptr)
        return;
    ContextSlot* slot = *head;
    while (slot != nullptr) {
        // The link is read before the node that holds it is freed.
        ContextSlot* next = slot->next;
        // The function is called even for a slot still at 0, so a release function must accept 0,
        // as FreeSlotValue does.
        if (slot->release != nullptr)
            slot->release(slot->value);
        MemFree(slot);
        slot = next;
    }
}

void FreeSlotValue(ULONG_PTR value)
{
    if (value != 0)
        MemFree(reinterpret_cast<LPVOID>(value));
}

BOOL SetSheetSlot(SheetContext* sheet, SheetSlotId id, ULONG_PTR value)
{
    return sheet != nullptr && SetSlotValue(sheet->slots, static_cast<UINT>(id), value);
}

ULONG_PTR GetDocumentSlot(DocumentHookState* state, DocumentSlotId id)
{
    ContextSlot** slots = DocumentSlots(state);
    ContextSlot* slot = slots != nullptr ? FindContextSlot(*slots, static_cast<UINT>(id)) : nullptr;
    // A result of 0 does not tell an absent id from one added but not yet set.
    return slot != nullptr ? slot->value : 0;
}

BOOL SetDocumentSlot(DocumentHookState* state, DocumentSlotId id, ULONG_PTR value)
{
    ContextSlot** slots = DocumentSlots(state);
    return slots != nullptr && SetSlotValue(*slots, static_cast<UINT>(id), value);
}

INT AddDocumentSlot(DocumentHookState* state, DocumentSlotId id, SlotReleaseProc release)
{
    ContextSlot** slots = DocumentSlots(state);
    return slots != nullptr ? AddContextSlot(slots, static_cast<UINT>(id), release) : kSlotNotAdded;
}
