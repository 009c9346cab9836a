// The panel selector of the quality page: four modeless child dialogs in the area of 20019,
// the one whose value the radio group holds shown, the others hidden.
#include "common/devmode/setting_table.h"
#include "common/services/memory.h"
#include "common/services/resources.h"
#include "common/services/system_wrappers.h"
#include "ui/controls/handler_common.h"
#include "ui/controls/page_framework.h"
#include "ui/entry/context_slots.h"
#include "ui/features/page_handlers.h"
#include "ui/features/quality_panels.h"

namespace {

// Lays four child dialogs over one area of the page and shows the one whose index equals the
// selector's setting. The init message of the first selector creates them; its refresh, and a
// command from a selector, switch between them. The table in the sheet's slot holds one record per
// panel, and each window is given the address of its record, so the table must stay in place for
// as long as the windows exist. SheetPanels gives other features the same table, as when the
// defaults are restored.
constexpr UINT kFirstSelector = 1157;
constexpr int kPanelArea = 20019;
// The order counts: a panel's index here becomes its selection value, so value 1 shows dialog
// 10006.
constexpr UINT kPanelDialogs[kPanelCount] = {10048, 10006, 10007, 10049};

ContextSlot* PanelSlot(SheetContext* sheet)
{
    return FindContextSlot(sheet->slots, static_cast<UINT>(SheetSlotId::PanelDialogs));
}

// The page's client rectangle of the panel area; empty without the area control.
RECT PanelArea(HWND page)
{
    RECT area = {};
    HWND control = GetDlgItem(page, kPanelArea);
    if (control == nullptr)
        return area;
    GetWindowRect(control, &area);
    // GetWindowRect answers in screen coordinates, but a child window is placed in its parent's
    // client coordinates. The null source window stands for the screen, and the rectangle is
    // converted as its two corner points.
    MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&area), 2);
    return area;
}

// A table replaced by a new one takes its windows with it: they hold its records as their data.
void DestroyPanels(PanelTable* table)
{
    for (UINT i = 0; i < table->count && i < kPanelCount; ++i) {
        if (HWND window = PanelWindow(table->panels[i]))
            DestroyWindow(window);
    }
}

HWND CreatePanel(HWND page, SheetContext* sheet, PageRecord* record, const RECT& area)
{
    const DLGTEMPLATE* locked = nullptr;
    HGLOBAL resource = LoadDialogResource(sheet->dialogModule, static_cast<WORD>(record->dialogId), &locked);
    if (resource == nullptr || locked == nullptr)
        return nullptr;
    HWND window = nullptr;
    {
        ActivationScope scope;
        window = CreateDialogIndirectParamW(sheet->uiModule, locked, page, PropPageDlgProc,
                                            reinterpret_cast<LPARAM>(record));
    }
    // The template is needed only while the dialog is being created, so it is released whether or
    // not a window came of it.
    FreeResource(resource);
    // The size in the template gives way to that of the area control. Without that control the
    // rectangle is empty and the panel gets no extent.
    if (window != nullptr)
        MoveWindow(window, area.left, area.top, area.right - area.left, area.bottom - area.top, TRUE);
    return window;
}

void CreatePanelDialogs(HWND page, SheetContext* sheet)
{
    const RECT area = PanelArea(page);
    if (AddContextSlot(&sheet->slots, static_cast<UINT>(SheetSlotId::PanelDialogs), FreeSlotValue) == kSlotNotAdded)
        return;
    ContextSlot* slot = PanelSlot(sheet);
    // A repeated init finds the earlier table here. Its windows are destroyed first, while their
    // records still exist, and the slot is cleared before the memory goes, so that a failed
    // allocation below cannot leave a stale pointer in it.
    if (slot != nullptr && slot->value != 0) {
        auto* old = reinterpret_cast<PanelTable*>(slot->value);
        DestroyPanels(old);
        slot->value = 0;
        MemFree(old);
    }
    auto* table = static_cast<PanelTable*>(MemAlloc(GMEM_ZEROINIT, sizeof(PanelTable)));
    if (table == nullptr)
        return;
    // Until the slot accepts the table it belongs to this function, which must free it; afterwards
    // it is reached through the slot.
    if (!SetSheetSlot(sheet, SheetSlotId::PanelDialogs, reinterpret_cast<ULONG_PTR>(table))) {
        MemFree(table);
        return;
    }
    table->count = kPanelCount;
    for (UINT i = 0; i < kPanelCount; ++i) {
        // The record is filled in its final place before the window is made: CreatePanel reads
        // dialogId from it and passes its address on, and a temporary would leave the window with
        // a dead pointer.
        PageRecord* record = &table->panels[i];
        *record = MakeDialogRecord(kPanelDialogs[i], sheet);
        record->frameworkData[0] = i;
        record->frameworkData[1] = reinterpret_cast<ULONG_PTR>(CreatePanel(page, sheet, record, area));
    }
}

void ShowSelectedPanel(SheetContext* sheet, INT value)
{
    const PanelTable* table = SheetPanels(sheet);
    if (table == nullptr)
        return;
    for (UINT i = 0; i < table->count && i < kPanelCount; ++i) {
        HWND window = PanelWindow(table->panels[i]);
        if (window == nullptr)
            continue;
        // Value 2 shows the third panel, 10007, and hides the rest; a value outside 0 to 3 hides
        // them all.
        const bool shown = static_cast<INT>(table->panels[i].frameworkData[0]) == value;
        ShowWindow(window, shown ? SW_SHOW : SW_HIDE);
        // Its controls may hang on the choice that just showed it (the preset list's enabling).
        if (shown)
            EnumChildWindows(window, RefreshChildProc, reinterpret_cast<LPARAM>(sheet));
    }
}

}  // namespace

PanelTable* SheetPanels(SheetContext* sheet)
{
    ContextSlot* slot = sheet != nullptr ? PanelSlot(sheet) : nullptr;
    return slot != nullptr ? reinterpret_cast<PanelTable*>(slot->value) : nullptr;
}

LRESULT CALLBACK PanelSelectProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    ControlCall call = {};
    if (!LoadControlCall(dialog, message, wParam, lParam, &call))
        return 0;
    const INT setting = FirstSetting(call.record);
    switch (message) {
    case SheetMsg::InitControl:
        // One selector of the group does the creating; if each did, every init would destroy and
        // rebuild the panels made by the one before.
        if (call.id == kFirstSelector) {
            CreatePanelDialogs(dialog, call.sheet);
            return 1;
        }
        return CallControlTypeHandler(dialog, message, wParam, lParam, call.sheet, call.record);
    case SheetMsg::RefreshControl:
        // Tied to the first selector so that refreshing the whole group switches the panels once.
        // The type handler still runs for each button.
        if (call.id == kFirstSelector)
            ShowSelectedPanel(call.sheet, static_cast<INT>(CurrentDword(call.sheet, setting)));
        return CallControlTypeHandler(dialog, message, wParam, lParam, call.sheet, call.record);
    case WM_COMMAND: {
        // The type handler comes first because the setting is read again below, and the panel has
        // to match the choice after the click.
        const LRESULT result = CallControlTypeHandler(dialog, message, wParam, lParam, call.sheet, call.record);
        ShowSelectedPanel(call.sheet, static_cast<INT>(CurrentDword(call.sheet, setting)));
        return result;
    }
    default:
        return 1;
    }
}
