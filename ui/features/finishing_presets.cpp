// The finishing-preset combo boxes 1082, 1084, 1086 and 1088: a choice in any of them picks one
// row of the preset table, which sets the finishing, layout and output-bin settings together.
#include <iterator>

#include "common/constraints/sheet_context.h"
#include "common/database/setting_ids.h"
#include "common/devmode/setting_table.h"
#include "ui/controls/handler_common.h"
#include "ui/controls/type_handlers.h"
#include "ui/features/page_handlers.h"
#include "ui/features/paper_pages.h"

namespace {

// Turns a choice in one of four linked combo boxes into a row of settings that are written
// together. Each dialog procedure passes its own value map to PresetComboProc, which lets the
// generic handler act first, reads the item now selected and looks up its row number.
// ApplyFinishingPreset then writes the row to the sheet's setting table, refreshes all four boxes
// from it and enables or disables three of them. The maps refer to rows by position, so the order
// of the rows and the maps must change together.
struct FinishingPresetRow {
    DWORD finishingFlags;
    DWORD layoutSelection;
    DWORD layoutKind;
    DWORD outputBin;
    DWORD preset;
    DWORD value1;
    DWORD value2;
    bool othersEnabled;   // 1084, 1086, 1088
};

// The row's position is the number the maps use; the `preset` column is what gets stored. They
// agree for rows 0 to 6, but rows 7 to 9 select an output bin, store preset 0 and switch the other
// boxes off.
constexpr FinishingPresetRow kPresets[] = {
    {0, 0, 0, 0, 0, 0, 0, true},
    {0x101, 0, 0, 0, 1, 2, 0, true},
    {0x21, 0, 0, 0, 2, 1, 0, true},
    {0x81, 0, 0, 0, 3, 1, 0, true},
    {0x210000, 0, 0, 0, 4, 0, 2, true},
    {0x420000, 0, 0, 0, 5, 0, 3, true},
    {0x1001, 1, 1, 0, 6, 2, 0, true},
    {0, 0, 0, 1, 0, 0, 0, false},
    {0, 0, 0, 17, 0, 0, 0, false},
    {0, 0, 0, 18, 0, 0, 0, false},
};

constexpr UINT kPresetCombos[] = {1082, 1084, 1086, 1088};
// 1082 is left out, so it stays usable after an output-bin row and can lead back to row 0.
constexpr UINT kPresetDependants[] = {1084, 1086, 1088};

// Item value -> preset, per combo; any value not listed is preset 0.
struct ValueToPreset {
    INT value;
    INT preset;
};
constexpr ValueToPreset kOutputBinPresets[] = {{0, 0}, {1, 7}, {17, 8}, {18, 9}};
constexpr ValueToPreset kFinishingPresets[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}};
// The numbers cross on purpose: item 1 picks row 2, whose value1 is 1, and item 2 picks row 1,
// whose value1 is 2.
constexpr ValueToPreset kStaplePresets[] = {{0, 0}, {1, 2}, {2, 1}};
constexpr ValueToPreset kPunchPresets[] = {{0, 0}, {2, 4}, {3, 5}};

template <size_t N>
INT PresetOf(const ValueToPreset (&map)[N], INT value)
{
    for (const ValueToPreset& row : map) {
        if (row.value == value)
            return row.preset;
    }
    return 0;
}

// The generic combo handler first; after a choice it kept or restored, the preset of the value shown.
template <size_t N>
LRESULT PresetComboProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, const ValueToPreset (&map)[N])
{
    const LRESULT result = CmnComboBoxProc(dialog, message, wParam, lParam);
    if (message != WM_COMMAND)
        return result;
    // Other notifications end with 0 here, whatever the generic handler returned.
    if (HIWORD(wParam) != CBN_SELCHANGE)
        return 0;
    ControlCall call;
    if (result == 0 || !LoadControlCall(dialog, message, wParam, lParam, &call))
        return result;
    const LRESULT item = SendMessageW(call.control, CB_GETCURSEL, 0, 0);
    // CB_GETCURSEL gives -1 when nothing is selected, and then there is no value to look up.
    if (item < 0)
        return result;
    // The lookup uses the item data and not the list position, so bin 17 is found wherever it
    // stands in the list.
    const auto value = static_cast<INT>(SendMessageW(call.control, CB_GETITEMDATA, static_cast<WPARAM>(item), 0));
    ApplyFinishingPreset(dialog, call.sheet, PresetOf(map, value));
    return result;
}

}  // namespace

void ApplyFinishingPreset(HWND dialog, SheetContext* sheet, INT preset)
{
    // A number outside the table falls back to row 0, which clears these settings and enables the
    // boxes.
    if (preset < 0 || preset >= static_cast<INT>(std::size(kPresets)))
        preset = 0;
    const FinishingPresetRow& row = kPresets[preset];
    SettingTable* table = sheet != nullptr ? sheet->table : nullptr;
    // Without a sheet or table only the writes are skipped; the refresh and the enabling below
    // still run.
    if (table != nullptr) {
        table->SetCurrentDword(static_cast<INT>(SettingId::FinishingFlags), row.finishingFlags);
        table->SetCurrentDword(static_cast<INT>(SettingId::LayoutSelection), row.layoutSelection);
        table->SetCurrentDword(static_cast<INT>(SettingId::LayoutKind), row.layoutKind);
        table->SetCurrentDword(static_cast<INT>(SettingId::OutputBin), row.outputBin);
        table->SetCurrentDword(static_cast<INT>(SettingId::FinishingPreset), row.preset);
        table->SetCurrentDword(static_cast<INT>(SettingId::FinishingPresetValue1), row.value1);
        table->SetCurrentDword(static_cast<INT>(SettingId::FinishingPresetValue2), row.value2);
    }
    // Comes after all the writes, so no box is refreshed from a half-applied row. The generic
    // handler is called directly, so a refresh does not apply a preset again.
    for (UINT id : kPresetCombos)
        CmnComboBoxProc(dialog, SheetMsg::RefreshControl, MAKEWPARAM(id, 0), reinterpret_cast<LPARAM>(sheet));
    for (UINT id : kPresetDependants) {
        // Runs after the refresh, so the row's enabled state is the last one set. A box the dialog
        // does not have is skipped.
        if (HWND control = GetDlgItem(dialog, static_cast<int>(id)))
            EnableWindow(control, row.othersEnabled);
    }
}

LRESULT CALLBACK FinishingPresetCombo1082Proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    return PresetComboProc(dialog, message, wParam, lParam, kOutputBinPresets);
}

LRESULT CALLBACK FinishingPresetCombo1084Proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    return PresetComboProc(dialog, message, wParam, lParam, kFinishingPresets);
}

LRESULT CALLBACK FinishingPresetCombo1086Proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    return PresetComboProc(dialog, message, wParam, lParam, kStaplePresets);
}

// Item 3, for example, picks row 5: finishing flags 0x420000 and value2 3.
LRESULT CALLBACK FinishingPresetCombo1088Proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    return PresetComboProc(dialog, message, wParam, lParam, kPunchPresets);
}
