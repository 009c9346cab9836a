// Edit: numbers with decimals, strings and binary text; typed characters filtered by CharType.
#include <imm.h>

#include "common/devmode/setting_block.h"
#include "common/devmode/setting_table.h"
#include "common/services/codecs.h"
#include "ui/controls/edit_subclass.h"
#include "ui/controls/entry_common.h"
#include "ui/controls/type_handlers.h"

namespace {

constexpr int kShownChars = 64;     // of a binary text
constexpr int kReadBackChars = 128;
// Up to 63 characters and the terminator. At two bytes each in a double-byte code page that makes
// 126 + 1 bytes, which fits kBinaryBytes.
constexpr int kTypedChars = 64;
constexpr int kBinaryBytes = 128;   // a binary text with its terminator

bool IsTextSetting(const FunctionData* definition)
{
    const auto type = static_cast<SettingType>(definition->type);
    return type == SettingType::String || type == SettingType::Binary;
}

void InitEdit(const ControlCall& call)
{
    SubclassFrameworkEdit(call.control, call.sheet);
    // Without a maxChar the edit keeps the limit it already has.
    if (call.definition->maxChar != 0)
        SendMessageW(call.control, EM_LIMITTEXT, call.definition->maxChar, 0);
    // Taking the input context away turns the input method off for numbers and for text restricted
    // to a CharType. Unrestricted text keeps it.
    if (call.definition->charType != 0 || !IsTextSetting(call.definition))
        ImmAssociateContext(call.control, nullptr);
}

// The setting as the edit shows it.
void SettingText(const ControlCall& call, WCHAR* text, int capacity)
{
    // Emptied first, so every early return below leaves a valid empty text.
    text[0] = 0;
    SettingBlock* block = CurrentBlock(call.sheet);
    const INT id = FirstSetting(call.record);
    switch (static_cast<SettingType>(call.definition->type)) {
    case SettingType::String:
        if (const WCHAR* value = block != nullptr ? GetSettingString(block, id) : nullptr)
            lstrcpynW(text, value, capacity);
        return;
    case SettingType::Binary: {
        UINT size = 0;
        const BYTE* bytes = block != nullptr ? GetSettingBinary(block, id, &size) : nullptr;
        if (bytes == nullptr)
            return;
        // The text ends at its terminator or at the end of the entry, whichever comes first.
        int length = 0;
        // The size test comes before the byte is read, so an entry without a terminator is not
        // read past its end.
        while (static_cast<UINT>(length) < size && bytes[length] != 0)
            ++length;
        const int shown = length > 0 ? MultiByteToWideChar(CP_ACP, 0, reinterpret_cast<LPCSTR>(bytes), length, text,
                                                            kShownChars)
                                     : 0;
        // The conversion was given a length without the terminator and therefore writes none. A
        // result of 0, or one that leaves no room, becomes an empty text.
        text[shown > 0 && shown < capacity ? shown : 0] = 0;
        return;
    }
    default:
        FormatSettingValue(call.definition, static_cast<INT>(CurrentDword(call.sheet, id)), text);
        return;
    }
}

LRESULT RefreshEdit(const ControlCall& call)
{
    // Options are handled in list order. Visibility rules are applied as they come, and the text
    // is written when the End option is reached.
    for (const ControlOption* option = CmnNextControlOption(call.record, nullptr); option != nullptr;
         option = CmnNextControlOption(call.record, option)) {
        ApplyRuleOption(call, option);
        if (option->type != static_cast<UINT>(ControlOptionType::End))
            continue;
        WCHAR text[kReadBackChars + 1];
        SettingText(call, text, kReadBackChars + 1);
        SetTextWhenDifferent(call.control, text, kReadBackChars);
    }
    return 1;
}

// Runs on every change and again when the focus leaves. Numbers are stored raw on EN_CHANGE, then
// clamped and put to the conflict check on EN_KILLFOCUS; strings and binary text are stored both
// times without that check.
LRESULT CommitEdit(const ControlCall& call, UINT code)
{
    WCHAR text[kTypedChars];
    ReadWindowText(call.control, text, kTypedChars);
    const INT id = FirstSetting(call.record);
    SettingTable* table = call.sheet->table;
    const FunctionData* definition = call.definition;
    if (IsNumericSetting(definition)) {
        INT value = ParseSettingText(definition, text);
        if (code == EN_CHANGE) {
            // Every value typed is kept as it stands; bounds and rules wait for the focus to leave.
            if (table != nullptr)
                table->SetCurrentDword(id, static_cast<DWORD>(value));
        } else {
            // A zero in either bound turns clamping off. With bounds 10 and 400, a typed 5 becomes
            // 10 and 900 becomes 400.
            if (definition->lower != 0 && definition->upper != 0)
                value = ClampValue(value, definition->lower, definition->upper);
            // On a refusal nothing is stored here; the edit is filled again from the table and the
            // RefreshSelf below is skipped.
            if (CheckAndStore(call, static_cast<DWORD>(value)) == 0)
                return RefreshEdit(call);
        }
    } else if (table != nullptr && table->CurrentBlock() != nullptr) {
        if (static_cast<SettingType>(definition->type) == SettingType::String) {
            table->SetCurrentString(id, text);
        } else if (static_cast<SettingType>(definition->type) == SettingType::Binary) {
            char bytes[kBinaryBytes];
            // The length -1 converts the terminator too, so "abc" is stored as 4 bytes and an
            // empty edit as 1. A failed conversion gives 0 and leaves the stored value alone.
            const int count = WideCharToMultiByte(CP_ACP, 0, text, -1, bytes, kBinaryBytes, nullptr, nullptr);
            if (count > 0)
                table->SetCurrentBinary(id, reinterpret_cast<const BYTE*>(bytes), static_cast<UINT>(count));
        }
    }
    // Refreshing waits for the focus to leave, since rewriting the text during typing would
    // disturb a half-typed number such as "1.".
    if (code == EN_KILLFOCUS)
        RefreshSelf(call);
    return 1;
}

}  // namespace

LRESULT CALLBACK CmnEditProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Other messages are turned away before the control lookup, which reads wParam and lParam
    // according to the message.
    if (message != WM_COMMAND && message != SheetMsg::InitControl && message != SheetMsg::RefreshControl)
        return 0;
    ControlCall call;
    if (!LoadSettingCall(dialog, message, wParam, lParam, &call))
        return 0;
    if (message == SheetMsg::InitControl) {
        InitEdit(call);
        return 0;
    }
    if (message == SheetMsg::RefreshControl)
        return RefreshEdit(call);
    const UINT code = HIWORD(wParam);
    // Other notifications of a known control are answered with 1 and change nothing.
    if (code != EN_CHANGE && code != EN_KILLFOCUS)
        return 1;
    return CommitEdit(call, code);
}
