// Validation-code resources on a live PDEV: the VALCODETRUST data with its page areas and
// custom lines, the fill data, the reception-time and title block, the account bytes of
// noValCodePass, and the decimal readers with their 16-bit wrap and unit conversions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

#include "common/devmode/private_devmode.h"
#include "render/output/validation_codes.h"
#include "tests/render/output/header_print_fixture.h"

namespace {

using header_print_test::HeaderPrintTest;

// Closes each block that Resource() builds; it comes after the counted data, so SIZE leaves it
// out.
const std::string kUel = "\x1b%-12345X";
// The explicit length of 4 is needed: built from the literal alone, the string would stop at the
// first NUL and hold just the 04 byte.
const std::string kTrustMark("\x04\x00\x00\x00", 4);
const std::string kNul(1, '\0');

// n bytes running through every value, NUL, '"' and LF among them.
std::string EveryByte(size_t n)
{
    // Byte i holds i modulo 256, so 120 bytes reach 0 to 119 (NUL at 0, LF at 10, '"' at 34),
    // while 700 bytes pass through the whole range twice and end at 187.
    std::string bytes(n, '\0');
    for (size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<char>(i % 256);
    return bytes;
}

// The resource write as the printer reads it; SIZE is the byte count of the data given.
std::string Resource(const char* location, const std::string& data)
{
    // SIZE comes from data.size(), so NUL bytes inside the data count; the newline after SIZE and
    // the closing kUel do not. "7,9,notes.txt" gives SIZE=13.
    return std::string("@PJL QELRESOURCEWRITE LOCATION=\"") + location + "\" SIZE=" + std::to_string(data.size()) +
           "\n" + data + kUel;
}

// --- the decimal readers

struct DecimalCase {
    const char* text;
    // How many characters the reader may look at, which can be less than the text holds: "12" with
    // length 1 reads as 1.
    size_t length;
    // The expected return value: the count of digits consumed, not the number read. It is 0 when
    // the text starts with something other than a digit, as in ",12".
    UINT digits;
    WORD value;
};
constexpr DecimalCase kDecimalCases[] = {
    {"123,4", 5, 3, 123},
    {"0", 1, 1, 0},
    {"65535", 5, 5, 65535},
    {"65536", 5, 5, 0},        // value x 10 + digit, modulo 65536
    {"70000", 5, 5, 4464},
    {"1234567", 7, 7, 54919},  // 1234567 mod 65536
    {"12", 1, 1, 1},           // never past the given length
    {",12", 3, 0, 0},
    {"", 0, 0, 0},
};

TEST(ValidationCodeParse, DecimalsWrapIn16BitsAndStopAtTheLength)
{
    for (size_t i = 0; i < std::size(kDecimalCases); ++i) {
        SCOPED_TRACE(i);
        // A filler that no row expects, so a reader that left the output untouched would fail even
        // on the rows whose value is 0.
        WORD value = 0xCCCC;
        EXPECT_EQ(kDecimalCases[i].digits, ParseDecimal(kDecimalCases[i].text, kDecimalCases[i].length, &value));
        EXPECT_EQ(kDecimalCases[i].value, value);
    }
}

// One length of an area line: the text is read as a decimal, then scaled to dots according to the
// unit.
struct LengthCase {
    const char* text;
    WORD unit;
    WORD dots;
    // The number of characters the length takes up in the text. It can differ from the return
    // value: "x" has 1 here although no digit was read.
    UINT textLength;
};
// The added 1270 and 500 are half the divisors, so the division rounds to nearest: 400 tenths of a
// millimetre are 944.9 dots and give 945. Truncation to 16 bits comes last: 154807 - 2 x 65536 =
// 23735, and 393210 - 5 x 65536 = 65530.
constexpr LengthCase kLengthCases[] = {
    {"100", 1, 236, 3},     // tenths of a millimetre: (v x 6000 + 1270) / 2540
    {"400", 1, 945, 3},
    {"0", 1, 0, 1},
    {"1", 1, 2, 1},         // 7270 / 2540
    {"65535", 1, 23735, 5},  // 154807 truncated to 16 bits
    {"100", 2, 600, 3},     // hundredths of an inch: (v x 6000 + 500) / 1000
    {"50", 2, 300, 3},
    {"1", 2, 6, 1},
    {"65535", 2, 65530, 5},  // 393210 truncated to 16 bits
    {"123", 0, 123, 3},     // any other unit: unchanged
    {"123", 3, 123, 3},
    {"x", 1, 0, 1},
};

TEST(ValidationCodeParse, AreaLengthsConvertToDotsAndTruncate)
{
    for (size_t i = 0; i < std::size(kLengthCases); ++i) {
        SCOPED_TRACE(i);
        WORD dots = 0xCCCC;
        UINT textLength = 0xCCCC;
        const LengthCase& row = kLengthCases[i];
        // The return value counts digits, so "x" must return 0 while its textLength is still 1.
        EXPECT_EQ(row.text[0] == 'x' ? 0u : strlen(row.text),
                  ParseAreaLength(row.text, strlen(row.text), &dots, row.unit, &textLength));
        EXPECT_EQ(row.dots, dots);
        EXPECT_EQ(row.textLength, textLength);
    }
}

// --- the writers on a live PDEV

class ValidationCodesTest : public HeaderPrintTest {
protected:
    // Opens a job on A4 paper, given in tenths of a millimetre. At 600 dots per inch that is
    // 4960.6 by 7015.7 dots, and the tests expect 4960 and 7015: the paper size is cut down,
    // whereas area lengths are rounded.
    void OpenA4(const std::vector<header_print_test::SettingRow>& rows = {})
    {
        // A failed ASSERT leaves this helper but not the test that called it, which is why the
        // loops check HasFatalFailure() before they touch pdev_.
        ASSERT_NE(nullptr, Open(rows));
        pdev_->devmode->dmPaperWidth = 2100;
        pdev_->devmode->dmPaperLength = 2970;
    }

    // Stores the bytes as a binary setting with an explicit size, so a terminator has to be part
    // of the string passed in.
    void SetAccountSetting(const std::string& bytes)
    {
        ASSERT_EQ(1, pdev_->holder->accessor->Set(static_cast<INT>(SettingId::AccountUserData), bytes.data(),
                                                   static_cast<UINT>(bytes.size()), SettingType::Binary));
    }
};

// One VALCODETRUST area list and the records expected from it. A line holds seven numbers: two
// that are copied, the unit, and four lengths. The record drops the unit and keeps the other six,
// with the lengths in dots.
struct TrustCase {
    const char* name;
    const char* areas;      // nullptr: no payload
    // Cannot be taken from strlen: one row has a NUL in the middle, and another ends the payload
    // after 11 of the literal's 17 characters.
    size_t areaBytes;       // the payload's exact size (a data payload, no terminator)
    INT areasOn;
    std::string records;    // N, then the records as written
};

// In the first area row, unit 1 turns 100,200,300,400 into 236,472,709,945. In the row cut short,
// the payload ends after "4,5,0,10,20", so the two lengths that are absent become 0. The literal
// with the NUL is split in two because "\02" would otherwise be read as a single octal escape.
const TrustCase kTrustCases[] = {
    {"no areas", nullptr, 0, 1, "0,"},
    {"one line of tenths of a millimetre", "1,2,1,100,200,300,400\r\n", 23, 1, "1,1,2,236,472,709,945,"},
    {"hundredths of an inch", "7,8,2,100,50,0,65535\r\n", 22, 1, "1,7,8,600,300,0,65530,"},
    {"areas switched off", "1,2,1,100,200,300,400\r\n", 23, 0, "0,"},
    {"an empty payload", "", 0, 1, "0,"},
    {"lines missing CR, LF or both; the last at the payload's end", "1,1,0,5,6,7,8\n2,2,0,1,2,3,4\r3,3,0,9,9,9,9",
     41, 1, "3,1,1,5,6,7,8,2,2,1,2,3,4,3,3,9,9,9,9,"},
    {"a NUL ends the list", "1,1,0,1,1,1,1\r\n\0" "2,2,0,1,1,1,1\r\n", 31, 1, "1,1,1,1,1,1,1,"},
    {"the payload's size ends a line cut short", "4,5,0,10,20,30,40", 11, 1, "1,4,5,10,20,0,0,"},
    {"numbers wrap in 16 bits", "65537,70000,0,65536,1,2,3\r\n", 27, 1, "1,1,4464,0,1,2,3,"},
};

// Every row ends in the same tail, so a wrong record shows up both in the text and in SIZE.
TEST_F(ValidationCodesTest, TrustDataCarryPaperAreasAndTheirExactSize)
{
    for (const TrustCase& row : kTrustCases) {
        SCOPED_TRACE(row.name);
        OpenA4({{SettingId::ValCodeAreasOn, row.areasOn}});
        if (HasFatalFailure())
            return;
        // A null pointer plants nothing, while "" plants a payload of zero bytes; both must give
        // the "0," list.
        if (row.areas != nullptr)
            PlantPayload(EscapeSlot::ValCodeTrustList, std::string(row.areas, row.areaBytes), false);
        // The 5 counts the bytes that follow its comma: the 4 of kTrustMark, no custom lines, and
        // the closing NUL.
        const std::string data = "4,2,4960,7015," + row.records + "5," + kTrustMark + kNul;
        EXPECT_STREAM(Resource("VALCODETRUST", data), Capture(WriteValCodeTrust));
        Close();
    }
}

TEST_F(ValidationCodesTest, TheEmptyA4ListIs23Bytes)
{
    OpenA4();
    // Spelled out as a literal so that SIZE is checked without the help of Resource(): 18
    // characters up to and including "5,", then 4 mark bytes and 1 NUL make 23.
    const std::string expected = "@PJL QELRESOURCEWRITE LOCATION=\"VALCODETRUST\" SIZE=23\n4,2,4960,7015,0,5," +
                                 kTrustMark + kNul + kUel;
    EXPECT_STREAM(expected, Capture(WriteValCodeTrust));
}

TEST_F(ValidationCodesTest, CustomLinesFollowTheirSwitchesAndAreCutAt255)
{
    struct Case {
        const char* name;
        INT on1, on2, on3;
        std::string lines;
    };
    const std::string longText(300, 'L');
    // Custom0 has no switch and appears in every row; a numbered line needs both its switch and a
    // payload.
    const Case cases[] = {
        {"Custom0 only, the others off", 0, 0, 0, "Custom0=ABC\r\n"},
        {"Custom2 on", 0, 1, 0, "Custom0=ABC\r\nCustom2=GHI\r\n"},
        {"all on; Custom3 has no payload", 1, 1, 1, "Custom0=ABC\r\nCustom1=DEF\r\nCustom2=GHI\r\n"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        OpenA4({{SettingId::ValCodeCustom1On, row.on1},
                {SettingId::ValCodeCustom2On, row.on2},
                {SettingId::ValCodeCustom3On, row.on3}});
        if (HasFatalFailure())
            return;
        // Custom0 to Custom2 are planted whatever the switches say, so a line missing from the
        // output is due to its switch. Custom3 is left without a payload.
        PlantPayload(EscapeSlot::ValCodeCustom0, "ABC", true);
        PlantPayload(EscapeSlot::ValCodeCustom1, "DEF", true);
        PlantPayload(EscapeSlot::ValCodeCustom2, "GHI", true);
        // The count before the mark covers the 4 mark bytes, the custom lines with their CR LF,
        // and the closing NUL. With "Custom0=ABC\r\n" alone it is 4 + 13 + 1 = 18.
        const std::string m = std::to_string(4 + row.lines.size() + 1) + ",";
        EXPECT_STREAM(Resource("VALCODETRUST", "4,2,4960,7015,0," + m + kTrustMark + row.lines + kNul),
                      Capture(WriteValCodeTrust));
        Close();
    }
    OpenA4();
    PlantPayload(EscapeSlot::ValCodeCustom0, longText, true);
    // The limit of 255 covers the whole line, so the 8 characters of "Custom0=" leave 247 for the
    // text. The count is then 4 + 255 + 1 = 260.
    const std::string cut = "Custom0=" + std::string(255 - 8, 'L');   // no room left for CR LF
    EXPECT_STREAM(Resource("VALCODETRUST", "4,2,4960,7015,0,260," + kTrustMark + cut + kNul),
                  Capture(WriteValCodeTrust));
}

TEST_F(ValidationCodesTest, FillDataAreWrittenStraightFromThePayload)
{
    // A quote and an LF are put near the start, next to the NUL at index 0. All must come out
    // unchanged, since the printer takes this block by its SIZE and not by line ends or quotes.
    std::string jobData = EveryByte(120);
    jobData[3] = '"';
    jobData[4] = '\n';
    struct Case {
        const char* name;
        INT light;
        bool planted;
        std::string data;
        std::string expected;
    };
    // The light line is written in every case, but the resource only when the payload holds bytes:
    // an empty payload gives the same output as a missing one, apart from the light. No NUL is
    // added after the data.
    const Case cases[] = {
        {"no payload", 0, false, "", "@PJL SET QELVALLIGHT=OFF\n"},
        {"an empty payload", 1, true, "", "@PJL SET QELVALLIGHT=ON\n"},
        {"120 bytes as the UI sends them", 1, true, jobData,
         "@PJL SET QELVALLIGHT=ON\n" + Resource("VALCODEFILLDATA", jobData)},
        {"longer than 256 bytes", 0, true, EveryByte(700),
         "@PJL SET QELVALLIGHT=OFF\n" + Resource("VALCODEFILLDATA", EveryByte(700))},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        ASSERT_NE(nullptr, Open({{SettingId::ValLight, row.light}}));
        if (row.planted)
            PlantPayload(EscapeSlot::EmbeddedJobData, row.data, false);
        EXPECT_STREAM(row.expected, Capture(WriteValCodeFillData));
        Close();
    }
}

TEST_F(ValidationCodesTest, ProtecDataCarryReceptionTimeAndTitle)
{
    struct Case {
        const char* name;
        const char* reception;   // nullptr: no payload
        std::string documentName;
        bool textPayload;        // stored with its two zero bytes, as the escape stores text
        bool named;
        std::string data;
    };
    // The data are the reception time and a comma if there is a payload, then the title's length,
    // a comma and the title. The longest matching prefix is removed, so "Microsoft Paint" loses
    // just "Microsoft ". The 255-character name exceeds the limit because its two zero bytes make
    // it 257.
    const Case cases[] = {
        {"Word prefix", "123456789", "Microsoft Word - Report", true, true, "123456789,6,Report"},
        {"PowerPoint prefix", "1", "Microsoft PowerPoint - Deck", true, true, "1,4,Deck"},
        {"Excel prefix", nullptr, "Microsoft Excel - Q3", true, true, "2,Q3"},
        {"only the short prefix", "7", "Microsoft Paint", true, true, "7,5,Paint"},
        {"a name no larger than its prefix is kept", "7", "Microsoft ", false, true, "7,10,Microsoft "},
        {"a name of another program", "7", "notes.txt", true, true, "7,9,notes.txt"},
        {"a name over 256 bytes gives no title", "7", std::string(255, 'n'), true, true, "7,0,"},
        {"no document name", "42", "", true, false, "42,0,"},
        {"nothing at all", nullptr, "", true, false, "0,"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        ASSERT_NE(nullptr, Open({{SettingId::ValLight, 1}}));
        if (row.reception != nullptr)
            PlantPayload(EscapeSlot::ReceptionTime, row.reception, true);
        // Leaving the payload out is a case of its own, distinct from planting an empty name.
        if (row.named)
            PlantPayload(EscapeSlot::DocumentName, row.documentName, row.textPayload);
        EXPECT_STREAM("@PJL SET QELVALLIGHT=ON\n" + Resource("VALCODEPROTEC", row.data), Capture(WriteValCodeProtec));
        Close();
    }
}

// Checks the size as a literal: 9 digits, a comma, "6", a comma and the 6 letters of "Report" make
// 18. No light setting is given here, and OFF is expected.
TEST_F(ValidationCodesTest, TheWordTitleWithAReceptionTimeIs18Bytes)
{
    ASSERT_NE(nullptr, Open());
    PlantPayload(EscapeSlot::ReceptionTime, "123456789", true);
    PlantPayload(EscapeSlot::DocumentName, "Microsoft Word - Report", true);
    EXPECT_STREAM("@PJL SET QELVALLIGHT=OFF\n@PJL QELRESOURCEWRITE LOCATION=\"VALCODEPROTEC\" SIZE=18\n"
                  "123456789,6,Report" + kUel,
                  Capture(WriteValCodeProtec));
}

// The 20 bytes come from the payload (accounting with a user code) or the stored setting; a
// source short of 20 bytes (or holding a NUL among them) gives none, and a '"' or a control byte
// becomes a space so that the line stays one PJL line.
TEST_F(ValidationCodesTest, AccountBytesComeWholeFromOneSourceAndStayInsideTheQuotes)
{
    // Both values are 20 bytes long and differ from the first byte on, so the output shows which
    // source was used.
    const std::string fromUi = "0123456789ABCDEF0123";
    const std::string stored = "FEDCBA9876543210FEDC";
    struct Case {
        const char* name;
        INT mode;
        const char* payload;   // nullptr: none
        // The exact byte count, needed because one payload has a NUL at index 10 and strlen would
        // report 10 instead of 20.
        size_t payloadBytes;
        bool payloadIsText;
        const char* setting;   // nullptr: left at its default
        std::string value;
    };
    // Mode 2 looks at the payload first and falls back to the setting; mode 1 ignores the payload
    // even when it is complete. Replaced characters keep their place, so the value remains 20
    // bytes long, with the last two control bytes becoming two trailing spaces.
    const Case cases[] = {
        {"user code from the UI", 2, fromUi.c_str(), 20, true, stored.c_str(), fromUi},
        {"exactly 20 bytes without terminator", 2, fromUi.c_str(), 20, false, nullptr, fromUi},
        {"account id only: the setting", 1, fromUi.c_str(), 20, true, stored.c_str(), stored},
        {"no payload: the setting", 2, nullptr, 0, true, stored.c_str(), stored},
        {"a short payload counts as none", 2, "0123456789", 10, true, stored.c_str(), stored},
        {"a short payload and no setting", 2, "0123456789", 10, true, nullptr, ""},
        {"a payload cut by a NUL", 2, "0123456789\0" "ABCDEFGHI", 20, false, nullptr, ""},
        {"neither", 1, nullptr, 0, true, nullptr, ""},
        {"quote, LF and control bytes", 2, "01\"3\n56789ABCDEF01\x01\x1f", 20, true, nullptr,
         "01 3 56789ABCDEF01  "},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        ASSERT_NE(nullptr, Open({{SettingId::AccountMode, row.mode}}));
        if (row.payload != nullptr)
            PlantPayload(EscapeSlot::AccountUserData, std::string(row.payload, row.payloadBytes), row.payloadIsText);
        // The terminator is stored along with the 20 characters, 21 bytes in all.
        if (row.setting != nullptr)
            SetAccountSetting(std::string(row.setting) + kNul);
        const std::string stream = Capture(WriteNoValCodePass);
        EXPECT_STREAM("@PJL QELAUXJOBINFO DATA=\"noValCodePass=" + row.value + "\"\n", stream);
        // The one LF must be the line's own end; an LF let through from the account bytes would
        // make this count 2.
        EXPECT_EQ(1u, static_cast<size_t>(std::count(stream.begin(), stream.end(), '\n')));
        Close();
    }
}

}  // namespace
