// Track bar with edit: a track bar and an edit over one setting; typing is bounded at once.
#include <commctrl.h>

#include "common/devmode/setting_table.h"
#include "common/services/codecs.h"
#include "ui/controls/entry_common.h"
#include "ui/controls/type_handlers.h"

namespace {

constexpr int kShownChars = 16;
constexpr int kTypedChars = 128;
constexpr LPARAM kTickFrequency = 10;

// Set only while an EN_UPDATE of an emptied edit is handled, so its own refresh leaves it empty.
bool g_emptiedEdit = false;

// Prepares the track bar only; its position comes with the next refresh. The edit becomes the
// buddy on the right or below (FALSE) unless one is already set.
void InitTrackBar(const ControlCall& call)
{
    const FunctionData* definition = call.definition;
    if (SendMessageW(call.control, TBM_GETBUDDY, FALSE, 0) == 0) {
        if (HWND edit = FindPartner(call, u"Edit"))
            SendMessageW(call.control, TBM_SETBUDDY, FALSE, reinterpret_cast<LPARAM>(edit));
    }
    // TBM_SETRANGE packs both limits into one LPARAM, so each has to fit in 16 bits.
    SendMessageW(call.control, TBM_SETRANGE, TRUE, MAKELONG(definition->lower, definition->upper));
    SendMessageW(call.control, TBM_SETTICFREQ, kTickFrequency, 0);
    // A page is a tenth of the range, rounded down: 25 to 400 gives 37.
    SendMessageW(call.control, TBM_SETPAGESIZE, 0, (definition->upper - definition->lower) / 10);
}

LRESULT Refresh(const ControlCall& call, bool isEdit)
{
    for (const ControlOption* option = CmnNextControlOption(call.record, nullptr); option != nullptr;
         option = CmnNextControlOption(call.record, option)) {
        ApplyRuleOption(call, option);
        if (option->type != static_cast<UINT>(ControlOptionType::End))
            continue;
        const auto value = static_cast<INT>(CurrentDword(call.sheet, FirstSetting(call.record)));
        // The track bar follows the value even while the edit is empty; only the edit's text is
        // held back by the flag.
        if (!isEdit) {
            SendMessageW(call.control, TBM_SETPOS, TRUE, value);
        } else if (!g_emptiedEdit) {
            WCHAR text[kFixedPointChars];
            FormatSettingValue(call.definition, value, text);
            SetTextWhenDifferent(call.control, text, kShownChars);
        }
    }
    return 1;
}

// Handles both EN_UPDATE, on each change of the text, and EN_KILLFOCUS. The first stores without
// asking the rules, the second only if CheckChange accepts the value.
LRESULT CommitTyped(const ControlCall& call, UINT code)
{
    const FunctionData* definition = call.definition;
    const INT setting = FirstSetting(call.record);
    const auto stored = static_cast<INT>(CurrentDword(call.sheet, setting));
    WCHAR text[kTypedChars];
    ReadWindowText(call.control, text, kTypedChars);
    const INT typed = ParseSettingText(definition, text);
    INT value = typed;
    // The bounds apply only when neither is 0: with 25 and 400, a typed 500 becomes 400.
    if (definition->lower != 0 && definition->upper != 0)
        value = ClampValue(typed, definition->lower, definition->upper);
    // Nothing to do when the text already means the stored value. This also ends the nested call
    // when a refresh rewrites the edit and so raises EN_UPDATE again.
    if (code == EN_UPDATE && typed == stored)
        return 1;
    const bool emptied = text[0] == 0;
    // Without the flag, clearing the edit to type a new number would make the refresh below fill
    // it at once with the stored value.
    if (code == EN_UPDATE && emptied)
        g_emptiedEdit = true;
    // While typing the bound replaces the text at once; the rules are asked when the focus leaves.
    const bool kept = code == EN_UPDATE || CheckChange(call, static_cast<DWORD>(value)) != 0;
    if (kept) {
        // Stored before RefreshSelf, because Refresh reads the value back from the setting.
        if (call.sheet->table != nullptr)
            call.sheet->table->SetCurrentDword(setting, static_cast<DWORD>(value));
        RefreshSelf(call);
        if (HWND upDown = FindPartner(call, u"msctls_updown32"))
            SendMessageW(upDown, UDM_SETPOS32, 0, value);
    }
    // Cleared under the same condition that set it, with no return in between; left set, it would
    // stop later refreshes from updating the edit.
    if (code == EN_UPDATE && emptied)
        g_emptiedEdit = false;
    return 1;
}

}  // namespace

// Serves the track bar's record and the edit's through isEdit: the track bar answers to scrolling,
// the edit to its notifications.
LRESULT CALLBACK CmnTrackBarEditProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    const bool scroll = message == WM_HSCROLL || message == WM_VSCROLL;
    if (!scroll && message != WM_COMMAND && message != SheetMsg::InitControl && message != SheetMsg::RefreshControl)
        return 0;
    ControlCall call;
    if (!LoadSettingCall(dialog, message, wParam, lParam, &call))
        return 0;
    const bool isEdit = HasClass(call.control, u"Edit");
    if (message == SheetMsg::InitControl) {
        if (!isEdit)
            InitTrackBar(call);
        return 0;
    }
    if (message == SheetMsg::RefreshControl)
        return Refresh(call, isEdit);
    if (scroll) {
        // Codes above TB_THUMBTRACK, such as TB_ENDTRACK, are ignored; the position was stored by
        // the codes before them.
        if (isEdit || LOWORD(wParam) > TB_THUMBTRACK)
            return 0;
        const auto value = static_cast<INT>(SendMessageW(call.control, TBM_GETPOS, 0, 0));
        // Stored before the edit is rewritten, so the EN_UPDATE this can raise finds typed equal
        // to stored and CommitTyped returns early.
        if (call.sheet->table != nullptr)
            call.sheet->table->SetCurrentDword(FirstSetting(call.record), static_cast<DWORD>(value));
        if (HWND edit = FindPartner(call, u"Edit")) {
            WCHAR text[kFixedPointChars];
            FormatSettingValue(call.definition, value, text);
            SetWindowTextW(edit, text);
        }
        return 1;
    }
    const UINT code = HIWORD(wParam);
    if (!isEdit || (code != EN_KILLFOCUS && code != EN_UPDATE))
        return 1;
    return CommitTyped(call, code);
}
