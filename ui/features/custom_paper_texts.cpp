// Length texts of the custom-paper controls and the display names of custom papers.
#include "ui/features/custom_paper.h"

#include <algorithm>
#include <climits>

#include "common/constraints/sheet_context.h"
#include "common/database/function_definition.h"
#include "common/database/setting_ids.h"
#include "common/devmode/setting_block.h"
#include "common/devmode/setting_table.h"
#include "common/services/codecs.h"
#include "ui/features/page_handlers.h"

namespace {

// Converts paper lengths between tenths of a millimetre, the stored unit, and the text shown or
// typed in millimetres or inches. Typed text is checked by ParseFixedPoint, read again in 64 bits
// with saturation, and converted to tenths. In the other direction lengths are rounded for
// display, with special rounding at a setting's limits. The paper names build on the same
// formatting: they append name, width, length and unit to a buffer of fixed capacity, cutting what
// does not fit.
constexpr int kPaperNameChars = 64;
// No paper comes near this many hundredths or tenths; typed digits beyond it saturate so that
// every product below stays far inside 64 bits.
constexpr int64_t kTypedMagnitudeLimit = 1000000000000LL;

// Narrows by saturating, so a huge length ends at the INT limit instead of wrapping to a small or
// negative one.
INT ClampToInt(int64_t v)
{
    return static_cast<INT>(std::clamp<int64_t>(v, INT_MIN, INT_MAX));
}

// The value of text ParseFixedPoint accepts, in units of 10^-decimals, saturated.
int64_t SaturatedValue(LPCWSTR text, int decimals)
{
    // With two decimals "8.5" becomes 8, then 85, then 850 by padding; "8.567" gives 856, as
    // further digits are dropped, not rounded. The sign is applied last, so both directions
    // saturate alike.
    const WCHAR* p = text;
    const bool negative = *p == u'-';
    if (negative)
        ++p;
    int64_t value = 0;
    auto take = [&value](WCHAR c) { value = std::min(value * 10 + (c - u'0'), kTypedMagnitudeLimit); };
    for (; *p >= u'0' && *p <= u'9'; ++p)
        take(*p);
    int taken = 0;
    if (*p == u'.')
        for (++p; *p >= u'0' && *p <= u'9'; ++p)
            if (taken < decimals) {
                take(*p);
                ++taken;
            }
    for (; taken < decimals; ++taken)
        value = std::min(value * 10, kTypedMagnitudeLimit);
    return negative ? -value : value;
}

// Appends up to the room left in a buffer of `capacity` characters.
void Append(WCHAR* text, int capacity, const WCHAR* tail)
{
    // Needs a capacity of at least 1 and a terminated text; the result is always terminated within
    // the capacity.
    int length = 0;
    while (length < capacity - 1 && text[length] != 0)
        ++length;
    for (; length < capacity - 1 && *tail != 0; ++length, ++tail)
        text[length] = *tail;
    text[length] = 0;
}

// Width 2100 and length 2970 give "210.0 x 297.0mm", or "8.27 x 11.69in" in inches.
void AppendSize(WCHAR* text, int capacity, INT width, INT length, BOOL inches)
{
    WCHAR number[kFixedPointChars];
    FormatLength(number, width, inches);
    Append(text, capacity, number);
    Append(text, capacity, u" x ");
    FormatLength(number, length, inches);
    Append(text, capacity, number);
    Append(text, capacity, inches ? u"in" : u"mm");
}

// The live custom paper record numbered `code`.
SettingBlock* FindCustomPaper(SheetContext* sheet, INT code)
{
    SettingGroup* group = sheet->table != nullptr ? sheet->table->FindGroup(kCategoryCustomPaper) : nullptr;
    if (group == nullptr)
        return nullptr;
    for (INT i = 0; i < group->count; ++i) {
        SettingBlock* block = group->blocks[i];
        // Deleted blocks can still be in the group and must not lend their name to a code.
        if (block->number == static_cast<UINT>(code) && (block->flags & kSettingBlockDeleted) == 0)
            return block;
    }
    return nullptr;
}

INT RecordValue(SettingBlock* record, SettingId id)
{
    return static_cast<INT>(GetSettingDword(record, id));
}

}  // namespace

INT TenthsToHundredths(INT tenths)
{
    // A hundredth of an inch is 2.54 tenths; adding 1270, half the divisor, rounds to nearest:
    // 2100 gives 827.
    return ClampToInt((static_cast<int64_t>(tenths) * 1000 + 1270) / 2540);
}

INT TenthsToHundredthsUp(INT tenths)
{
    // Goes through thousandths and then rounds up: 100 gives 394, then 40. Rounding to nearest
    // would give 39, which reads back as 99, below a lower limit of 100.
    return ClampToInt(((static_cast<int64_t>(tenths) * 10000 + 1270) / 2540 + 9) / 10);
}

INT TenthsToHundredthsDown(INT tenths)
{
    // Rounding to thousandths first absorbs the small error of whole tenths: 33 gives 130 and then
    // 13, which reads back as 33. Cutting 12.99 directly would give 12.
    return ClampToInt((static_cast<int64_t>(tenths) * 10000 + 1270) / 2540 / 10);
}

INT HundredthsToTenths(int64_t hundredths)
{
    // Limits the product to about 2.54 * 10^15, well inside 64 bits; 850 becomes 2159.
    hundredths = std::clamp(hundredths, -kTypedMagnitudeLimit, kTypedMagnitudeLimit);
    return ClampToInt((hundredths * 2540 + 500) / 1000);
}

BOOL ReadDisplayValue(LPCWSTR text, BOOL inches, int64_t* value)
{
    if (text == nullptr)
        return FALSE;
    const int decimals = inches ? 2 : 1;
    INT checked = 0;
    // Only the verdict is used; the parsed INT is discarded because SaturatedValue reads the
    // digits again in 64 bits.
    if (ParseFixedPoint(&checked, decimals, text) != 0)
        return FALSE;
    *value = SaturatedValue(text, decimals);
    return TRUE;
}

BOOL ReadTypedLength(LPCWSTR text, BOOL inches, INT* tenths)
{
    int64_t value = 0;
    // On FALSE the caller's value is left untouched. Millimetres with one decimal are already
    // tenths, so only inches need converting.
    if (!ReadDisplayValue(text, inches, &value))
        return FALSE;
    *tenths = inches ? HundredthsToTenths(value) : ClampToInt(value);
    return TRUE;
}

void FormatLength(LPWSTR out, INT tenths, BOOL inches)
{
    if (inches)
        FormatFixedPoint(out, TenthsToHundredths(tenths), 2);
    else
        FormatFixedPoint(out, tenths, 1);
}

void FormatDisplayLength(LPWSTR out, INT tenths, BOOL inches, const FunctionData* definition)
{
    if (!inches) {
        FormatFixedPoint(out, tenths, 1);
        return;
    }
    INT hundredths = TenthsToHundredths(tenths);
    // Lower is tested first, so a length equal to both limits is rounded up. A lower limit of 100
    // is shown as 0.40.
    if (definition != nullptr && tenths == definition->lower)
        hundredths = TenthsToHundredthsUp(tenths);
    else if (definition != nullptr && tenths == definition->upper)
        hundredths = TenthsToHundredthsDown(tenths);
    FormatFixedPoint(out, hundredths, 2);
}

void FormatCustomPaperItem(SettingBlock* record, WCHAR* text, int capacity)
{
    if (capacity <= 0)
        return;
    text[0] = 0;
    if (const WCHAR* name = GetSettingString(record, static_cast<INT>(SettingId::CustomPaperRecName)))
        Append(text, std::min(capacity, kPaperNameChars), name);
    Append(text, capacity, u" ");
    AppendSize(text, capacity, RecordValue(record, SettingId::CustomPaperRecWidth),
               RecordValue(record, SettingId::CustomPaperRecLength),
               RecordValue(record, SettingId::CustomPaperRecUnit) != 0);
}

INT FormatCustomPaperRow(SettingBlock* record, WCHAR* text)
{
    // Emptied first because Append continues after whatever text is there.
    text[0] = 0;
    if (const WCHAR* name = GetSettingString(record, static_cast<INT>(SettingId::CustomPaperRecName)))
        Append(text, kCustomPaperRowChars, name);
    Append(text, kCustomPaperRowChars, u" ");
    AppendSize(text, kCustomPaperRowChars, RecordValue(record, SettingId::CustomPaperRecWidth),
               RecordValue(record, SettingId::CustomPaperRecLength),
               RecordValue(record, SettingId::CustomPaperRecUnit) != 0);
    return 1;
}

INT FormatCustomPaperName(INT code, WCHAR* text, int capacity, SheetContext* sheet)
{
    if (text == nullptr || capacity <= 0 || sheet == nullptr)
        return 1;
    // The text must already be terminated: for DMPAPER_USER the current block's size is appended
    // to it, while a custom paper's record overwrites it. When no block or record is found, or the
    // code is below 356, it stays as it was; the result is 1 in every case.
    capacity = std::min(capacity, kPaperNameChars);
    if (code == DMPAPER_USER) {
        SettingBlock* block = sheet->table != nullptr ? sheet->table->CurrentBlock() : nullptr;
        if (block == nullptr)
            return 1;
        Append(text, capacity, u" ");
        AppendSize(text, capacity, RecordValue(block, SettingId::UserPaperWidth),
                   RecordValue(block, SettingId::UserPaperLength), RecordValue(block, SettingId::UserPaperUnit) != 0);
        return 1;
    }
    if (code < kFirstCustomPaper)
        return 1;
    if (SettingBlock* record = FindCustomPaper(sheet, code))
        FormatCustomPaperItem(record, text, capacity);
    return 1;
}
