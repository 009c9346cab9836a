// The quality radio buttons, the colour-adjustment previews, the colour button and the
// validation-code controls.
#include <commdlg.h>

#include "common/database/definition_views.h"
#include "common/database/printer_info_ids.h"
#include "common/database/setting_ids.h"
#include "common/devmode/setting_table.h"
#include "common/services/system_wrappers.h"
#include "common/stores/devopt_store.h"
#include "ui/controls/bitmap_control.h"
#include "ui/controls/colour_adjust.h"
#include "ui/controls/handler_common.h"
#include "ui/controls/page_framework.h"
#include "ui/controls/type_handlers.h"
#include "ui/features/page_handlers.h"
#include "ui/features/quality_modes.h"

namespace {

using S = SettingId;

// Backs four controls of a settings dialog; each procedure first has LoadControlCall find the
// sheet, record and control id for the message, and answers 0 if that fails. A click on a quality
// button goes to the handler of the control's type, and then two dependent UI settings are
// recalculated from the mode now in the table. The preview and the validation controls act on the
// refresh message, when they are redrawn, shown or enabled from current values. The colour button
// runs the system colour dialog on a command and writes an accepted colour back to the table.
constexpr UINT kColourPreview = 1116;
constexpr WORD kColourSample = 200;
constexpr WORD kGreySample = 210;
constexpr int kQualityLevelsLimit = 3;
constexpr UINT kValidationLabel = 1096;
constexpr UINT kValidationButton = 1097;
constexpr UINT kValidationLight = 1098;
constexpr UINT kValidationAreas = 1184;

INT Value(SheetContext* sheet, S id)
{
    return static_cast<INT>(CurrentDword(sheet, static_cast<INT>(id)));
}

void Store(SheetContext* sheet, S id, INT value)
{
    sheet->table->SetCurrentDword(static_cast<INT>(id), static_cast<DWORD>(value));
}

// The high word of wParam carries the notification code, so a button that merely gains focus does
// not count as clicked.
bool IsClick(UINT message, WPARAM wParam)
{
    return message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED;
}

// Three or more grey levels print without the fine screen and black overprint the user chose.
void FollowQuality(SheetContext* sheet)
{
    // Below three levels the UI settings mirror the stored choices; from three up they are forced
    // to 1 and 0. FineScreen and BlackOverprint themselves are never written here, so going from a
    // mode with 4 levels back to one with 2 brings the user's own choice back.
    if (GetQualityModeLevels(sheet->printer, sheet->printerInfo, Value(sheet, S::PrintMode)) < kQualityLevelsLimit) {
        Store(sheet, S::FineScreenUi, Value(sheet, S::FineScreen));
        Store(sheet, S::BlackOverprintUi, Value(sheet, S::BlackOverprint));
    } else {
        Store(sheet, S::FineScreenUi, 1);
        Store(sheet, S::BlackOverprintUi, 0);
    }
}

// Keeps the low word and reads it as signed: a stored 0x0000FFF6 and a stored 0xFFFFFFF6 both give
// -10, where an unsigned reading would give 65526.
SHORT Low16(DWORD value)
{
    return static_cast<SHORT>(static_cast<WORD>(value & 0xFFFF));
}

void ShowAdjustedSample(HWND dialog, SheetContext* sheet, UINT id)
{
    HWND control = GetDlgItem(dialog, static_cast<int>(id));
    if (control == nullptr)
        return;
    // The control id picks both the settings and the bitmap: 1116 uses the colour pair with sample
    // 200, another id the plain pair with sample 210.
    const bool colour = id == kColourPreview;
    const SHORT brightness = Low16(CurrentDword(sheet, static_cast<INT>(colour ? S::ColorBrightness : S::Brightness)));
    const SHORT contrast = Low16(CurrentDword(sheet, static_cast<INT>(colour ? S::ColorContrast : S::Contrast)));
    ColourAdjustmentRequest request = {brightness, brightness, brightness, contrast, contrast, contrast, 0};
    // This must be sent and not posted, because request is a local variable: SendMessageW returns
    // only after the control has handled the message, while a posted one would arrive with a dead
    // address.
    SendMessageW(control, BitmapCtlMsg::SetColourAdjust, 0, reinterpret_cast<LPARAM>(&request));
    SendMessageW(control, BitmapCtlMsg::SetPicture, reinterpret_cast<WPARAM>(sheet->dialogModule),
                 colour ? kColourSample : kGreySample);
}

LRESULT ChooseColour(const ControlCall& call)
{
    const INT setting = FirstSetting(call.record);
    CHOOSECOLORW choice = {};
    choice.lStructSize = sizeof(choice);
    choice.hwndOwner = call.dialog;
    choice.rgbResult = CurrentDword(call.sheet, setting);
    choice.lpCustColors = CmnCustomColours();
    // CC_RGBINIT makes the dialog open on rgbResult, the setting's present colour; without it that
    // value would be ignored.
    choice.Flags = CC_RGBINIT | CC_FULLOPEN;
    BOOL chosen = FALSE;
    {
        ActivationScope scope;
        chosen = ChooseColorW(&choice);
    }
    // ChooseColorW gives FALSE for a cancel as well as for an error, and both leave the setting as
    // it was.
    if (chosen)
        call.sheet->table->SetCurrentDword(setting, choice.rgbResult);
    return 0;
}

// Showing and enabling are separate, so a control can be visible but greyed. An id the dialog
// lacks is passed over.
void ShowControl(HWND dialog, UINT id, bool shown, bool enabled)
{
    HWND control = GetDlgItem(dialog, static_cast<int>(id));
    if (control == nullptr)
        return;
    ShowWindow(control, shown ? SW_SHOW : SW_HIDE);
    EnableWindow(control, enabled ? TRUE : FALSE);
}

// Finds out whether the user has the right by asking for it: opening the printer with administer
// access fails for a user without it. The handle is closed at once since only the success matters,
// and a printer without a name counts as no right.
bool MayAdministerPrinter(SheetContext* sheet)
{
    if (sheet->printerInfo == nullptr || sheet->printerInfo->pPrinterName == nullptr)
        return false;
    PRINTER_DEFAULTSW access = {nullptr, nullptr, PRINTER_ACCESS_ADMINISTER};
    HANDLE printer = nullptr;
    if (!OpenPrinterW(sheet->printerInfo->pPrinterName, &printer, &access))
        return false;
    ClosePrinter(printer);
    return true;
}

void ShowValidationControls(HWND dialog, SheetContext* sheet, UINT id)
{
    const bool shown =
        IsJapaneseLocale() && GetPrinterInfoInt(sheet->printerInfos, PrinterInfoId::ValidationCode) != 0;
    // The areas control follows visibility alone. A refresh for another id sets the label, the
    // light and the button together, so they cannot disagree.
    if (id == kValidationAreas) {
        ShowControl(dialog, kValidationAreas, shown, shown);
        return;
    }
    bool enabled = false;
    if (shown) {
        INT locked = 0;
        DWORD size = sizeof(locked);
        DevOptStore(sheet->printer, sheet->printerInfo).Get(static_cast<INT>(S::OptionValCodeLock), &locked, &size);
        // An unlocked code (0) enables the controls for everyone, and the short circuit then
        // spares opening the printer. With another value only a user who may administer the
        // printer gets them enabled.
        enabled = locked == 0 || MayAdministerPrinter(sheet);
    }
    for (UINT control : {kValidationLabel, kValidationLight, kValidationButton})
        ShowControl(dialog, control, shown, enabled);
}

}  // namespace

LRESULT CALLBACK QualityModeProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    ControlCall call = {};
    if (!LoadControlCall(dialog, message, wParam, lParam, &call))
        return 0;
    const LRESULT result = CallControlTypeHandler(dialog, message, wParam, lParam, call.sheet, call.record);
    // FollowQuality reads PrintMode from the table, so it has to run after the type handler has
    // dealt with the click; run earlier it would follow the mode chosen before.
    if (IsClick(message, wParam) && call.sheet->table != nullptr)
        FollowQuality(call.sheet);
    return result;
}

LRESULT CALLBACK ColourAdjustPreviewProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    ControlCall call = {};
    if (!LoadControlCall(dialog, message, wParam, lParam, &call))
        return 0;
    if (message == SheetMsg::RefreshControl)
        ShowAdjustedSample(dialog, call.sheet, call.id);
    return 1;
}

LRESULT CALLBACK ChooseColourBtnProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    ControlCall call = {};
    if (!LoadControlCall(dialog, message, wParam, lParam, &call))
        return 0;
    // Without a table a command is answered with 0 and goes no further; other messages get the
    // common button behaviour.
    if (message == WM_COMMAND)
        return call.sheet->table != nullptr ? ChooseColour(call) : 0;
    return CmnButtonProc(dialog, message, wParam, lParam);
}

LRESULT CALLBACK Option1097Proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    ControlCall call = {};
    if (!LoadControlCall(dialog, message, wParam, lParam, &call))
        return 0;
    const LRESULT result = CallControlTypeHandler(dialog, message, wParam, lParam, call.sheet, call.record);
    // Runs after the type handler so that the visibility and enabling decided here have the last
    // word on a refresh.
    if (message == SheetMsg::RefreshControl)
        ShowValidationControls(dialog, call.sheet, call.id);
    return result;
}
