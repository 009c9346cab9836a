// Entry values of the "DataTables" stores: "%d" for the scalar types, the text
// for strings, base64 of all DataSize bytes for binaries. Ints from a file must
// fit their type and the definition's range (a range 0..0 means none).
#include "common/stores/store_entries.h"

#include <climits>

#include "common/database/definition_views.h"
#include "common/database/function_definition.h"
#include "common/services/codecs.h"
#include "common/services/memory.h"

namespace {

// Turns block entries into store text, and checks store text before it becomes an entry's value.
// Writing uses StoreTypeKeyword and StoreValueText. Reading goes through ApplyStoreValue, which
// finds the entry by id, compares the keywords, parses the text by the entry's own type and hands
// the result to the block's setters. The parsers refuse a bad value whole instead of clamping or
// cutting it. Nothing is remembered between calls.
bool IsBlank(WCHAR c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

bool IsBase64Character(WCHAR c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'+' || c == u'/';
}

bool SameKeyword(const WCHAR* a, const WCHAR* b)
{
    // Two null keywords do not match, so an entry whose type has no keyword cannot be set by a
    // table entry that names none.
    if (a == nullptr || b == nullptr)
        return false;
    while (*a != 0 && *a == *b) {
        ++a;
        ++b;
    }
    // The loop stops at the first difference or at the end of a, so "int" against "integer"
    // compares 0 with 'e' and fails.
    return *a == *b;
}

bool FitsType(UINT type, INT value)
{
    switch (static_cast<SettingType>(type)) {
    case SettingType::Bool: return value == 0 || value == 1;
    case SettingType::UShort: return value >= 0 && value <= 0xFFFF;
    case SettingType::Short: return value >= SHRT_MIN && value <= SHRT_MAX;
    case SettingType::Int: return true;
    default: return false;
    }
}

bool InRange(const FunctionData* definition, INT value)
{
    // Only 0..0 switches the check off; a range such as 0..5 still applies.
    if (definition == nullptr || (definition->lower == 0 && definition->upper == 0))
        return true;
    return value >= definition->lower && value <= definition->upper;
}

}  // namespace

const WCHAR* StoreTypeKeyword(UINT type)
{
    switch (static_cast<SettingType>(type)) {
    case SettingType::Bool:
    case SettingType::UShort:
    case SettingType::Short:
    case SettingType::Int: return u"int";
    case SettingType::String: return u"string";
    case SettingType::Binary: return u"binary";
    default: return nullptr;
    }
}

WCHAR* StoreValueText(SettingBlock* block, const SettingEntry& entry)
{
    INT id = static_cast<INT>(entry.id);
    switch (static_cast<SettingType>(entry.type)) {
    case SettingType::Bool:
    case SettingType::UShort:
    case SettingType::Short:
    case SettingType::Int: {
        // Twelve characters hold the longest value, "-2147483648", which is 11 characters and the
        // terminator.
        auto* text = static_cast<WCHAR*>(MemAlloc(GMEM_ZEROINIT, 12 * sizeof(WCHAR)));
        if (text != nullptr)
            IntToText(static_cast<INT>(entry.value), text);
        return text;
    }
    case SettingType::String: {
        const WCHAR* value = GetSettingString(block, id);
        if (value == nullptr)
            value = u"";
        UINT length = 0;
        while (value[length] != 0)
            ++length;
        // The zero fill supplies the terminator, as the loop copies only the characters before it.
        auto* text = static_cast<WCHAR*>(MemAlloc(GMEM_ZEROINIT, (SIZE_T{length} + 1) * sizeof(WCHAR)));
        for (UINT i = 0; text != nullptr && i < length; ++i)
            text[i] = value[i];
        return text;
    }
    case SettingType::Binary: {
        UINT size = 0;
        const BYTE* bytes = GetSettingBinary(block, id, &size);
        if (bytes == nullptr)
            return nullptr;
        // Each started group of three bytes takes four characters, plus the terminator: 4 bytes
        // need (4 + 2) / 3 * 4 + 1 = 9.
        int capacity = static_cast<int>((SIZE_T{size} + 2) / 3 * 4 + 1);
        auto* text = static_cast<WCHAR*>(MemAlloc(GMEM_ZEROINIT, SIZE_T(capacity) * sizeof(WCHAR)));
        if (text != nullptr)
            Base64Encode(text, capacity, bytes, static_cast<int>(size));
        return text;
    }
    default:
        return nullptr;
    }
}

BOOL ParseStoreInt(const WCHAR* text, UINT textLength, INT* value)
{
    if (text == nullptr)
        return FALSE;
    UINT i = 0;
    while (i < textLength && IsBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < textLength && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    LONGLONG number = 0;
    UINT digits = 0;
    for (; i < textLength && text[i] >= u'0' && text[i] <= u'9'; ++i, ++digits) {
        number = number * 10 + (text[i] - u'0');
        // One more than INT_MAX is let through because the sign is applied later. Testing after
        // every digit also keeps a long run of digits from overflowing the LONGLONG.
        if (number > LONGLONG{INT_MAX} + 1)
            return FALSE;
    }
    while (i < textLength && IsBlank(text[i]))
        ++i;
    // Refuses blank text, a lone sign and anything left over, as in "12x" or "1 2".
    if (digits == 0 || i != textLength)
        return FALSE;
    number = negative ? -number : number;
    // "2147483648" ends here, while "-2147483648" has become negative and passes.
    if (number > INT_MAX)
        return FALSE;
    *value = static_cast<INT>(number);
    return TRUE;
}

int StoreBase64Bytes(const WCHAR* text, UINT textLength)
{
    if (text == nullptr)
        return -1;
    UINT characters = 0;
    UINT padding = 0;
    for (UINT i = 0; i < textLength; ++i) {
        WCHAR c = text[i];
        if (IsBlank(c))
            continue;
        if (c == u'=') {
            ++padding;
        } else if (!IsBase64Character(c) || padding != 0) {
            return -1;   // outside the alphabet, or data after the padding
        }
        ++characters;
    }
    // Blank text counts no characters and is refused, so the result is never 0.
    if (characters == 0 || characters % 4 != 0 || padding > 2)
        return -1;
    // "TQ==" has four characters, two of them padding: 4 / 4 * 3 - 2 = 1 byte.
    return static_cast<int>(characters / 4 * 3 - padding);
}

BOOL ApplyStoreValue(SettingBlock* block, DefinitionView* view, INT id, const WCHAR* keyword, const WCHAR* text,
                     UINT textLength)
{
    SettingEntry* entry = FindSettingEntry(block, id);
    if (entry == nullptr || !SameKeyword(keyword, StoreTypeKeyword(entry->type)))
        return FALSE;
    // Missing text counts as empty: a string entry can take it, while the binary and integer
    // checks refuse it.
    if (text == nullptr) {
        text = u"";
        textLength = 0;
    }
    FunctionData* definition = view != nullptr ? view->Find(id) : nullptr;
    switch (static_cast<SettingType>(entry->type)) {
    case SettingType::String: {
        for (UINT i = 0; i < textLength; ++i)
            if (text[i] == 0)
                return FALSE;   // an embedded NUL would cut the text silently
        return SetEntryString(block, entry, text) != kSettingRefused;
    }
    case SettingType::Binary: {
        int bytes = StoreBase64Bytes(text, textLength);
        // Data shorter than the entry is accepted; longer data is refused before any decoding.
        if (bytes <= 0 || static_cast<UINT>(bytes) > entry->size)
            return FALSE;
        auto* buffer = static_cast<BYTE*>(MemAlloc(GMEM_ZEROINIT, entry->size));
        if (buffer == nullptr)
            return FALSE;
        int decoded = Base64Decode(buffer, static_cast<int>(entry->size), text, static_cast<int>(textLength));
        // The decoder must agree with the count worked out above, and only the decoded bytes are
        // passed on, not the zeros behind them.
        BOOL taken = decoded == bytes && SetEntryBinary(block, entry, buffer, static_cast<UINT>(decoded)) != kSettingRefused;
        MemFree(buffer);
        return taken;
    }
    default: {
        INT value = 0;
        if (!ParseStoreInt(text, textLength, &value) || !FitsType(entry->type, value) || !InRange(definition, value))
            return FALSE;
        // A negative value travels as its 32-bit pattern: -5 goes in as 0xFFFFFFFB, and
        // StoreValueText casts back to INT before writing.
        return SetSettingDword(block, id, static_cast<DWORD>(value)) != kSettingRefused;
    }
    }
}
