// Font substitution as a user sets it up in the printing preferences (zbn36ui): a TrueType face
// mapped to a resident font in dialog 10025, substitution switched on, then a line printed in
// that face. The table the dialog stored reaches the rendering library at the page, and the
// line prints in the printer's own font instead of downloaded glyphs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/tools/ui_script_run.h"

namespace {

namespace fs = std::filesystem;

// The sheet part of the script: the mapping chosen in the dialog, substitution on or off.
std::string Script(const std::string& mapping, bool on)
{
    return std::string("tab 4\n") + "check 2125 " + (on ? "on" : "off") + "\n" + "dialog\n" + mapping + "ok\nend\n" +
           "click 2124\nok\nprint \"Liberation Sans\"\n";
}

// The bytes the printed job sent, and zbn36ui's output.
std::string PrintedJob(const std::string& script, std::string* output)
{
    const fs::path job = fs::temp_directory_path() / ("zbn36ui-fontsub-" + std::to_string(::getpid()) + ".prn");
    int status = -1;
    const std::string path = WriteUiScript(script);
    *output = UiStdout("--job-output " + job.string() + " " + path, &status);
    fs::remove(path);
    EXPECT_EQ(0, status) << *output;
    std::ifstream in(job, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fs::remove(job);
    return bytes;
}

constexpr const char* kMapped = "select 1363 \"Liberation Sans\"\nselect 1365 \"Univers\"\n";
// Univers (typeface 4148), proportional, 12 points, selected in HP-GL/2 and in PCL, then the
// line's characters placed one by one in it.
constexpr const char* kPrintedInUnivers =
    "\x1B%0BMC1,184LM0;SB1;SD1,629,2,1,4,12,5,0,6,0,7,4148;\x1B%0A"
    "\x1B(19U\x1B(s1p12v0s0b4148T"
    "\x1B*p400x391Yz\x1B*p450x391Yb\x1B*p506x391Yn\x1B*p562x391Y3\x1B*p618x391Y6\x1B*p674x391Yu"
    "\x1B*p730x391Yi\x1B*p780x391Yt\x1B*p808x391Ye\x1B*p864x391Ys\x1B*p914x391Yt\x1B*p970x391Yp"
    "\x1B*p1026x391Ya\x1B*p1082x391Yg\x1B*p1138x391Ye\x0C";
// A downloaded TrueType face: its soft-font header, then each glyph ('z' first).
constexpr const char* kSoftFontHeader = "\x1B)s";
constexpr const char* kFirstGlyph = "\x1B*c122E\x1B(s";

TEST(UiFontSubstitution, AMappedFacePrintsInTheResidentFont)
{
    std::string output;
    const std::string mapped = PrintedJob(Script(kMapped, true), &output);
    EXPECT_NE(std::string::npos, output.find("setting FontSubstitution = 1\n")) << output;
    EXPECT_NE(std::string::npos, output.find("# printed: the job ended, ")) << output;
    EXPECT_NE(std::string::npos, mapped.find(kPrintedInUnivers));
    EXPECT_EQ(std::string::npos, mapped.find(kSoftFontHeader));
    EXPECT_EQ(std::string::npos, mapped.find(kFirstGlyph));

    // The same table with substitution off, and substitution on without a mapping: the face's
    // own glyphs are downloaded and Univers is never selected.
    for (const std::string& script : {Script(kMapped, false), Script("", true)}) {
        SCOPED_TRACE(script);
        const std::string downloaded = PrintedJob(script, &output);
        EXPECT_NE(std::string::npos, output.find("# printed: the job ended, ")) << output;
        EXPECT_EQ(std::string::npos, downloaded.find("4148"));
        EXPECT_NE(std::string::npos, downloaded.find(kSoftFontHeader));
        EXPECT_NE(std::string::npos, downloaded.find(kFirstGlyph));
    }
}

}  // namespace
