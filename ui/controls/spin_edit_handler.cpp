// Spin edit: an edit and an up-down over one setting; the two records share the type.
#include <commctrl.h>

#include "common/devmode/setting_table.h"
#include "common/services/codecs.h"
#include "ui/controls/entry_common.h"
#include "ui/controls/type_handlers.h"

namespace {

constexpr int kShownChars = 16;
constexpr int kTypedChars = 64;

// With always false the text goes through SetTextWhenDifferent, so a refresh need not rewrite an
// edit that already shows the value; rewriting would reset its caret.
void ShowValue(HWND edit, const FunctionData* definition, INT value, bool always)
{
    WCHAR text[kFixedPointChars];
    FormatSettingValue(definition, value, text);
    if (always)
        SetWindowTextW(edit, text);
    else
        SetTextWhenDifferent(edit, text, kShownChars);
}

// Serves both records: the edit gets formatted text, the up-down the raw number. Either is updated
// at the End option, once the options before it have been applied.
LRESULT Refresh(const ControlCall& call, bool isEdit)
{
    for (const ControlOption* option = CmnNextControlOption(call.record, nullptr); option != nullptr;
         option = CmnNextControlOption(call.record, option)) {
        ApplyRuleOption(call, option);
        if (option->type != static_cast<UINT>(ControlOptionType::End))
            continue;
        const auto value = static_cast<INT>(CurrentDword(call.sheet, FirstSetting(call.record)));
        if (isEdit)
            ShowValue(call.control, call.definition, value, false);
        else
            SendMessageW(call.control, UDM_SETPOS32, 0, value);
    }
    return 1;
}

// Runs when the edit loses focus: parse, bound, check and store, then bring both controls in line
// with the stored value.
LRESULT CommitTyped(const ControlCall& call)
{
    WCHAR text[kTypedChars];
    ReadWindowText(call.control, text, kTypedChars);
    INT value = ParseSettingText(call.definition, text);
    // Lower and upper both 0 means no bounds. With 0 to 100, a typed 500 becomes 100; with 0 to 0
    // it stays 500.
    if (call.definition->lower != 0 || call.definition->upper != 0)
        value = ClampValue(value, call.definition->lower, call.definition->upper);
    // A refused value ends here, before the refresh and before the up-down is moved.
    if (CheckAndStore(call, static_cast<DWORD>(value)) == 0)
        return 1;
    RefreshSelf(call);
    // The up-down keeps its own position, so it must be given the typed value or the next arrow
    // click would count from the old one.
    if (HWND upDown = FindPartner(call, u"msctls_updown32"))
        SendMessageW(upDown, UDM_SETPOS32, 0, value);
    return 1;
}

}  // namespace

// Called for the edit's record and the up-down's alike; isEdit decides which branches apply.
// Scrolling belongs to the up-down, WM_COMMAND to the edit.
LRESULT CALLBACK CmnSpinEditProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    const bool scroll = message == WM_HSCROLL || message == WM_VSCROLL;
    if (!scroll && message != WM_COMMAND && message != SheetMsg::InitControl && message != SheetMsg::RefreshControl)
        return 0;
    ControlCall call;
    if (!LoadSettingCall(dialog, message, wParam, lParam, &call))
        return 0;
    const bool isEdit = HasClass(call.control, u"Edit");
    if (message == SheetMsg::InitControl) {
        if (isEdit)
            return 1;
        // An up-down that already has a buddy window keeps it.
        if (SendMessageW(call.control, UDM_GETBUDDY, 0, 0) == 0) {
            if (HWND edit = FindPartner(call, u"Edit"))
                SendMessageW(call.control, UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit), 0);
        }
        SendMessageW(call.control, UDM_SETRANGE32, static_cast<WPARAM>(call.definition->lower), call.definition->upper);
        return 1;
    }
    if (message == SheetMsg::RefreshControl)
        return Refresh(call, isEdit);
    if (scroll) {
        // Codes above SB_THUMBTRACK, such as SB_ENDSCROLL, bring no new position to store.
        if (isEdit || LOWORD(wParam) > SB_THUMBTRACK)
            return 0;
        // Dragging stores at once; the rules are asked when the value is typed.
        const auto value = static_cast<INT>(SendMessageW(call.control, UDM_GETPOS32, 0, 0));
        if (call.sheet->table != nullptr)
            call.sheet->table->SetCurrentDword(FirstSetting(call.record), static_cast<DWORD>(value));
        // The edit is written directly because this path sends no refresh.
        if (HWND edit = FindPartner(call, u"Edit"))
            ShowValue(edit, call.definition, value, true);
        return 1;
    }
    // Only leaving the edit commits, so half-typed numbers are never stored from here.
    if (!isEdit || HIWORD(wParam) != EN_KILLFOCUS)
        return 0;
    return CommitTyped(call);
}
