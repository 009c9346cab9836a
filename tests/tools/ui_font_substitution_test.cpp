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
// Univers (typeface 4148), proportional, 12 points, as HP-GL/2 and PCL select it.
constexpr const char* kUniversSelection = "SD1,277,2,1,4,12.00,5,0,6,0,7,4148;";
constexpr const char* kUniversPcl = "\x1B(19U\x1B(s1p12.00v0s0b4148T";
// A downloaded TrueType glyph: the soft font's character code and data escapes.
constexpr const char* kGlyphDownload = "\x1B*c";

TEST(UiFontSubstitution, AMappedFacePrintsInTheResidentFont)
{
    std::string output;
    const std::string mapped = PrintedJob(Script(kMapped, true), &output);
    EXPECT_NE(std::string::npos, output.find("setting FontSubstitution = 1\n")) << output;
    EXPECT_NE(std::string::npos, output.find("# printed: the job ended, ")) << output;
    EXPECT_NE(std::string::npos, mapped.find(kUniversSelection));
    EXPECT_NE(std::string::npos, mapped.find(kUniversPcl));
    EXPECT_EQ(std::string::npos, mapped.find(kGlyphDownload));

    // The same table with substitution off, and substitution on without a mapping: the face's
    // own glyphs are downloaded and Univers is never selected.
    for (const std::string& script : {Script(kMapped, false), Script("", true)}) {
        SCOPED_TRACE(script);
        const std::string downloaded = PrintedJob(script, &output);
        EXPECT_NE(std::string::npos, output.find("# printed: the job ended, ")) << output;
        EXPECT_EQ(std::string::npos, downloaded.find("4148"));
        EXPECT_NE(std::string::npos, downloaded.find(kGlyphDownload));
    }
}

}  // namespace
