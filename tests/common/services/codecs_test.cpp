// Fixed-point text, base64 on wide text, integer text and free numbers.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "common/services/codecs.h"

// Runs the text conversions through tables of inputs and expected results, including limits,
// malformed text and small buffers. Outputs are preset with a recognisable value where a test must
// tell written data from untouched data. Return values are checked along with contents because
// their meaning differs: a status for parsing, a length for the encoders and integer text, a byte
// count for decoding.
TEST(FixedPoint, Parse)
{
    struct Case { const char16_t* text; int decimals; int result; INT value; };
    // Missing decimals are filled up and surplus ones cut, not rounded: with two decimals 3
    // becomes 300 and 12.345 becomes 1234. Empty text and a lone minus count as 0. Bad characters,
    // blanks and a second point give result 1.
    const Case cases[] = {
        {u"12.5", 2, 0, 1250},     {u"12.345", 2, 0, 1234},  {u"3", 2, 0, 300},
        {u"-0.05", 2, 0, -5},      {u"1.2x", 2, 1, 77},      {u"", 2, 0, 0},
        {u"-", 2, 0, 0},           {u"1.", 2, 0, 100},       {u".5", 1, 0, 5},
        {u"1.2.3", 2, 1, 77},      {u" 1", 0, 1, 77},        {u"1 ", 0, 1, 77},
        {u"-120", 0, 0, -120},     {u"2147483647", 0, 0, INT_MAX},
        {u"4294967296", 0, 0, 0},  // wraps at 32 bits
        {u"-2147483648", 0, 0, INT_MIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
        // The rows that fail expect 77 back, which shows that the output is left alone on an
        // error.
        INT value = 77;
        EXPECT_EQ(c.result, ParseFixedPoint(&value, c.decimals, c.text));
        EXPECT_EQ(c.value, value);
    }
}

TEST(FixedPoint, Format)
{
    struct Case { INT value; int decimals; const char16_t* text; };
    // Zeros are added until a digit stands before the point: 5 with two decimals is 0.05, and -5
    // with one is -0.5.
    const Case cases[] = {
        {1250, 2, u"12.50"}, {5, 2, u"0.05"},   {-5, 1, u"-0.5"},   {0, 0, u"0"},
        {0, 2, u"0.00"},     {-120, 0, u"-120"}, {99999, 0, u"99999"}, {-99999, 3, u"-99.999"},
        // Values beyond five digits keep every digit.
        {120000, 2, u"1200.00"}, {INT_MAX, 0, u"2147483647"}, {INT_MIN, 3, u"-2147483.648"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        WCHAR text[kFixedPointChars];
        std::fill(std::begin(text), std::end(text), u'#');
        FormatFixedPoint(text, c.value, c.decimals);
        EXPECT_EQ(std::u16string(c.text), std::u16string(text));
    }
}

TEST(Base64, EncodeCapacity)
{
    struct Case { std::vector<BYTE> bytes; int capacity; int result; const char16_t* text; };
    // The result counts the NUL, so three bytes need 4 + 1 = 5. Groups are written whole or not at
    // all: at capacity 8 the first group fits with its NUL, while two groups would need 9.
    // Capacity 0 leaves no room even for the NUL, so nothing is written.
    const Case cases[] = {
        {{'a', 'b', 'c'}, 5, 5, u"YWJj"},
        {{'a', 'b', 'c'}, 4, 1, u""},
        {{'a', 'b', 'c', 'd'}, 9, 9, u"YWJjZA=="},
        {{'a', 'b', 'c', 'd'}, 8, 5, u"YWJj"},   // the padded group does not fit with its NUL
        {{'a', 'b'}, 5, 5, u"YWI="},
        {{}, 1, 1, u""},
        {{'a'}, 0, 0, nullptr},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        WCHAR out[16];
        std::fill(std::begin(out), std::end(out), u'#');
        EXPECT_EQ(c.result, Base64Encode(out, c.capacity, c.bytes.data(), static_cast<int>(c.bytes.size())));
        if (c.text != nullptr) {
            EXPECT_EQ(std::u16string(c.text), std::u16string(out));
        }
        EXPECT_EQ(u'#', out[c.capacity < 16 ? c.capacity : 15]);   // nothing past the capacity
    }
}

TEST(Base64, Decode)
{
    struct Case { const char16_t* text; int capacity; std::vector<BYTE> bytes; };
    // The capacity row holds six bytes of data and keeps four, so decoding can stop in the middle
    // of a group.
    const Case cases[] = {
        {u"YWJj", 16, {'a', 'b', 'c'}},
        {u"YW Jj", 16, {'a', 'b', 'c'}},        // a blank inside a group is skipped
        {u"YWJjZA==", 16, {'a', 'b', 'c', 'd'}},
        {u"YWI=", 16, {'a', 'b'}},
        {u"YWJ", 16, {}},                       // an incomplete group is dropped
        {u"====", 16, {}},                      // four '=' carry no byte
        {u"YWJjYWJj", 4, {'a', 'b', 'c', 'a'}}, // output stops at the capacity
        {u"Y\u00E9WJj", 16, {'a', 'b', 'c'}},   // characters above 127 are skipped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
        BYTE out[16] = {};
        int length = static_cast<int>(std::char_traits<char16_t>::length(c.text));
        int written = Base64Decode(out, c.capacity, c.text, length);
        EXPECT_EQ(std::vector<BYTE>(out, out + written), c.bytes);
    }
}

TEST(Base64, RoundTripsEveryLength)
{
    std::vector<BYTE> bytes;
    for (int n = 0; n < 40; ++n) {
        SCOPED_TRACE(n);
        WCHAR text[64];
        int written = Base64Encode(text, 64, bytes.data(), n);
        // Groups are rounded up: 4 bytes give 6 / 3 = 2 groups, 8 characters and the NUL, 9 in
        // total. The longest input, 39 bytes, gives 53, which fits in 64.
        ASSERT_EQ((n + 2) / 3 * 4 + 1, written);
        BYTE back[40];
        // The NUL is counted in written but is not part of the text to decode.
        EXPECT_EQ(n, Base64Decode(back, 40, text, written - 1));
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), back));
        // Added at the end of the pass, so the vector holds exactly n bytes when the next pass
        // encodes it.
        bytes.push_back(static_cast<BYTE>(n * 37 + 11));
    }
}

TEST(IntegerText, Extremes)
{
    // The longest text is the smallest 64-bit number, 20 characters, and the NUL still fits. The
    // returned lengths leave the NUL out.
    WCHAR text[24];
    EXPECT_EQ(11, IntToText(INT_MIN, text));
    EXPECT_EQ(u"-2147483648", std::u16string(text));
    EXPECT_EQ(1, IntToText(0, text));
    EXPECT_EQ(u"0", std::u16string(text));
    EXPECT_EQ(20, Int64ToText(LLONG_MIN, text));
    EXPECT_EQ(u"-9223372036854775808", std::u16string(text));
    EXPECT_EQ(10, Int64ToText(4294967296LL, text));
}

TEST(FirstFreeNumber, Table)
{
    std::vector<INT> full;
    for (INT n = 100; n <= 999; ++n)
        full.push_back(n);
    struct Case { INT min; INT max; std::vector<INT> used; bool noArray; INT result; };
    // Used numbers need not reach the lower bound: with 999 alone taken, 100 is free. A full
    // range, a minimum above the maximum and a negative minimum give -1, and a null array with
    // count 0 acts like an empty one.
    const Case cases[] = {
        {100, 999, {100, 101, 103}, false, 104},
        {100, 999, {999}, false, 100},
        {100, 999, full, false, -1},
        {5, 3, {}, false, -1},
        {-1, 3, {}, false, -1},
        {100, 999, {}, true, 100},
        {100, 999, {}, false, 100},
        {100, 999, {5, 1200}, false, 100},              // only numbers in range count
        {100, 105, {100, 100, 101, 103, 105}, false, 102},  // repeats, first gap
        {100, 105, {100, 101, 101, 102, 103, 104, 105}, false, -1},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        EXPECT_EQ(c.result, FirstFreeNumber(c.min, c.max, c.noArray ? nullptr : c.used.data(),
                                            static_cast<int>(c.used.size())));
    }
}
