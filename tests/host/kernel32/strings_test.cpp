// The lstr* family and the wide C runtime helpers on WCHAR.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <string>

namespace {

// Checks string comparison, length, bounded copy and number parsing on 16-bit characters, mostly
// by running tables of inputs and exact results. Comparison rows are run in both directions,
// copies go into a poisoned buffer so that stray writes show, and parsing is judged by its value,
// its end pointer and errno together. Nothing is shared between the tests but constant tables.
int Sign(int value)
{
    return (value > 0) - (value < 0);
}

struct CompareCase {
    const WCHAR* a;
    const WCHAR* b;
    int cmp;   // lstrcmpW
    int cmpi;  // lstrcmpiW
};

// Results are compared exactly, not by sign, so a comparison has to return -1, 0 or 1. A pair is
// listed once, because the test also swaps the arguments and expects the negated result.
const CompareCase kCompareCases[] = {
    {u"abc", u"abc", 0, 0},
    {u"", u"", 0, 0},
    {u"a", u"B", -1, -1},           // linguistic, not code-unit order
    {u"a", u"A", -1, 0},            // lower case first
    {u"abc", u"abd", -1, -1},
    {u"ab", u"abc", -1, -1},
    {u"ABC", u"abd", -1, -1},
    {u"\u00E9", u"f", -1, -1},      // é sorts with e
    {u"\u00E9", u"e", 1, 1},        // the accent counts after the letter
    {u"\u00C9", u"\u00E9", 1, 0},
    {u"\u00FF", u"\u0178", -1, 0},  // ÿ and Ÿ
    {u"\u0416", u"\u0436", 1, 0},   // Cyrillic Zhe
    {u"coop", u"co-op", -1, -1},    // hyphen ignored until the rest ties
    {u"co-op", u"cop", -1, -1},
    {u"_", u"a", -1, -1},           // symbols before letters
    {u"9", u"a", -1, -1},           // digits before letters
    {u"_", u"0", -1, -1},           // symbols before digits
    {nullptr, u"", -1, -1},
    {nullptr, nullptr, 0, 0},
};

TEST(WideStrings, CompareOrder)
{
    for (size_t i = 0; i < std::size(kCompareCases); ++i) {
        SCOPED_TRACE(i);
        const CompareCase& row = kCompareCases[i];
        EXPECT_EQ(lstrcmpW(row.a, row.b), row.cmp);
        EXPECT_EQ(lstrcmpW(row.b, row.a), -row.cmp);
        EXPECT_EQ(lstrcmpiW(row.a, row.b), row.cmpi);
        EXPECT_EQ(lstrcmpiW(row.b, row.a), -row.cmpi);
    }
}

TEST(WideStrings, Lengths)
{
    EXPECT_EQ(lstrlenW(nullptr), 0);
    EXPECT_EQ(lstrlenW(u""), 0);
    EXPECT_EQ(lstrlenW(u"abc\u00E9"), 4);
    EXPECT_EQ(lstrlenA(nullptr), 0);
    EXPECT_EQ(lstrlenA("ab\xE9"), 3);
    // Lengths count 16-bit units: the surrogate pair is two and the x one.
    EXPECT_EQ(wcslen(u"\xD83D\xDE00x"), 3u);
}

struct CopyCase {
    int maxLength;
    std::u16string expected;  // empty with written == false: nothing written
    bool written;
};

TEST(WideStrings, CopyNStopsOneShortOfTheLimit)
{
    const CopyCase cases[] = {
        {-1, u"", false}, {0, u"", false}, {1, u"", true}, {3, u"ab", true}, {6, u"abcde", true}, {7, u"abcdef", true},
        {12, u"abcdef", true},
    };
    for (const CopyCase& row : cases) {
        SCOPED_TRACE(row.maxLength);
        WCHAR buffer[16];
        std::fill(std::begin(buffer), std::end(buffer), static_cast<WCHAR>(0xCCCC));
        // The destination comes back even for limits of 0 and -1, where nothing is copied.
        EXPECT_EQ(lstrcpynW(buffer, u"abcdef", row.maxLength), buffer);
        // Text plus NUL: limit 3 gives "ab" and uses 3 elements. Limit 12 uses only 7, so the rest
        // must not be padded with zeros.
        size_t used = row.written ? row.expected.size() + 1 : 0;
        // An unwritten buffer holds no NUL, so reading it as a string would run past its end.
        if (row.written) {
            EXPECT_EQ(std::u16string(buffer), row.expected);
        }
        for (size_t i = used; i < std::size(buffer); ++i)
            EXPECT_EQ(buffer[i], 0xCCCC) << "element " << i;
    }
    EXPECT_EQ(lstrcpynW(nullptr, u"a", 4), nullptr);
}

struct ParseCase {
    const WCHAR* text;
    int base;
    LONG value;
    // Counted from the start of the text, blanks and sign included: "  -123x" gives 2 + 1 + 3 = 6.
    // Where no number is found it is 0.
    size_t consumed;
    bool outOfRange;
};

// Out-of-range rows expect the nearest limit, yet all their digits are consumed, 23 in the last
// row. The lowest value is written as -2147483647 - 1 because 2147483648 does not fit a 32-bit int
// before the minus is applied.
const ParseCase kParseCases[] = {
    {u"  -123x", 10, -123, 6, false},
    {u"+7", 10, 7, 2, false},
    {u"0x1F", 0, 31, 4, false},
    {u"0x1F", 16, 31, 4, false},
    {u"ff", 16, 255, 2, false},
    {u"017", 0, 15, 3, false},
    {u"017", 10, 17, 3, false},
    {u"0x", 16, 0, 1, false},  // "0" parsed, the x left
    {u"zz", 10, 0, 0, false},
    {u"", 10, 0, 0, false},
    {u"2147483647", 10, 2147483647, 10, false},
    {u"2147483648", 10, 2147483647, 10, true},
    {u"-2147483648", 10, -2147483647 - 1, 11, false},
    {u"-2147483649", 10, -2147483647 - 1, 11, true},
    {u"99999999999999999999999", 10, 2147483647, 23, true},
};

TEST(WideCrt, WcstolFollowsTheCrtGrammar)
{
    for (const ParseCase& row : kParseCases) {
        SCOPED_TRACE(std::string(row.text, row.text + wcslen(row.text)) + " base " + std::to_string(row.base));
        WCHAR* end = nullptr;
        // A successful conversion does not clear errno, so an ERANGE from an earlier row would
        // otherwise leak into this one.
        errno = 0;
        EXPECT_EQ(wcstol(row.text, &end, row.base), row.value);
        EXPECT_EQ(static_cast<size_t>(end - row.text), row.consumed);
        EXPECT_EQ(errno == ERANGE, row.outOfRange);
    }
}

TEST(WideCrt, WtoiAndCaseInsensitiveCompare)
{
    EXPECT_EQ(_wtoi(u"42abc"), 42);
    EXPECT_EQ(_wtoi(u" \t-7"), -7);
    // Base 10 only: parsing stops at the x, leaving the 0.
    EXPECT_EQ(_wtoi(u"0x10"), 0);
    EXPECT_EQ(_wtoi(u""), 0);
    EXPECT_EQ(_wcsicmp(u"Printer", u"PRINTER"), 0);
    EXPECT_EQ(_wcsicmp(u"\u00C4rger", u"\u00E4RGER"), 0);
    EXPECT_LT(_wcsicmp(u"abc", u"ABD"), 0);
    EXPECT_GT(_wcsicmp(u"abc", u"AB"), 0);
    // The underscore is 0x5F, between A (0x41) and a (0x61), so folding to upper case would turn
    // this result round.
    EXPECT_LT(_wcsicmp(u"_", u"a"), 0);  // folded to lower case, as the CRT does
    EXPECT_EQ(_wcsnicmp(u"abcX", u"ABCy", 3), 0);
    // A fourth character brings X against y into the comparison; with 3 the strings were equal.
    EXPECT_NE(Sign(_wcsnicmp(u"abcX", u"ABCy", 4)), 0);
    // The count may exceed both strings: comparison ends at their NULs.
    EXPECT_EQ(_wcsnicmp(u"ab", u"AB", 10), 0);
}

}  // namespace
