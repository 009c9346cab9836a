// MultiByteToWideChar and WideCharToMultiByte: the 1252, 932, 437 and UTF-8
// tables, the glibc-built Asian, European and Thai pages and CP_SYMBOL, the size-query protocol, argument and flag errors, CP_ACP switching.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/testing.h"

namespace {

// Set before a call whose error matters: if the call fails without setting an error, this value
// shows up in the comparison.
constexpr DWORD kPlanted = 0xDEADBEEF;

// One result type for both directions. ToWide fills wide and ToBytes fills bytes, and the other
// string stays empty. On failure both are empty and error holds the code.
struct Converted {
    DWORD error;  // 0: success
    std::u16string wide;
    std::string bytes;
    BOOL usedDefault;
};

// Query, then convert into exactly the size the query gave.
Converted ToWide(UINT codePage, DWORD flags, std::string_view bytes)
{
    SetLastError(kPlanted);
    // The length is passed explicitly, so a NUL inside the text is converted like any other
    // character and no terminator is added to the result.
    int needed = MultiByteToWideChar(codePage, flags, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    // Zero can only mean failure here, and the error is read at once, before another call can
    // change it. Bad sequences in strict mode are thus already reported by the size query.
    if (needed == 0)
        return {GetLastError(), {}, {}, FALSE};
    std::u16string wide(static_cast<size_t>(needed), u'\0');
    int written = MultiByteToWideChar(codePage, flags, bytes.data(), static_cast<int>(bytes.size()), wide.data(), needed);
    // The query and the conversion must count alike, or callers that allocate by the query would
    // get a wrong size.
    EXPECT_EQ(written, needed);
    return {0, wide, {}, FALSE};
}

// The counterpart of ToWide, which also reports whether the default character was used. It passes
// the address of that flag every time, which UTF-8 refuses, so UTF-8 rows of the table go another
// way.
Converted ToBytes(UINT codePage, DWORD flags, std::u16string_view text, const char* defaultChar = nullptr)
{
    SetLastError(kPlanted);
    BOOL used = 2;  // neither TRUE nor FALSE: the call must set it
    int needed = WideCharToMultiByte(codePage, flags, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                     defaultChar, &used);
    if (needed == 0)
        return {GetLastError(), {}, {}, used};
    std::string bytes(static_cast<size_t>(needed), '\0');
    int written = WideCharToMultiByte(codePage, flags, text.data(), static_cast<int>(text.size()), bytes.data(),
                                      needed, defaultChar, &used);
    // The second call sets the flag again, so the value returned is that of the real conversion.
    EXPECT_EQ(written, needed);
    return {0, {}, bytes, used};
}

// One decoding row. Where an error is expected, wide is empty, because ToWide returns no text on
// failure.
struct DecodeCase {
    const char* name;
    UINT codePage;
    DWORD flags;
    std::string_view bytes;
    std::u16string_view wide;
    DWORD error;
};

using namespace std::string_view_literals;

// In 932 a lead byte without a valid trail becomes U+30FB, and the byte after it is read anew:
// 0x81 0x20 gives U+30FB and a space. In UTF-8 a cut but well-begun sequence gives one U+FFFD,
// while in F4 90 80 80 the second byte cannot follow F4, so each byte gives its own. F0 9F 98 80
// is U+1F600: less 0x10000 that is 0xF600, whose upper and lower ten bits 0x3D and 0x200 give D83D
// and DE00.
const DecodeCase kDecodeCases[] = {
    {"1252 0x80-0x8F", 1252, 0, "\x80\x81\x82\x83\x84\x85\x86\x87\x88\x89\x8A\x8B\x8C\x8D\x8E\x8F"sv,
     u"\u20AC\u0081\u201A\u0192\u201E\u2026\u2020\u2021\u02C6\u2030\u0160\u2039\u0152\u008D\u017D\u008F", 0},
    {"1252 0x90-0x9F", 1252, 0, "\x90\x91\x92\x93\x94\x95\x96\x97\x98\x99\x9A\x9B\x9C\x9D\x9E\x9F"sv,
     u"\u0090\u2018\u2019\u201C\u201D\u2022\u2013\u2014\u02DC\u2122\u0161\u203A\u0153\u009D\u017E\u0178", 0},
    {"1252 Latin-1 half", 1252, MB_ERR_INVALID_CHARS, "\x7F\xA0\xE9\xFF"sv, u"\u007F\u00A0\u00E9\u00FF", 0},
    {"1252 embedded NUL", 1252, 0, "a\0b"sv, std::u16string_view(u"a\0b", 3), 0},
    {"932 ASCII stays ASCII", 932, 0, "A\\~"sv, u"A\\~", 0},
    {"932 half-width kana", 932, 0, "\xA1\xB1\xDF"sv, u"\uFF61\uFF71\uFF9F", 0},
    {"932 kanji pair", 932, 0, "\x93\xFA\x96\x7B"sv, u"\u65E5\u672C", 0},
    {"932 lead byte 0xE0", 932, 0, "\xE0\x40"sv, u"\u6F3E", 0},
    {"932 cut lead byte", 932, 0, "a\x81"sv, u"a\u30FB", 0},
    {"932 cut lead byte, strict", 932, MB_ERR_INVALID_CHARS, "a\x81"sv, u"", ERROR_NO_UNICODE_TRANSLATION},
    {"932 bad trail read alone", 932, 0, "\x81\x20"sv, u"\u30FB ", 0},
    {"UTF-8 two and three bytes", CP_UTF8, 0, "\xC3\xA9\xE2\x82\xAC"sv, u"\u00E9\u20AC", 0},
    {"UTF-8 surrogate pair", CP_UTF8, 0, "\xF0\x9F\x98\x80"sv, u"\xD83D\xDE00", 0},
    {"UTF-8 highest code point", CP_UTF8, 0, "\xF4\x8F\xBF\xBF"sv, u"\xDBFF\xDFFF", 0},
    {"UTF-8 cut sequence", CP_UTF8, 0, "a\xE2\x82"sv, u"a\uFFFD", 0},
    {"UTF-8 cut sequence, strict", CP_UTF8, MB_ERR_INVALID_CHARS, "a\xE2\x82"sv, u"", ERROR_NO_UNICODE_TRANSLATION},
    {"UTF-8 overlong, strict", CP_UTF8, MB_ERR_INVALID_CHARS, "\xC0\xAF"sv, u"", ERROR_NO_UNICODE_TRANSLATION},
    {"UTF-8 encoded surrogate, strict", CP_UTF8, MB_ERR_INVALID_CHARS, "\xED\xA0\x80"sv, u"",
     ERROR_NO_UNICODE_TRANSLATION},
    {"UTF-8 past U+10FFFF", CP_UTF8, 0, "\xF4\x90\x80\x80"sv, u"\uFFFD\uFFFD\uFFFD\uFFFD", 0},
    {"437 box drawing", 437, 0, "\xB3\xC4\x80"sv, u"\u2502\u2500\u00C7", 0},
    {"936 pair and ASCII", 936, 0, "\xD6\xD0" "a"sv, u"\u4E2Da", 0},
    {"949 pair", 949, 0, "\xC7\xD1"sv, u"\uD55C", 0},
    {"950 both codes of one character", 950, 0, "\xA2\xA4\xF9\xF9"sv, u"\u2550\u2550", 0},
    {"1361 pair", 1361, 0, "\xD0\x65"sv, u"\uD55C", 0},
    {"936 cut lead byte, strict", 936, MB_ERR_INVALID_CHARS, "a\xD6"sv, u"", ERROR_NO_UNICODE_TRANSLATION},
    {"1253 Greek", 1253, 0, "\xC1\xD9"sv, u"\u0391\u03A9", 0},
    {"1253 hole, strict", 1253, MB_ERR_INVALID_CHARS, "\xAA"sv, u"", ERROR_NO_UNICODE_TRANSLATION},
    {"874 Thai", 874, 0, "\xA1"sv, u"\u0E01", 0},
    {"symbol bytes", CP_SYMBOL, 0, "\x41\xFF\x01"sv, u"\uF041\uF0FF\u0001", 0},
};

TEST(MultiByteToWideChar, Tables)
{
    for (const DecodeCase& row : kDecodeCases) {
        SCOPED_TRACE(row.name);
        Converted result = ToWide(row.codePage, row.flags, row.bytes);
        EXPECT_EQ(result.error, row.error);
        EXPECT_EQ(result.wide, row.wide);
    }
}

// ASCII is decoded in runs of eight bytes: every sequence, good or bad, reads the same at
// every place around such a run and at either end of the text.
TEST(MultiByteToWideChar, Utf8SequencesAtEveryPlaceInAnAsciiRun)
{
    // The wide text also tells whether the bytes are valid: a piece that decodes to U+FFFD must be
    // refused in strict mode.
    struct Piece {
        const char* name;
        std::string_view bytes;
        std::u16string_view wide;   // in lenient mode
    };
    const Piece pieces[] = {
        {"two bytes", "\xC3\xA9"sv, u"\u00E9"},
        {"three bytes", "\xE2\x82\xAC"sv, u"\u20AC"},
        {"four bytes", "\xF0\x9F\x98\x80"sv, u"\xD83D\xDE00"},
        {"lone trail byte", "\x80"sv, u"\uFFFD"},
        {"never a lead", "\xFF"sv, u"\uFFFD"},
        {"overlong", "\xC0\xAF"sv, u"\uFFFD\uFFFD"},
        {"cut by ASCII", "\xE2\x82"sv, u"\uFFFD"},
    };
    // 320 characters, so the longest prefix of 316 still fits. The prefix is cut from the end,
    // where the characters differ and a shifted or repeated run would show. The suffix is cut from
    // the start.
    const std::string ascii = std::string(300, 'x') + "0123456789abcdefghij";
    for (const Piece& piece : pieces) {
        // Short texts and long ones (past 128 bytes) take different paths.
        for (size_t before : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 15, 16, 17, 150, 301, 316}) {
            for (size_t after : {size_t{0}, size_t{1}, size_t{9}}) {
                SCOPED_TRACE(testing::Message() << piece.name << " after " << before << ", before " << after);
                std::string bytes =
                    ascii.substr(ascii.size() - before) + std::string(piece.bytes) + ascii.substr(0, after);
                // Widening each char by itself is enough for the expected text, since ASCII has
                // the same values in UTF-16.
                std::u16string wide(ascii.end() - static_cast<std::ptrdiff_t>(before), ascii.end());
                wide += piece.wide;
                wide.append(ascii.begin(), ascii.begin() + static_cast<std::ptrdiff_t>(after));
                EXPECT_EQ(wide, ToWide(CP_UTF8, 0, bytes).wide);
                // None of the valid pieces contains U+FFFD itself, so finding it means the decoder
                // had to replace something.
                bool valid = piece.wide.find(u'\uFFFD') == std::u16string_view::npos;
                EXPECT_EQ(valid ? 0u : DWORD{ERROR_NO_UNICODE_TRANSLATION},
                          ToWide(CP_UTF8, MB_ERR_INVALID_CHARS, bytes).error);
            }
        }
    }
}

// One encoding row. A null defaultChar leaves the choice to the code page, which is '?' in these
// rows. A usedDefault of 2 marks the UTF-8 rows, where the flag is not passed at all.
struct EncodeCase {
    const char* name;
    UINT codePage;
    DWORD flags;
    std::u16string_view wide;
    const char* defaultChar;
    std::string_view bytes;
    BOOL usedDefault;
    DWORD error;
};

// In 1252, U+0081 encodes to 0x81 because that byte decodes to it, but U+0080 has no byte, since
// 0x80 is the euro sign. In 950 both A2 A4 and F9 F9 decode to U+2550, and encoding must settle on
// F9 F9. A default character may itself be two bytes, as 81 45 in 932. A lone surrogate in lenient
// UTF-8 becomes EF BF BD, the encoding of U+FFFD.
const EncodeCase kEncodeCases[] = {
    {"1252 marks", 1252, 0, u"\u20AC\u2122\u0178", nullptr, "\x80\x99\x9F"sv, FALSE, 0},
    {"1252 holes round-trip", 1252, 0, u"\u0081\u008D\u008F\u0090\u009D", nullptr, "\x81\x8D\x8F\x90\x9D"sv, FALSE, 0},
    {"1252 unmappable", 1252, 0, u"a\u4E00", nullptr, "a?"sv, TRUE, 0},
    {"1252 other C1 control", 1252, 0, u"\u0080", nullptr, "?"sv, TRUE, 0},
    {"1252 caller's default", 1252, WC_NO_BEST_FIT_CHARS, u"\u0100", "*", "*"sv, TRUE, 0},
    {"932 kanji and kana", 932, 0, u"\u65E5\u672C\uFF71", nullptr, "\x93\xFA\x96\x7B\xB1"sv, FALSE, 0},
    {"932 no best fit for U+00A5", 932, WC_NO_BEST_FIT_CHARS, u"\u00A5", nullptr, "?"sv, TRUE, 0},
    {"932 double-byte default", 932, 0, u"\u00E9", "\x81\x45", "\x81\x45"sv, TRUE, 0},
    {"936 hanzi", 936, 0, u"A\u4E2D", nullptr, "A\xD6\xD0"sv, FALSE, 0},
    {"949 hangul", 949, 0, u"\uD55C", nullptr, "\xC7\xD1"sv, FALSE, 0},
    {"950 hanzi", 950, 0, u"\u4E2D", nullptr, "\xA4\xA4"sv, FALSE, 0},
    {"950 duplicates take the later code", 950, 0, u"\u2550\u5341", nullptr, "\xF9\xF9\xA4\x51"sv, FALSE, 0},
    {"1361 hangul", 1361, 0, u"\uD55C", nullptr, "\xD0\x65"sv, FALSE, 0},
    {"1250 Polish", 1250, 0, u"\u0141\u0105", nullptr, "\xA3\xB9"sv, FALSE, 0},
    {"1251 Cyrillic", 1251, 0, u"\u0416", nullptr, "\xC6"sv, FALSE, 0},
    {"1253 Greek", 1253, 0, u"\u03A9", nullptr, "\xD9"sv, FALSE, 0},
    {"1254 Turkish", 1254, 0, u"\u015F", nullptr, "\xFE"sv, FALSE, 0},
    {"1255 Hebrew", 1255, 0, u"\u05D0", nullptr, "\xE0"sv, FALSE, 0},
    {"1256 Arabic", 1256, 0, u"\u0639", nullptr, "\xDA"sv, FALSE, 0},
    {"1257 Baltic", 1257, 0, u"\u0105", nullptr, "\xE0"sv, FALSE, 0},
    {"1258 dong", 1258, 0, u"\u20AB", nullptr, "\xFE"sv, FALSE, 0},
    {"874 Thai", 874, 0, u"\u0E01", nullptr, "\xA1"sv, FALSE, 0},
    {"1250 unmappable", 1250, 0, u"\u4E00", nullptr, "?"sv, TRUE, 0},
    {"symbol private use and Latin-1", CP_SYMBOL, 0, u"\uF041\u0042\uF0FF", nullptr, "AB\xFF"sv, FALSE, 0},
    {"symbol unmappable", CP_SYMBOL, 0, u"\u4E00", nullptr, "?"sv, TRUE, 0},
    {"UTF-8 surrogate pair", CP_UTF8, 0, u"\xD83D\xDE00", nullptr, "\xF0\x9F\x98\x80"sv, 2, 0},
    {"UTF-8 lone surrogate", CP_UTF8, 0, u"a\xD800", nullptr, "a\xEF\xBF\xBD"sv, 2, 0},
    {"UTF-8 lone surrogate, strict", CP_UTF8, WC_ERR_INVALID_CHARS, u"\xDC00", nullptr, ""sv, 2,
     ERROR_NO_UNICODE_TRANSLATION},
};

TEST(WideCharToMultiByte, Tables)
{
    for (const EncodeCase& row : kEncodeCases) {
        SCOPED_TRACE(row.name);
        Converted result;
        if (row.codePage == CP_UTF8) {  // UTF-8 refuses the default-char pointers
            SetLastError(kPlanted);
            int needed = WideCharToMultiByte(CP_UTF8, row.flags, row.wide.data(), static_cast<int>(row.wide.size()),
                                             nullptr, 0, nullptr, nullptr);
            // On failure the size is zero, the string stays empty and the second call is skipped,
            // so the error read below is still the one from the size query.
            std::string bytes(static_cast<size_t>(needed), '\0');
            if (needed > 0)
                WideCharToMultiByte(CP_UTF8, row.flags, row.wide.data(), static_cast<int>(row.wide.size()),
                                    bytes.data(), needed, nullptr, nullptr);
            // The 2 is filled in by hand to match the rows, as this branch has no flag to report.
            result = {needed == 0 ? GetLastError() : 0, {}, bytes, 2};
        } else {
            // The other pages accept both default-character pointers, so the flag is really tested
            // here.
            result = ToBytes(row.codePage, row.flags, row.wide, row.defaultChar);
        }
        EXPECT_EQ(result.error, row.error);
        EXPECT_EQ(result.bytes, row.bytes);
        EXPECT_EQ(result.usedDefault, row.usedDefault);
    }
}

// Tries each lead and trail combination in strict mode and takes those that decode as the assigned
// pairs. Each must encode again without the default character and decode to the same character.
TEST(CodePage932, EveryPairRoundTripsAndDuplicatesEncodeAsWindows)
{
    int pairs = 0;
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        // The jump happens inside the body, so 0xE0 itself is still tried as a lead before the
        // loop moves on to 0xE1.
        if (lead == 0xA0)
            lead = 0xE0;  // 0xA0-0xDF are single bytes
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
            Converted wide = ToWide(932, MB_ERR_INVALID_CHARS, std::string_view(pair, 2));
            // Strict mode turns unassigned pairs and impossible trail bytes such as 0x7F into
            // errors, so they drop out here without a list of the gaps.
            if (wide.error != 0)
                continue;
            ++pairs;
            // One unit means the two bytes were read as a pair. Two would mean that they were read
            // as separate characters.
            ASSERT_EQ(wide.wide.size(), 1u) << std::hex << lead << trail;
            Converted back = ToBytes(932, 0, wide.wide);
            ASSERT_FALSE(back.usedDefault) << std::hex << lead << trail;
            // Compares characters and not bytes: where two pairs share a character, encoding
            // returns only one of them, so the bytes may rightly differ from the pair that was
            // tried.
            EXPECT_EQ(ToWide(932, MB_ERR_INVALID_CHARS, back.bytes).wide, wide.wide) << std::hex << lead << trail;
        }
    }
    // Guards against a table that is mostly missing, since the loop would pass without complaint
    // if nearly every pair were skipped.
    EXPECT_GT(pairs, 7000);  // JIS X 0208 and the NEC/IBM extensions
    EXPECT_EQ(ToBytes(932, 0, u"\u2252").bytes, "\x81\xE0");  // JIS row 2 over NEC row 13
    EXPECT_EQ(ToBytes(932, 0, u"\u2160").bytes, "\x87\x54");  // NEC row 13 over IBM
    EXPECT_EQ(ToBytes(932, 0, u"\u2170").bytes, "\xFA\x40");  // IBM over NEC's selection
    EXPECT_EQ(ToBytes(932, 0, u"\uFFE2").bytes, "\x81\xCA");
}

// Calls one conversion into `buffer` of `capacity` elements.
template <typename CharT>
using Call = std::function<int(CharT* buffer, int capacity)>;

// Runs one conversion as a size query, with a buffer one element short, with an exact one and with
// a roomy one. The expected text includes the terminator when the input is NUL-terminated. It must
// be at least two elements long, or the short buffer would have size 0 and turn into a query.
template <typename CharT>
void CheckSizeProtocol(const Call<CharT>& call, const std::basic_string<CharT>& expected)
{
    // A fill value that none of the expected texts contains, so any element written by mistake can
    // be seen.
    const CharT poison = static_cast<CharT>(sizeof(CharT) == 1 ? 0xCC : 0xCCCC);
    int needed = static_cast<int>(expected.size());
    // Eight elements beyond the result catch writes past the stated capacity.
    std::vector<CharT> buffer(static_cast<size_t>(needed) + 8, poison);

    SetLastError(kPlanted);
    // The buffer pointer is valid here, so it is the capacity of 0 alone that makes this a query.
    EXPECT_EQ(call(buffer.data(), 0), needed);  // the size query writes nothing
    EXPECT_EQ(buffer[0], poison);

    SetLastError(kPlanted);
    EXPECT_EQ(call(buffer.data(), needed - 1), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // Starts at the first element beyond the short capacity. What the failed call left in the
    // elements before it is not checked.
    for (size_t i = static_cast<size_t>(needed) - 1; i < buffer.size(); ++i)
        EXPECT_EQ(buffer[i], poison) << "short buffer, element " << i;

    // With room to spare the result must be the same: no terminator added and no filling of the
    // four spare elements.
    for (int capacity : {needed, needed + 4}) {
        std::fill(buffer.begin(), buffer.end(), poison);
        EXPECT_EQ(call(buffer.data(), capacity), needed);
        EXPECT_EQ(std::basic_string<CharT>(buffer.data(), static_cast<size_t>(needed)), expected);
        for (size_t i = static_cast<size_t>(needed); i < buffer.size(); ++i)
            EXPECT_EQ(buffer[i], poison) << "capacity " << capacity << ", element " << i;
    }
}

TEST(CodePages, SizeQueryProtocol)
{
    {
        SCOPED_TRACE("1252 to UTF-16, NUL-terminated input");
        // A length of -1 counts the terminator too, so three characters give four units, and the
        // expected string is built with an explicit length to keep its NUL.
        CheckSizeProtocol<WCHAR>([](WCHAR* out, int n) { return MultiByteToWideChar(1252, 0, "Ab\xE9", -1, out, n); },
                                 std::u16string(u"Ab\u00E9\0", 4));
    }
    {
        SCOPED_TRACE("UTF-8 to UTF-16, counted input, surrogate pair");
        // Five bytes become three units: one for the letter and two for the surrogate pair. One
        // element short therefore means room for only half of the pair.
        CheckSizeProtocol<WCHAR>(
            [](WCHAR* out, int n) { return MultiByteToWideChar(CP_UTF8, 0, "x\xF0\x9F\x98\x80", 5, out, n); },
            std::u16string(u"x\xD83D\xDE00"));
    }
    {
        SCOPED_TRACE("UTF-16 to 932, NUL-terminated input");
        // Two characters of two bytes each plus the terminator make five bytes, so the needed size
        // is not the number of characters.
        CheckSizeProtocol<char>(
            [](char* out, int n) { return WideCharToMultiByte(932, 0, u"\u65E5\u672C", -1, out, n, nullptr, nullptr); },
            std::string("\x93\xFA\x96\x7B\0", 5));
    }
    {
        SCOPED_TRACE("UTF-16 to UTF-8, counted input");
        // The accented letter takes two bytes and the z one, three in all, without a terminator
        // because the input is counted.
        CheckSizeProtocol<char>(
            [](char* out, int n) { return WideCharToMultiByte(CP_UTF8, 0, u"\u00E9z", 2, out, n, nullptr, nullptr); },
            std::string("\xC3\xA9z"));
    }
}

// The call is stored and not run at once, so the loop can plant the error value directly before
// it.
struct ErrorCase {
    const char* name;
    std::function<int()> call;
    DWORD error;
};

TEST(CodePages, ArgumentAndFlagErrors)
{
    WCHAR wide[8];
    char bytes[8];
    // Left unset, because only its address matters: UTF-8 must refuse the pointer itself.
    BOOL used;
    // Each row spoils one thing in an otherwise plain call, so the error can be traced to it. Bad
    // pointers, sizes and code pages give ERROR_INVALID_PARAMETER, as do the default-character
    // pointers with UTF-8. Flags that the page does not take give ERROR_INVALID_FLAGS.
    const ErrorCase cases[] = {
        {"NULL input", [&] { return MultiByteToWideChar(1252, 0, nullptr, 3, wide, 8); }, ERROR_INVALID_PARAMETER},
        {"zero-length input", [&] { return MultiByteToWideChar(1252, 0, "a", 0, wide, 8); }, ERROR_INVALID_PARAMETER},
        {"negative output size", [&] { return MultiByteToWideChar(1252, 0, "a", 1, wide, -1); }, ERROR_INVALID_PARAMETER},
        {"size without buffer", [&] { return MultiByteToWideChar(1252, 0, "a", 1, nullptr, 8); }, ERROR_INVALID_PARAMETER},
        {"unknown code page", [&] { return MultiByteToWideChar(12345, 0, "a", 1, wide, 8); }, ERROR_INVALID_PARAMETER},
        {"UTF-8 with MB_PRECOMPOSED", [&] { return MultiByteToWideChar(CP_UTF8, MB_PRECOMPOSED, "a", 1, wide, 8); },
         ERROR_INVALID_FLAGS},
        {"MB_COMPOSITE", [&] { return MultiByteToWideChar(1252, MB_COMPOSITE, "a", 1, wide, 8); }, ERROR_INVALID_FLAGS},
        {"symbol takes no flags", [&] { return MultiByteToWideChar(CP_SYMBOL, MB_PRECOMPOSED, "a", 1, wide, 8); },
         ERROR_INVALID_FLAGS},
        {"wide NULL input", [&] { return WideCharToMultiByte(1252, 0, nullptr, 1, bytes, 8, nullptr, nullptr); },
         ERROR_INVALID_PARAMETER},
        {"wide unknown code page", [&] { return WideCharToMultiByte(20, 0, u"a", 1, bytes, 8, nullptr, nullptr); },
         ERROR_INVALID_PARAMETER},
        {"UTF-8 with lpUsedDefaultChar", [&] { return WideCharToMultiByte(CP_UTF8, 0, u"a", 1, bytes, 8, nullptr, &used); },
         ERROR_INVALID_PARAMETER},
        {"UTF-8 with lpDefaultChar", [&] { return WideCharToMultiByte(CP_UTF8, 0, u"a", 1, bytes, 8, "?", nullptr); },
         ERROR_INVALID_PARAMETER},
        {"WC_ERR_INVALID_CHARS outside UTF-8",
         [&] { return WideCharToMultiByte(1252, WC_ERR_INVALID_CHARS, u"a", 1, bytes, 8, nullptr, nullptr); },
         ERROR_INVALID_FLAGS},
    };
    for (const ErrorCase& row : cases) {
        SCOPED_TRACE(row.name);
        // Planted anew for each row, or the error of the row before could pass for this one's.
        SetLastError(kPlanted);
        EXPECT_EQ(row.call(), 0);
        EXPECT_EQ(GetLastError(), row.error);
    }
}

TEST(CodePages, AnsiAndOemFollowTheLocale)
{
    // The host's setting decides what CP_ACP, CP_OEMCP and CP_THREAD_ACP stand for. The OEM page
    // goes with it: 437 beside 1252, but 932 for both.
    host::SetAnsiCodePage(1252);
    EXPECT_EQ(GetACP(), 1252u);
    EXPECT_EQ(GetOEMCP(), 437u);
    EXPECT_EQ(ToWide(CP_ACP, 0, "\xB1").wide, u"\u00B1");
    EXPECT_EQ(ToWide(CP_OEMCP, 0, "\xC4").wide, u"\u2500");
    host::SetAnsiCodePage(932);
    EXPECT_EQ(GetACP(), 932u);
    EXPECT_EQ(GetOEMCP(), 932u);
    // The same byte as above now reads as half-width kana and not as the plus-minus sign, so the
    // page is looked up for each call and not kept from the first.
    EXPECT_EQ(ToWide(CP_ACP, 0, "\xB1").wide, u"\uFF71");
    EXPECT_EQ(ToBytes(CP_THREAD_ACP, 0, u"\u65E5").bytes, "\x93\xFA");
    host::SetAnsiCodePage(CP_UTF8);
    EXPECT_EQ(ToWide(CP_ACP, 0, "\xC3\xA9").wide, u"\u00E9");
    // The setting outlives the test and no fixture resets it here, so 1252 is put back for the
    // tests that follow.
    host::SetAnsiCodePage(1252);
}

}  // namespace
