// strsafe's wide functions: the Windows wide printf conversions, truncation
// with a NUL and STRSAFE_E_INSUFFICIENT_BUFFER, and parameter errors.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdarg>
#include <functional>
#include <iterator>
#include <string>

namespace {

// Exercises the bounded wide formatting, copying, appending and length functions, checking the
// HRESULT together with the text left behind. Conversions go through a small variadic helper into
// a buffer with ample room, while the truncation and copy tests pass a size smaller than the real
// array. The elements beyond that size hold a poison value and must keep it, which exposes a write
// past the stated limit.
constexpr WCHAR kPoison = 0xCCCC;

// Forwards its arguments as a va_list, so the conversion table exercises StringCchVPrintfW; the
// tests below call StringCchPrintfW directly. The result must fit 128 characters with its NUL, or
// the S_OK check fails. Returning the buffer builds a string from it up to the NUL, so nothing
// refers to the local array afterwards.
std::u16string Format(const WCHAR* format, ...)
{
    WCHAR buffer[128];
    va_list args;
    va_start(args, format);
    HRESULT hr = StringCchVPrintfW(buffer, std::size(buffer), format, args);
    va_end(args);
    EXPECT_EQ(hr, S_OK);
    return buffer;
}

struct FormatRow {
    // Only a label for the failure trace, so it may carry extra words; the format really used is
    // the one passed to Format.
    const char* format;
    std::u16string expected;
    std::u16string actual;
};

TEST(StringCchPrintfW, Conversions)
{
    // Typed null pointers, so that the variadic call passes the pointer type that %s or %S reads.
    const WCHAR* nullWide = nullptr;
    const char* nullNarrow = nullptr;
    // The calls to Format run while this table is built, before the loop compares anything. Size
    // prefixes cut the argument down: %hd reads 0xFFFE as a signed 16-bit value, -2. Widths
    // include sign and prefix, so %05d of -42 is "-0042" and %#06x of 255 is "0x00ff". A negative
    // * width means left-aligned: -3 with 7 gives "7" and two blanks.
    const FormatRow rows[] = {
        {"%d", u"-42", Format(u"%d", -42)},
        {"%d negative 16-bit value", u"-2", Format(u"%d", static_cast<SHORT>(-2))},
        {"%hd", u"-2", Format(u"%hd", 0xFFFE)},
        {"%hu", u"65535", Format(u"%hu", 0xFFFF)},
        {"%hhd", u"-1", Format(u"%hhd", 0xFF)},
        {"%i", u"7", Format(u"%i", 7)},
        {"%u", u"4294967295", Format(u"%u", 0xFFFFFFFFu)},
        {"%x", u"ff", Format(u"%x", 255)},
        {"%X", u"FF", Format(u"%X", 255)},
        {"%o", u"10", Format(u"%o", 8)},
        {"0x%08X", u"0x0000BEEF", Format(u"0x%08X", 0xBEEFu)},
        {"%016I64X", u"123456789ABCDEF0", Format(u"%016I64X", 0x123456789ABCDEF0ull)},
        {"%016I64X small", u"000000000000001F", Format(u"%016I64X", 0x1Full)},
        {"%I64d", u"-9000000000", Format(u"%I64d", -9000000000ll)},
        {"%lld", u"-9000000000", Format(u"%lld", -9000000000ll)},
        {"%lu is 32-bit", u"4294967295", Format(u"%lu", 0xFFFFFFFFu)},
        {"%lx", u"ffffffff", Format(u"%lx", -1)},
        {"%I32d", u"-1", Format(u"%I32d", -1)},
        {"%Iu is pointer-sized", u"1099511627776", Format(u"%Iu", SIZE_T{1} << 40)},
        {"%zu", u"18446744073709551615", Format(u"%zu", ~SIZE_T{0})},
        {"%s", u"wide", Format(u"%s", u"wide")},
        {"%s NULL", u"(null)", Format(u"%s", nullWide)},
        {"%S", u"narrow\u00E9", Format(u"%S", "narrow\xE9")},
        {"%S NULL", u"(null)", Format(u"%S", nullNarrow)},
        {"%hs", u"n", Format(u"%hs", "n")},
        {"%ls", u"w", Format(u"%ls", u"w")},
        {"%ws", u"w", Format(u"%ws", u"w")},
        {"%c", u"\u00C5", Format(u"%c", u'\u00C5')},
        {"%C", u"y", Format(u"%C", 'y')},
        {"%5d", u"   42", Format(u"%5d", 42)},
        {"%-5d|", u"42   |", Format(u"%-5d|", 42)},
        {"%05d", u"-0042", Format(u"%05d", -42)},
        {"%-05d|", u"-42  |", Format(u"%-05d|", -42)},
        {"%+d", u"+5", Format(u"%+d", 5)},
        {"% d", u" 5", Format(u"% d", 5)},
        {"%+u ignores +", u"5", Format(u"%+u", 5u)},
        {"%#x", u"0xff", Format(u"%#x", 255)},
        {"%#X", u"0XFF", Format(u"%#X", 255)},
        {"%#x zero", u"0", Format(u"%#x", 0)},
        {"%#o", u"010", Format(u"%#o", 8)},
        {"%#06x", u"0x00ff", Format(u"%#06x", 255)},
        {"%.3d", u"007", Format(u"%.3d", 7)},
        {"%08.3d", u"     007", Format(u"%08.3d", 7)},  // a precision turns the zeros off
        {"%.0d zero", u"", Format(u"%.0d", 0)},
        {"%*d", u"   7", Format(u"%*d", 4, 7)},
        {"%*d negative width", u"7  |", Format(u"%*d|", -3, 7)},
        {"%.*s", u"ab", Format(u"%.*s", 2, u"abcdef")},
        {"%.*d negative precision", u"7", Format(u"%.*d", -1, 7)},
        {"%5s", u"   ab", Format(u"%5s", u"ab")},
        {"%-5s|", u"ab   |", Format(u"%-5s|", u"ab")},
        {"%05s", u"000ab", Format(u"%05s", u"ab")},  // the Microsoft CRT zero-pads strings
        {"%.3S", u"abc", Format(u"%.3S", "abcdef")},
        {"%3c", u"  x", Format(u"%3c", u'x')},
        {"%p", u"000000001234ABCD", Format(u"%p", reinterpret_cast<void*>(0x1234ABCD))},
        {"%%", u"100%", Format(u"100%%")},
        {"mixed", u"[id=12, name=Q3]", Format(u"[id=%u, name=%s]", 12u, u"Q3")},
        {"%.2f", u"3.14", Format(u"%.2f", 3.14159)},
    };
    for (const FormatRow& row : rows) {
        SCOPED_TRACE(row.format);
        EXPECT_EQ(row.actual, row.expected);
    }
}

TEST(StringCchPrintfW, TruncatesWithANul)
{
    struct Row {
        size_t cchDest;
        HRESULT hr;
        std::u16string text;
    };
    // The full text is "abcde", 5 characters and a NUL. Size 5 therefore loses the e, and size 1
    // holds only the NUL.
    const Row rows[] = {
        {1, STRSAFE_E_INSUFFICIENT_BUFFER, u""},
        {5, STRSAFE_E_INSUFFICIENT_BUFFER, u"abcd"},
        {6, S_OK, u"abcde"},  // exactly the text and its NUL
        {7, S_OK, u"abcde"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.cchDest);
        // Larger than any cchDest in the table, so there are elements left to catch an overrun.
        WCHAR buffer[10];
        std::fill(std::begin(buffer), std::end(buffer), kPoison);
        EXPECT_EQ(StringCchPrintfW(buffer, row.cchDest, u"%s%c", u"abcd", u'e'), row.hr);
        EXPECT_EQ(std::u16string(buffer), row.text);
        // Starts at cchDest rather than just behind the NUL: with size 7, element 6 is within the
        // allowed range and is not checked.
        for (size_t i = row.cchDest; i < std::size(buffer); ++i)
            EXPECT_EQ(buffer[i], kPoison) << "element " << i;
    }
}

TEST(StringCchPrintfW, RejectsBadParameters)
{
    WCHAR buffer[8];
    std::fill(std::begin(buffer), std::end(buffer), kPoison);
    // Has to come first, while the buffer is still all poison, for the next check to prove
    // anything.
    EXPECT_EQ(StringCchPrintfW(buffer, 0, u"x"), STRSAFE_E_INVALID_PARAMETER);
    EXPECT_EQ(buffer[0], kPoison);  // cchDest 0: nothing may be written
    // The limit is widened to size_t before 1 is added, so the sum does not depend on the macro's
    // own type. The size is refused although the real buffer has only 8 elements.
    EXPECT_EQ(StringCchPrintfW(buffer, size_t{STRSAFE_MAX_CCH} + 1, u"x"), STRSAFE_E_INVALID_PARAMETER);
    EXPECT_EQ(StringCchPrintfW(buffer, 8, u"ab%k", 1), STRSAFE_E_INVALID_PARAMETER);
    // The "ab" ahead of the unknown conversion must not survive as a partial result: the buffer
    // ends up as an empty string.
    EXPECT_EQ(buffer[0], 0);
    // A lone % at the end of the format is an error too, not a literal character.
    EXPECT_EQ(StringCchPrintfW(buffer, 8, u"ab%"), STRSAFE_E_INVALID_PARAMETER);
    EXPECT_EQ(StringCchPrintfW(buffer, 8, nullptr), STRSAFE_E_INVALID_PARAMETER);
}

struct CopyRow {
    const char* name;
    size_t cchDest;
    // Null leaves the buffer all poison without a NUL, and also tells the loop to expect no write.
    const WCHAR* initial;  // the buffer's text before the call
    // Binds the source and, for the copyN rows, the character limit, so the loop supplies only
    // buffer and size.
    std::function<HRESULT(WCHAR*, size_t)> call;
    HRESULT hr;
    std::u16string text;
};

TEST(StringCch, CopyAndCatCutAndTerminate)
{
    // cchDest covers the whole buffer, including text already there: appending "cd" to "ab" in 4
    // elements has room for c and the NUL, giving "abc" and an error. Stopping at copyN's own
    // limit is success, since 2 characters were all that was asked for; running out of cchDest
    // before that limit is not.
    const CopyRow rows[] = {
        {"copy fits", 8, u"", [](WCHAR* d, size_t n) { return StringCchCopyW(d, n, u"abc"); }, S_OK, u"abc"},
        {"copy exact", 4, u"", [](WCHAR* d, size_t n) { return StringCchCopyW(d, n, u"abc"); }, S_OK, u"abc"},
        {"copy cut", 3, u"", [](WCHAR* d, size_t n) { return StringCchCopyW(d, n, u"abc"); },
         STRSAFE_E_INSUFFICIENT_BUFFER, u"ab"},
        {"copy NULL source", 4, u"", [](WCHAR* d, size_t n) { return StringCchCopyW(d, n, nullptr); }, S_OK, u""},
        {"copy cchDest 0", 0, nullptr, [](WCHAR* d, size_t n) { return StringCchCopyW(d, n, u"abc"); },
         STRSAFE_E_INVALID_PARAMETER, u""},
        {"copyN limited", 8, u"", [](WCHAR* d, size_t n) { return StringCchCopyNW(d, n, u"abcdef", 2); }, S_OK, u"ab"},
        {"copyN source ends first", 8, u"", [](WCHAR* d, size_t n) { return StringCchCopyNW(d, n, u"ab", 5); }, S_OK,
         u"ab"},
        {"copyN cut", 3, u"", [](WCHAR* d, size_t n) { return StringCchCopyNW(d, n, u"abcdef", 5); },
         STRSAFE_E_INSUFFICIENT_BUFFER, u"ab"},
        {"cat fits", 8, u"ab", [](WCHAR* d, size_t n) { return StringCchCatW(d, n, u"cd"); }, S_OK, u"abcd"},
        {"cat cut", 4, u"ab", [](WCHAR* d, size_t n) { return StringCchCatW(d, n, u"cd"); },
         STRSAFE_E_INSUFFICIENT_BUFFER, u"abc"},
        {"cat full", 3, u"ab", [](WCHAR* d, size_t n) { return StringCchCatW(d, n, u"c"); },
         STRSAFE_E_INSUFFICIENT_BUFFER, u"ab"},
        {"cat into unterminated", 2, nullptr, [](WCHAR* d, size_t n) { return StringCchCatW(d, n, u"c"); },
         STRSAFE_E_INVALID_PARAMETER, u""},
    };
    for (const CopyRow& row : rows) {
        SCOPED_TRACE(row.name);
        WCHAR buffer[12];
        std::fill(std::begin(buffer), std::end(buffer), kPoison);
        if (row.initial != nullptr)
            std::copy(row.initial, row.initial + wcslen(row.initial) + 1, buffer);
        EXPECT_EQ(row.call(buffer, row.cchDest), row.hr);
        // A row without initial text has no NUL to stop at, so only its first element is looked
        // at.
        if (row.initial != nullptr)
            EXPECT_EQ(std::u16string(buffer), row.text);
        else
            EXPECT_EQ(buffer[0], kPoison);  // refused before anything was written
        // With cchDest 0 the check starts at 1, because element 0 was already compared above.
        for (size_t i = std::max<size_t>(row.cchDest, 1); i < std::size(buffer); ++i)
            EXPECT_EQ(buffer[i], kPoison) << "element " << i;
    }
}

TEST(StringCch, LengthNeedsANulWithinTheLimit)
{
    // A value no call here would give, so the first call must really store its result.
    size_t length = 99;
    EXPECT_EQ(StringCchLengthW(u"abc", 4, &length), S_OK);
    EXPECT_EQ(length, 3u);
    // The limit counts the NUL: 3 elements cover a, b and c but no terminator. The stored length
    // is then reset to 0, not left at the previous 3.
    EXPECT_EQ(StringCchLengthW(u"abc", 3, &length), STRSAFE_E_INVALID_PARAMETER);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(StringCchLengthW(u"abc", 0, &length), STRSAFE_E_INVALID_PARAMETER);
    EXPECT_EQ(StringCchLengthW(nullptr, 4, &length), STRSAFE_E_INVALID_PARAMETER);
    // The length pointer is optional, and limit 1 is just enough for an empty string's NUL.
    EXPECT_EQ(StringCchLengthW(u"", 1, nullptr), S_OK);
}

}  // namespace
