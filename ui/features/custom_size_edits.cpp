// The size edits of the user-defined size and custom paper dialogs, and their limit texts:
// lengths kept in tenths of mm, shown and typed in the unit their record names.
#include "ui/features/page_handlers.h"

#include <cstring>

#include "common/database/definition_views.h"
#include "common/devmode/setting_block.h"
#include "common/devmode/setting_table.h"
#include "common/services/codecs.h"
#include "common/services/resources.h"
#include "ui/controls/handler_common.h"
#include "ui/controls/type_handlers.h"
#include "ui/features/custom_paper.h"

namespace {

// Handles the messages of edits that hold a length and of the texts that show its limits. Each
// handled message is first loaded into a ControlCall, from which the record's options, the setting
// and the unit are read. A refresh formats the stored tenths of mm for display. Typing takes the
// opposite path: the text is parsed, the block is marked changed while the user types, and the
// value is stored only when the focus leaves. The unit is read again for each message, so nothing
// here has to be reset when it changes.
constexpr int kSizeTextChars = 16;   // 15 characters read and compared
constexpr int kMessageChars = 128;

// Walks the record's options from the start, so the first one of the type wins when there are
// several. The result is null when the list ends without a match.
const ControlOption* FindOption(const ResourceData* record, UINT type)
{
    for (const ControlOption* option = CmnNextControlOption(record, nullptr); option != nullptr;
         option = CmnNextControlOption(record, option))
        if (option->type == type)
            return option;
    return nullptr;
}

// The unit the record's unit setting chooses in the current block; millimetres without one.
BOOL UnitIsInches(const ControlCall& call)
{
    INT unitSetting = 0;
    if (!OptionValue(FindOption(call.record, kUnitSettingOption), 0, &unitSetting) ||
        CurrentBlock(call.sheet) == nullptr)
        return FALSE;
    return CurrentDword(call.sheet, unitSetting) != 0;
}

// Only picks the range message for a refused text: any id other than these two gets the length
// message.
bool IsWidthEdit(UINT id)
{
    return id == 1388 || id == 1406;
}

// Leaves out the edit's own id, because a refresh sent to itself would reformat the text while the
// user is still typing.
void RefreshDependents(const ControlCall& call)
{
    for (UINT i = 0; i < call.definition->dependentCount; ++i)
        if (call.definition->dependents[i] != call.id)
            SendMessageW(call.dialog, SheetMsg::RefreshControl, call.definition->dependents[i],
                         reinterpret_cast<LPARAM>(call.sheet));
}

LRESULT RefreshSize(const ControlCall& call)
{
    for (const ControlOption* option = CmnNextControlOption(call.record, nullptr); option != nullptr;
         option = CmnNextControlOption(call.record, option))
        ApplyRuleOption(call, option);
    WCHAR text[kFixedPointChars];
    FormatDisplayLength(text, static_cast<INT>(CurrentDword(call.sheet, FirstSetting(call.record))),
                        UnitIsInches(call), call.definition);
    // Setting an edit's text raises EN_CHANGE, which comes back through TypedSize, so an equal
    // text is best left alone.
    SetTextWhenDifferent(call.control, text, kSizeTextChars - 1);
    return 1;
}

// EN_CHANGE only marks and refreshes, while EN_KILLFOCUS refuses, clamps and stores. A half-typed
// number is therefore never corrected under the user's hands.
LRESULT TypedSize(const ControlCall& call, UINT code)
{
    WCHAR text[kSizeTextChars];
    ReadWindowText(call.control, text, kSizeTextChars);
    const BOOL inches = UnitIsInches(call);
    INT typed = 0;
    const bool number = ReadTypedLength(text, inches, &typed) != FALSE;
    if (code == EN_CHANGE) {
        SettingBlock* block = CurrentBlock(call.sheet);
        if (number && block != nullptr) {
            INT stored = static_cast<INT>(CurrentDword(call.sheet, FirstSetting(call.record)));
            // A typed inch value has only hundredths, so the stored value gets the same rounding
            // before the comparison. For example, 2970 tenths of mm shows as 11.69 inches, which
            // converts back to 2969; compared with the raw 2970, an untouched text would count as
            // a change.
            if (inches)
                stored = HundredthsToTenths(TenthsToHundredths(stored));
            if (stored != typed)
                block->flags |= kSettingBlockChanged;
        }
        RefreshDependents(call);
        return 1;
    }
    if (!number) {
        // Text that is no length is refused; the stored value shows again.
        ShowCustomPaperMessage(call.dialog, call.sheet, IsWidthEdit(call.id) ? kWidthRangeMessage : kLengthRangeMessage);
        return RefreshSelf(call);
    }
    // Two zero limits mean that the definition has no range. Otherwise a value outside is moved to
    // the nearer limit: with limits 900 and 3000, a typed 3200 is stored as 3000.
    if (call.definition->lower != 0 || call.definition->upper != 0)
        typed = typed < call.definition->lower ? call.definition->lower
                                               : (typed > call.definition->upper ? call.definition->upper : typed);
    CheckAndStore(call, static_cast<DWORD>(typed));
    // Showing the setting again replaces the typed text with the value as stored, including any
    // clamping.
    return RefreshSelf(call);
}

}  // namespace

// Reads one INT from record 0 of the selected limit set, counting fields from zero. The size check
// needs the whole field inside the record: field 6 requires 28 bytes. On FALSE the value is left
// unwritten, so callers supply their own fallback.
BOOL GetCustomSizeLimit(SheetContext* sheet, UINT field, INT* value)
{
    FixedDataView view = FixedDataView::ForSet(sheet->printer, sheet->printerInfo, kSizeLimitSet);
    const FixedDataSet* set = view.Selected();
    const BYTE* record = view.Find(0);
    if (set == nullptr || record == nullptr || set->recordSize < (field + 1) * sizeof(INT))
        return FALSE;
    std::memcpy(value, record + field * sizeof(INT), sizeof(*value));
    return TRUE;
}

void ShowCustomPaperMessage(HWND owner, SheetContext* sheet, UINT stringId)
{
    WCHAR text[kMessageChars] = {};
    // Without a string module the zeroed buffer stays a valid empty text, and the box still
    // appears. The null caption below gives it the system's default error title.
    if (sheet->stringModule != nullptr)
        LoadStringInUserLanguage(sheet->stringModule, stringId, text, kMessageChars);
    MessageBoxW(owner, text, nullptr, MB_OK | MB_ICONEXCLAMATION);
}

LRESULT CALLBACK CustomSizeValueProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    ControlCall call;
    if (message != WM_COMMAND && message != SheetMsg::RefreshControl)
        return CmnEditProc(dialog, message, wParam, lParam);
    if (!LoadSettingCall(dialog, message, wParam, lParam, &call))
        return 0;
    if (message == SheetMsg::RefreshControl)
        return RefreshSize(call);
    const UINT code = HIWORD(wParam);
    // Other edit notifications, such as EN_SETFOCUS, end here without reading or storing anything.
    if (code != EN_CHANGE && code != EN_KILLFOCUS)
        return 0;
    return TypedSize(call, code);
}

// The options may come in any order, so the loop only collects the unit and the field; the limit
// is read and formatted after it.
LRESULT CALLBACK CustomSizeEditProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != SheetMsg::RefreshControl)
        return CmnStaticTextProc(dialog, message, wParam, lParam);
    ControlCall call;
    if (!LoadControlCall(dialog, message, wParam, lParam, &call))
        return 0;
    BOOL inches = FALSE;
    UINT field = 0;
    for (const ControlOption* option = CmnNextControlOption(call.record, nullptr); option != nullptr;
         option = CmnNextControlOption(call.record, option)) {
        ApplyRuleOption(call, option);
        INT value = 0;
        if (option->type == kUnitSettingOption && OptionValue(option, 0, &value))
            inches = CurrentBlock(call.sheet) != nullptr && CurrentDword(call.sheet, value) != 0;
        if (option->type == kSizeLimitOption && OptionValue(option, 0, &value) && value >= 0 && value <= 3) {
            // Maps option values 0 to 3 to fields of the limit record: 0 gives field 2 and 3 gives
            // field 5. Field 0 is not in the table, so it can mean that no limit option was found.
            static const UINT kFields[4] = {2, 6, 1, 5};
            field = kFields[value];
        }
    }
    INT limit = 0;
    if (field != 0 && !GetCustomSizeLimit(call.sheet, field, &limit))
        limit = 0;
    // Smallest limits round up and the others down, so that a shown inch limit lies within the
    // range when typed. A minimum of 900 tenths of mm is 3.543 inches: 3.55 is accepted, while
    // 3.54 would be about 899 and too small.
    const bool smallest = field == 5 || field == 6;
    WCHAR text[kFixedPointChars];
    if (!inches)
        FormatFixedPoint(text, limit, 1);
    else
        FormatFixedPoint(text, smallest ? TenthsToHundredthsUp(limit) : TenthsToHundredthsDown(limit), 2);
    SetWindowTextW(call.control, text);
    return 1;
}
