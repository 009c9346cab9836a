// zbn36view draws each page of a printed stream into a PNG: the patterns example's picture
// has its fills where the job put them, and bad input is an error, not a picture.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "tests/tools/program_run.h"

namespace {

// Runs the viewer through the shell and judges it by its exit status, its printed text and the PNG
// files it leaves. Both tests work in the directory TempDir makes, named by the process id, and
// delete it at their end. ReadPicture loads a page with cairo and reduces it to the few numbers
// the drawing test compares.
std::string Viewer()
{
    return ZBN36VIEW_PROGRAM;
}

std::string TempDir()
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("zbn36view_test." + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir.string();
}

// The zeros are also what a PNG that could not be loaded gives, so a missing page fails on its
// width.
struct Picture {
    int width = 0;
    int height = 0;
    uint32_t corner = 0;       // 0x00RRGGBB at (5, 5)
    size_t marked = 0;         // pixels other than white
};

Picture ReadPicture(const std::string& png)
{
    Picture picture;
    cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
        picture.width = cairo_image_surface_get_width(s);
        picture.height = cairo_image_surface_get_height(s);
        const unsigned char* data = cairo_image_surface_get_data(s);
        const int stride = cairo_image_surface_get_stride(s);
        for (int y = 0; y < picture.height; ++y) {
            // Rows lie stride bytes apart, which may be more than four bytes times the width.
            const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
            for (int x = 0; x < picture.width; ++x) {
                // The top byte is alpha or unused, so it is masked off before the comparison with
                // white.
                const uint32_t pixel = row[x] & 0xFFFFFF;
                picture.marked += pixel != 0xFFFFFF ? 1 : 0;
                if (x == 5 && y == 5)
                    picture.corner = pixel;
            }
        }
    }
    cairo_surface_destroy(s);
    return picture;
}

TEST(Zbn36View, DrawsEachPageOfAStreamAtItsResolution)
{
    const std::string dir = TempDir();
    const std::string golden = ToolTestDir("golden") + "/examples/patterns.prn";
    const ProgramRun run = RunShell(Viewer() + " " + golden + " -o " + dir + "/patterns --dpi 50");
    ASSERT_EQ(0, run.status) << run.output;
    EXPECT_NE(std::string::npos, run.output.find(dir + "/patterns-1.png")) << run.output;
    const Picture picture = ReadPicture(dir + "/patterns-1.png");
    // 210 x 297 mm at 50 dpi is 413.4 x 584.6 pixels, which rounds to 413 x 585.
    EXPECT_EQ(413, picture.width) << "A4 at 50 dpi";
    EXPECT_EQ(585, picture.height);
    EXPECT_EQ(0xFFFFFFu, picture.corner) << "the sheet's corner is blank";
    EXPECT_GT(picture.marked, 10000u) << "six patterned fills";
    std::filesystem::remove_all(dir);
}

TEST(Zbn36View, BadInputIsAnError)
{
    const std::string dir = TempDir();
    const struct {
        const char* arguments;
        int status;
    } cases[] = {
        {"", 2},
        {"/nonexistent.prn -o x", 1},
        {"/dev/null -o x", 1},   // no page
        {"a.prn -o x --dpi 0", 2},
        {"a.prn -o x --dpi many", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        // The relative "-o x" lands in the temporary directory, where the check below looks for
        // x-1.png. There is no a.prn there, yet a bad --dpi gives 2 and not 1: the arguments are
        // judged before the input.
        const ProgramRun run = RunShell("cd " + dir + " && " + Viewer() + " " + c.arguments);
        EXPECT_EQ(c.status, run.status) << run.output;
        EXPECT_FALSE(std::filesystem::exists(dir + "/x-1.png"));
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
