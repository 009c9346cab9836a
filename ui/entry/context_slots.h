// Private state of hooks and handlers, kept per property sheet and per printer DC in a
// list of slots named by small ids; each id occurs at most once in a list.
#pragma once
#include <windows.h>

struct SheetContext;
struct DocumentHookState;

using SlotReleaseProc = void (*)(ULONG_PTR value);

struct ContextSlot {
    UINT id;
    ULONG_PTR value;          // 0 until set
    SlotReleaseProc release;  // called with the value when the list goes; may be NULL
    ContextSlot* next;
};

// The ids of a SheetContext's list.
enum class SheetSlotId : UINT {
    PanelDialogs = 1,
    FontTables = 2,
    SelectedCustomPaper = 4,
    SelectedOverlay = 5,
    ColourPresets = 6,
    PanelSwap = 7,
};

// The ids of a DocumentRecord's list.
enum class DocumentSlotId : UINT {
    PageStamp = 1,
    ApplicationName = 2,
    JobInfoCommand = 3,
    JobInfoWatermark = 4,
};

// Results of AddContextSlot.
constexpr INT kSlotNotAdded = 0;   // the node could not be allocated
constexpr INT kSlotPresent = 1;    // the id was there already; nothing changed
constexpr INT kSlotAdded = 2;

INT AddContextSlot(ContextSlot** head, UINT id, SlotReleaseProc release);
// The node of the id, or NULL.
ContextSlot* FindContextSlot(ContextSlot* head, UINT id);
// Every node's release function with its value, then the node; the head is the owner's.
void ReleaseContextSlots(ContextSlot** head);
// The release function of a slot whose value is MemAlloc memory.
void FreeSlotValue(ULONG_PTR value);

// Sets the value of an id added to the sheet's list; FALSE for no sheet or an id never added.
BOOL SetSheetSlot(SheetContext* sheet, SheetSlotId id, ULONG_PTR value);

// The slots of the hook state's document record: the value, or 0 without a record or id.
ULONG_PTR GetDocumentSlot(DocumentHookState* state, DocumentSlotId id);
BOOL SetDocumentSlot(DocumentHookState* state, DocumentSlotId id, ULONG_PTR value);
// Adds the id to the record's list (AddContextSlot's results; 0 without a record).
INT AddDocumentSlot(DocumentHookState* state, DocumentSlotId id, SlotReleaseProc release);
