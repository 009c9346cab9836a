// Length edits and their up-downs in the user's unit (inches in letter countries, else
// millimetres), kept in tenths of mm; and the unit labels beside them.
#include "ui/features/page_handlers.h"

#include <commctrl.h>

#include <algorithm>
#include <climits>

#include "common/services/codecs.h"
#include "ui/controls/handler_common.h"
#include "ui/controls/type_handlers.h"
#include "ui/features/custom_paper.h"
#include "ui/features/model_hooks.h"

namespace {

// Shows and edits a length setting through an edit and its up-down, converting between the stored
// unit and the displayed one on every pass. UnitValueEditProc sends a refresh to Refresh, an edit
// losing focus to CommitTyped and an arrow click to Step. The last two store through
// CheckAndStore, refresh the partner control if that succeeded and then refresh their own control.
// The unit is asked for on each call and not kept.
constexpr int kTypedChars = 64;   // 63 characters read

struct Unit {
    BOOL inches;
    int decimals;
};

Unit UserUnit()
{
    const BOOL inches = IsLetterCountry();
    return {inches, inches ? 2 : 1};
}

INT ToDisplay(INT tenths, const Unit& unit)
{
    // 2540 tenths of a millimetre are 10 inches and so 1000 in display units; in millimetres the
    // number is unchanged.
    return unit.inches ? TenthsToHundredths(tenths) : tenths;
}

INT FromDisplay(int64_t value, const Unit& unit)
{
    return unit.inches ? HundredthsToTenths(value) : static_cast<INT>(std::clamp<int64_t>(value, INT_MIN, INT_MAX));
}

// Two zero bounds mean that the setting has no limits, not that only 0 is allowed.
bool HasBounds(const FunctionData* definition)
{
    return definition->lower != 0 || definition->upper != 0;
}

// Without `always` the text is set only when it differs from what the edit shows.
void ShowText(HWND edit, INT display, const Unit& unit, bool always)
{
    WCHAR text[kFixedPointChars];
    FormatFixedPoint(text, display, unit.decimals);
    if (always)
        SetWindowTextW(edit, text);
    else
        SetTextWhenDifferent(edit, text, kTypedChars);
}

// The request goes to the dialog with the partner's control id, so the partner is refreshed by its
// own handler.
void RefreshPartner(const ControlCall& call, HWND partner)
{
    SendMessageW(call.dialog, SheetMsg::RefreshControl, static_cast<WPARAM>(GetDlgCtrlID(partner)),
                 reinterpret_cast<LPARAM>(call.sheet));
}

LRESULT Refresh(const ControlCall& call)
{
    for (const ControlOption* option = CmnNextControlOption(call.record, nullptr); option != nullptr;
         option = CmnNextControlOption(call.record, option))
        ApplyRuleOption(call, option);
    // The value is read only after all options of the record have been applied.
    const Unit unit = UserUnit();
    const INT display = ToDisplay(static_cast<INT>(CurrentDword(call.sheet, FirstSetting(call.record))), unit);
    if (HasClass(call.control, u"Edit"))
        ShowText(call.control, display, unit, false);
    else if (HasClass(call.control, u"msctls_updown32"))
        SendMessageW(call.control, UDM_SETPOS32, 0, display);
    return 1;
}

// The typed length, bounded and checked; text that is no number is refused (the stored value shows again).
LRESULT CommitTyped(const ControlCall& call)
{
    const Unit unit = UserUnit();
    WCHAR text[kTypedChars];
    ReadWindowText(call.control, text, kTypedChars);
    int64_t typed = 0;
    if (ReadDisplayValue(text, unit.inches, &typed)) {
        INT value = FromDisplay(typed, unit);
        // std::clamp needs its lower limit first, and the definition may hold the two in either
        // order, hence the min and max. The comparison is made in stored units, after the
        // conversion.
        if (HasBounds(call.definition))
            value = std::clamp(value, std::min(call.definition->lower, call.definition->upper),
                               std::max(call.definition->lower, call.definition->upper));
        // The partner is updated only if the value was accepted. Otherwise only the edit is
        // refreshed, which replaces the typed text.
        if (CheckAndStore(call, static_cast<DWORD>(value)) != 0) {
            if (HWND upDown = FindPartner(call, u"msctls_updown32")) {
                SendMessageW(upDown, UDM_SETPOS, 0, MAKELPARAM(ToDisplay(value, unit), 0));
                RefreshPartner(call, upDown);
            }
        }
    }
    RefreshSelf(call);
    return 1;
}

// One arrow step in display units; past either bound the value wraps to the other.
LRESULT Step(const ControlCall& call, const NMUPDOWN* step)
{
    const Unit unit = UserUnit();
    HWND edit = FindPartner(call, u"Edit");
    int64_t d = ToDisplay(static_cast<INT>(CurrentDword(call.sheet, FirstSetting(call.record))), unit);
    // A readable number in the edit takes precedence over the stored value, so a step continues
    // from what the user has typed but not yet committed.
    if (edit != nullptr) {
        WCHAR text[kTypedChars];
        ReadWindowText(edit, text, kTypedChars);
        int64_t typed = 0;
        if (ReadDisplayValue(text, unit.inches, &typed))
            d = typed;
    }
    if (HasBounds(call.definition)) {
        const INT lower = std::min(call.definition->lower, call.definition->upper);
        const INT upper = std::max(call.definition->lower, call.definition->upper);
        // In inches the bounds are rounded inward, so a displayed value within them does not
        // convert to a length outside the setting's range. A lower bound of 1000 tenths is 393.7
        // hundredths and becomes 394.
        const int64_t lo = unit.inches ? TenthsToHundredthsUp(lower) : lower;
        const int64_t hi = unit.inches ? TenthsToHundredthsDown(upper) : upper;
        auto wrap = [lo, hi](int64_t v) { return v > hi ? lo : (v < lo ? hi : v); };
        // The inner wrap brings the starting value into range before the step is added. With
        // bounds 100 and 500, stepping up from 500 gives 100, while a typed 700 first becomes 100
        // and then 101.
        d = wrap(wrap(d) + step->iDelta);
    }
    const INT display = static_cast<INT>(std::clamp<int64_t>(d, INT_MIN, INT_MAX));
    if (CheckAndStore(call, static_cast<DWORD>(FromDisplay(display, unit))) != 0 && edit != nullptr) {
        // Written without a comparison so that the edit shows the stepped value before its own
        // refresh is requested.
        ShowText(edit, display, unit, true);
        RefreshPartner(call, edit);
    }
    RefreshSelf(call);
    // The step is this handler's: the up-down must not move (and rewrite its buddy) itself.
    SetWindowLongPtrW(call.dialog, DWLP_MSGRESULT, TRUE);
    return 1;
}

}  // namespace

LRESULT CALLBACK UnitValueEditProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == SheetMsg::InitControl)
        return CmnSpinEditProc(dialog, message, wParam, lParam);
    if (message != SheetMsg::RefreshControl && message != WM_COMMAND && message != WM_NOTIFY)
        return 0;
    ControlCall call;
    if (!LoadSettingCall(dialog, message, wParam, lParam, &call))
        return 0;
    if (message == SheetMsg::RefreshControl)
        return Refresh(call);
    const bool isEdit = HasClass(call.control, u"Edit");
    // Typing is committed when the edit loses focus, not at each keystroke, so half-typed numbers
    // are not checked or stored.
    if (message == WM_COMMAND)
        return isEdit && HIWORD(wParam) == EN_KILLFOCUS ? CommitTyped(call) : 0;
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (isEdit || header == nullptr || header->code != UDN_DELTAPOS || !HasClass(call.control, u"msctls_updown32"))
        return 0;
    return Step(call, reinterpret_cast<const NMUPDOWN*>(lParam));
}

LRESULT CALLBACK UnitLabelProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != SheetMsg::InitControl)
        return CmnStaticTextProc(dialog, message, wParam, lParam);
    ControlCall call;
    if (!LoadControlCall(dialog, message, wParam, lParam, &call))
        return 0;
    // In other countries the label's text is left as it is.
    if (IsLetterCountry())
        SetWindowTextW(call.control, u"inch");
    return 1;
}
