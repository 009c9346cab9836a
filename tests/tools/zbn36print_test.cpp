// zbn36print: the job-file parser line by line, the DEVMODE the settings build on the
// installed driver, and the program run on the examples, compared byte for byte.
#include <gtest/gtest.h>
#include <winddiui.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "common/database/setting_ids.h"
#include "common/devmode/devmode_holder.h"
#include "common/devmode/private_devmode.h"
#include "common/stores/devopt_store.h"
#include "render/device/private_escape.h"
#include "tests/support/printer_dc_fixture.h"
#include "tests/support/stream_splitter.h"
#include "tests/tools/program_run.h"
#include "tools/zbn36print/job_devmode.h"
#include "tools/zbn36print/job_file.h"
#include "tools/zbn36print/job_print.h"
#include "tools/zbn36print/names.h"

namespace {

// A std::string keeps the length and embedded NUL bytes, so EXPECT_EQ on two payloads compares
// them whole and prints them readably on a mismatch.
std::string Bytes(const std::vector<BYTE>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// --- parser

struct SettingCase {
    // One line of job text and the single setting it must parse into. For a number, value stays
    // empty; for a quoted text, number stays 0. Both members are compared in either case, so a
    // parser that fills the wrong one fails.
    const char* text;
    DWORD id;
    bool isText;
    INT number;
    std::u16string value;
};
// The ids are written as plain numbers here, not taken from SettingId, so a name that moves to
// another id shows up. The accepted spellings are decimal, signed and 0x numbers and quoted UTF-8
// text: the bytes C3 A9 must arrive as the one UTF-16 unit U+00E9.
const SettingCase kSettingCases[] = {
    {"setting Copies = 3", 12, false, 3, u""},
    {"setting copies=3", 12, false, 3, u""},                           // names ignore case; '=' needs no spaces
    {"setting dmDuplex = 2", 16, false, 2, u""},                       // public field by its DEVMODEW name
    {"setting 0x10001 = -1", 0x10001, false, -1, u""},                 // id by number
    {"setting PrintQuality = -2147483648", 14, false, INT32_MIN, u""},  // the least 32-bit value
    {"setting RasterMode = 0x7FFFFFFF  # largest", 175, false, INT32_MAX, u""},
    {"setting WatermarkText = \"A \\\"B\\\" \\\\ \xc3\xa9\"", 156, true, 0, u"A \"B\" \\ \u00e9"},
    {"setting WatermarkText = \"\"", 156, true, 0, u""},
    {"setting WatermarkText = \"#1\"", 156, true, 0, u"#1"},  // '#' inside a text is text
};

// Each row is parsed as a file of its own into a fresh JobFile, so nothing from an earlier row can
// satisfy a later one.
TEST(JobFileParser, SettingLines)
{
    for (const SettingCase& row : kSettingCases) {
        SCOPED_TRACE(row.text);
        JobFile job;
        JobMessage error;
        ASSERT_TRUE(ParseJobFile(row.text, &job, &error)) << error.text;
        // Fatal on a mismatch, because the next statement takes element 0 by reference.
        ASSERT_EQ(1u, job.settings.size());
        const JobSetting& setting = job.settings[0];
        // Lines count from 1, and each row is a single line.
        EXPECT_EQ(1, setting.line);
        EXPECT_EQ(row.id, setting.id);
        EXPECT_EQ(row.isText, setting.isText);
        EXPECT_EQ(row.number, setting.number);
        EXPECT_EQ(row.value, setting.text);
    }
}

// One escape line, the code it must resolve to and the exact payload bytes, terminators included.
struct EscapeCase {
    const char* text;
    DWORD code;
    std::string payload;
};
// Payloads with a NUL give their length, since a plain literal would end at the first one: "Ab" as
// text is 41 00 62 00 00 00, six bytes. The euro sign U+20AC is AC 20 in UTF-16, low byte first,
// but the single byte 80 in code page 1252. A dword is four bytes, low byte first, so 0xFFFFFFFF
// and -1 give the same payload. Hex digits may be grouped freely as long as each group has whole
// pairs. 196609 is 0x30001 in decimal.
const EscapeCase kEscapeCases[] = {
    {"escape DocumentName text \"Ab\"", 0x3001C, std::string("A\0b\0\0\0", 6)},  // UTF-16 with its NUL
    {"escape documentname text \"\"", 0x3001C, std::string("\0\0", 2)},
    {"escape DocumentName text \"\xe2\x82\xac\"", 0x3001C, std::string("\xac\x20\0\0", 4)},
    {"escape DocumentName ansi \"Ab\"", 0x3001C, std::string("Ab\0", 3)},                 // code page 1252
    {"escape DocumentName ansi \"\xe2\x82\xac\xc3\xa9\"", 0x3001C, std::string("\x80\xe9\0", 3)},
    {"escape 0x30000 dword 5", 0x30000, std::string("\x05\0\0\0", 4)},
    {"escape SetStampPages dword 0xFFFFFFFF", 0x30000, "\xff\xff\xff\xff"},
    {"escape SetStampPages dword -1", 0x30000, "\xff\xff\xff\xff"},
    {"escape StoreDataA hex 01 0a FF", 0x11011, "\x01\x0a\xff"},
    {"escape StoreDataA hex 010aFF", 0x11011, "\x01\x0a\xff"},
    {"escape BeginStamp", 0x21000, ""},
    {"escape PASSTHROUGH hex 0200 4142", 19, std::string("\x02\0AB", 4)},
    {"escape 196609", 0x30001, ""},
};

TEST(JobFileParser, EscapeLines)
{
    for (const EscapeCase& row : kEscapeCases) {
        SCOPED_TRACE(row.text);
        JobFile job;
        JobMessage error;
        // The parser only has to resolve the code and build the payload here; no driver is asked
        // whether it takes the escape.
        ASSERT_TRUE(ParseJobFile(row.text, &job, &error)) << error.text;
        ASSERT_EQ(1u, job.escapes.size());
        EXPECT_EQ(row.code, job.escapes[0].code);
        EXPECT_EQ(row.payload, Bytes(job.escapes[0].payload));
    }
}

// Comment and blank lines yield nothing but still count, which is what keeps the numbers in error
// messages in step with an editor's.
TEST(JobFileParser, WholeFileKeepsLinesAndOrder)
{
    // The text mixes CRLF and LF endings, an indented command, a comment after a value, and a last
    // line with no newline, each of which the parser has to accept.
    const char* text =
        "# comment\r\n"
        "document \"Report\"\n"
        "\n"
        "   pages 0x10   # sixteen\n"
        "setting Copies = 2\n"
        "escape AccountId text \"7\"\n"
        "setting Copies = 4\n"
        "escape AcceptedOnlyA";
    JobFile job;
    JobMessage error;
    ASSERT_TRUE(ParseJobFile(text, &job, &error)) << error.line << ": " << error.text;
    EXPECT_EQ(u"Report", job.document);
    EXPECT_EQ(2, job.documentLine);
    // The hex form is read as a number: 0x10 is 16 pages.
    EXPECT_EQ(16, job.pages);
    EXPECT_EQ(4, job.pagesLine);
    // A setting given twice is kept twice in file order, unlike document and pages, where a second
    // line is an error.
    ASSERT_EQ(2u, job.settings.size());
    EXPECT_EQ(5, job.settings[0].line);
    EXPECT_EQ(4, job.settings[1].number);
    ASSERT_EQ(2u, job.escapes.size());
    EXPECT_EQ(6, job.escapes[0].line);
    EXPECT_EQ(8, job.escapes[1].line);

    // The same JobFile is parsed into again on purpose: the new parse must reset it, or the 16
    // pages and the name "Report" of the file before would still be there.
    ASSERT_TRUE(ParseJobFile("", &job, &error));
    EXPECT_EQ(1, job.pages);   // one page when the file gives none
    EXPECT_TRUE(job.document.empty());
}

// Answers are kept as a sequence, not as a set: typed text, OK and Cancel have to come back in the
// order the file gives them.
TEST(JobFileParser, AnswersKeepTheirOrder)
{
    JobFile job;
    JobMessage error;
    ASSERT_TRUE(ParseJobFile("answer type 2143 \"4711\"\nanswer ok\nanswer cancel\n", &job, &error)) << error.text;
    ASSERT_EQ(3u, job.answers.size());
    EXPECT_EQ(JobAnswer::Type, job.answers[0].kind);
    // The control id and the text are both carried by the one answer; the digits stay text and are
    // not turned into a number.
    EXPECT_EQ(2143, job.answers[0].control);
    EXPECT_EQ(u"4711", job.answers[0].text);
    EXPECT_EQ(JobAnswer::Ok, job.answers[1].kind);
    EXPECT_EQ(JobAnswer::Cancel, job.answers[2].kind);
    EXPECT_EQ(3, job.answers[2].line);
}

// A fixture rather than a plain TEST because the case changes the host's ANSI code page, which the
// ansi payloads depend on.
class JobFileCodePageTest : public HostTest {};

TEST_F(JobFileCodePageTest, AnsiTextFollowsTheCodePage)
{
    // Code page 65001 is UTF-8, so the euro sign keeps its three bytes and the payload is four
    // with the NUL. In code page 1252 the same line gives 80 00.
    host::SetAnsiCodePage(65001);
    JobFile job;
    JobMessage error;
    ASSERT_TRUE(ParseJobFile("escape DocumentName ansi \"\xe2\x82\xac\"", &job, &error)) << error.text;
    EXPECT_EQ(std::string("\xe2\x82\xac\0", 4), Bytes(job.escapes[0].payload));
    // The code page is looked up at each parse, so the change takes effect on the next call. Three
    // UTF-8 bytes become the two-byte pair 82 A0 and a NUL. Reading escapes[0] again also relies
    // on the parse replacing the earlier list.
    host::SetAnsiCodePage(932);
    ASSERT_TRUE(ParseJobFile("escape DocumentName ansi \"\xe3\x81\x82\"", &job, &error)) << error.text;
    EXPECT_EQ(std::string("\x82\xa0\0", 3), Bytes(job.escapes[0].payload));   // HIRAGANA A in Shift-JIS
}

// A faulty job text with the line and the whole message it must produce. The tests of the
// driver-side refusals use it too, so it fits faults found while parsing as well as those found
// while applying.
struct BadCase {
    const char* text;
    int line;
    const char* message;
};
// Messages are compared in full, so a change of wording has to be made here as well. Limits are
// tried just outside the range: 10000 pages, 2147483648 and -2147483649. For something given
// twice, the error carries the second line and the message names the first. Ids 0 and 0x80000000
// are refused by the parser, while an undefined one such as 99999 passes it and is refused only
// when the settings are applied.
const BadCase kBadCases[] = {
    {"print 3", 1, "unknown command \"print\" (document, pages, setting, option, escape, ticket, answer, page or a drawing command)"},
    {"\"pages\" 3", 1, "unknown command \"pages\" (document, pages, setting, option, escape, ticket, answer, page or a drawing command)"},
    {"Pages 3", 1, "unknown command \"Pages\" (document, pages, setting, option, escape, ticket, answer, page or a drawing command)"},
    {"answer", 1, "answer must be type CONTROL \"TEXT\", ok or cancel"},
    {"answer yes", 1, "answer must be type CONTROL \"TEXT\", ok or cancel"},
    {"answer type 2143", 1, "answer type needs a control id and one quoted text"},
    {"answer type 0 \"1\"", 1, "answer type needs a control id and one quoted text"},
    {"document", 1, "document needs one quoted, non-empty name"},
    {"document Report", 1, "document needs one quoted, non-empty name"},
    {"document \"\"", 1, "document needs one quoted, non-empty name"},
    {"document \"a\" \"b\"", 1, "document needs one quoted, non-empty name"},
    {"document \"a\"\ndocument \"b\"", 2, "document given twice (first on line 1)"},
    {"document \"\xff\"", 1, "document name is not valid UTF-8"},
    {"document \"\xed\xa0\x80\"", 1, "document name is not valid UTF-8"},   // an encoded surrogate
    {"document \"\xc0\xaf\"", 1, "document name is not valid UTF-8"},       // overlong
    {"document \"open", 1, "unterminated quoted text"},
    {"document \"a\\q\"", 1, "unknown escape \\q in quoted text"},
    {"pages 10000", 1, "pages needs one number from 0 to 9999"},
    {"pages -1", 1, "pages needs one number from 0 to 9999"},
    {"pages 3x", 1, "pages needs one number from 0 to 9999"},
    {"pages", 1, "pages needs one number from 0 to 9999"},
    {"pages 1\npages 2", 2, "pages given twice (first on line 1)"},
    {"\n\nsetting Copies", 3, "setting needs NAME = VALUE"},
    {"setting Copies = ", 1, "setting needs NAME = VALUE"},
    {"setting Copies 3", 1, "setting needs NAME = VALUE"},
    {"setting Copies = = 3", 1, "setting needs NAME = VALUE"},
    {"setting Copies = 3 4", 1, "unexpected \"4\" after the value"},
    {"setting Colour = 1", 1, "unknown setting \"Colour\""},
    {"option OptionTrays", 1, "option needs NAME = VALUE"},
    {"option Trays = 3", 1, "unknown option \"Trays\""},
    {"setting 0 = 1", 1, "unknown setting \"0\""},
    {"setting 0x80000000 = 1", 1, "unknown setting \"0x80000000\""},
    {"setting Copies = three", 1, "bad value \"three\" of Copies (a 32-bit number or a quoted text)"},
    {"setting Copies = 2147483648", 1, "bad value \"2147483648\" of Copies (a 32-bit number or a quoted text)"},
    {"setting Copies = -2147483649", 1, "bad value \"-2147483649\" of Copies (a 32-bit number or a quoted text)"},
    {"setting Copies = 0x", 1, "bad value \"0x\" of Copies (a 32-bit number or a quoted text)"},
    {"setting Copies = --1", 1, "bad value \"--1\" of Copies (a 32-bit number or a quoted text)"},
    {"escape", 1, "escape needs a name or a code"},
    {"escape GetJobID2", 1, "unknown escape \"GetJobID2\""},
    {"escape DocumentName text", 1, "escape text needs one quoted text"},
    {"escape DocumentName text abc", 1, "escape text needs one quoted text"},
    {"escape DocumentName \"abc\"", 1,
     "escape payload must be text \"...\", ansi \"...\", dword N or hex BYTES, not \"abc\""},
    {"escape DocumentName bytes 01", 1,
     "escape payload must be text \"...\", ansi \"...\", dword N or hex BYTES, not \"bytes\""},
    {"escape DocumentName ansi 1", 1, "escape ansi needs one quoted text"},
    {"escape DocumentName ansi \"\xe4\xb8\x80\"", 1, "escape text has characters outside the ANSI code page 1252"},
    {"escape SetStampPages dword 4294967296", 1, "escape dword needs one 32-bit number"},
    {"escape SetStampPages dword 1 2", 1, "escape dword needs one 32-bit number"},
    {"escape StoreDataA hex", 1, "escape hex needs at least one byte"},
    {"escape StoreDataA hex 0", 1, "bad hex bytes \"0\" (pairs of hex digits)"},
    {"escape StoreDataA hex 0g", 1, "bad hex bytes \"0g\" (pairs of hex digits)"},
    {"escape StoreDataA hex 01 -1", 1, "bad hex bytes \"-1\" (pairs of hex digits)"},
    {"plugin CryptoDll", 1, "plugin needs KEY \"MODULE\""},
    {"plugin JobInfoDll \"job_info_standin\"", 1, "plugin key must be CryptoDll, CARD_DLL, NetExtDll or JobInfoWMK, not \"JobInfoDll\""},
    {"plugin CryptoDll \"../crypto_standin\"", 1,
     "plugin module must be a plain name (a-z, 0-9, _), not \"../crypto_standin\""},
    {"plugin CryptoDll \"\"", 1, "plugin module must be a plain name (a-z, 0-9, _), not \"\""},
};

// Stopping at the right fault matters as much as stopping: both the line and the text must be
// those of the row.
TEST(JobFileParser, BadLinesNameTheLineAndTheFault)
{
    for (const BadCase& row : kBadCases) {
        SCOPED_TRACE(row.text);
        JobFile job;
        // The error starts with values that no row expects, so a parser that returns FALSE without
        // filling in both the line and the text is caught.
        JobMessage error{-7, "planted"};
        EXPECT_FALSE(ParseJobFile(row.text, &job, &error));
        EXPECT_EQ(row.line, error.line);
        EXPECT_EQ(row.message, error.text);
    }
}

// Bytes a terminal would act on are shown as \xNN in messages (C0, DEL and C1 in UTF-8);
// a NUL inside a text would cut it where the driver reads it, so it is refused.
TEST(JobFileParser, ControlBytesAndNulsInBadLines)
{
    // The text is a std::string here, not a char pointer as in BadCase, so that it can hold NUL
    // bytes.
    struct Row {
        std::string text;
        int line;
        const char* message;
    };
    // Texts with a NUL give their length: document "a?b" with the NUL in place of the question
    // mark is 14 bytes, and without the 14 the literal would end after the a. The literal
    // "\xc2\x9b" "31m" is split because a hex escape takes as many hex digits as follow it, so 31
    // would be read as part of the escape. C3 A9 is a printable letter and is shown unchanged.
    const Row rows[] = {
        {std::string("document \"a\0b\"", 14), 1, "quoted text holds a NUL byte"},
        {std::string("setting WatermarkText = \"a\\\0\"", 29), 1, "quoted text holds a NUL byte"},
        {std::string("escape DocumentName text \"\0\"", 29), 1, "quoted text holds a NUL byte"},
        {"document \"a\\", 1, "unterminated quoted text"},
        {"pr\x1b]0;title\x07int 3", 1,
         "unknown command \"pr\\x1B]0;title\\x07int\" (document, pages, setting, option, escape, ticket, answer, page or a drawing command)"},
        {"setting Copies = 3\x7f", 1, "bad value \"3\\x7F\" of Copies (a 32-bit number or a quoted text)"},
        {"escape \xc2\x9b" "31m", 1, "unknown escape \"\\xC2\\x9B31m\""},
        {"pages 1\npages\x1b 2", 2, "unknown command \"pages\\x1B\" (document, pages, setting, option, escape, ticket, answer, page or a drawing command)"},
        {std::string("pages 1\0", 8), 1, "pages needs one number from 0 to 9999"},
        {"escape StoreDataA hex \x01\x02", 1, "bad hex bytes \"\\x01\\x02\" (pairs of hex digits)"},
        {"setting Copies = 1 \"\xc3\xa9\"", 1, "unexpected \"\xc3\xa9\" after the value"},   // text as it is
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        JobFile job;
        JobMessage error;
        // No value is planted in the error here; the line and message checks below still fail if
        // the parser leaves it unset.
        EXPECT_FALSE(ParseJobFile(row.text, &job, &error));
        EXPECT_EQ(row.line, error.line);
        EXPECT_EQ(row.message, error.text);
    }
}

// A UTF-8 byte-order mark, as editors write one, is taken at the start of the file only.
TEST(JobFileParser, ByteOrderMarkAtTheStart)
{
    // One JobFile serves all the parses here, each of which replaces what the one before left.
    JobFile job;
    JobMessage error;
    ASSERT_TRUE(ParseJobFile("\xEF\xBB\xBFpages 2\n", &job, &error)) << error.text;
    EXPECT_EQ(2, job.pages);
    // With the mark taken off, the # is the first character and starts a comment. The CR before
    // each newline must not stick to the word page, or the command would be unknown.
    ASSERT_TRUE(ParseJobFile("\xEF\xBB\xBF# comment\r\npage\r\n", &job, &error)) << error.text;
    EXPECT_EQ(1u, job.drawnPages.size());
    // A file holding nothing but the mark counts as an empty file, which is valid.
    ASSERT_TRUE(ParseJobFile("\xEF\xBB\xBF", &job, &error)) << error.text;
    EXPECT_FALSE(ParseJobFile("pages 2\n\xEF\xBB\xBFsetting Copies = 2", &job, &error));
    EXPECT_EQ(2, error.line);
    EXPECT_FALSE(ParseJobFile("\xEF\xBB\xBF\xEF\xBB\xBFpages 2", &job, &error));   // one mark only
    EXPECT_EQ(1, error.line);
}

// --- names

TEST(JobNames, TablesFollowTheDriverEnums)
{
    // Fatal on null, because the next line reads through a pointer found by the same name.
    ASSERT_NE(nullptr, FindSettingName("RasterMode"));
    EXPECT_EQ(static_cast<DWORD>(SettingId::RasterMode), FindSettingName("rastermode")->value);
    EXPECT_EQ(static_cast<DWORD>(SettingId::OptionTrays), FindSettingName("OptionTrays")->value);
    // The match is on the whole name: neither a name cut short by one letter nor one with a blank
    // after it is found.
    EXPECT_EQ(nullptr, FindSettingName("RasterMod"));
    EXPECT_EQ(nullptr, FindSettingName("Copies "));
    EXPECT_EQ("Copies", SettingNameOf(static_cast<DWORD>(SettingId::Copies)));
    // An id without a name comes back as its decimal digits, so a message can still show which
    // setting is meant.
    EXPECT_EQ("99999", SettingNameOf(99999));
    ASSERT_NE(nullptr, FindEscapeName("GetWatermarkParams"));
    EXPECT_EQ(static_cast<DWORD>(PrivateEscape::GetWatermarkParams), FindEscapeName("GetWatermarkParams")->value);
    // Pins the first row of the escape table, which otherwise is reached only by name.
    EXPECT_EQ(static_cast<DWORD>(PrivateEscape::StoreWideText), kEscapeNames[0].value);
    // The public GDI escapes share the table with the driver's private ones and are found in any
    // case too.
    EXPECT_EQ(static_cast<DWORD>(SETCOPYCOUNT), FindEscapeName("setcopycount")->value);
    // A setting added to the table or taken from it needs this count changed with it.
    EXPECT_EQ(295u, kSettingNamesCount);   // every SettingId line of the enum
    for (size_t i = 0; i < kSettingNamesCount; ++i) {
        SCOPED_TRACE(kSettingNames[i].name);
        // Comparing the addresses of the rows, not their values, also catches two names that
        // differ only in case but carry the same id.
        EXPECT_EQ(&kSettingNames[i], FindSettingName(kSettingNames[i].name));   // no two names fold together
    }
}

// A setting can be named by its DEVMODEW member or by its own name. Both must lead to the same
// bytes, so the offset in the public table has to equal the one in the driver's field table for
// the same id.
TEST(JobNames, PublicFieldsAreTheSettingsCoreFields)
{
    for (size_t i = 0; i < kPublicFieldsCount; ++i) {
        const PublicField& field = kPublicFields[i];
        SCOPED_TRACE(field.name);
        const DevmodeField* row = FindDevmodeField(static_cast<INT>(field.id));
        // A public name whose id the driver's table does not know would have no offset to compare,
        // so the test stops there.
        ASSERT_NE(nullptr, row);
        EXPECT_EQ(field.offset, row->offset);
    }
    // Public names ignore case like the others.
    EXPECT_EQ(static_cast<DWORD>(SettingId::Copies), FindPublicField("DMCOPIES")->id);
}

// --- DEVMODE on the installed driver

class JobDevmodeTest : public DevmodeDriverTest {
protected:
    // Parses the text and applies it to holder_, returning what ApplyJobSettings returns. The text
    // must be one the parser accepts, so that a FALSE means a refusal by the driver's rules. The
    // parse check is an EXPECT because ASSERT needs a function returning void. Successive calls in
    // one test work on the same DEVMODE.
    BOOL Apply(const char* text, JobMessage* error)
    {
        JobFile job;
        EXPECT_TRUE(ParseJobFile(text, &job, error)) << error->text;
        return ApplyJobSettings(job, &holder_, error);
    }
};

TEST_F(JobDevmodeTest, SettingsReachTheDevmode)
{
    // The two flags are cleared first, so that finding them set at the end shows that the settings
    // switched them on and not the default DEVMODE.
    holder_.devmode->dmFields &= ~(DM_DUPLEX | DM_COPIES);
    JobMessage error;
    // Covers both halves of the DEVMODE: duplex, copies and paper size are public members, while
    // the raster mode and the watermark text are read back through the accessor. 999 copies is the
    // top of the allowed range.
    ASSERT_TRUE(Apply("setting dmDuplex = 3\n"
                      "setting Copies = 999\n"
                      "setting PaperSize = 1\n"
                      "setting RasterMode = 1\n"
                      "setting WatermarkText = \"Draft \xc3\xa9\"\n",
                      &error))
        << error.line << ": " << error.text;
    EXPECT_EQ(DMDUP_HORIZONTAL, holder_.devmode->dmDuplex);
    EXPECT_EQ(999, holder_.devmode->dmCopies);
    EXPECT_EQ(1, holder_.devmode->dmPaperSize);
    // Setting a member is not enough; a reader of a DEVMODE heeds a member only when its bit in
    // dmFields is set.
    EXPECT_EQ(DM_DUPLEX | DM_COPIES, holder_.devmode->dmFields & (DM_DUPLEX | DM_COPIES));
    EXPECT_EQ(1, holder_.accessor->GetInt(static_cast<INT>(SettingId::RasterMode)));
    EXPECT_EQ(std::u16string(u"Draft \u00e9"), holder_.accessor->GetString(static_cast<INT>(SettingId::WatermarkText)));
}

// Option lines install the printer's options: its printer data, before any setting is taken.
TEST_F(JobDevmodeTest, OptionsGoToThePrintersData)
{
    // Opens the store anew for each look, so the value comes from the printer's data and not from
    // an object kept since before the change. A value that cannot be read gives -1, which none of
    // the expected values equals.
    auto stored = [&](SettingId id) {
        DevOptStore store(printer_, info_);
        DWORD value = 0;
        DWORD size = sizeof(value);
        return store.Get(static_cast<INT>(id), &value, &size) == 1 ? static_cast<INT>(value) : -1;
    };
    JobMessage error;
    // Options can be given by number as well: 0x10005 is the id of OptionSecurePrint, which is
    // read back by name below.
    ASSERT_TRUE(Apply("option OptionTrays = 3\noption OptionStorage = 1\noption 0x10005 = 2\n", &error))
        << error.line << ": " << error.text;
    EXPECT_EQ(3, stored(SettingId::OptionTrays));
    EXPECT_EQ(1, stored(SettingId::OptionStorage));
    EXPECT_EQ(2, stored(SettingId::OptionSecurePrint));
    const BadCase rows[] = {
        {"option OptionTrays = 6", 1, "option OptionTrays: value 6 not allowed (one of 1, 2, 3, 4, 5)"},
        {"\noption Copies = 2", 2, "option Copies is not a device option of the printer"},
        {"option 99999 = 1", 1, "option 99999 is not defined for this printer"},
        {"option OptionTrays = \"2\"", 1, "option OptionTrays takes a number, not a quoted text"},
    };
    for (const BadCase& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_FALSE(Apply(row.text, &error));
        EXPECT_EQ(row.line, error.line);
        EXPECT_EQ(row.message, error.text);
        // 3 is the value stored by the accepted lines above, so it must survive each refusal,
        // including those that name OptionTrays itself.
        EXPECT_EQ(3, stored(SettingId::OptionTrays));   // nothing written
    }
}

TEST_F(JobDevmodeTest, RefusedValuesNameTheirLine)
{
    // Each row meets a different check or a different spelling of the name. The watermark text has
    // 64 characters, one more than the 63 that fit. 0xC is 12, the id of Copies, and the message
    // repeats 0xC because that is what the file says.
    const BadCase rows[] = {
        {"setting Copies = 1000", 1, "value 1000 not allowed for Copies (range 1..999)"},
        {"setting Copies = 0", 1, "value 0 not allowed for Copies (range 1..999)"},
        {"\nsetting Duplex = 4", 2, "value 4 not allowed for Duplex (one of 1, 2, 3)"},
        {"setting Copies = \"2\"", 1, "setting Copies takes a number, not a quoted text"},
        {"setting WatermarkText = 1", 1, "setting WatermarkText takes a quoted text, not a number"},
        {"setting WatermarkText = \"0123456789012345678901234567890123456789012345678901234567890123\"", 1,
         "text too long for WatermarkText (at most 63 characters)"},
        {"setting 99999 = 1", 1, "setting 99999 is not defined for this printer"},
        {"setting FieldDuplex = 1", 1, "setting FieldDuplex is read-only"},
        {"setting OptionModelVariant = 1", 1,
         "setting OptionModelVariant is a device option of the printer, not a DEVMODE setting"},
        {"setting AccountUserData = \"x\"", 1, "setting AccountUserData holds binary data, which a job file cannot give"},
        // messages name the setting as the file wrote it
        {"setting dmICMMethod = 1", 1, "setting dmICMMethod is not defined for this printer"},
        {"setting DMMEDIATYPE = 1", 1, "setting DMMEDIATYPE is not defined for this printer"},
        {"setting copies = 0", 1, "value 0 not allowed for copies (range 1..999)"},
        {"setting 0xC = 0", 1, "value 0 not allowed for 0xC (range 1..999)"},
    };
    for (const BadCase& row : rows) {
        SCOPED_TRACE(row.text);
        // Called without a target, CopyDevmode gives the size of the DEVMODE, so the copy takes in
        // the driver's private part behind the public one.
        std::vector<BYTE> before(reinterpret_cast<BYTE*>(holder_.devmode),
                                 reinterpret_cast<BYTE*>(holder_.devmode) + CopyDevmode(nullptr, 0, holder_.devmode));
        JobMessage error;
        EXPECT_FALSE(Apply(row.text, &error));
        EXPECT_EQ(row.line, error.line);
        EXPECT_EQ(row.message, error.text);
        EXPECT_EQ(0, std::memcmp(before.data(), holder_.devmode, before.size()));   // nothing taken
    }
}

// The driver prints a paper it does not know as its default paper: the job is refused instead,
// with the printer's papers (id and name) in the message.
TEST_F(JobDevmodeTest, APaperThePrinterDoesNotHaveIsRefused)
{
    // One copy serves all the refused texts, since none of them may change the DEVMODE.
    std::vector<BYTE> before(reinterpret_cast<BYTE*>(holder_.devmode),
                             reinterpret_cast<BYTE*>(holder_.devmode) + CopyDevmode(nullptr, 0, holder_.devmode));
    // Tries an unknown id, a standard paper id that this printer lacks, and a negative number,
    // under both names of the setting.
    for (const char* text : {"setting PaperSize = 777", "setting dmPaperSize = 2", "setting PaperSize = -1"}) {
        SCOPED_TRACE(text);
        JobMessage error;
        EXPECT_FALSE(Apply(text, &error));
        EXPECT_EQ(1, error.line);
        // "setting " is 8 characters, so the name starts at 8 and runs to the next blank. In
        // "setting dmPaperSize = 2" that blank is at 19, which gives 11 characters.
        const std::string typed = std::string(text).substr(8, std::string(text).find(' ', 8) - 8);
        const std::string value = std::string(text).substr(std::string(text).rfind(' ') + 1);
        // rfind with position 0 tries only the start of the string, so this checks how the message
        // begins; the papers that follow are looked for one by one.
        EXPECT_EQ(0u, error.text.rfind(typed + " " + value + " is not one of this printer's papers: 9 A4, 11 A5, ", 0))
            << error.text;
        // The comma and blank in front of each id keep "1 Letter" from matching the end of a
        // longer number such as 11.
        for (const char* paper : {", 1 Letter, ", ", 256 User Defined Size, ", ", 278 Continuous Form"})
            EXPECT_NE(std::string::npos, error.text.find(paper)) << paper;
        EXPECT_EQ(0, std::memcmp(before.data(), holder_.devmode, before.size()));   // nothing taken
    }
    // The counterpart: papers on the printer's list are taken, whether the id is a standard one or
    // one above 255. It comes last because it changes the DEVMODE compared above.
    for (const char* text : {"setting PaperSize = 1", "setting dmPaperSize = 256", "setting PaperSize = 278"}) {
        SCOPED_TRACE(text);
        JobMessage error;
        EXPECT_TRUE(Apply(text, &error)) << error.text;
    }
}

// --- the run through GDI, in this process

class JobPrintTest : public HostTest {
protected:
    // Installs the printer from the package and the two built driver libraries before each test. A
    // fatal failure here keeps the test body from running, so a broken installation is reported as
    // such and not as a failed print.
    void SetUp() override
    {
        HostTest::SetUp();
        JobMessage error;
        ASSERT_TRUE(InstallToolPrinter({ZBN36_PACKAGE_SOURCE_DIR, ZBN36_PACKAGE_BUILD_DIR, ZBN36_RENDER_LIBRARY,
                                        ZBN36_UI_LIBRARY},
                                       &error))
            << error.text;
    }

    // Parses and prints in this process, so the tests can look at the host's spooler and GDI
    // objects afterwards. The name "fallback" is the one a job without a document line must get.
    BOOL Print(const char* text, PrintOutcome* outcome, JobMessage* error)
    {
        JobFile job;
        EXPECT_TRUE(ParseJobFile(text, &job, error)) << error->text;
        return PrintJobFile(job, u"fallback", outcome, error);
    }
    // GDI keeps the driver libraries it loaded; every DC and PDEV must be gone after a run.
    void FirstRun()
    {
        // Printing one blank page loads the driver libraries, so the count taken after it already
        // includes what GDI keeps for good. Later runs are compared with that count instead of
        // zero.
        PrintOutcome outcome;
        JobMessage error;
        ASSERT_TRUE(Print("pages 1", &outcome, &error)) << error.text;
        liveAfterFirstRun_ = host::LiveGdiObjects();
        // Drops the warm-up job, so a test that prints once finds exactly one job in the list.
        host::ClearPrintJobs();
    }

    // Holds a usable count only after FirstRun, so a test that compares against it has to call
    // that first.
    size_t liveAfterFirstRun_ = 0;
};

TEST_F(JobPrintTest, DocumentNameAndPagesReachTheSpooler)
{
    FirstRun();
    PrintOutcome outcome;
    JobMessage error;
    ASSERT_TRUE(Print("pages 2", &outcome, &error)) << error.text;
    std::vector<host::PrintJob> jobs = host::PrintJobs();
    ASSERT_EQ(1u, jobs.size());
    EXPECT_EQ(u"fallback", jobs[0].documentName);
    // The job must go to the printer the fixture installed, under the tool's own name for it.
    EXPECT_EQ(kToolPrinterName, jobs[0].printerName);
    EXPECT_TRUE(jobs[0].ended);
    EXPECT_EQ(2, outcome.pages);
    // The stream handed back to the caller is the very one the spooler received, byte for byte.
    EXPECT_EQ(jobs[0].bytes, outcome.bytes);
    EXPECT_TRUE(outcome.warnings.empty());
    EXPECT_EQ(liveAfterFirstRun_, host::LiveGdiObjects());

    // The list is not cleared between the two runs, so the new job is the last one. No pages at
    // all is still a job that succeeds and keeps its name.
    ASSERT_TRUE(Print("document \"Named\"\npages 0", &outcome, &error)) << error.text;
    EXPECT_EQ(u"Named", host::PrintJobs().back().documentName);
    EXPECT_EQ(0, outcome.pages);
}

// Page lines give their pages; drawing leaves no pen, brush or region behind.
TEST_F(JobPrintTest, DrawnPagesReachTheSpooler)
{
    FirstRun();
    PrintOutcome outcome;
    JobMessage error;
    // A drawing line belongs to the page line before it: the first page gets the pen, brush, clip
    // and rectangle, the second stays empty and the third gets the line. The count of 3 comes from
    // the page lines alone, as there is no pages line.
    ASSERT_TRUE(Print("page\npen 5 #FF0000 dash\nbrush hatch cross #0000FF\nclip ellipse 100 100 900 900\n"
                      "rect 100 100 900 900\npage\npage\nline 100 100 900 900\n",
                      &outcome, &error))
        << error.line << ": " << error.text;
    EXPECT_EQ(3, outcome.pages);
    std::vector<host::PrintJob> jobs = host::PrintJobs();
    ASSERT_EQ(1u, jobs.size());
    EXPECT_TRUE(jobs[0].ended);
    EXPECT_EQ(liveAfterFirstRun_, host::LiveGdiObjects());
}

// The tool installs its printer as the spooler does: the driver's printer event stores the
// default DEVMODE and its size, the one the installed UI library gives the spooler.
TEST_F(JobPrintTest, InstallStoresTheDriverDefault)
{
    PrinterSession session;
    JobMessage error;
    ASSERT_TRUE(OpenToolPrinter(&session, &error)) << error.text;
    DWORD type = 0;
    DWORD size = 0;
    DWORD needed = 0;
    // The stored size is read first, because it gives the length of the buffer for the stored
    // DEVMODE itself.
    ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS),
              GetPrinterDataW(session.printer, const_cast<LPWSTR>(kDevmodeSizeValue), &type,
                              reinterpret_cast<LPBYTE>(&size), sizeof(size), &needed));
    EXPECT_EQ(static_cast<DWORD>(REG_DWORD), type);
    std::vector<BYTE> stored(size);
    ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS),
              GetPrinterDataW(session.printer, const_cast<LPWSTR>(kDriverDefaultDevmodeValue), &type, stored.data(),
                              size, &needed));
    // The two values have to agree: the data is exactly as long as the size stored beside it.
    EXPECT_EQ(size, needed);
    EXPECT_EQ(static_cast<DWORD>(REG_BINARY), type);

    // The spooler's driver-default query of the printer's UI library.
    GetPrinterDriverW(session.printer, nullptr, 2, nullptr, 0, &needed);
    // The call before, with no buffer, only reports how many bytes the driver information takes;
    // this one fills them.
    std::vector<BYTE> driver(needed);
    ASSERT_TRUE(GetPrinterDriverW(session.printer, nullptr, 2, driver.data(), needed, &needed));
    // The path comes from what the spooler holds for this printer, so the library asked is the
    // installed one.
    HMODULE ui = LoadLibraryW(reinterpret_cast<DRIVER_INFO_2W*>(driver.data())->pConfigFile);
    ASSERT_NE(nullptr, ui);
    using ConvertProc = BOOL(WINAPI*)(LPWSTR, DEVMODEW*, DEVMODEW*, LONG*, DWORD);
    auto convert = reinterpret_cast<ConvertProc>(GetProcAddress(ui, "DrvConvertDevMode"));
    ASSERT_NE(nullptr, convert);
    // A copy of its own, because the function takes a pointer to characters it may write to.
    std::u16string name = kToolPrinterName;
    LONG bytes = 0;
    // With no output buffer and a size of 0, the driver only reports the length it needs. The
    // result is not checked, since this call is not meant to deliver a DEVMODE.
    convert(name.data(), nullptr, nullptr, &bytes, CDM_DRIVER_DEFAULT);
    std::vector<BYTE> asked(static_cast<size_t>(bytes));
    EXPECT_TRUE(convert(name.data(), nullptr, reinterpret_cast<DEVMODEW*>(asked.data()), &bytes, CDM_DRIVER_DEFAULT));
    FreeLibrary(ui);
    // Comparing the vectors checks length and content at once, private part included. The bytes
    // are the test's own, so they outlive the library freed above.
    EXPECT_EQ(asked, stored);
    const auto* devmode = reinterpret_cast<const DEVMODEW*>(stored.data());
    // Fatal, because the check of the private part reads dmDriverExtra bytes starting at dmSize,
    // and both must lie inside the stored buffer.
    ASSERT_EQ(size, DWORD{devmode->dmSize} + devmode->dmDriverExtra);
    EXPECT_EQ(std::u16string(kToolPrinterName), std::u16string(devmode->dmDeviceName));
    EXPECT_TRUE(IsValidPrivateDevmode(stored.data() + devmode->dmSize, devmode->dmDriverExtra));
}

// A write the spooler refuses fails the job: an error naming the pages line, no stream.
// The driver hands the spooler its data at the end of each page.
TEST_F(JobPrintTest, FailedWriteIsAnError)
{
    FirstRun();
    // Planted after FirstRun, so that the job under test meets the failure and not the warm-up
    // page.
    host::InjectFailure("WritePrinter", 1);
    PrintOutcome outcome;
    JobMessage error;
    EXPECT_FALSE(Print("document \"x\"\npages 3", &outcome, &error));
    EXPECT_EQ("EndPage of page 1 failed (last error 8)", error.text);   // ERROR_NOT_ENOUGH_MEMORY
    EXPECT_EQ(2, error.line);
    EXPECT_TRUE(outcome.bytes.empty());
    EXPECT_EQ(liveAfterFirstRun_, host::LiveGdiObjects());   // the DC went with the failure
}

// --- the program

class PrintProgramTest : public HostTest {};

// The least job, whole: the job header, the page set-up, a form feed per page, the trailer.
TEST_F(PrintProgramTest, BlankJobGivesTheExactStream)
{
    // Runs the built program, not the functions in this process, so the command line, the output
    // file and the message are covered too.
    const std::string out = root_ + "/blank.prn";
    ProgramRun run = RunProgram(std::string(ZBN36_EXAMPLES_DIR) + "/blank.job -o " + out);
    ASSERT_EQ(0, run.status) << run.output;
    const std::string stream = ReadFile(out);
    const std::string golden = ReadFile(ToolTestDir("golden") + "/blank.txt");
    // The golden file holds the stream in a readable form and is turned back into bytes for the
    // comparison.
    EXPECT_STREAM(FromReadable(golden), stream);
    // Turning the golden file into bytes and back must give the same text. An edit by hand that
    // spells the same bytes in another way would pass the comparison above but fails here.
    EXPECT_EQ(golden, Readable(FromReadable(golden)));   // the file keeps the Readable form
    EXPECT_EQ(out + ": 3 pages, " + std::to_string(stream.size()) + " bytes\n", run.output);
}

TEST_F(PrintProgramTest, FailuresNameTheJobFileLine)
{
    const std::string job = root_ + "/bad.job";
    const std::string out = root_ + "/bad.prn";
    struct Case {
        const char* text;
        const char* message;
    };
    // The first job parses and is refused when its settings are applied; the second fails in the
    // parser, with the empty line counted. Both have to end the same way: status 1, one message
    // and no output file.
    const Case rows[] = {
        {"pages 2\nsetting Copies = 1000\n", ":2: error: value 1000 not allowed for Copies (range 1..999)\n"},
        {"pages 2\n\nfeed 1\n", ":3: error: unknown command \"feed\" (document, pages, setting, option, escape, ticket, answer, page or a drawing command)\n"},
    };
    for (const Case& row : rows) {
        SCOPED_TRACE(row.text);
        std::ofstream(job, std::ios::binary) << row.text;
        ProgramRun run = RunProgram(job + " -o " + out);
        EXPECT_EQ(1, run.status);
        // The whole output is compared, so the message comes once, in the form path, line, kind
        // and text, with nothing around it.
        EXPECT_EQ(job + row.message, run.output);
        EXPECT_FALSE(std::filesystem::exists(out));
    }
    // Without -o the command line itself is wrong, which gives status 2 and the usage text instead
    // of the 1 of a faulty job.
    ProgramRun usage = RunProgram(job);
    EXPECT_EQ(2, usage.status);
    EXPECT_NE(std::string::npos, usage.output.find("usage: zbn36print JOBFILE -o OUT.prn")) << usage.output;
}

// Without a document line the job file's name names the document; a name that is not
// UTF-8 still does, its bad byte read as U+FFFD (CP_UTF8's rule), '?' in the ANSI code page.
TEST_F(PrintProgramTest, JobFileNameNotInUtf8StillNamesTheDocument)
{
    // E9 alone is an accented e in Latin-1 but not valid UTF-8. The hyphen after it also ends the
    // hex escape in the literal.
    const std::string job = root_ + "/caf\xE9-x.job";
    const std::string out = root_ + "/named.prn";
    std::ofstream(job, std::ios::binary) << "pages 1\n";
    ProgramRun run = RunProgram("'" + job + "' -o " + out);
    ASSERT_EQ(0, run.status) << run.output;
    // The document name is the file's name without its folder and without .job.
    EXPECT_NE(std::string::npos, ReadFile(out).find("@PJL JOB NAME = \"caf?-x\"\n"));
}

// An escape the driver does not take is a warning; the job still prints.
TEST_F(PrintProgramTest, RefusedEscapeIsAWarning)
{
    // The code parses, as any number in range does; only the driver can say that it does not know
    // it.
    const std::string job = root_ + "/escape.job";
    const std::string out = root_ + "/escape.prn";
    std::ofstream(job, std::ios::binary) << "escape 0x7FFF0000\npages 1\n";
    ProgramRun run = RunProgram(job + " -o " + out);
    EXPECT_EQ(0, run.status) << run.output;
    // A warning has the same path and line in front as an error, but the run still ends with
    // status 0 and writes its stream.
    EXPECT_NE(std::string::npos,
              run.output.find(job + ":1: warning: escape 0x7FFF0000 not supported by the driver; not sent\n"))
        << run.output;
    EXPECT_NE(std::string::npos, run.output.find(out + ": 1 pages, ")) << run.output;
}

// --fonts lists the printer DC's fonts, one line a family, each with its kind; the Liberation
// faces that stand for Arial, Times New Roman and Courier New are among the TrueType ones.
TEST_F(PrintProgramTest, FontsListsTheDcsFamiliesWithTheirKind)
{
    ProgramRun run = RunProgram("--fonts " + std::string(ZBN36_EXAMPLES_DIR) + "/text.job");
    ASSERT_EQ(0, run.status) << run.output;
    for (const char* family : {"Liberation Sans", "Liberation Serif", "Liberation Mono", "DejaVu Sans"}) {
        // The newline alternative lets the match begin at any line and not only at the start of
        // the output. Blanks may repeat to pad the columns, and further script names may follow
        // Western, each after a comma.
        const std::regex line("(^|\n)truetype +" + std::string(family) + " +Western(, [A-Za-z ]+)*\n");
        EXPECT_TRUE(std::regex_search(run.output, line)) << family << "\n" << run.output;
    }
    std::istringstream lines(run.output);
    // Set by the first TrueType line; a device line after that breaks the order. The lines are
    // read one by one because the order cannot be seen from single matches.
    bool trueTypeSeen = false;
    for (std::string line; std::getline(lines, line);) {
        // Every line must start with one of the two kinds, so a heading or a stray message in the
        // list fails too.
        ASSERT_TRUE(line.rfind("device ", 0) == 0 || line.rfind("truetype ", 0) == 0) << line;
        EXPECT_FALSE(trueTypeSeen && line.rfind("device ", 0) == 0) << "the printer's own fonts come first";
        trueTypeSeen = trueTypeSeen || line.rfind("truetype ", 0) == 0;
    }
    // Listing fonts and writing a stream exclude each other, so giving both is an error of the
    // command line, with status 2.
    ProgramRun both = RunProgram("--fonts " + std::string(ZBN36_EXAMPLES_DIR) + "/text.job -o " + root_ + "/x.prn");
    EXPECT_EQ(2, both.status) << "--fonts writes no stream";
}

}  // namespace
