// The layout list (1017), the duplex radio buttons (1021-1023), the orientation radios and the
// binding pictures (1028-1031) and the orientation picture (1032): what a choice in one of them
// does to the layout, N-up and binding-edge settings beside it.
#include <iterator>

#include "common/constraints/sheet_context.h"
#include "common/database/definition_views.h"
#include "common/database/printer_info_ids.h"
#include "common/database/setting_ids.h"
#include "common/devmode/setting_table.h"
#include "common/stores/devopt_store.h"
#include "ui/controls/bitmap_control.h"
#include "ui/controls/handler_common.h"
#include "ui/controls/type_handlers.h"
#include "ui/features/page_handlers.h"
#include "ui/features/paper_pages.h"

namespace {

// Carries a choice on the layout page over to the settings that depend on it. Most control
// procedures pass the message to a generic handler first and then read the sheet's setting table,
// so they work on the value just stored; the two flipping pictures change the binding edge
// beforehand. A layout choice spreads into kind and N-up grid, while duplex choices correct a
// binding edge that no longer fits. On refresh, duplex availability and the current settings
// decide which items, radios and pictures are shown.
constexpr DWORD kPortrait = 1;
constexpr DWORD kLandscape = 2;
constexpr DWORD kLongEdge = 2;
constexpr DWORD kShortEdge = 3;
constexpr DWORD kBindLeft = 17;
constexpr DWORD kBindTop = 18;
constexpr DWORD kBindRight = 19;
constexpr DWORD kBindBottom = 20;
constexpr DWORD kBookletLayout = 1;
constexpr DWORD kPosterLayout = 2;
// Write skips this value, which lets a table row leave a setting as it is.
constexpr DWORD kUnchanged = 0xFFFFFFFF;

// Layout code -> the layout kind and N-up grid it stands for.
struct LayoutSpread {
    DWORD kind;
    DWORD pagesPerSheet;
    DWORD columns;
    DWORD rows;
};
// The layout code is the index, so the order of the rows must not change. Code 5, for example,
// writes kind 0, 6 pages, 2 columns and 3 rows. Codes 1 and 2, booklet and poster, write only the
// kind and keep the previous grid.
constexpr LayoutSpread kLayoutSpreads[] = {
    {0, 1, 1, 1},
    {1, kUnchanged, kUnchanged, kUnchanged},
    {2, kUnchanged, kUnchanged, kUnchanged},
    {0, 2, 1, 2},
    {0, 4, 2, 2},
    {0, 6, 2, 3},
    {0, 8, 2, 4},
    {0, 9, 3, 3},
    {0, 16, 4, 4},
};

DWORD Current(SheetContext* sheet, SettingId id)
{
    return CurrentDword(sheet, static_cast<INT>(id));
}

void Write(SheetContext* sheet, SettingId id, DWORD value)
{
    if (sheet->table != nullptr && value != kUnchanged)
        sheet->table->SetCurrentDword(static_cast<INT>(id), value);
}

void SpreadLayout(SheetContext* sheet, DWORD code)
{
    // A code past the end of the table changes nothing, which also guards the index below.
    if (code >= std::size(kLayoutSpreads))
        return;
    const LayoutSpread& spread = kLayoutSpreads[code];
    Write(sheet, SettingId::LayoutKind, spread.kind);
    Write(sheet, SettingId::PagesPerSheet, spread.pagesPerSheet);
    Write(sheet, SettingId::NupColumns, spread.columns);
    Write(sheet, SettingId::NupRows, spread.rows);
}

// Without duplex there is no booklet: its item goes, and the stored value is selected again.
void DropBookletItem(const ControlCall& call)
{
    const LRESULT count = SendMessageW(call.control, CB_GETCOUNT, 0, 0);
    for (LRESULT item = 0; item < count; ++item) {
        // The item data holds the layout code, so the booklet is found by code and not by its
        // position in the list.
        if (static_cast<DWORD>(SendMessageW(call.control, CB_GETITEMDATA, static_cast<WPARAM>(item), 0)) == kBookletLayout) {
            SendMessageW(call.control, CB_DELETESTRING, static_cast<WPARAM>(item), 0);
            // The deletion shifts the items after it and makes the count stale, so the loop has to
            // stop here.
            break;
        }
    }
    const DWORD current = CurrentDword(call.sheet, FirstSetting(call.record));
    // The count is taken again because an item may be gone. Selecting by stored code also corrects
    // for positions that moved up by one.
    const LRESULT left = SendMessageW(call.control, CB_GETCOUNT, 0, 0);
    for (LRESULT item = 0; item < left; ++item) {
        if (static_cast<DWORD>(SendMessageW(call.control, CB_GETITEMDATA, static_cast<WPARAM>(item), 0)) == current) {
            SendMessageW(call.control, CB_SETCURSEL, static_cast<WPARAM>(item), 0);
            return;
        }
    }
    // This is reached when the stored layout has no item, as when it is the booklet just removed.
    // The list then shows no selection, while the setting itself keeps its value.
    SendMessageW(call.control, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
}

// Long-edge duplex binds along the page's long side, short-edge along its short side: a binding
// edge the duplex and orientation cannot have moves to the left or top edge.
void ApplyBindingRule(SheetContext* sheet)
{
    const DWORD duplex = Current(sheet, SettingId::Duplex);
    const bool portrait = Current(sheet, SettingId::Orientation) == kPortrait;
    const DWORD binding = Current(sheet, SettingId::BindingPositionUi);
    // These two combinations bind on a vertical edge. Long edge with portrait and binding 18
    // becomes 17, while 17 and 19 stay.
    if ((duplex == kLongEdge && portrait) || (duplex == kShortEdge && !portrait)) {
        if (binding == kBindTop || binding == kBindBottom)
            Write(sheet, SettingId::BindingPositionUi, kBindLeft);
    } else if (duplex == kLongEdge || duplex == kShortEdge) {
        // The other two duplex combinations bind on a horizontal edge, so long edge in landscape
        // turns 17 or 19 into 18. Any other duplex value leaves the binding alone.
        if (binding == kBindLeft || binding == kBindRight)
            Write(sheet, SettingId::BindingPositionUi, kBindTop);
    }
}

// Both flags may be set. The current binding edge then decides which pair is swapped, since it can
// lie in only one of them.
struct EdgeSwap {
    bool topBottom;   // 18 <-> 20
    bool leftRight;   // 17 <-> 19
};

// Turns the binding edge over for a click on a binding picture; true when it changed.
bool FlipBinding(SheetContext* sheet, EdgeSwap swap)
{
    const DWORD binding = Current(sheet, SettingId::BindingPositionUi);
    DWORD flipped = binding;
    // Both tests look at the original binding and not at the flipped value, so one click turns the
    // edge over at most once.
    if (swap.topBottom && (binding == kBindTop || binding == kBindBottom))
        flipped = binding == kBindTop ? kBindBottom : kBindTop;
    if (swap.leftRight && (binding == kBindLeft || binding == kBindRight))
        flipped = binding == kBindLeft ? kBindRight : kBindLeft;
    // An edge outside the permitted pairs is left alone, for example top while only left and right
    // may swap.
    if (flipped == binding)
        return false;
    Write(sheet, SettingId::BindingPositionUi, flipped);
    return true;
}

// The swap of each binding picture by duplex: {long edge, short edge, any other}.
constexpr EdgeSwap kLandscapeFlips[] = {{true, false}, {false, true}, {true, true}};
// The pairs match the edges ApplyBindingRule permits: portrait with long edge swaps left and
// right, with short edge top and bottom. The landscape table has these two the other way round, so
// a change to the rule must be carried into both tables.
constexpr EdgeSwap kPortraitFlips[] = {{false, true}, {true, false}, {true, true}};

EdgeSwap FlipFor(const EdgeSwap (&flips)[3], DWORD duplex)
{
    return duplex == kLongEdge ? flips[0] : duplex == kShortEdge ? flips[1] : flips[2];
}

// Passes the message to the handler for the record's control type, or answers 0 when the call
// cannot be loaded.
LRESULT GenericProcessing(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    ControlCall call;
    if (!LoadControlCall(dialog, message, wParam, lParam, &call))
        return 0;
    return CallControlTypeHandler(dialog, message, wParam, lParam, call.sheet, call.record);
}

// A binding picture acts only in its orientation; a flip is a change the dependants must show,
// so it counts as handled even where the picture's own handler answers 0.
LRESULT BindingPictureProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, DWORD orientation,
                           const EdgeSwap (&flips)[3])
{
    bool flipped = false;
    if (message == WM_COMMAND) {
        SheetContext* sheet = CmnGetSheetContext(dialog);
        // The flip is done before the generic handler runs, so that handler already finds the new
        // edge in the settings.
        if (sheet != nullptr && Current(sheet, SettingId::Orientation) == orientation)
            flipped = FlipBinding(sheet, FlipFor(flips, Current(sheet, SettingId::Duplex)));
    }
    const LRESULT result = GenericProcessing(dialog, message, wParam, lParam);
    return flipped ? 1 : result;
}

}  // namespace

// Duplex may come from an option unit set in the device options or be standard on the model. The
// option is asked first, and the printer information is read only when the option gives 0. A
// missing entry there means no duplex.
bool IsDuplexAvailable(SheetContext* sheet)
{
    if (sheet == nullptr)
        return false;
    DevOptStore store(sheet->printer, sheet->printerInfo);
    INT unit = 0;
    DWORD size = sizeof(unit);
    store.Get(static_cast<INT>(SettingId::OptionDuplexUnit), &unit, &size);
    if (unit != 0)
        return true;
    PrinterInfoView infos(sheet->printer, sheet->printerInfo);
    INT standard = 0;
    return FindPrinterInfoInt(&infos, PrinterInfoId::DuplexStandard, &standard) && standard != 0;
}

LRESULT CALLBACK LayoutModeComboProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The generic combo procedure has to run first: the code below reads the setting after a
    // selection, and on setup or refresh it edits the list that procedure leaves.
    const LRESULT result = CmnComboBoxProc(dialog, message, wParam, lParam);
    if (message != WM_COMMAND && message != SheetMsg::InitControl && message != SheetMsg::RefreshControl)
        return result;
    ControlCall call;
    if (!LoadSettingCall(dialog, message, wParam, lParam, &call))
        return result;
    if (message == WM_COMMAND) {
        // Other combo notifications, such as opening the list, must not rewrite the N-up settings.
        if (HIWORD(wParam) == CBN_SELCHANGE)
            SpreadLayout(call.sheet, CurrentDword(call.sheet, FirstSetting(call.record)));
    } else if (!IsDuplexAvailable(call.sheet)) {
        DropBookletItem(call);
    }
    return 1;
}

LRESULT CALLBACK DuplexRadioProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The generic handler goes first so that the binding rule below judges the duplex value the
    // click selected.
    const LRESULT result = GenericProcessing(dialog, message, wParam, lParam);
    ControlCall call;
    if ((message != WM_COMMAND && message != SheetMsg::RefreshControl) ||
        !LoadControlCall(dialog, message, wParam, lParam, &call))
        return result;
    if (message == WM_COMMAND) {
        ApplyBindingRule(call.sheet);
        return result;
    }
    const DWORD layout = Current(call.sheet, SettingId::LayoutSelection);
    // Booklet and poster layouts take the duplex choice away even on a printer that has duplex.
    const bool offered = IsDuplexAvailable(call.sheet) && layout != kBookletLayout && layout != kPosterLayout;
    ShowWindow(call.control, offered ? SW_SHOW : SW_HIDE);
    // Hiding a window does not disable it, and a hidden control that is still enabled can react to
    // its keyboard mnemonic, so both states are set together.
    EnableWindow(call.control, offered);
    return result;
}

LRESULT CALLBACK Picture1028Proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    const LRESULT result = GenericProcessing(dialog, message, wParam, lParam);
    SheetContext* sheet = CmnGetSheetContext(dialog);
    // The rule runs after the picture's handler, so it checks the binding edge against the
    // settings as they stand after the click.
    if (message == WM_COMMAND && sheet != nullptr)
        ApplyBindingRule(sheet);
    return result;
}

LRESULT CALLBACK Picture1030Proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    return BindingPictureProc(dialog, message, wParam, lParam, kLandscape, kLandscapeFlips);
}

LRESULT CALLBACK Picture1031Proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    return BindingPictureProc(dialog, message, wParam, lParam, kPortrait, kPortraitFlips);
}

LRESULT CALLBACK OrientationPictureProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // This picture only displays the state: messages other than a refresh get 0 and reach no
    // generic handler.
    if (message != SheetMsg::RefreshControl)
        return 0;
    ControlCall call;
    if (!LoadControlCall(dialog, message, wParam, lParam, &call))
        return 0;
    const ControlOption* pictures = CmnFindValueListOption(call.record, nullptr);
    if (pictures == nullptr)
        return 1;
    // The index picks a picture by orientation: 0 for portrait, 1 for portrait turned by 180
    // degrees, 2 for landscape with the 90-degree setting at 1, and 3 for the remaining cases.
    UINT index = 3;
    if (Current(call.sheet, SettingId::Orientation) == kPortrait)
        index = Current(call.sheet, SettingId::Rotate180) != 0 ? 1 : 0;
    else if (Current(call.sheet, SettingId::LandscapeRotate90) == 1)
        index = 2;
    INT picture = 0;
    // The pictures start at value 1 of the option, so index 2 reads value 3. A list too short for
    // the index leaves the shown picture alone, and the message still counts as handled.
    if (index >= OptionGroupCount(pictures, 0, 1) || !OptionValue(pictures, 1 + index, &picture))
        return 1;
    SendMessageW(call.control, BitmapCtlMsg::SetState, 1, 0);
    SendMessageW(call.control, BitmapCtlMsg::SetPicture, reinterpret_cast<WPARAM>(call.sheet->dialogModule),
                 static_cast<LPARAM>(picture));
    return 1;
}
