// The escape table of job-parameter values and the bounded assembly of a parameter text.
#include "ui/features/job_parameters.h"

namespace {

// Builds job-parameter text in two steps: EscapeParameterValue replaces the five characters of the
// table by a backslash and a digit, and AppendParameterPiece joins pieces within a capacity. A
// value too long is cut, while a piece is added whole or not at all.
struct EscapeRow {
    WCHAR character;
    WCHAR digit;
};

constexpr EscapeRow kEscapes[] = {{u'\\', u'0'}, {u'\t', u'1'}, {u' ', u'2'}, {u'=', u'3'}, {u';', u'4'}};

WCHAR EscapeDigit(WCHAR c)
{
    for (const EscapeRow& row : kEscapes) {
        if (row.character == c)
            return row.digit;
    }
    return 0;
}

UINT LengthOf(const WCHAR* text)
{
    UINT length = 0;
    while (text[length] != 0)
        ++length;
    return length;
}

}  // namespace

UINT EscapeParameterValue(const WCHAR* text, WCHAR* out, UINT outChars)
{
    if (out == nullptr || outChars == 0)
        return 0;
    UINT used = 0;
    for (const WCHAR* at = text; at != nullptr && *at != 0; ++at) {
        const WCHAR digit = EscapeDigit(*at);
        const UINT needed = digit != 0 ? 2 : 1;
        // One element is reserved for the terminator and a pair is never split: "a=b" in 4
        // characters becomes "a\3".
        if (used + needed > outChars - 1)
            break;
        if (digit != 0) {
            out[used++] = u'\\';
            out[used++] = digit;
        } else {
            out[used++] = *at;
        }
    }
    out[used] = 0;
    return used;
}

BOOL AppendParameterPiece(WCHAR* text, UINT capacity, const WCHAR* piece)
{
    if (text == nullptr || piece == nullptr || capacity == 0)
        return FALSE;
    const UINT used = LengthOf(text);
    const UINT length = LengthOf(piece);
    // Strictly less leaves room for the terminator: with 5 of 8 used, a piece may have 2
    // characters.
    if (used >= capacity || length >= capacity - used)
        return FALSE;
    for (UINT i = 0; i <= length; ++i)
        text[used + i] = piece[i];
    return TRUE;
}
