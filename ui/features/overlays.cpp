// Overlays at print time: the page-range text, the records sent at the job's first page,
// the one-page test print, and the slot compaction and list text of the sheet.
#include "ui/features/overlays.h"

#include <winddiui.h>

#include <cstring>
#include <optional>
#include <type_traits>

#include "common/constraints/sheet_context.h"
#include "common/database/constant_view.h"
#include "common/database/definition_views.h"
#include "common/database/driver_file_table.h"
#include "common/database/file_list.h"
#include "common/database/function_definition.h"
#include "common/database/hook_registry.h"
#include "common/database/printer_info_ids.h"
#include "common/devmode/devmode_holder.h"
#include "common/devmode/private_devmode.h"
#include "common/devmode/setting_block.h"
#include "common/devmode/setting_table.h"
#include "common/services/memory.h"
#include "common/services/private_escapes.h"
#include "common/services/resources.h"
#include "common/services/system_wrappers.h"
#include "common/stores/setting_store.h"
#include "ui/entry/document_record.h"
#include "ui/features/feature_hooks.h"

namespace {

// Marks that the last piece was a finished range such as "3-7". Parsed page numbers are never
// negative, so -1 cannot be mistaken for a page.
constexpr INT kClosedRange = -1;
constexpr int kMessageChars = 256;

bool IsDigit(WCHAR c)
{
    return c >= u'0' && c <= u'9';
}

// Page `page`'s bit.
bool PageSet(const WORD bitmap[kPageBitmapWords], int page)
{
    // Sixteen pages share one word: page 18 is bit 2 of word 1. The bounds test lets
    // FormatPageRangeText ask about the page after the highest one and get false instead of
    // reading past the bitmap.
    return page >= 0 && page <= kHighestOverlayPage && ((bitmap[page >> 4] >> (page & 15)) & 1) != 0;
}

// Appends `number` and `tail` (a NUL-terminated text) at *length; false when it does not fit.
bool Append(WCHAR* out, UINT capacity, UINT* length, int number, const char16_t* tail)
{
    // Digits come out lowest first and are copied back in reverse below. Eight places are enough
    // for the non-negative page numbers passed here, and the do loop makes 0 produce one digit.
    WCHAR digits[8];
    int count = 0;
    do {
        digits[count++] = static_cast<WCHAR>(u'0' + number % 10);
        number /= 10;
    } while (number > 0);
    UINT tailLength = 0;
    while (tail[tailLength] != 0)
        ++tailLength;
    // The extra one is the terminator. Testing before the first write means a failed append leaves
    // both the text and *length as they were.
    if (*length + static_cast<UINT>(count) + tailLength + 1 > capacity)
        return false;
    while (count > 0)
        out[(*length)++] = digits[--count];
    for (UINT i = 0; i < tailLength; ++i)
        out[(*length)++] = tail[i];
    out[*length] = 0;
    return true;
}

// `_wtoi` of one token (digits up to the first other character), kept within the form numbers.
WORD FormNumber(const WCHAR* token, UINT length)
{
    UINT i = 0;
    bool negative = false;
    // One leading sign is accepted: "+12" gives 12, "-3" gives 0, and "12ab" gives 12 because
    // reading stops at the first other character.
    if (i < length && (token[i] == u'+' || token[i] == u'-'))
        negative = token[i++] == u'-';
    INT value = 0;
    for (; i < length && IsDigit(token[i]); ++i) {
        value = value * 10 + (token[i] - u'0');
        // Clamping after each digit keeps a very long number from overflowing the INT and then
        // narrowing to an unrelated WORD.
        if (value > kHighestFormNumber) {
            value = kHighestFormNumber;
            break;
        }
    }
    return static_cast<WORD>(negative ? 0 : value);
}

bool IsFormSeparator(WCHAR c)
{
    return c == u' ' || c == u'\t' || c == u',';
}

// The first three tokens of the forms text; FALSE for an empty text.
BOOL ReadForms(const WCHAR* text, WORD forms[3])
{
    // Places without a token keep kNoForm, so "2, 5" gives 2, 5 and kNoForm. Tokens after the
    // third are ignored. A text of separators only still returns TRUE, with all three at kNoForm.
    forms[0] = forms[1] = forms[2] = kNoForm;
    if (text == nullptr || text[0] == 0)
        return FALSE;
    int taken = 0;
    for (const WCHAR* p = text; *p != 0 && taken < 3;) {
        while (*p != 0 && IsFormSeparator(*p))
            ++p;
        const WCHAR* start = p;
        while (*p != 0 && !IsFormSeparator(*p))
            ++p;
        if (p != start)
            forms[taken++] = FormNumber(start, static_cast<UINT>(p - start));
    }
    return TRUE;
}

bool Supports(HDC hdc, PrivateEscape escape)
{
    // QUERYESCSUPPORT takes the escape number as its input and gives a positive result only when
    // the driver behind the DC implements it.
    DWORD code = static_cast<DWORD>(escape);
    return ExtEscape(hdc, QUERYESCSUPPORT, sizeof(code), reinterpret_cast<LPCSTR>(&code), 0, nullptr) > 0;
}

// The user learns that overlays beyond what the printer keeps are not printed.
void ReportDroppedOverlays(HANDLE printer, PRINTER_INFO_2W* printerInfo)
{
    // Both buffers start out empty, so the message box still gets terminated strings when the
    // string module is not found or does not load.
    WCHAR text[kMessageChars] = {};
    WCHAR caption[kMessageChars] = {};
    const WCHAR* path =
        DriverFileTable(printer, printerInfo).FindFile(static_cast<UINT>(FileKind::StringModule));
    HMODULE strings = path != nullptr ? LoadModule(path) : nullptr;
    if (strings != nullptr) {
        LoadStringInUserLanguage(strings, kTooManyOverlaysMessage, text, kMessageChars);
        LoadStringInUserLanguage(strings, kPrinterSettingsCaption, caption, kMessageChars);
        FreeModule(strings);
    }
    MessageBoxW(nullptr, text, caption, MB_OK | MB_ICONEXCLAMATION);
}

DWORD SlotValue(SheetContext* sheet, UINT index)
{
    SettingBlock* current = sheet->table->CurrentBlock();
    // The slot settings are addressed as consecutive ids starting at OverlaySlot1, so their
    // numbering must stay contiguous. A result of 0 means an empty slot, and also stands for a
    // sheet with no current block.
    const INT id = static_cast<INT>(SettingId::OverlaySlot1) + static_cast<INT>(index);
    return current != nullptr ? GetSettingDword(current, id) : 0;
}

}  // namespace

void SetPageBits(WORD bitmap[kPageBitmapWords], int a, int b)
{
    // The ends may come in either order, so "7-3" marks the same pages as "3-7". After clamping, a
    // range lying wholly outside the valid pages has low above high and sets nothing.
    int low = a < b ? a : b;
    int high = a < b ? b : a;
    if (low < 0)
        low = 0;
    if (high > kHighestOverlayPage)
        high = kHighestOverlayPage;
    for (int page = low; page <= high; ++page)
        bitmap[page >> 4] = static_cast<WORD>(bitmap[page >> 4] | (1u << (page & 15)));
}

// One pass over the text, with `last` holding the page a dash would start from and `dash` telling
// that a range is open. The unnamed size is not used: the scan ends at the NUL, so the text must
// be terminated. A null text is valid and selects no pages. On an error the bitmap keeps the pages
// read before it, so callers must check the result first.
INT ParsePageRange(const WCHAR* text, WORD bitmap[kPageBitmapWords], UINT)
{
    std::memset(bitmap, 0, kPageBitmapWords * sizeof(WORD));
    if (text == nullptr)
        return kPageRangeValid;
    INT last = 0;
    bool dash = false;
    for (const WCHAR* p = text; *p != 0;) {
        if (IsDigit(*p)) {
            INT number = 0;
            for (; IsDigit(*p); ++p) {
                // The limit is tested after each digit, so the number is refused long before it
                // could overflow.
                number = number * 10 + (*p - u'0');
                if (number > kHighestOverlayPage)
                    return kPageRangeTooLarge;
            }
            if (dash) {
                SetPageBits(bitmap, last, number);
                // A second dash straight after a closed range is refused: "1-3-5" fails at its
                // second dash, while "1-3,5" passes because the comma resets `last`.
                last = kClosedRange;
                dash = false;
            } else {
                SetPageBits(bitmap, number, number);
                last = number;
            }
            continue;
        }
        if (*p == u'-') {
            if (last == kClosedRange)
                return kPageRangeInvalid;
            dash = true;
        } else if (*p == u',') {
            // A dash with no number after it runs to the highest page, so "5-,2" marks page 2 and
            // everything from 5 up. With no number before the dash, `last` is still 0, so "-4"
            // marks pages 0 to 4.
            if (dash && last != kClosedRange)
                SetPageBits(bitmap, last, kHighestOverlayPage);
            dash = false;
            last = 0;
        } else if (*p != u' ') {
            return kPageRangeInvalid;
        }
        ++p;
    }
    // The same open end as at a comma, for a text whose last piece ends in a dash.
    if (dash)
        SetPageBits(bitmap, last, kHighestOverlayPage);
    return kPageRangeValid;
}

INT ParsePageRangeText(const WCHAR* text, UINT size, WORD bitmap[kPageBitmapWords])
{
    return ParsePageRange(text, bitmap, size);
}

// Rewrites the text in place in its shortest ordered form by way of the bitmap: "5,2,1,3" becomes
// "1-3,5". Neighbouring pages merge, duplicates vanish, and page 0 is dropped because the walk
// starts at 1. On any result other than kPageRangeValid the caller's text is unchanged.
INT FormatPageRangeText(WCHAR* text, UINT size)
{
    if (text == nullptr || size == 0)
        return kPageRangeInvalid;
    UINT length = 0;
    while (length < size && text[length] != 0)
        ++length;
    if (length == size)
        return kPageRangeInvalid;  // no terminator within its buffer
    WORD bitmap[kPageBitmapWords];
    const INT result = ParsePageRange(text, bitmap, size);
    if (result != kPageRangeValid)
        return result;
    // Built aside and copied back only whole, so a text is never cut mid-number.
    // One character more than the text may take: the comma after the last piece that goes again.
    WCHAR normal[kPageRangeChars + 1] = {};
    const UINT capacity = (size < kPageRangeChars ? size : kPageRangeChars) + 1;
    UINT used = 0;
    bool run = false;
    bool fits = true;
    for (int page = 1; page <= kHighestOverlayPage && fits; ++page) {
        const bool set = PageSet(bitmap, page);
        if (!run && set) {
            // Looking one page ahead decides the form. For pages 1, 2, 3 and 5, page 1 writes
            // "1-", the gap at 4 writes "3,", and page 5 stands alone as "5,".
            run = PageSet(bitmap, page + 1);
            fits = Append(normal, capacity, &used, page, run ? u"-" : u",");
        } else if (run && !set) {
            fits = Append(normal, capacity, &used, page - 1, u",");
            run = false;
        }
    }
    if (fits && used > 0 && normal[used - 1] == u',')
        normal[--used] = 0;
    // A run that reaches the highest page never meets an unset page in the loop, so its end is
    // written here. The text then ends in a dash, which is why the comma removal above did not
    // touch it.
    if (fits && run)
        fits = Append(normal, capacity, &used, kHighestOverlayPage, u"");
    // Capacity is one more than the real limit, so the final length is tested again. With a limit
    // of 10, capacity is 11 and at most 9 characters plus the terminator are copied back.
    if (!fits || used + 1 >= capacity)
        return kPageRangeTooLong;
    std::memcpy(text, normal, (used + 1) * sizeof(WCHAR));
    return kPageRangeValid;
}

// Returns 1 only for a stored definition with a non-empty forms text and, when pages are chosen by
// range, a range that parses. On 0 the record may be partly filled and must not be sent. The block
// read from the store belongs to this function and is freed on the way out.
INT BuildOverlayRecord(HANDLE printer, PRINTER_INFO_2W* printerInfo, OverlayRecord* out, UINT overlayId)
{
    if (out == nullptr)
        return 0;
    DefinitionView view(printer, printerInfo);
    const WCHAR* path = DriverFileTable(printer, printerInfo).FindFile(static_cast<UINT>(FileKind::UserData));
    if (path == nullptr)
        return 0;
    SettingStore store(&view, path);
    SettingBlock* definition = store.ReadBlock(kCategoryOverlay, static_cast<INT>(overlayId), kStoreById);
    if (definition == nullptr)
        return 0;
    INT built = 0;
    out->overlayId = overlayId;
    if (ReadForms(GetSettingString(definition, static_cast<INT>(SettingId::OverlayRecForms)), out->forms)) {
        const DWORD selection = GetSettingDword(definition, SettingId::OverlayRecPageSelection);
        out->pageSelection = static_cast<WORD>(selection);
        // The bitmap is filled only for a range selection; for the other selections it stays zero.
        std::memset(out->pages, 0, sizeof(out->pages));
        if (selection != kPageSelectionRange)
            built = 1;
        else
            built = ParsePageRange(GetSettingString(definition, static_cast<INT>(SettingId::OverlayRecPageRange)),
                                   out->pages, kPageBitmapWords) == kPageRangeValid;
    }
    MemFree(definition);
    return built;
}

// Ties the hook's signature to the DocumentEvent slot at compile time, so a change to either one
// stops the build.
static_assert(std::is_same_v<decltype(&OverlayDocHook), HookType<HookSlot::DocumentEvent>>);
// Acts only at the start of a page while the job's page count is still 0, so the records go out
// ahead of the first page. It returns 1 on every path, so a skipped or unusable overlay does not
// hold up the job.
INT OverlayDocHook(HANDLE printer, PRINTER_INFO_2W* printerInfo, HDC hdc, INT event, DocumentHookState* state, ULONG,
                   PVOID, ULONG, PVOID)
{
    if (event != DOCUMENTEVENT_STARTPAGE || state == nullptr || state->record == nullptr)
        return 1;
    const DocumentRecord* record = state->record;
    if (record->jobPages != 0 || record->holder == nullptr || record->holder->accessor == nullptr)
        return 1;
    DevmodeAccessor* settings = record->holder->accessor;
    const INT mode = settings->GetInt(SettingId::OverlayMode);
    if (mode == 0 || !Supports(hdc, PrivateEscape::OverlayRecord))
        return 1;
    UINT sent = 0;
    bool dropped = false;
    for (UINT i = 0; i < kOverlaySlotsSent; ++i) {
        const INT id = settings->GetInt(static_cast<INT>(SettingId::OverlaySlot1) + static_cast<INT>(i));
        OverlayRecord overlay{};
        // Empty slots and definitions that cannot be built are passed over before the limit is
        // tested, so they neither use up one of the kept places nor cause the message.
        if (id == 0 || !BuildOverlayRecord(printer, printerInfo, &overlay, static_cast<UINT>(id)))
            continue;
        // Changed after the record is built, so a test print of an overlay with an unreadable page
        // range still sends nothing.
        if (mode == static_cast<INT>(kOverlayTestPrintMode))
            overlay.pageSelection = static_cast<WORD>(kPageSelectionFirst);
        // The rendering library keeps four; a fifth would be refused without a word.
        if (sent == kOverlaysKept) {
            dropped = true;
            continue;
        }
        ExtEscape(hdc, static_cast<int>(PrivateEscape::OverlayRecord), sizeof(overlay),
                  reinterpret_cast<LPCSTR>(&overlay), 0, nullptr);
        ++sent;
    }
    // Reported after the loop, so several dropped overlays give one message box.
    if (dropped)
        ReportDroppedOverlays(printer, printerInfo);
    return 1;
}

// Prints one page through the normal driver path: the overlay travels in slot 1 of a default
// devmode, and OverlayDocHook picks it up when StartPage raises its document event. Returns 1 only
// if EndPage succeeds.
INT OverlayTestPrint(SheetContext* sheet, UINT overlayId)
{
    if (sheet == nullptr || sheet->printerInfo == nullptr)
        return 0;
    DevmodeHolder holder;
    if (!holder.Init(sheet->printer, sheet->printerInfo, nullptr, DevmodeSource::Defaults) || holder.devmode == nullptr)
        return 0;
    holder.SetInt(SettingId::OverlayMode, static_cast<INT>(kOverlayTestPrintMode));
    holder.SetInt(SettingId::OverlaySlot1, static_cast<INT>(overlayId));
    HDC hdc = CreateDCW(sheet->printerInfo->pDriverName, sheet->printerInfo->pPrinterName, nullptr, holder.devmode);
    if (hdc == nullptr)
        return 0;
    DOCINFOW info{};
    info.cbSize = sizeof(info);
    info.lpszDocName = u"Overlay Test Print";
    if (StartDocW(hdc, &info) <= 0) {
        DeleteDC(hdc);
        return 0;
    }
    INT printed = 0;
    if (StartPage(hdc) <= 0) {
        // The document is already open here, so it is aborted rather than ended, and no empty job
        // is completed.
        AbortDoc(hdc);
    } else {
        // The count word and the two bytes it counts: the whole block goes to the driver.
        const BYTE block[4] = {2, 0, 0x1B, 0x1B};
        ExtEscape(hdc, PASSTHROUGH, sizeof(block), reinterpret_cast<LPCSTR>(block), 0, nullptr);
        printed = EndPage(hdc) > 0 ? 1 : 0;
        EndDoc(hdc);
    }
    DeleteDC(hdc);
    return printed;
}

UINT UsableOverlaySlots(SheetContext* sheet)
{
    INT count = 0;
    if (sheet == nullptr || !FindPrinterInfoInt(sheet->printerInfos, PrinterInfoId::OverlaySlotCount, &count))
        return 0;
    // The count is compared as unsigned, so a negative value turns into a huge one and is also cut
    // to the table size.
    return static_cast<UINT>(count) > kOverlaySlotTable ? kOverlaySlotTable : static_cast<UINT>(count);
}

// Moves the used slots to the front in their existing order and clears the rest. Ids without an
// overlay block in the table are dropped: with slots 4, 0, 7, 9 and no block 7, the result is 4,
// 9, 0, 0. Slots beyond the usable count are not touched.
void CompactOverlaySlots(SheetContext* sheet)
{
    if (sheet == nullptr || sheet->table == nullptr)
        return;
    const UINT n = UsableOverlaySlots(sheet);
    UINT next = 0;
    for (UINT i = 0; i < n; ++i) {
        const DWORD id = SlotValue(sheet, i);
        // `next` never passes `i`, so a write lands only on a slot that has already been read.
        if (id != 0 && sheet->table->GetBlock(kCategoryOverlay, static_cast<INT>(id), kBlockByNumber, 0) != nullptr)
            sheet->table->SetCurrentDword(static_cast<INT>(SettingId::OverlaySlot1) + static_cast<INT>(next++), id);
    }
    for (; next < n; ++next)
        sheet->table->SetCurrentDword(static_cast<INT>(SettingId::OverlaySlot1) + static_cast<INT>(next), 0);
}

// Refreshes the list text from the page selection: the range text as stored for a range, otherwise
// the name of the selected constant.
void UpdateOverlayDisplayText(SheetContext* sheet, SettingBlock* definition)
{
    if (sheet == nullptr || sheet->definitions == nullptr || definition == nullptr)
        return;
    const FunctionData* selectionData = sheet->definitions->Find(SettingId::OverlayRecPageSelection);
    if (selectionData == nullptr)
        return;
    const DWORD selection = GetSettingDword(definition, SettingId::OverlayRecPageSelection);
    const WCHAR* text = nullptr;
    if (selection == kPageSelectionRange) {
        text = GetSettingString(definition, static_cast<INT>(SettingId::OverlayRecPageRange));
    } else if (sheet->constants != nullptr) {
        // The data set is selected before its text is asked for; keep the two calls in this order.
        sheet->constants->SelectSet(selectionData->dataSet);
        text = sheet->constants->GetText(selectionData->dataSet, selection);
    }
    // With no text found, an empty string is written, so the text of an earlier selection does not
    // remain.
    SetSettingString(definition, static_cast<INT>(SettingId::OverlayRecDisplay), text != nullptr ? text : u"");
}
