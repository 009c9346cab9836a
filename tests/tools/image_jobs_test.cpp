// Pictures through the print tool, read back by the page reader: a colour photo, the same
// photo in a grey job, and a 1-bit logo once as it is and once mirrored land in the boxes the
// job gave them and look like their BMP files scaled to those boxes (mean error per channel
// and PSNR printed).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/host_fixture.h"
#include "tests/support/page_reader.h"
#include "tests/tools/program_run.h"
#include "tools/zbn36print/job_patterns.h"

namespace {

// Resolution of the bitmap the page reader hands back. With kUnitsPerInch it fixes the scale of
// the positions and tolerances below: one pixel is 2.54 job units, about a quarter of a
// millimetre.
constexpr double kReaderDpi = 100;
constexpr double kUnitsPerInch = 254;   // the job's 0.1 mm

// A BMP file's pixels as 0xRRGGBB, top row first.
struct Picture {
    LONG width = 0;
    LONG height = 0;
    std::vector<uint32_t> rgb;
    // No range check: x and y must lie inside the picture.
    uint32_t At(LONG x, LONG y) const { return rgb[static_cast<size_t>(y) * width + x]; }
};

// Handles packed DIBs of 24 and 1 bit per pixel. EXPECT does not stop the function, so a file too
// short for a header comes back as an empty picture of width 0.
Picture LoadPicture(const std::string& file)
{
    std::vector<BYTE> dib;
    std::string why;
    Picture picture;
    EXPECT_TRUE(ReadBmpImage(ReadFile(file), &dib, &why)) << file << ": " << why;
    if (dib.size() < sizeof(BITMAPINFOHEADER))
        return picture;
    BITMAPINFOHEADER h;
    std::memcpy(&h, dib.data(), sizeof(h));
    // A biClrUsed of 0 means a full palette, 2 entries at 1 bit. At 24 bits the count is 0, so the
    // pixels follow the header directly.
    const ULONG colours = h.biBitCount <= 8 ? (h.biClrUsed != 0 ? h.biClrUsed : 1u << h.biBitCount) : 0;
    const BYTE* palette = dib.data() + h.biSize;
    const BYTE* bits = palette + colours * 4;
    picture.width = h.biWidth;
    picture.height = std::abs(h.biHeight);
    // DIB rows are padded to 4 bytes: 10 pixels of 24 bits are 240 bits, which gives 32 bytes, not
    // 30.
    const size_t stride = (static_cast<size_t>(h.biWidth) * h.biBitCount + 31) / 32 * 4;
    EXPECT_TRUE(h.biBitCount == 24 || h.biBitCount == 1) << file;
    for (LONG y = 0; y < picture.height; ++y) {
        // A positive biHeight means the bottom row is stored first: with 3 rows, y = 0 reads
        // stored row 2.
        const BYTE* row = bits + stride * static_cast<size_t>(h.biHeight > 0 ? picture.height - 1 - y : y);
        for (LONG x = 0; x < picture.width; ++x) {
            const BYTE* p = row + x * 3;
            // The leftmost pixel is the highest bit: x = 10 is bit 5 of byte 1. Palette entries
            // start blue, green, red like 24-bit pixels, so one line below serves both depths.
            if (h.biBitCount == 1)
                p = palette + 4 * ((row[x / 8] >> (7 - x % 8)) & 1);
            picture.rgb.push_back(uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0]);
        }
    }
    return picture;
}

int Channel(uint32_t rgb, int i) { return static_cast<int>((rgb >> (16 - 8 * i)) & 0xFF); }

// The weights add up to 100, so white stays 255 and black 0; pure red gives 76.
int Grey(uint32_t rgb) { return (30 * Channel(rgb, 0) + 59 * Channel(rgb, 1) + 11 * Channel(rgb, 2)) / 100; }

// The smallest box around what is not white inside the window.
RECT InkBox(const page_reader::PageBitmap& page, RECT window)
{
    // Starts inside out so that the first inked pixel sets all four sides. A window without ink
    // returns it unchanged, with right less than left.
    RECT box{window.right, window.bottom, window.left, window.top};
    for (int y = std::max(0L, static_cast<long>(window.top)); y < std::min<LONG>(window.bottom, page.height); ++y)
        for (int x = std::max(0L, static_cast<long>(window.left)); x < std::min<LONG>(window.right, page.width); ++x)
            if ((page.At(x, y) & 0xFFFFFF) != 0xFFFFFF) {
                box.left = std::min<LONG>(box.left, x);
                box.top = std::min<LONG>(box.top, y);
                // Right and bottom are exclusive, so right - left is the width in pixels.
                box.right = std::max<LONG>(box.right, x + 1);
                box.bottom = std::max<LONG>(box.bottom, y + 1);
            }
    return box;
}

struct Likeness {
    double mean;
    double psnr;
};

// The printed box against the picture scaled into it (nearest pixel; mirrored when asked).
Likeness Compare(const page_reader::PageBitmap& page, const RECT& box, const Picture& picture, bool grey,
                 bool mirrored)
{
    // The box must not be empty and must lie on the page: its size is a divisor below and the page
    // is read without clipping.
    const LONG w = box.right - box.left;
    const LONG h = box.bottom - box.top;
    double sum = 0;
    double square = 0;
    for (LONG y = 0; y < h; ++y) {
        for (LONG x = 0; x < w; ++x) {
            // As x stays below w, sx stays below the picture's width: a 300-pixel row in a
            // 100-pixel box reads column 297 for x = 99, or for x = 0 when mirrored.
            const LONG sx = (mirrored ? w - 1 - x : x) * picture.width / w;
            const uint32_t want = picture.At(sx, y * picture.height / h);
            const uint32_t got = page.At(box.left + x, box.top + y);
            for (int i = 0; i < 3; ++i) {
                // In a grey job each printed channel is held against the same grey value, so a
                // colour cast counts as error too.
                const double error = std::abs(Channel(got, i) - (grey ? Grey(want) : Channel(want, i)));
                sum += error;
                square += error * error;
            }
        }
    }
    const double n = 3.0 * static_cast<double>(w) * static_cast<double>(h);
    // An exact match would divide by zero, so it reports 99 dB. An error of 10 in every channel
    // gives a mean of 10 and about 28.1 dB.
    return {sum / n, square <= 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 * n / square)};
}

// Rounds to the nearest pixel: 200 units are 78.74, so 79.
LONG Pixels(LONG units) { return static_cast<LONG>(std::lround(units * kReaderDpi / kUnitsPerInch)); }

class ImageJobsTest : public HostTest {
protected:
    page_reader::PageBitmap PrintPictures(const std::string& settings)
    {
        // The job names its pictures without a folder, so they are put beside it. Overwriting
        // matters because the test prints twice into the same root_.
        for (const char* file : {"photo-24bpp.bmp", "logo-1bpp.bmp"})
            std::filesystem::copy_file(std::string(ZBN36_EXAMPLES_DIR) + "/" + file, root_ + "/" + file,
                                       std::filesystem::copy_options::overwrite_existing);
        const std::string job = root_ + "/pictures.job";
        // The stream is a temporary, closed at the end of this statement, so the job is complete
        // on disk before PrintJob reads it. The last image has its left edge (1900) beyond its
        // right (1260), which is what mirrors it.
        std::ofstream(job) << "document \"Pictures\"\nsetting PaperSize = 9\n" << settings
                           << "page\n"
                              "image 200 200 1900 1333 \"photo-24bpp.bmp\"\n"
                              "image 200 1500 840 1820 \"logo-1bpp.bmp\"\n"
                              "image 1900 1500 1260 1820 \"logo-1bpp.bmp\"\n";
        const page_reader::ReadResult read = page_reader::ReadPrinterStream(PrintJob(job, root_ + "/pictures.prn"));
        EXPECT_TRUE(read.unknown.empty()) << page_reader::UnknownText(read);
        EXPECT_EQ(1u, read.pages.size());
        return read.pages.empty() ? page_reader::PageBitmap{} : read.pages[0].bitmap;
    }
};

TEST_F(ImageJobsTest, ColourAndGreyPicturesLandInTheirBoxesAndLookLikeTheirFiles)
{
    const Picture photo = LoadPicture(std::string(ZBN36_EXAMPLES_DIR) + "/photo-24bpp.bmp");
    const Picture logo = LoadPicture(std::string(ZBN36_EXAMPLES_DIR) + "/logo-1bpp.bmp");
    struct Row {
        const char* name;
        const char* settings;
        bool grey;
    };
    const Row rows[] = {
        {"colour", "setting ColorMode = 1\n", false},
        {"grey", "setting ColorMode = 0\nsetting dmColor = 1\n", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const page_reader::PageBitmap page = PrintPictures(row.settings);
        ASSERT_GT(page.width, 0);
        // The photo's box gives where the job's coordinates start on the sheet.
        const RECT photoBox = InkBox(page, RECT{0, 0, page.width, Pixels(1450)});
        EXPECT_NEAR(Pixels(1700), photoBox.right - photoBox.left, 2);
        EXPECT_NEAR(Pixels(1133), photoBox.bottom - photoBox.top, 2);
        // Later positions are measured from here, so an offset of the whole page does not count as
        // an error: a photo starting at pixel 95 puts the origin at 16.
        const POINT origin{photoBox.left - Pixels(200), photoBox.top - Pixels(200)};
        // 1050 is midway between the left logo's end at 840 and the right one's start at 1260.
        const RECT left = InkBox(page, RECT{0, Pixels(1450), origin.x + Pixels(1050), Pixels(1900)});
        const RECT right = InkBox(page, RECT{origin.x + Pixels(1050), Pixels(1450), page.width, Pixels(1900)});
        // The logos sit in their boxes (the logo's own white margins may keep ink off the edges).
        for (const RECT& box : {left, right}) {
            // The side of the middle on which the ink starts selects which logo's limits apply.
            EXPECT_GE(box.left, origin.x + Pixels(box.left < origin.x + Pixels(1050) ? 200 : 1260) - 2);
            EXPECT_LE(box.right, origin.x + Pixels(box.left < origin.x + Pixels(1050) ? 840 : 1900) + 2);
            EXPECT_GE(box.top, origin.y + Pixels(1500) - 2);
            EXPECT_LE(box.bottom, origin.y + Pixels(1820) + 2);
        }
        // The comparison takes the full box from the job, not the ink box, because the logo file's
        // white margins are part of the picture being scaled.
        const RECT leftLogo{origin.x + Pixels(200), origin.y + Pixels(1500), origin.x + Pixels(840),
                            origin.y + Pixels(1820)};
        const RECT rightLogo{origin.x + Pixels(1260), origin.y + Pixels(1500), origin.x + Pixels(1900),
                             origin.y + Pixels(1820)};
        const Likeness photoLike = Compare(page, photoBox, photo, row.grey, false);
        const Likeness leftLike = Compare(page, leftLogo, logo, row.grey, false);
        const Likeness mirroredLike = Compare(page, rightLogo, logo, row.grey, true);
        // Control value: the same print against the logo the wrong way round.
        const Likeness unmirrored = Compare(page, rightLogo, logo, row.grey, false);
        std::printf("%s photo: mean error %.2f, PSNR %.1f dB; logo %.2f, %.1f dB; mirrored logo %.2f, %.1f dB\n",
                    row.name, photoLike.mean, photoLike.psnr, leftLike.mean, leftLike.psnr, mirroredLike.mean,
                    mirroredLike.psnr);
        EXPECT_LT(photoLike.mean, 6.0);
        EXPECT_GT(photoLike.psnr, 25.0);
        EXPECT_LT(leftLike.mean, 12.0);
        EXPECT_LT(mirroredLike.mean, 12.0);
        // A low error alone might also fit an unmirrored logo with much white, so the mirrored
        // error must be under half the other: 5 passes only if the control exceeds 10.
        EXPECT_LT(mirroredLike.mean * 2, unmirrored.mean) << "the right logo is mirrored";
    }
}

}  // namespace
