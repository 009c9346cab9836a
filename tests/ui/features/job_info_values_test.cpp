// The job-information line look-up and its value getters over one command text.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>

#include "ui/features/job_info_values.h"

namespace {

// A command text as a job-information plug-in writes it: printer-language attribute
// lines, and two lines whose key opens the line.
const std::string kCommand =
    "@PJL COMMENT JobInfo\r\n"
    "@PJL SET JOBATTR=\"DocumentName=Report UserName=x/2.doc\"\r\n"
    "@PJL SET JOBATTR=\"ComputerName=PC 01/A\"\r\n"
    "@PJL SET JOBATTR=\"PortName=USB001\"\r\n"
    "@PJL SET JOBATTR=\"UserName=alice smith\"\r\n"
    "@PJL SET JOBATTR=\"JOBACCOUNTID=1234 5678\"\r\n"
    "USERID=u/77 \r\n"
    "@PJL SET JOBATTR=\"ReceptionTime=2024/05/06 07:08:09\"\r\n"
    "PrintTime=now\"\r\n"
    "@PJL SET JOBATTR=\"NetAddress=10.0.0.1\"";   // after the last CR LF: never examined

using Getter = BOOL (*)(const char*, UINT, char*, UINT, UINT*);

struct GetterCase {
    const char* name;
    Getter getter;
    BOOL result;
    const char* value;
};

constexpr GetterCase kGetterCases[] = {
    {"computer name: space and slash left out", GetComputerNameField, TRUE, "PC01A"},
    {"port name", GetPortNameField, TRUE, "USB001"},
    // The document name's value holds "UserName=" too; only the line whose key it is counts.
    {"user name from its own line", GetUserNameField, TRUE, "alicesmith"},
    {"account id stops at the first space", GetAccountIdField, TRUE, "1234"},
    {"user id at the line's start, slash left out", GetUserIdField, TRUE, "u77"},
    {"document name keeps spaces and slashes", GetDocumentNameField, TRUE, "Report UserName=x/2.doc"},
};

TEST(JobInfoValues, GetterTable)
{
    for (const GetterCase& c : kGetterCases) {
        SCOPED_TRACE(c.name);
        char out[kJobInfoValueBytes];
        std::memset(out, '#', sizeof(out));
        UINT count = 999;
        EXPECT_EQ(c.result, c.getter(kCommand.data(), static_cast<UINT>(kCommand.size()), out, sizeof(out), &count));
        EXPECT_STREQ(c.value, out);
        EXPECT_EQ(std::strlen(c.value), count);
    }
}

struct LineCase {
    const char* name;
    std::string text;
    const char* key;
    BOOL result;
    const char* line;
};

TEST(JobInfoValues, LineLookUp)
{
    const LineCase cases[] = {
        {"the whole line with its CR LF", kCommand, "PortName", TRUE, "@PJL SET JOBATTR=\"PortName=USB001\"\r\n"},
        {"key at the line's start", kCommand, "PrintTime", TRUE, "PrintTime=now\"\r\n"},
        {"text after the last CR LF", kCommand, "NetAddress", FALSE, ""},
        {"a key outside the nine", kCommand, "COMMENT", FALSE, ""},
        {"a key's name in a value", "X=\"Note ComputerName=PC\"\r\nDocumentName=ComputerName=PC\"\r\n",
         "ComputerName", FALSE, ""},
        {"a key's name not followed by its equals sign", "UserNames=a\"\r\n", "UserName", FALSE, ""},
        {"a key later on the line", "@PJL SET A=B UserName=a\"\r\n", "UserName", FALSE, ""},
        {"shorter than 2 bytes", "\r", "UserName", FALSE, ""},
        {"an empty line before", "\r\nUserName=a\"\r\n", "UserName", TRUE, "UserName=a\"\r\n"},
        {"LF alone ends no line", "X=1\nUserName=a\"\r\n", "UserName", FALSE, ""},
        {"CR LF split over the end", "UserName=a\"\r", "UserName", FALSE, ""},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        char out[kJobInfoValueBytes] = {};
        EXPECT_EQ(c.result, GetJobInfoValue(c.text.data(), static_cast<UINT>(c.text.size()), c.key, out, sizeof(out)));
        EXPECT_STREQ(c.line, out);
    }
}

TEST(JobInfoValues, LongLinesAreCutInsideTheCopy)
{
    const std::string text = "UserName=" + std::string(2000, 'a') + "\"\r\n";
    char out[kJobInfoValueBytes + 8];
    std::memset(out, '#', sizeof(out));
    ASSERT_TRUE(GetJobInfoValue(text.data(), static_cast<UINT>(text.size()), "UserName", out, kJobInfoValueBytes));
    EXPECT_EQ(kJobInfoValueBytes - 1, std::strlen(out));
    EXPECT_EQ('#', out[kJobInfoValueBytes]);   // nothing past the room given
    // Its value's closing quote was cut away with the rest of the line.
    UINT count = 7;
    EXPECT_FALSE(GetUserNameField(text.data(), static_cast<UINT>(text.size()), out, kJobInfoValueBytes, &count));
    EXPECT_EQ(7u, count);
    // A small out gets the line's start.
    char small[6];
    ASSERT_TRUE(GetJobInfoValue(text.data(), static_cast<UINT>(text.size()), "UserName", small, sizeof(small)));
    EXPECT_STREQ("UserN", small);
}

TEST(JobInfoValues, ValueWithoutItsTerminatorLeavesCountAlone)
{
    const std::string texts[] = {
        "@PJL SET JOBATTR=\"ComputerName=PC01\r\n",    // no closing quote
        "ComputerName=\"PC01\"\r\n",                    // its equals sign is followed by a quote
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        char out[kJobInfoValueBytes] = "kept";
        UINT count = 42;
        EXPECT_FALSE(GetComputerNameField(text.data(), static_cast<UINT>(text.size()), out, sizeof(out), &count));
        EXPECT_EQ(42u, count);
        EXPECT_STREQ("kept", out);
    }
}

TEST(JobInfoValues, ReceptionTime)
{
    struct Case {
        const char* text;
        const char* time;   // nullptr: out and count untouched
    };
    const Case cases[] = {
        {"@PJL SET JOBATTR=\"ReceptionTime=2024/05/06 07:08:09\"\r\n", "2024050607:08:09"},
        {"ReceptionTime=2024/05/06 07:08:0\"\r\n", nullptr},     // 15 characters
        {"ReceptionTime=2024/05/06 07:08:090\"\r\n", nullptr},   // 17 characters
        {"ReceptionTime=2024/05/06 07:08:09\r\n", nullptr},      // no closing quote
        {"PrintTime=2024/05/06 07:08:09\"\r\n", nullptr},         // another key
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        char out[kReceptionTimeBytes] = "untouched";
        UINT count = 3;
        GetReceptionTimeField(c.text, out, sizeof(out), &count);
        EXPECT_STREQ(c.time != nullptr ? c.time : "untouched", out);
        EXPECT_EQ(c.time != nullptr ? 16u : 3u, count);
    }
    // The whole fixture text works as well as its one line.
    char out[kReceptionTimeBytes] = {};
    UINT count = 0;
    GetReceptionTimeField(kCommand.c_str(), out, sizeof(out), &count);
    EXPECT_STREQ("2024050607:08:09", out);
}

}  // namespace
