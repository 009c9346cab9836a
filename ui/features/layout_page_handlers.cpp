// The layout page's list and check controls: the binding edges the duplex allows, pages per
// sheet with its grid, the booklet subset texts and the booklet check boxes.
#include "common/constraints/sheet_context.h"
#include "common/database/definition_views.h"
#include "common/database/setting_ids.h"
#include "common/devmode/setting_table.h"
#include "common/services/resources.h"
#include "ui/controls/handler_common.h"
#include "ui/controls/type_handlers.h"
#include "ui/features/layout_page_controls.h"
#include "ui/features/owner_drawn_items.h"
#include "ui/features/page_handlers.h"

namespace {

// Handles the layout page's combos and check boxes, turning clicks and selections into settings
// and settings back into control states. The list handlers lean on CmnComboBoxProc for generic
// work and step in where the list depends on other settings: duplex and orientation trim the
// binding edges, and BookletDouble picks the booklet texts. A pages-per-sheet choice is spread
// over four settings that describe one grid. The handlers keep no state of their own; the sheet
// passed in lParam holds it, so a refresh rebuilds the controls from the stored values.
constexpr int kBookletTextChars = 100;   // 99 characters and the terminator
constexpr UINT kGutterEdit = 20060;
constexpr UINT kGutterUpDown = 20061;
constexpr UINT kGutterUnitLabel = 1230;
constexpr DWORD kGutterOn = 16;           // 1227's check mark as its setting holds it

DWORD Current(SheetContext* sheet, SettingId id) { return CurrentDword(sheet, static_cast<INT>(id)); }

void Write(SheetContext* sheet, SettingId id, DWORD value)
{
    // Without a setting table the write is dropped silently, so callers need no check of their
    // own.
    if (sheet->table != nullptr)
        sheet->table->SetCurrentDword(static_cast<INT>(id), value);
}

// The list positions (0-based, in the definition's order none, left, top, right, bottom) of
// the edges the duplex and orientation rule out, the higher first; {-1, -1} for none.
struct Removed {
    int first;
    int second;
};

// Duplex 2 in portrait and duplex 3 in any other orientation lose top and bottom; the opposite
// pairings lose left and right. Other duplex values keep the whole list.
Removed RemovedEdges(DWORD duplex, DWORD orientation)
{
    const bool portrait = orientation == 1;
    if ((duplex == 2 && portrait) || (duplex == 3 && !portrait))
        return {4, 2};   // top and bottom
    if (duplex == 2 || duplex == 3)
        return {3, 1};   // left and right
    return {-1, -1};
}

// One pages-per-sheet choice in the form the settings need: the grid in portrait terms and the
// LayoutSelection code that goes with it.
struct Grid {
    DWORD columns;
    DWORD rows;
    DWORD layout;
};

// A count outside the list becomes a 1 by 1 grid with layout 0. For 6 pages the result is 2
// columns, 3 rows and layout 5.
Grid GridOf(DWORD pages)
{
    switch (pages) {
    case 2: return {1, 2, 3};
    case 4: return {2, 2, 4};
    case 6: return {2, 3, 5};
    case 8: return {2, 4, 6};
    case 9: return {3, 3, 7};
    case 16: return {4, 4, 8};
    default: return {1, 1, 0};
    }
}

// The two text sets share ids: 2304 serves value 1 with two pages per side and value 2 without. An
// id therefore does not identify a value, which is why the list stores the value as item data.
UINT BookletTextId(INT value, bool twoPagesPerSide)
{
    switch (value) {
    case 1: return twoPagesPerSide ? 2304 : 2303;
    case 2: return twoPagesPerSide ? 2306 : 2304;
    case 3: return twoPagesPerSide ? 2307 : 2305;
    case 4: return twoPagesPerSide ? 2308 : 2306;
    default: return 2302;
    }
}

// Rebuilds the list from the definition's options instead of relabelling items, because every text
// from value 1 to 4 changes with BookletDouble. The selection is restored from the setting
// afterwards, since the reset clears it.
void FillBookletList(const ControlCall& call)
{
    HWND combo = call.control;
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    const bool twoPagesPerSide = Current(call.sheet, SettingId::BookletDouble) == 1;
    const FunctionData* definition = call.definition;
    for (UINT i = 0; definition->list != nullptr && i < definition->listCount; ++i) {
        const INT value = definition->list[i];
        // Zeroed for each item, so without a string module the option is still added, with an
        // empty text.
        WCHAR text[kBookletTextChars] = {};
        if (call.sheet->stringModule != nullptr)
            LoadStringInUserLanguage(call.sheet->stringModule, BookletTextId(value, twoPagesPerSide), text,
                                     kBookletTextChars);
        const LRESULT item = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        // The index returned by the add is used because a sorted list may place the item
        // elsewhere; a negative return means that nothing was added.
        if (item >= 0)
            SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(item), static_cast<LPARAM>(value));
    }
    SelectItemByData(combo, CurrentDword(call.sheet, FirstSetting(call.record)));
}

void SetCheck(HWND dialog, UINT id, bool checked)
{
    if (HWND box = GetDlgItem(dialog, static_cast<int>(id)))
        SendMessageW(box, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

// Both records are needed whichever box sent the message, because a refresh sets both boxes.
// Check1225Proc makes sure that neither is null before passing them on.
struct BookletRecords {
    const ResourceData* twoPerSide;   // 1225
    const ResourceData* gutter;       // 1227
};

void RefreshBookletChecks(const ControlCall& call, const BookletRecords& records)
{
    SetCheck(call.dialog, kBookletTwoPerSideCheck, CurrentDword(call.sheet, FirstSetting(records.twoPerSide)) != 0);
    // The subset list's texts depend on the two-per-side setting, so its handler is asked to
    // rebuild it. The low word names the control to refresh.
    SendMessageW(call.dialog, SheetMsg::RefreshControl, MAKEWPARAM(kBookletSubsetCombo, call.id),
                 reinterpret_cast<LPARAM>(call.sheet));
    const bool gutter = CurrentDword(call.sheet, FirstSetting(records.gutter)) != 0;
    SetCheck(call.dialog, kBookletGutterCheck, gutter);
    // The gutter's edit, spinner and unit label follow the stored setting, not the box's momentary
    // state.
    for (UINT id : {kGutterEdit, kGutterUpDown, kGutterUnitLabel})
        EnableControl(call.dialog, id, gutter, call.sheet);
}

}  // namespace

void SelectItemByData(HWND combo, DWORD value)
{
    const LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT item = 0; item < count; ++item) {
        // Item data is pointer-sized, and a negative option is sign-extended when stored on 64-bit
        // Windows; cutting it to a DWORD lets it match the setting's value.
        if (static_cast<DWORD>(SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(item), 0)) == value) {
            SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(item), 0);
            return;
        }
    }
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
}

LRESULT CALLBACK BindingEdgeComboProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The generic handler goes first because the deletions below work on the list it leaves; their
    // positions hold only for a complete list in the definition's order.
    const LRESULT result = CmnComboBoxProc(dialog, message, wParam, lParam);
    if (message != SheetMsg::RefreshControl || result == 0)
        return result;
    ControlCall call;
    if (!LoadControlCall(dialog, message, wParam, lParam, &call))
        return result;
    const Removed removed = RemovedEdges(Current(call.sheet, SettingId::Duplex), Current(call.sheet, SettingId::Orientation));
    // The higher position goes first, as a deletion moves later items up: with {4, 2}, removing 2
    // first would put bottom at 3 and leave nothing at 4.
    for (int position : {removed.first, removed.second})
        if (position >= 0)
            SendMessageW(call.control, CB_DELETESTRING, static_cast<WPARAM>(position), 0);
    return result;
}

// Takes over WM_COMMAND so that one selection can update four settings; all other messages get the
// generic treatment.
LRESULT CALLBACK NupComboProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_COMMAND)
        return CmnComboBoxProc(dialog, message, wParam, lParam);
    ControlCall call;
    if (!LoadSettingCall(dialog, message, wParam, lParam, &call))
        return 0;
    if (HIWORD(wParam) != CBN_SELCHANGE)
        return 1;
    const LRESULT item = SendMessageW(call.control, CB_GETCURSEL, 0, 0);
    if (item >= 0) {
        const auto pages = static_cast<DWORD>(SendMessageW(call.control, CB_GETITEMDATA, static_cast<WPARAM>(item), 0));
        // The new count must pass CheckChange before anything is written. On a zero answer the
        // four settings stay as they were and the control is refreshed.
        if (CheckChange(call, pages) != 0) {
            const Grid grid = GridOf(pages);
            // The product is stored, not the item's own number, so PagesPerSheet agrees with
            // columns and rows even when GridOf falls back to 1 by 1.
            Write(call.sheet, SettingId::PagesPerSheet, grid.columns * grid.rows);
            Write(call.sheet, SettingId::NupColumns, grid.columns);
            Write(call.sheet, SettingId::NupRows, grid.rows);
            Write(call.sheet, SettingId::LayoutSelection, grid.layout);
        } else {
            RefreshSelf(call);
        }
    }
    // The order combo is refreshed after the selection has been dealt with, so it sees the new
    // grid; this also happens when the change was turned down.
    OrderArrowComboProc(dialog, SheetMsg::RefreshControl, MAKEWPARAM(kPortraitOrderCombo, call.id),
                        reinterpret_cast<LPARAM>(call.sheet));
    return 1;
}

LRESULT CALLBACK Combo1223Proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Filling and refreshing are the same full rebuild here, so both bypass the generic list code,
    // which does not apply the two-per-side texts.
    if (message != SheetMsg::InitControl && message != SheetMsg::RefreshControl)
        return CmnComboBoxProc(dialog, message, wParam, lParam);
    ControlCall call;
    if (!LoadSettingCall(dialog, message, wParam, lParam, &call))
        return 0;
    FillBookletList(call);
    return 1;
}

// Serves both booklet check boxes; call.id tells which one was clicked, while a refresh updates
// the pair together.
LRESULT CALLBACK Check1225Proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    ControlCall call;
    if (!LoadControlCall(dialog, message, wParam, lParam, &call))
        return 0;
    ResourceView* resources = call.sheet->resources;
    const BookletRecords records = {resources->Find(static_cast<INT>(kBookletTwoPerSideCheck)),
                                    resources->Find(static_cast<INT>(kBookletGutterCheck))};
    // All three controls must have records, as a refresh reads the settings of both boxes and also
    // drives the subset list.
    if (records.twoPerSide == nullptr || records.gutter == nullptr ||
        resources->Find(static_cast<INT>(kBookletSubsetCombo)) == nullptr)
        return 0;
    if (message == SheetMsg::RefreshControl) {
        RefreshBookletChecks(call, records);
        return 1;
    }
    if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED)
        return 1;
    const auto state = static_cast<DWORD>(SendMessageW(call.control, BM_GETCHECK, 0, 0));
    // The gutter setting holds 16 when on, so a check state of 1 is stored as 1 * 16 = 16; the
    // other box stores its state unchanged.
    CheckAndStore(call, call.id == kBookletGutterCheck ? state * kGutterOn : state);
    // The refresh comes after the store, so the boxes, subset texts and gutter fields are set from
    // what the settings now hold.
    RefreshSelf(call);
    InvalidateRect(dialog, nullptr, TRUE);
    return 1;
}
