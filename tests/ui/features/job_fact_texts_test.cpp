// The job facts' text cleaners, port-name escapers, local-port test, number parsers and
// the user code's encoding.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/testing.h"
#include "ui/features/account_code.h"
#include "ui/features/embedded_job_record.h"
#include "ui/features/job_fact_texts.h"

namespace {

// Checks the helpers that turn job facts into bytes for the printer, from single strings up to a
// whole record. The text cleaners and port-name escapers edit a caller's buffer in place and are
// checked by returned length and content; EncodePortName converts and escapes in one call. The
// account code is encoded and decoded back, and BuildEmbeddedJobRecord is fed PJL command text and
// checked by byte offset. These tests have no fixture, so one that changes the host's code page or
// country must put it back, or later tests would run under it.
TEST(JobFactTexts, LocalPortsAreComLptAndUsbAtTheirFirstLetter)
{
    const struct {
        const char16_t* name;
        INT expected;
    } cases[] = {{u"LPT1:", 0},     {u"MyComPort", 0}, {u"usb001", 0}, {u"FILE:", 1},
                 {u"nul:", 1},      {u"XYZ", 1},       {u"", 1},       {u"IP_10.0.0.1", 1},
                 {u"\\\\srv\\prn", 1}, {u"CO", 1}};
    for (const auto& c : cases) {
        const WCHAR* name = c.name;
        EXPECT_EQ(c.expected, IsLocalPortName(&name)) << std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name));
    }
    EXPECT_EQ(1, IsLocalPortName(nullptr));
}

TEST(JobFactTexts, WideTextLosesControlsAndQuotes)
{
    // Each control character or quote becomes one space, so the length stays 11. TAB is kept, and
    // so is '!', the character just below the quote.
    std::u16string text = u"a\tb\x01\"c!d\x1f e";
    SanitizeWideText(text.data());
    EXPECT_EQ(u"a\tb  c!d  e", text);
}

struct AnsiCase {
    const char* what;
    UINT codePage;
    // A std::string built with an explicit length can carry a NUL in the middle, which a plain
    // literal would cut off.
    std::string in;
    std::string out;
};

TEST(JobFactTexts, AnsiTextEndsAtItsFirstUnsafeByte)
{
    const AnsiCase cases[] = {
        {"quote to space, TAB kept", 1252, "a\"b\tc", "a b\tc"},
        {"control byte ends it", 1252, "ab\rcd", "ab"},
        {"NUL ends it", 1252, std::string("ab\0cd", 5), "ab"},
        {"high bytes kept in 1252", 1252, "caf\xe9", "caf\xe9"},
        {"double-byte character kept whole", 932, "a\x82\xa0" "b", "a\x82\xa0" "b"},
        {"lead byte before a non-trail byte ends it", 932, "a\x82\x1f" "b", "a"},
        {"dangling lead byte dropped", 932, "ab\x82", "ab"},
        {"quote after a double-byte character", 932, "\x88\x9f\"", "\x88\x9f "},
    };
    for (const AnsiCase& c : cases) {
        SCOPED_TRACE(c.what);
        host::SetAnsiCodePage(c.codePage);
        std::string text = c.in;
        // The size is passed in, so the function has to find an embedded NUL itself: "ab", NUL,
        // "cd" goes in as 5 bytes and 2 are kept.
        const INT kept = SanitizeAnsiText(text.data(), static_cast<INT>(text.size()));
        EXPECT_EQ(c.out, text.substr(0, static_cast<size_t>(kept)));
        // When text was cut, a NUL must stand right after the kept part. At full length that
        // position lies past the bytes handed over, so it is not checked.
        if (static_cast<size_t>(kept) < text.size()) {
            EXPECT_EQ('\0', text[static_cast<size_t>(kept)]);
        }
    }
    host::SetAnsiCodePage(1252);
}

TEST(JobFactTexts, PortNamesAreEscapedWithinTheirBuffer)
{
    char text[kPortNameBytes] = "\\\\srv\\q\"1\x02";
    // The 10 input bytes hold three backslashes, each doubled, which gives 13. The quote and the
    // control byte become spaces and do not change the length.
    EXPECT_EQ(13, EscapeUtf8PortName(text, 10, kPortNameBytes));
    EXPECT_STREQ("\\\\\\\\srv\\\\q 1 ", text);

    // A two-byte sequence that would end past the buffer is cut whole.
    std::string longName(510, 'p');
    longName += "\xc3\xa9";
    std::vector<char> buffer(longName.begin(), longName.end());
    buffer.resize(kPortNameBytes);
    EXPECT_EQ(510, EscapeUtf8PortName(buffer.data(), 512, kPortNameBytes));
    EXPECT_EQ(std::string(510, 'p'), std::string(buffer.data()));

    // A doubled backslash that does not fit stops the text before it.
    std::vector<char> slashes(kPortNameBytes, '\\');
    // 255 whole pairs make 510 bytes. A 256th pair would need 512, and half a pair is not written.
    EXPECT_EQ(510, EscapeUtf8PortName(slashes.data(), 511, kPortNameBytes));

    host::SetAnsiCodePage(932);
    char ansi[kPortNameBytes] = "a\x82\xa0\\\x82";
    // Input and output are both 5 bytes by coincidence: the backslash gains one and the dangling
    // lead byte at the end is dropped.
    EXPECT_EQ(5, EscapeAnsiPortName(ansi, 5, kPortNameBytes));
    EXPECT_STREQ("a\x82\xa0\\\\", ansi);
    host::SetAnsiCodePage(1252);
}

TEST(JobFactTexts, PortNameEncodingUsesUtf8OutsideJapan)
{
    char out[kPortNameBytes];
    // Three letters, two bytes for the accented one, two for the doubled backslash and one digit
    // make 8.
    EXPECT_EQ(8, EncodePortName(u"caf\u00e9\\1", out));
    EXPECT_STREQ("caf\xc3\xa9\\\\1", out);
    EXPECT_EQ(64, EncodePortName(std::u16string(100, u'x').c_str(), out));
    EXPECT_EQ(0, EncodePortName(u"", out));
    // The buffer still held the 64 characters of the call before, so this shows that an empty name
    // writes its NUL.
    EXPECT_STREQ("", out);
}

TEST(JobFactTexts, PortNameEncodingUsesTheAnsiCodePageInJapan)
{
    // Country 81 selects the ANSI branch, and code page 932 makes that branch produce Shift-JIS.
    // Both are put back at the end.
    host::SetUserCountry(81);
    host::SetAnsiCodePage(932);
    char out[kPortNameBytes];
    // HIRAGANA A is 82 A0 in Shift-JIS; the backslash is doubled as in UTF-8.
    EXPECT_EQ(5, EncodePortName(u"\u3042\\1", out));
    EXPECT_STREQ("\x82\xa0\\\\1", out);
    host::SetAnsiCodePage(1252);
    host::SetUserCountry(1);
}

TEST(JobFactTexts, Ipv4AndDecimalParsers)
{
    const struct {
        const char* text;
        BOOL ok;
        std::vector<BYTE> bytes;
    } cases[] = {{"192.168.0.1", TRUE, {192, 168, 0, 1}}, {"1.2.3.", FALSE, {1, 2, 3, 0}},
                 {"300.1.1.1", TRUE, {44, 1, 1, 1}},     {"1.2.3.4.5", FALSE, {1, 2, 3, 4}},
                 {"-1.x.7", TRUE, {255, 0, 7, 0}},      {"", FALSE, {0, 0, 0, 0}}};
    // The bytes are compared even when parsing fails, because the parts read before the failure
    // stay in the output. A part is kept modulo 256, so 300 gives 44 and -1 gives 255.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        BYTE out[4] = {};
        EXPECT_EQ(c.ok, ParseIpv4Bytes(c.text, out, sizeof(out)));
        EXPECT_EQ(c.bytes, std::vector<BYTE>(out, out + 4));
    }
    const struct {
        const char* text;
        std::vector<BYTE> bytes;
    } numbers[] = {{"1234 ", {0x00, 0x00, 0x04, 0xD2}}, {"-", {0, 0, 0, 0}}, {"abc", {0, 0, 0, 0}},
                   {"-1", {0xFF, 0xFF, 0xFF, 0xFF}},    {"+16909060x", {1, 2, 3, 4}}};
    for (const auto& n : numbers) {
        SCOPED_TRACE(n.text);
        // The filler is not zero, so the cases that expect four zero bytes prove that the function
        // wrote them. It returns 1 even for text without digits.
        DWORD out = 0xAAAAAAAA;
        EXPECT_EQ(1, ParseDecimalBigEndian(n.text, &out));
        // Reading the value byte by byte checks its order in memory: 1234 is 0x04D2, so 04 comes
        // before D2.
        const auto* bytes = reinterpret_cast<const BYTE*>(&out);
        EXPECT_EQ(n.bytes, std::vector<BYTE>(bytes, bytes + 4));
    }
}

std::string Encoded(const char* code)
{
    char out[kAccountFieldBufferBytes] = {};
    EncodeAccountCode(code, out);
    return out;
}

// The default capacity of 11 is ten characters and the NUL. The buffer is filled with '#', so a
// missing terminator would show up in the result.
std::u16string Decoded(const std::string& code, UINT capacity = 11)
{
    std::vector<WCHAR> out(capacity + 1, u'#');
    PackAccountText(out.data(), capacity, code.data(), static_cast<UINT>(code.size()));
    return std::u16string(out.data());
}

TEST(AccountCode, TheEncodedFieldIsTwentyUpperCaseDigits)
{
    // 'A' 0x41: complement 0xBE, rotated 0xF5; 'B' gives 0xED; each 0xFF pad byte gives 0x00.
    EXPECT_EQ("F5ED0000000000000000", Encoded("AB"));
    // The space is exchanged for 0x1F before the transformation (complement 0xE0, rotated 0x07).
    EXPECT_EQ("F507ED00000000000000", Encoded("A B"));
    // Each of the ten characters takes two hex digits.
    EXPECT_EQ(20u, Encoded("0123456789").size());
    EXPECT_EQ(Encoded("0123456789"), Encoded("0123456789XYZ"));   // at most 10 characters
}

TEST(AccountCode, CodesDecodeBackWithinTheirStoredSize)
{
    // The codes include a lone space, which travels as 0x1F and must come back as a space, and a
    // full ten-character code that leaves no padding to end the text.
    for (const char* code : {"AB", "0123456789", "a b", " ", "~!"}) {
        SCOPED_TRACE(code);
        const std::string plain = code;
        EXPECT_EQ(std::u16string(plain.begin(), plain.end()), Decoded(Encoded(code)));
    }
    // Other characters count as zero digits: "zz" is byte 0x00, complement of rotated 0x00 is 0xFF -> end.
    EXPECT_EQ(u"", Decoded("zz"));
    // A stored value without its NUL is read only within its size.
    std::string stored = Encoded("ABCDEFGHIJ");
    stored.push_back('F');
    // The digits past the size given below would complete "F5ED", which decodes to "AB". Reading
    // too far would therefore add characters to the expected ten.
    const std::string beyond = stored + "5ED";
    std::vector<WCHAR> out(65, u'#');
    PackAccountText(out.data(), 65, beyond.data(), 21);
    EXPECT_EQ(u"ABCDEFGHIJ", std::u16string(out.data()));
    // The capacity holds the NUL.
    EXPECT_EQ(u"ABC", Decoded(Encoded("ABCDEF"), 4));
}

TEST(EmbeddedJobRecord, IsFilledFromTheCommandValues)
{
    const std::string command =
        "@PJL SET JOBATTR=\"ComputerName=WORKSTATION-42\"\r\n"
        "@PJL SET JOBATTR=\"PortName=10.1.2.3\"\r\n"
        "@PJL SET JOBATTR=\"UserName=alice\"\r\n"
        "@PJL SET JOBATTR=\"JOBACCOUNTID=1234 \"\r\n"
        "@PJL SET JOBATTR=\"USERID=u77 \"\r\n"
        "@PJL SET JOBATTR=\"DocumentName=Microsoft Word - Report.docx\"\r\n";
    EmbeddedJobRecord record;
    BuildEmbeddedJobRecord(command.data(), static_cast<UINT>(command.size()), "02005e103601", 100, &record);
    const auto* bytes = reinterpret_cast<const BYTE*>(&record);
    // The name is cut to its 10-byte field and has no NUL there, so it is read by length.
    EXPECT_EQ("WORKSTATIO", std::string(record.computerName, 10));
    EXPECT_EQ((std::vector<BYTE>{10, 1, 2, 3}), std::vector<BYTE>(bytes + 10, bytes + 14));
    EXPECT_EQ("02005e103601", std::string(record.macAddress, 12));
    EXPECT_EQ(std::string("alice\0\0\0\0\0", 10), std::string(record.userName, 10));
    EXPECT_EQ((std::vector<BYTE>{0x00, 0x00, 0x04, 0xD2}), std::vector<BYTE>(bytes + 36, bytes + 40));
    EXPECT_EQ(std::string("u77", 3), std::string(record.userId, 3));
    EXPECT_EQ("Report.docx", std::string(record.documentName, strnlen(record.documentName, 31)));
    // The number 100 passed to the builder lands in byte 88, after seven zero bytes, and byte 89
    // stays zero.
    EXPECT_EQ((std::vector<BYTE>{0, 0, 0, 0, 0, 0, 0, 100, 0}), std::vector<BYTE>(bytes + 81, bytes + 90));
}

// The prefix is removed in steps, each needing text after it. "Microsoft Word - " loses "Microsoft
// " but keeps "Word - ", as nothing would be left.
TEST(EmbeddedJobRecord, OfficePrefixesGoOnlyWhenSomethingFollows)
{
    EXPECT_STREQ("Book1.xlsx", StripOfficePrefix("Microsoft Excel - Book1.xlsx"));
    EXPECT_STREQ("Word - ", StripOfficePrefix("Microsoft Word - "));
    EXPECT_STREQ("Microsoft ", StripOfficePrefix("Microsoft "));
    EXPECT_STREQ("Notes", StripOfficePrefix("Notes"));
}

TEST(EmbeddedJobRecord, MissingValuesStayZero)
{
    // ParseIpv4Bytes stores 1, 2 and 3 for "1.2.3." before it reports failure, yet the record must
    // stay zero, so a partly read address may not reach it.
    const std::string command = "@PJL SET JOBATTR=\"JOBACCOUNTID=abc \"\r\n@PJL SET JOBATTR=\"PortName=1.2.3.\"\r\n";
    EmbeddedJobRecord record;
    BuildEmbeddedJobRecord(command.data(), static_cast<UINT>(command.size()), "", 0, &record);
    const auto* bytes = reinterpret_cast<const BYTE*>(&record);
    EXPECT_EQ(std::vector<BYTE>(90, 0), std::vector<BYTE>(bytes, bytes + 90));
}

}  // namespace
