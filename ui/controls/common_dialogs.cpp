// The colour and font dialogs of a push button.
#include <windows.h>
#include <commdlg.h>
#include <strsafe.h>

#include "common/devmode/setting_block.h"
#include "common/devmode/setting_table.h"
#include "ui/controls/button_actions.h"
#include "ui/controls/type_handlers.h"

namespace {

constexpr INT kColourDialog = 0;
constexpr INT kFontDialog = 1;
constexpr UINT kFontSettings = 5;   // face, size in points, weight, italic, character set
constexpr DWORD kFontFlags = CF_SCREENFONTS | CF_PRINTERFONTS | CF_INITTOLOGFONTSTRUCT | CF_TTONLY;

// One array for the whole module, so custom colours mixed in one dialog are offered again in the
// next. They are not written to any setting here.
COLORREF g_customColours[16];

// points x dpi / 72, rounded half away from zero.
LONG PointsToPixels(INT points, INT dpi)
{
    // The product is formed in 64 bits so that large sizes cannot overflow. 10 points at 96 dpi is
    // 960, plus 36 is 996, which gives 13; -10 points gives -13.
    const LONGLONG scaled = static_cast<LONGLONG>(points) * dpi;
    return static_cast<LONG>(scaled >= 0 ? (scaled + 36) / 72 : (scaled - 36) / 72);
}

bool ChooseColour(const ControlCall& call)
{
    const INT setting = FirstSetting(call.record);
    CHOOSECOLORW colour = {};
    colour.lStructSize = sizeof(colour);
    colour.hwndOwner = call.dialog;
    colour.rgbResult = CurrentDword(call.sheet, setting);
    colour.lpCustColors = g_customColours;
    colour.Flags = CC_RGBINIT | CC_FULLOPEN;
    // False covers both a cancelled and a failed dialog, and the setting is written in neither
    // case.
    if (!ChooseColorW(&colour))
        return false;
    call.sheet->table->SetCurrentDword(setting, colour.rgbResult);
    return true;
}

bool ChooseFontSettings(const ControlCall& call)
{
    const ResourceData* record = call.record;
    // The five ids are read by position, so a short record or an id without a definition ends the
    // call here, before the device context is taken and would need releasing.
    if (record->settingCount < kFontSettings || record->settings == nullptr)
        return false;
    for (UINT i = 0; i < kFontSettings; ++i) {
        if (record->settings[i] == 0 || FindDefinition(call.sheet, record->settings[i]) == nullptr)
            return false;
    }
    const INT* ids = record->settings;
    const FunctionData* size = FindDefinition(call.sheet, ids[1]);
    HDC screen = GetDC(call.dialog);
    LOGFONTW font = {};
    if (const WCHAR* face = GetSettingString(CurrentBlock(call.sheet), ids[0]))
        StringCchCopyW(font.lfFaceName, LF_FACESIZE, face);
    // A negative height asks for the character height, which is what a point size measures; a
    // positive one would include the internal leading.
    font.lfHeight = -PointsToPixels(static_cast<INT>(CurrentDword(call.sheet, ids[1])), GetDeviceCaps(screen, LOGPIXELSY));
    font.lfWeight = static_cast<LONG>(CurrentDword(call.sheet, ids[2]));
    font.lfItalic = static_cast<BYTE>(CurrentDword(call.sheet, ids[3]));
    font.lfCharSet = static_cast<BYTE>(CurrentDword(call.sheet, ids[4]));
    CHOOSEFONTW choose = {};
    choose.lStructSize = sizeof(choose);
    choose.hwndOwner = call.dialog;
    choose.lpLogFont = &font;
    choose.Flags = kFontFlags;
    choose.nFontType = SCREEN_FONTTYPE;
    choose.nSizeMin = size->lower;
    choose.nSizeMax = size->upper;
    const bool confirmed = ChooseFontW(&choose) != FALSE;
    // The dialog edits font in place, so the settings are written only after a confirmed choice
    // and a cancel leaves all five untouched.
    if (confirmed) {
        SettingTable* table = call.sheet->table;
        table->SetCurrentString(ids[0], font.lfFaceName);
        // iPointSize is in tenths of a point: 120 is stored as 12, and 105 is cut to 10.
        table->SetCurrentDword(ids[1], static_cast<DWORD>(choose.iPointSize / 10));
        table->SetCurrentDword(ids[2], static_cast<DWORD>(font.lfWeight));
        table->SetCurrentDword(ids[3], font.lfItalic);
        table->SetCurrentDword(ids[4], font.lfCharSet);
    }
    ReleaseDC(call.dialog, screen);
    return confirmed;
}

}  // namespace

COLORREF* CmnCustomColours()
{
    return g_customColours;
}

// Value 0 of the option picks the dialog. True means that the user confirmed and the settings were
// written; an option without a value, an unknown kind or a missing table gives false. The table
// test here is the one both dialogs rely on when they store.
bool RunCommonDialog(const ControlCall& call, const ControlOption* option)
{
    INT kind = -1;
    if (!OptionValue(option, 0, &kind) || call.sheet->table == nullptr)
        return false;
    if (kind == kColourDialog)
        return ChooseColour(call);
    if (kind == kFontDialog)
        return ChooseFontSettings(call);
    return false;
}
