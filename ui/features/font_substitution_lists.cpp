// The two lists of dialog 10025: the screen's TrueType faces (1363, its selection kept in
// setting 400) and the printer's resident fonts offered for substitution (1365, first the
// none entry), whose choice edits the face's class-5 block directly.
#include <commctrl.h>

#include "common/constraints/sheet_context.h"
#include "common/database/definition_views.h"
#include "common/database/setting_ids.h"
#include "common/devmode/setting_block.h"
#include "common/devmode/setting_table.h"
#include "common/services/memory.h"
#include "common/services/resources.h"
#include "ui/controls/handler_common.h"
#include "ui/controls/page_framework.h"
#include "ui/features/font_substitution.h"
#include "ui/features/page_handlers.h"
#include "ui/features/resident_fonts.h"

namespace {

// Runs the two linked lists of the font-substitution dialog. Choosing a face in the first list
// stores its name in the current setting block; the second list reads that name to find the face's
// substitution block, shows its font and edits the block when the user picks another. On refresh
// both lists restore their selection from the stored settings. The second list needs its none
// entry at position 0 and the offered fonts after it in table order, since stored table indexes
// are turned into list positions by counting.
constexpr int kWarningChars = 256;
constexpr int kCaptionChars = 32;
constexpr DWORD kNoDeviceFont = 0xFFFFFFFF;

INT Id(SettingId id)
{
    return static_cast<INT>(id);
}

// The face last chosen in list 1363 (setting 400 of the current block), or NULL when none.
const WCHAR* SelectedFace(SheetContext* sheet)
{
    // A missing block, a missing string and an empty string all give NULL, so callers have one
    // case to test.
    SettingBlock* current = CurrentBlock(sheet);
    const WCHAR* face = current != nullptr ? GetSettingString(current, Id(SettingId::FontSubstitutionSelection)) : nullptr;
    return face != nullptr && face[0] != 0 ? face : nullptr;
}

// The entry's text when it fits `capacity` characters with its NUL; false otherwise.
bool EntryText(HWND list, LRESULT index, WCHAR* text, int capacity)
{
    const LRESULT length = SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    // LB_GETTEXTLEN leaves out the NUL, so with a capacity of 32 a text of 31 characters fits and
    // one of 32 is refused before LB_GETTEXT could overrun the buffer.
    if (index < 0 || length < 0 || length >= capacity)
        return false;
    return SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text)) >= 0;
}

void NoneText(SheetContext* sheet, WCHAR* text)
{
    // Emptied first, so the buffer is a valid string even if the load writes nothing. It must have
    // room for kNoneTextChars characters.
    text[0] = 0;
    LoadStringInUserLanguage(sheet->stringModule, kNoSubstitutionText, text, kNoneTextChars);
}

// Walks the control's options: rules applied, then `atEnd` at the closing empty option.
template <typename AtEnd>
void RefreshWithOptions(const ControlCall& call, AtEnd atEnd)
{
    // The selection is restored only from the closing option, after the rules listed before it; a
    // control whose options lack that entry keeps the selection it has.
    for (const ControlOption* option = CmnNextControlOption(call.record, nullptr); option != nullptr;
         option = CmnNextControlOption(call.record, option)) {
        if (option->type == static_cast<UINT>(ControlOptionType::VisibilityRule))
            CmnApplyControlRule(call.control, option, call.record, call.sheet);
        else if (option->type == static_cast<UINT>(ControlOptionType::End))
            atEnd();
    }
}

void SelectFaceEntry(const ControlCall& call)
{
    const WCHAR* face = SelectedFace(call.sheet);
    if (face == nullptr) {
        // An index of -1 removes the selection from a list box.
        SendMessageW(call.control, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
        return;
    }
    const LRESULT count = SendMessageW(call.control, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        WCHAR text[kFontNameChars] = {};
        // An entry too long for the buffer is passed over. If no entry equals the stored face, the
        // present selection stays.
        if (EntryText(call.control, i, text, kFontNameChars) && lstrcmpW(text, face) == 0) {
            SendMessageW(call.control, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
            return;
        }
    }
}

// List position of the flagged record at table index `value`; -1 when it is no flagged record.
LRESULT PositionOfValue(const ResidentFontTable* fonts, DWORD value)
{
    LRESULT position = 0;
    for (UINT i = 0; fonts != nullptr && i < fonts->count; ++i) {
        if ((fonts->records[i].flags & kResidentOfferedForSubstitution) == 0)
            continue;
        // Counted before the comparison because position 0 belongs to the none entry. With records
        // 0, 2 and 3 flagged, table index 2 gives position 2, and index 1 gives -1 because its
        // record is skipped.
        ++position;
        if (i == value)
            return position;
    }
    return -1;
}

void SelectDeviceFontEntry(const ControlCall& call)
{
    const WCHAR* face = SelectedFace(call.sheet);
    HWND faces = GetDlgItem(call.dialog, static_cast<int>(kTrueTypeFaceList));
    // A stored face is not enough: the face list must also show a selection, or the font shown
    // here would belong to no visible face.
    if (face == nullptr || faces == nullptr || SendMessageW(faces, LB_GETCURSEL, 0, 0) < 0) {
        SendMessageW(call.control, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
        return;
    }
    SettingBlock* block = FindFontSubstitution(call.sheet, face);
    const DWORD value = block != nullptr ? GetSettingDword(block, SettingId::FontSubRecValue) : kNoDeviceFont;
    // A face without a block and a block holding 0xFFFFFFFF both show the none entry.
    const LRESULT position = value == kNoDeviceFont ? 0 : PositionOfValue(SheetResidentFonts(call.sheet), value);
    // A stored index that is no longer an offered font gives -1, and the selection is left as it
    // is.
    if (position >= 0)
        SendMessageW(call.control, LB_SETCURSEL, static_cast<WPARAM>(position), 0);
}

// MessageBoxW returns only when the user closes it, so ApplyChoice stores the mapping after the
// warning has been read.
void Warn(HWND dialog, SheetContext* sheet, UINT stringId)
{
    WCHAR text[kWarningChars] = {};
    WCHAR caption[kCaptionChars] = {};
    LoadStringInUserLanguage(sheet->stringModule, stringId, text, kWarningChars);
    LoadStringInUserLanguage(sheet->stringModule, kFontWarningCaption, caption, kCaptionChars);
    MessageBoxW(dialog, text, caption, MB_ICONEXCLAMATION);
}

// The mapping can print badly: a double-byte face on a font without the double-byte encoding,
// or a pitch that differs. The user is told; the mapping is kept.
void WarnAboutMismatch(HWND dialog, SheetContext* sheet, const ResidentFontTable* fonts, LPCWSTR face, LPCWSTR font)
{
    // Query 2 asks about double-byte support and query 1 below about pitch. The tests are
    // independent, so one choice can bring up both warnings in turn.
    if (EnumScreenFonts(dialog, face, 2) == 1 && QueryResidentFont(dialog, fonts, font, 2) == 0)
        Warn(dialog, sheet, kDoubleByteMismatchWarning);
    if (EnumScreenFonts(dialog, face, 1) != QueryResidentFont(dialog, fonts, font, 1))
        Warn(dialog, sheet, kPitchMismatchWarning);
}

// Stores the font picked for the selected face: it adds a block, changes the existing one or
// removes it. The table's block is edited directly, without a SetCurrent call.
void ApplyChoice(const ControlCall& call)
{
    const WCHAR* face = SelectedFace(call.sheet);
    const LRESULT index = SendMessageW(call.control, LB_GETCURSEL, 0, 0);
    WCHAR text[kNoneTextChars] = {};
    // The buffer takes the longer none text, since either kind of entry may be selected.
    if (face == nullptr || !EntryText(call.control, index, text, kNoneTextChars))
        return;
    WCHAR none[kNoneTextChars] = {};
    NoneText(call.sheet, none);
    const ResidentFontTable* fonts = SheetResidentFonts(call.sheet);
    // The none entry is known by its text, so it must be loaded here just as it was when the list
    // was filled.
    const bool chosen = lstrcmpW(text, none) != 0;
    if (chosen)
        WarnAboutMismatch(call.dialog, call.sheet, fonts, face, text);
    const INT value = FindOfferedResidentFont(fonts, text);
    SettingTable* table = call.sheet->table;
    SettingBlock* block = FindFontSubstitution(call.sheet, face);
    if (block == nullptr) {
        // A face without a block already prints as TrueType, so choosing none needs no new one.
        if (!chosen)
            return;
        block = BuildSettingBlock(call.sheet->definitions, kCategoryFontSubstitution, 0);
        if (block == nullptr)
            return;
        SetSettingString(block, Id(SettingId::FontSubRecFace), face);
        SetSettingString(block, Id(SettingId::FontSubRecPrinterFont), text);
        SetSettingDword(block, SettingId::FontSubRecValue, static_cast<DWORD>(value));
        // The table holds the block only when AddBlock returns 1; otherwise it still belongs to
        // this method and has to be freed.
        if (table->AddBlock(block, nullptr, 0) != 1)
            MemFree(block);
        return;
    }
    // From here on the face has a block, which is changed in place, so a second choice does not
    // add a duplicate for the same face.
    if (chosen) {
        SetSettingString(block, Id(SettingId::FontSubRecPrinterFont), text);
        SetSettingDword(block, SettingId::FontSubRecValue, static_cast<DWORD>(value));
    } else if (FindOfferedResidentFont(fonts, face) >= 0) {
        // A device font of the face's own name would be used otherwise: the table says no.
        SetSettingString(block, Id(SettingId::FontSubRecPrinterFont), none);
        SetSettingDword(block, SettingId::FontSubRecValue, kNoDeviceFont);
    } else {
        // No offered font bears the face's name, so no entry is needed to block one, and a missing
        // block already reads as none. The pointer must not be used after this.
        table->RemoveBlock(block);
    }
}

}  // namespace

LRESULT CALLBACK TrueTypeFontListProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    ControlCall call;
    if (!LoadControlCall(dialog, message, wParam, lParam, &call) || call.control == nullptr)
        return 0;
    switch (message) {
    case SheetMsg::InitControl: {
        SendMessageW(call.control, LB_RESETCONTENT, 0, 0);
        HDC dc = GetDC(call.control);
        if (dc != nullptr) {
            // With a null family name the call enumerates one font of each family, and the
            // callback receives the list handle through its last argument.
            EnumFontFamiliesW(dc, nullptr, AddTrueTypeFaceProc, reinterpret_cast<LPARAM>(call.control));
            ReleaseDC(call.control, dc);
        }
        return 0;
    }
    case SheetMsg::RefreshControl:
        RefreshWithOptions(call, [&] { SelectFaceEntry(call); });
        return 0;
    case WM_COMMAND: {
        if (HIWORD(wParam) != LBN_SELCHANGE || CurrentBlock(call.sheet) == nullptr)
            return 0;
        WCHAR text[kFontNameChars] = {};
        // A name of 32 characters or more does not fit and is not stored, so the earlier choice
        // stays in the setting.
        if (!EntryText(call.control, SendMessageW(call.control, LB_GETCURSEL, 0, 0), text, kFontNameChars))
            return 0;
        // Returns 1 only when the table reports a change; choosing the stored face again gives 0.
        return call.sheet->table->SetCurrentString(Id(SettingId::FontSubstitutionSelection), text) == kSettingChanged
                   ? 1
                   : 0;
    }
    default:
        return 0;
    }
}

LRESULT CALLBACK FontSubstitutionListProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    ControlCall call;
    if (!LoadControlCall(dialog, message, wParam, lParam, &call) || call.control == nullptr)
        return 0;
    switch (message) {
    case SheetMsg::InitControl: {
        SendMessageW(call.control, LB_RESETCONTENT, 0, 0);
        WCHAR none[kNoneTextChars] = {};
        NoneText(call.sheet, none);
        // Must be the first entry: SelectDeviceFontEntry uses position 0 for it, and
        // PositionOfValue starts counting after it.
        SendMessageW(call.control, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(none));
        const ResidentFontTable* fonts = SheetResidentFonts(call.sheet);
        // Uses the same flag and order as PositionOfValue. The list must not have the LBS_SORT
        // style, as LB_ADDSTRING would then sort the names and the computed positions would select
        // the wrong font.
        for (UINT i = 0; fonts != nullptr && i < fonts->count; ++i) {
            if ((fonts->records[i].flags & kResidentOfferedForSubstitution) != 0)
                SendMessageW(call.control, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(fonts->records[i].name));
        }
        return 0;
    }
    case SheetMsg::RefreshControl:
        RefreshWithOptions(call, [&] { SelectDeviceFontEntry(call); });
        return 0;
    case WM_COMMAND:
        // ApplyChoice uses the table without testing it, so the check is made here.
        if (HIWORD(wParam) == LBN_SELCHANGE && call.sheet->table != nullptr)
            ApplyChoice(call);
        // Returns 0 even after a block was changed, unlike the face list, which returns 1 for a
        // change.
        return 0;
    default:
        return 0;
    }
}
