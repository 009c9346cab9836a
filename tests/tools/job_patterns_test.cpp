// BMP files of `brush pattern` lines: the four pixel sizes read into packed DIBs, every size a
// file claims checked against its bytes, and the tool naming the line of a file it refuses.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/host_fixture.h"
#include "tests/tools/program_run.h"
#include "tools/zbn36print/job_patterns.h"

namespace {

namespace fs = std::filesystem;

// A bottom-up BMP of these rows (top row first), each padded to whole DWORDs.
std::string Bmp(LONG width, LONG height, WORD bits, DWORD colours, const std::vector<std::string>& rows)
{
    // Rounds the row's bits up to whole 32-bit units: 3 pixels of 4 bits are 12 bits, (12 + 31) /
    // 32 = 1 unit, so 4 bytes.
    const DWORD stride = (static_cast<DWORD>(width) * bits + 31) / 32 * 4;
    std::string pixels;
    // The last listed row is stored first. Zeros are appended before the cut to the stride, so a
    // short row is filled up and a long one loses its tail.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row)
        pixels += (*row + std::string(stride, '\0')).substr(0, stride);
    BITMAPINFOHEADER info{sizeof(BITMAPINFOHEADER), width, height, 1, bits, BI_RGB,
                          static_cast<DWORD>(pixels.size()), 2835, 2835, colours, 0};
    // Four bytes per colour; with 0 colours, as for 24 bits, the table is empty and the rows
    // follow the info header directly.
    std::string table(colours * 4, '\0');
    // The cast keeps the low byte only, so in a table of 16 colours entry 7 wraps from 280 to 24.
    for (DWORD i = 0; i < colours; ++i)
        table[i * 4] = static_cast<char>(i * 40);   // blue
    const DWORD offset = static_cast<DWORD>(sizeof(BITMAPFILEHEADER) + sizeof(info) + table.size());
    // 0x4D42 is stored low byte first, which puts "BM" at the start of the file.
    BITMAPFILEHEADER file{0x4D42, static_cast<DWORD>(offset + pixels.size()), 0, 0, offset};
    std::string bytes(reinterpret_cast<const char*>(&file), sizeof(file));
    bytes.append(reinterpret_cast<const char*>(&info), sizeof(info));
    return bytes + table + pixels;
}

// Overwrites a field in place and never lengthens the string, so the offset plus the size of T
// must stay within it. Callers spell out T to match the field's width. The copy goes through
// memcpy because a field may be unaligned, such as the width at byte 18.
template <typename T>
void Put(std::string* bytes, size_t offset, T value)
{
    std::memcpy(bytes->data() + offset, &value, sizeof(value));
}

constexpr size_t kInfo = sizeof(BITMAPFILEHEADER);   // where the info header starts

TEST(BmpPattern, EachPixelSizeBecomesAPackedDib)
{
    // The rows come from C strings, which end at the first NUL: "\x02\x00" arrives as one byte,
    // and the padding in Bmp puts the zero back.
    struct Case {
        LONG width;
        WORD bits;
        DWORD colours;
        std::vector<std::string> rows;
    } const kCases[] = {
        {8, 1, 2, {"\x81", "\x42"}},
        {3, 4, 16, {"\x12\x30", "\x45\x60"}},
        {2, 8, 3, {"\x01\x02", "\x02\x00"}},
        {2, 24, 0, {"\x01\x02\x03\x04\x05\x06", "\x07\x08\x09\x0A\x0B\x0C"}},
    };
    for (size_t i = 0; i < std::size(kCases); ++i) {
        SCOPED_TRACE(i);
        const Case& k = kCases[i];
        std::vector<BYTE> dib;
        std::string why;
        ASSERT_TRUE(ReadBmpPattern(Bmp(k.width, 2, k.bits, k.colours, k.rows), &dib, &why)) << why;
        BITMAPINFOHEADER header;
        std::memcpy(&header, dib.data(), sizeof(header));
        EXPECT_EQ(40u, header.biSize);
        EXPECT_EQ(k.width, header.biWidth);
        EXPECT_EQ(2, header.biHeight);
        EXPECT_EQ(k.colours, header.biClrUsed);
        // The packed form has no file header: info header, colour table, then rows. For the 8-bit
        // case the rows start at 40 + 3 * 4 = 52, and two rows of 4 bytes make 60 in all.
        const size_t rowsAt = sizeof(header) + k.colours * 4;
        ASSERT_EQ(rowsAt + 2 * ((k.width * k.bits + 31) / 32 * 4), dib.size());
        EXPECT_EQ(k.rows[1].substr(0, 1), std::string(1, static_cast<char>(dib[rowsAt]))) << "bottom row first";
        // GDI must accept the bytes as they are; DIB_RGB_COLORS says the table holds colours, not
        // palette indexes.
        HBRUSH brush = CreateDIBPatternBrushPt(dib.data(), DIB_RGB_COLORS);
        EXPECT_NE(nullptr, brush);
        DeleteObject(brush);
    }
}

TEST(BmpPattern, ClaimedSizesAreCheckedAgainstTheBytes)
{
    // The rows start at 14 + 40 + 4 * 4 = 70 and take 64 bytes, 134 in all. The cases below lean
    // on these figures: 200 colours would need 800 bytes of table, far past byte 70, and a height
    // of 9 needs 72 bytes of rows where 64 exist.
    const std::string good = Bmp(8, 8, 8, 4, std::vector<std::string>(8, std::string(8, '\x01')));
    struct Case {
        const char* name;
        std::function<void(std::string*)> spoil;
        const char* why;
    } const kCases[] = {
        {"short", [](std::string* b) { b->resize(40); }, "too short for a BMP file"},
        {"magic", [](std::string* b) { (*b)[0] = 'X'; }, "not a BMP file (no \"BM\")"},
        {"info size", [](std::string* b) { Put<DWORD>(b, kInfo, 0xFFFFFFF0); }, "its info header runs past the file"},
        {"small info", [](std::string* b) { Put<DWORD>(b, kInfo, 12); }, "its info header runs past the file"},
        {"16 bits", [](std::string* b) { Put<WORD>(b, kInfo + 14, 16); }, "not 1, 4, 8 or 24 bits per pixel"},
        {"planes", [](std::string* b) { Put<WORD>(b, kInfo + 12, 2); }, "not 1, 4, 8 or 24 bits per pixel"},
        {"rle", [](std::string* b) { Put<DWORD>(b, kInfo + 16, 1); }, "compressed; only uncompressed rows are read"},
        {"width 0", [](std::string* b) { Put<LONG>(b, kInfo + 4, 0); }, "its sides must be 1 to 1024 pixels"},
        {"width", [](std::string* b) { Put<LONG>(b, kInfo + 4, 1025); }, "its sides must be 1 to 1024 pixels"},
        {"height", [](std::string* b) { Put<LONG>(b, kInfo + 8, -2147483647 - 1); }, "its sides must be 1 to 1024 pixels"},
        {"colours", [](std::string* b) { Put<DWORD>(b, kInfo + 32, 257); }, "more colours than its bits can index"},
        {"table", [](std::string* b) { Put<DWORD>(b, kInfo + 32, 200); }, "its colour table runs into its rows"},
        {"offset", [](std::string* b) { Put<DWORD>(b, 10, 0xFFFFFFFF); }, "its rows run past the file"},
        {"rows", [](std::string* b) { b->resize(b->size() - 1); }, "its rows run past the file"},
        {"tall", [](std::string* b) { Put<LONG>(b, kInfo + 8, 9); }, "its rows run past the file"},
    };
    for (const Case& k : kCases) {
        SCOPED_TRACE(k.name);
        // Each case damages a fresh copy, so the message can come only from its own change.
        std::string bytes = good;
        k.spoil(&bytes);
        std::vector<BYTE> dib;
        std::string why;
        EXPECT_FALSE(ReadBmpPattern(bytes, &dib, &why));
        EXPECT_EQ(k.why, why);
    }
    std::vector<BYTE> dib;
    std::string why;
    // A negative height means the rows are stored top down. Minus 8 still needs the same 64 bytes,
    // so the file stays valid, unlike the lowest LONG above, which has no positive counterpart.
    std::string topDown = good;
    Put<LONG>(&topDown, kInfo + 8, -8);
    EXPECT_TRUE(ReadBmpPattern(topDown, &dib, &why)) << why;
}

// An image may be larger than a pattern, up to a page at 600 dpi; past that it is refused too.
TEST(BmpImage, ImagesTakeLargerSides)
{
    // 1025 pixels of 1 bit need 129 bytes, padded to a stride of 132.
    std::string wide = Bmp(1025, 1, 1, 2, {std::string(129, '\xAA')});
    std::vector<BYTE> dib;
    std::string why;
    EXPECT_FALSE(ReadBmpPattern(wide, &dib, &why));
    EXPECT_TRUE(ReadBmpImage(wide, &dib, &why)) << why;
    EXPECT_EQ(1025, reinterpret_cast<const BITMAPINFOHEADER*>(dib.data())->biWidth);
    // Only the claimed width changes. A row of 8193 pixels would need 1028 bytes, so the message
    // expected below also requires the sides to be checked before the row bytes.
    Put<LONG>(&wide, kInfo + 4, 8193);
    EXPECT_FALSE(ReadBmpImage(wide, &dib, &why));
    EXPECT_EQ("its sides must be 1 to 8192 pixels", why);
}

class PatternJobTest : public HostTest {};

// A pattern file the tool cannot use names the brush line; one in a folder is refused outright.
TEST_F(PatternJobTest, ARefusedPatternFileNamesItsLine)
{
    const std::string dir = root_ + "/jobs";
    fs::create_directories(dir + "/sub");
    // Starts with the right two letters but has just 13 bytes, less than a file header. The
    // unnamed stream closes at the end of the statement, so the file is complete before the tool
    // runs.
    std::ofstream(dir + "/bad.bmp", std::ios::binary) << "BM not really";
    // A well-formed file, so its refusal can only be about the folder in its name.
    std::ofstream(dir + "/sub/good.bmp", std::ios::binary) << Bmp(8, 1, 1, 2, {"\xAA"});
    const struct {
        const char* file;
        std::string message;
    } rows[] = {
        {"missing.bmp", "cannot read the pattern file \"missing.bmp\": No such file or directory"},
        {"bad.bmp", "pattern file \"bad.bmp\": too short for a BMP file"},
        {"sub/good.bmp", "pattern file \"sub/good.bmp\" must be a file name next to the job file, without a folder"},
        {"../jobs/bad.bmp", "pattern file \"../jobs/bad.bmp\" must be a file name next to the job file, without a folder"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        const std::string job = dir + "/pattern.job";
        // The brush is the job's third line, hence the ":3:" expected below.
        std::ofstream(job, std::ios::binary) << "page\npen 0 #000000\nbrush pattern \"" << row.file << "\"\nrect 0 0 100 100\n";
        ProgramRun run = RunProgram(job + " -o " + root_ + "/pattern.prn");
        EXPECT_EQ(1, run.status);
        EXPECT_EQ(job + ":3: error: " + row.message + "\n", run.output);
    }
    const std::string image = dir + "/image.job";
    std::ofstream(image, std::ios::binary) << "page\nimage 0 0 100 100 \"missing.bmp\" srcand\n";
    ProgramRun run = RunProgram(image + " -o " + root_ + "/image.prn");
    EXPECT_EQ(1, run.status);
    EXPECT_EQ(image + ":2: error: cannot read the image file \"missing.bmp\": No such file or directory\n", run.output);
    // With a usable file beside the job, the same kind of brush line must now print, and the
    // stream is searched for the pattern fill.
    std::ofstream(dir + "/good.bmp", std::ios::binary) << Bmp(8, 1, 1, 2, {"\xAA"});
    std::ofstream(dir + "/pattern.job", std::ios::binary) << "page\nbrush pattern \"good.bmp\"\nrect 0 0 100 100\n";
    EXPECT_NE(std::string::npos, PrintJob(dir + "/pattern.job", root_ + "/pattern.prn").find("FT22,256"));
}

}  // namespace
