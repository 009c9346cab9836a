// The paper source: the printer picture whose areas pick a tray (106, and 20165 of the device
// page, which shows the installed trays), and the source list with the installed extra trays
// (1010, 1197).
#include <iterator>

#include "common/constraints/sheet_context.h"
#include "common/database/constant_view.h"
#include "common/database/definition_views.h"
#include "common/database/setting_ids.h"
#include "common/devmode/setting_table.h"
#include "common/stores/devopt_store.h"
#include "ui/controls/handler_common.h"
#include "ui/controls/region_control.h"
#include "ui/controls/type_handlers.h"
#include "ui/features/page_handlers.h"
#include "ui/features/paper_pages.h"

namespace {

// Keeps a printer picture and a combo box in step with the paper source setting, with the number
// of installed trays deciding what each of them shows. User picks go through CheckAndStore, and a
// result of 0 makes the control refresh itself from the stored value. The picture translates
// between region indexes and source codes, while the list carries the codes as item data. A
// refresh of the list can also write the setting, when the stored source is not among its items.
constexpr UINT kSourceTexts = 1005;
constexpr DWORD kFirstExtraTray = 259;
constexpr INT kMostExtraTrays = 4;
constexpr DWORD kManualFeed = 4;
constexpr DWORD kFirstDriverTray = 257;
constexpr DWORD kNoManualFeedPicture = 0x100;

// Region index <-> paper-source code; index 0 (automatic) for every other code.
constexpr DWORD kRegionSources[] = {7, 4, 1, 259, 260, 261};

// Both ends of the range are checked, so any index can be passed: region 3 gives 259, while -1 and
// 6 give 7.
DWORD SourceOfRegion(LPARAM region)
{
    return region >= 0 && region < static_cast<LPARAM>(std::size(kRegionSources)) ? kRegionSources[region]
                                                                                  : kRegionSources[0];
}

// Code 260 gives region 4; code 262, which the source list can offer, has no region and gives 0.
WPARAM RegionOfSource(DWORD source)
{
    for (size_t i = 0; i < std::size(kRegionSources); ++i) {
        if (kRegionSources[i] == source)
            return i;
    }
    return 0;
}

bool ShowsInstalledTrays(const ControlCall& call)
{
    // The same procedure serves both pictures; the setting bound to the control tells them apart.
    return FirstSetting(call.record) == static_cast<INT>(SettingId::OptionTrays);
}

LRESULT RefreshSourcePicture(const ControlCall& call)
{
    DWORD trays = 0;
    DWORD source = 0;
    if (ShowsInstalledTrays(call)) {
        trays = CurrentDword(call.sheet, FirstSetting(call.record));
    } else {
        trays = static_cast<DWORD>(InstalledTrays(call.sheet));
        source = CurrentDword(call.sheet, FirstSetting(call.record));
    }
    INT state = static_cast<SHORT>(LOWORD(trays));
    // With 2 trays and source 4 the state is 10. With trays 0x102 the flag is set, so the state
    // stays 258 whatever the source. For the installed-trays picture source is still 0, so nothing
    // is added.
    if ((trays & kNoManualFeedPicture) == 0 && (LOWORD(source) == kManualFeed || LOWORD(source) == kFirstDriverTray))
        state += 8;
    SetupRegionControl(call.dialog, static_cast<INT>(call.id), state, call.sheet);
    SendMessageW(call.control, RegionCtlMsg::Select, RegionOfSource(source), 0);
    return 1;
}

void AddItem(HWND combo, const WCHAR* text, DWORD value)
{
    const LRESULT item = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text != nullptr ? text : u""));
    if (item >= 0)
        SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(item), static_cast<LPARAM>(value));
}

// True when an item holds the value, which is then selected.
bool SelectValue(HWND combo, DWORD value)
{
    const LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT item = 0; item < count; ++item) {
        if (static_cast<DWORD>(SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(item), 0)) == value) {
            SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(item), 0);
            return true;
        }
    }
    return false;
}

// Set while the list refreshes itself after writing the default: that refresh is the last.
thread_local bool t_refreshingAfterDefault = false;

void RefreshSourceList(const ControlCall& call, WPARAM wParam, LPARAM lParam)
{
    // The common refresh runs first, so that the extra trays are added to the list it leaves and
    // the selection is made over all items.
    CmnComboBoxProc(call.dialog, SheetMsg::RefreshControl, wParam, lParam);
    const INT trays = InstalledTrays(call.sheet);
    if (trays >= 2) {
        // The first tray is not an extra one: 3 trays add codes 259 and 260, and 6 or more add 259
        // to 262.
        const INT extras = trays - 1 < kMostExtraTrays ? trays - 1 : kMostExtraTrays;
        for (INT i = 0; i < extras; ++i) {
            const DWORD code = kFirstExtraTray + static_cast<DWORD>(i);
            AddItem(call.control, call.sheet->constants != nullptr ? call.sheet->constants->GetText(kSourceTexts, code) : nullptr,
                    code);
        }
    }
    const INT setting = FirstSetting(call.record);
    // If the stored source is 260 and only 2 trays are installed, the list ends at 259 and the
    // search fails, so the default is written below. An empty list has nothing to select and
    // leaves the setting alone.
    if (SelectValue(call.control, CurrentDword(call.sheet, setting)) ||
        SendMessageW(call.control, CB_GETCOUNT, 0, 0) <= 0 || t_refreshingAfterDefault)
        return;
    if (call.sheet->table != nullptr && call.sheet->definitions != nullptr)
        call.sheet->table->SetCurrentDword(setting, static_cast<DWORD>(call.sheet->definitions->GetDefault(setting)));
    // RefreshSelf leads back into this function. Without the flag, a default that is not in the
    // list either would be written and refreshed without end.
    t_refreshingAfterDefault = true;
    RefreshSelf(call);
    t_refreshingAfterDefault = false;
}

}  // namespace

INT InstalledTrays(SheetContext* sheet)
{
    if (sheet == nullptr)
        return 0;
    DevOptStore store(sheet->printer, sheet->printerInfo);
    // The result of Get is not checked, so this 0 is what callers receive when nothing is read.
    INT trays = 0;
    DWORD size = sizeof(trays);
    store.Get(static_cast<INT>(SettingId::OptionTrays), &trays, &size);
    return trays;
}

// For a WM_COMMAND of the picture, lParam is taken as the picked region's index, not as a window
// handle.
LRESULT CALLBACK PaperSourcePictureProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != SheetMsg::RefreshControl && message != WM_COMMAND)
        return 0;
    ControlCall call;
    if (!LoadControlCall(dialog, message, wParam, lParam, &call))
        return 0;
    if (message == SheetMsg::RefreshControl)
        return RefreshSourcePicture(call);
    // The device page's picture shows the trays installed; a pick there is no paper source.
    if (!ShowsInstalledTrays(call) && CheckAndStore(call, SourceOfRegion(lParam)) == 0)
        RefreshSelf(call);
    return 1;
}

LRESULT CALLBACK PaperSourceComboProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    ControlCall call;
    if (!LoadSettingCall(dialog, message, wParam, lParam, &call))
        return 0;
    switch (message) {
    case SheetMsg::InitControl:
        CmnComboBoxProc(dialog, message, wParam, lParam);
        return 1;
    case SheetMsg::RefreshControl:
        RefreshSourceList(call, wParam, lParam);
        return 1;
    case WM_COMMAND:
        // Selection changes are checked and stored here, not by the common procedure; other
        // notifications end with 1 and no action.
        if (HIWORD(wParam) == CBN_SELCHANGE) {
            const LRESULT item = SendMessageW(call.control, CB_GETCURSEL, 0, 0);
            if (item >= 0 &&
                CheckAndStore(call, static_cast<DWORD>(SendMessageW(call.control, CB_GETITEMDATA, static_cast<WPARAM>(item), 0))) == 0)
                RefreshSelf(call);
        }
        return 1;
    default:
        return 1;
    }
}
