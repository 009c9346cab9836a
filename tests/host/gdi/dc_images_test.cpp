// Images and blits of the application: which DDI call GDI makes for StretchDIBits,
// SetDIBitsToDevice, BitBlt, StretchBlt and MaskBlt on a printer DC (with the source's pixels as
// the driver reads them through its XLATEOBJ), and the engine's drawing on memory DCs.
#include "tests/support/standin_printer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using ddi_standin::Call;
using ddi_standin::Config;

// A DIB as an application builds one: header, colour table or masks, rows.
struct Dib {
    // Kept as bytes because the length varies: header, then colour table or masks, packed one
    // after the other as a BITMAPINFO is read.
    std::vector<BYTE> info;
    std::vector<BYTE> bits;
    // Points into info, so the pointer holds while the Dib lives and info is not resized.
    const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(info.data()); }
};

// The device's colours (PAL_RGB: 0x00BBGGRR) of the test picture's pixels.
constexpr ULONG kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000, kWhite = 0xFFFFFF, kBlack = 0;

// A 4-by-2 picture: the top row red, green, blue, white; the bottom row black.
Dib Picture(WORD bits, DWORD compression, bool bottomUp, const std::vector<DWORD>& masks = {})
{
    const COLORREF top[4] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(255, 255, 255)};
    Dib dib;
    // A negative height marks a top-down picture. Leaving the colour count at 0 means a full table
    // for the depth, which is what gets appended below.
    BITMAPINFOHEADER h{sizeof(BITMAPINFOHEADER), 4, bottomUp ? 2 : -2, 1, bits, compression, 0, 0, 0, 0, 0};
    dib.info.resize(sizeof(h));
    memcpy(dib.info.data(), &h, sizeof(h));
    auto append = [&dib](const void* p, size_t n) {
        dib.info.insert(dib.info.end(), static_cast<const BYTE*>(p), static_cast<const BYTE*>(p) + n);
    };
    // Indexed: entry i+1 is the i-th top colour, entry 0 black.
    if (bits <= 8) {
        // Two entries for 1 bit, 16 for 4 bits and 256 for 8 bits.
        std::vector<RGBQUAD> table(1u << bits, RGBQUAD{0, 0, 0, 0});
        // RGBQUAD stores blue first, hence the order of the getters. The second condition stops
        // the loop at the end of the two-entry table.
        for (int i = 0; i < 4 && i + 1 < static_cast<int>(table.size()); ++i)
            table[i + 1] = RGBQUAD{GetBValue(top[i]), GetGValue(top[i]), GetRValue(top[i]), 0};
        // The loop has put red into entry 1; at this depth it has to be white, to match how encode
        // picks the index.
        if (bits == 1)
            table[1] = RGBQUAD{255, 255, 255, 0};
        append(table.data(), table.size() * sizeof(RGBQUAD));
    }
    for (DWORD mask : masks)
        append(&mask, sizeof(mask));
    // Rows are padded to 4 bytes: 4 pixels take 4 bytes at 1 bit, 8 at 16 bits, 12 at 24 bits and
    // 16 at 32 bits.
    const size_t stride = (4 * bits + 31) / 32 * 4;
    // Zero bytes are black at each depth, as index 0 or as a colour, so the bottom row needs no
    // drawing.
    std::vector<BYTE> rows(stride * 2, 0);
    auto put = [&](int row, int x, DWORD value) {
        BYTE* at = rows.data() + row * stride;
        if (bits < 8) {
            // The leftmost pixel sits in the high bits: at 4 bits x = 0 is shifted by 4 and x = 1
            // by 0, both in byte 0.
            const int shift = 8 - bits - (x * bits) % 8;
            at[x * bits / 8] |= static_cast<BYTE>(value << shift);
        } else {
            // Low byte first, so a 24-bit value with blue in its low byte is stored as blue,
            // green, red.
            for (int i = 0; i < bits / 8; ++i)
                at[x * bits / 8 + i] = static_cast<BYTE>(value >> (8 * i));
        }
    };
    auto encode = [&](COLORREF c, int index) -> DWORD {
        if (bits == 1)
            return c == RGB(255, 255, 255) ? 1 : 0;
        // Entry 0 is black, so the i-th top colour is index i + 1.
        if (bits <= 8)
            return static_cast<DWORD>(index + 1);
        const DWORD r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
        // Five bits for each colour, red highest: full red is 31 << 10 = 0x7C00.
        if (bits == 16 && compression == BI_RGB)
            return (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3);
        if (bits == 16)
            return (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3);  // 5-6-5
        if (compression == BI_BITFIELDS)
            return r | g << 8 | b << 16;                          // masks red 0xFF, blue 0xFF0000
        return b | g << 8 | r << 16;
    };
    // A bottom-up DIB stores its bottom row first, which puts the top row second in memory.
    const int topRow = bottomUp ? 1 : 0;
    for (int x = 0; x < 4; ++x)
        put(topRow, x, encode(top[x], x));
    dib.bits = std::move(rows);
    return dib;
}

struct FormatCase {
    const char* name;
    WORD bits;
    DWORD compression;
    // Filled for the BI_BITFIELDS rows and empty for the others, since Picture appends whatever is
    // given here.
    std::vector<DWORD> masks;
    std::vector<ULONG> topRow;   // as the driver reads them
};

// Shared by the printer test and the memory DC test, so a new format is checked on both paths. In
// the 1-bit case red, green and blue all read as black, because encode sets the bit for white
// alone.
const std::vector<FormatCase>& FormatCases()
{
    static const std::vector<FormatCase> cases = {
        {"1 bit", 1, BI_RGB, {}, {kBlack, kBlack, kBlack, kWhite}},
        {"4 bits", 4, BI_RGB, {}, {kRed, kGreen, kBlue, kWhite}},
        {"8 bits", 8, BI_RGB, {}, {kRed, kGreen, kBlue, kWhite}},
        {"16 bits 5-5-5", 16, BI_RGB, {}, {kRed, kGreen, kBlue, kWhite}},
        {"16 bits 5-6-5", 16, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}, {kRed, kGreen, kBlue, kWhite}},
        {"24 bits", 24, BI_RGB, {}, {kRed, kGreen, kBlue, kWhite}},
        {"32 bits", 32, BI_RGB, {}, {kRed, kGreen, kBlue, kWhite}},
        {"32 bits with masks", 32, BI_BITFIELDS, {0x0000FF, 0x00FF00, 0xFF0000}, {kRed, kGreen, kBlue, kWhite}},
    };
    return cases;
}

class DcImagesTest : public StandInPrinterTest {
protected:
    // Lets a test look at one DDI function and ignore the other calls recorded around it; the
    // order of the calls is kept.
    std::vector<Call> CallsNamed(const std::string& name) const
    {
        std::vector<Call> found;
        for (const Call& call : Calls())
            if (call.name == name)
                found.push_back(call);
        return found;
    }
    static std::vector<std::string> EngineNames()
    {
        std::vector<std::string> names;
        for (const host::EngineCall& call : host::EngineCalls())
            names.push_back(call.name);
        return names;
    }
    // The default hooks offer the driver both drawing and image calls. Tests pass a smaller set to
    // make GDI fall back to another driver call or to the engine.
    static Config ImageConfig(FLONG hooks = ddi_standin::kDrawingHooks | ddi_standin::kImageHooks)
    {
        Config config;
        config.hooks = hooks;
        return config;
    }
};

TEST_F(DcImagesTest, EachDepthAndOrderReachesDrvCopyBitsInDeviceColours)
{
    ASSERT_NE(nullptr, CreateDc(ImageConfig()));
    for (const FormatCase& format : FormatCases()) {
        for (bool bottomUp : {true, false}) {
            SCOPED_TRACE(std::string(format.name) + (bottomUp ? " bottom-up" : " top-down"));
            ClearCalls();
            const Dib dib = Picture(format.bits, format.compression, bottomUp, format.masks);
            // Source and target are the same size, which makes this a copy and not a stretch. The
            // result, 2, is the number of scan lines.
            EXPECT_EQ(2, StretchDIBits(hdc_, 100, 50, 4, 2, 0, 0, 4, 2, dib.bits.data(), dib.Info(), DIB_RGB_COLORS,
                                       SRCCOPY));
            const std::vector<Call> calls = CallsNamed("DrvCopyBits");
            ASSERT_EQ(1u, calls.size());
            EXPECT_EQ(100, calls[0].target.left);
            EXPECT_EQ(50, calls[0].target.top);
            EXPECT_EQ(104, calls[0].target.right);
            EXPECT_EQ(52, calls[0].target.bottom);
            // The same colours are expected for bottom-up and top-down, so this checks the row
            // order as well as the translation of the format.
            EXPECT_EQ(format.topRow, calls[0].sourceRow);
            EXPECT_EQ(2u, calls[0].sourceColumn.size());
            // The EXPECT before it doesn't stop the test, so the size is checked again before
            // indexing.
            if (calls[0].sourceColumn.size() == 2) {
                EXPECT_EQ(kBlack, calls[0].sourceColumn[1]) << "the bottom row is black";
            }
        }
    }
}

TEST_F(DcImagesTest, DibsGdiDoesNotTakeFail)
{
    ASSERT_NE(nullptr, CreateDc(ImageConfig()));
    Dib dib = Picture(24, BI_RGB, true);
    // Points into dib.info, so a spoilt field is seen through dib.Info() without rebuilding the
    // DIB.
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(dib.info.data());
    const struct {
        const char* name;
        // A plain function pointer is enough, as none of the lambdas captures anything.
        void (*spoil)(BITMAPINFOHEADER*);
    } cases[] = {
        {"2 bits", [](BITMAPINFOHEADER* h) { h->biBitCount = 2; }},
        {"two planes", [](BITMAPINFOHEADER* h) { h->biPlanes = 2; }},
        {"run-length", [](BITMAPINFOHEADER* h) { h->biCompression = 1; }},
        {"masks at 24 bits", [](BITMAPINFOHEADER* h) { h->biCompression = BI_BITFIELDS; }},
        {"no width", [](BITMAPINFOHEADER* h) { h->biWidth = 0; }},
        {"past the engine's limit", [](BITMAPINFOHEADER* h) { h->biWidth = 0x7FFFFFFF, h->biHeight = 0x1000; }},
    };
    // Restored before each case, so that a failure comes from the one field just spoilt, and once
    // more before the last two calls, whose faults are the colour usage and the null bits.
    const BITMAPINFOHEADER good = *header;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        *header = good;
        c.spoil(header);
        EXPECT_EQ(0, StretchDIBits(hdc_, 0, 0, 4, 2, 0, 0, 4, 2, dib.bits.data(), dib.Info(), DIB_RGB_COLORS,
                                   SRCCOPY));
        EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
    }
    *header = good;
    EXPECT_EQ(0, StretchDIBits(hdc_, 0, 0, 4, 2, 0, 0, 4, 2, dib.bits.data(), dib.Info(), DIB_PAL_COLORS, SRCCOPY));
    EXPECT_EQ(0, StretchDIBits(hdc_, 0, 0, 4, 2, 0, 0, 4, 2, nullptr, dib.Info(), DIB_RGB_COLORS, SRCCOPY));
    // The refusals above happen before the driver is called.
    EXPECT_TRUE(Calls().empty());
}

TEST_F(DcImagesTest, EachBlitBecomesTheCallWindowsMakes)
{
    const Dib dib = Picture(24, BI_RGB, true);
    const struct {
        const char* name;
        FLONG hooks;
        int destWidth;
        DWORD rop;
        std::vector<std::string> driver;
        std::vector<std::string> engine;
        // The driver's mix, with the ROP's third byte in both halves: SRCINVERT is 0x00660046 and
        // gives 0x6666. Where it is 0 the mix is not checked.
        ROP4 rop4;
    } cases[] = {
        {"a plain copy", ddi_standin::kDrawingHooks | HOOK_COPYBITS, 4, SRCCOPY, {"DrvCopyBits"}, {}, 0},
        {"a copy without DrvCopyBits", ddi_standin::kDrawingHooks, 4, SRCCOPY, {"DrvBitBlt"}, {}, 0xCCCC},
        {"another ROP", ddi_standin::kDrawingHooks | HOOK_COPYBITS, 4, SRCINVERT, {"DrvBitBlt"}, {}, 0x6666},
        {"nothing hooked", 0, 4, SRCCOPY, {}, {"EngCopyBits"}, 0},
        {"nothing hooked, another ROP", 0, 4, SRCAND, {}, {"EngBitBlt"}, 0},
        {"a stretched copy", ddi_standin::kDrawingHooks | ddi_standin::kImageHooks, 8, SRCCOPY, {"DrvStretchBlt"},
         {}, 0},
        {"a stretch with another ROP", ddi_standin::kDrawingHooks | ddi_standin::kImageHooks, 8, SRCAND,
         {"DrvStretchBltROP"}, {}, 0x8888},
        {"a stretch GDI makes itself", ddi_standin::kDrawingHooks, 8, SRCAND, {"DrvBitBlt"}, {"EngStretchBlt"},
         0x8888},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Hooks belong to the configuration a DC is created with, so each case needs a new DC.
        if (hdc_ != nullptr)
            DeleteDC(hdc_);
        ASSERT_NE(nullptr, CreateDc(ImageConfig(c.hooks)));
        // Cleared after CreateDc, so calls made while creating the DC are not counted with the
        // blit's.
        host::ClearEngineCalls();
        ClearCalls();
        // The result is 2 for each path, whether the driver or the engine did the work and however
        // wide the target is.
        EXPECT_EQ(2, StretchDIBits(hdc_, 10, 20, c.destWidth, 2, 0, 0, 4, 2, dib.bits.data(), dib.Info(),
                                   DIB_RGB_COLORS, c.rop));
        std::vector<std::string> names;
        for (const Call& call : Calls())
            names.push_back(call.name);
        EXPECT_EQ(c.driver, names);
        EXPECT_EQ(c.engine, EngineNames());
        if (c.rop4 != 0 && !Calls().empty()) {
            EXPECT_EQ(c.rop4, Calls()[0].mix);
        }
        // Matched by the row's name, so renaming that row means changing this text too. The engine
        // first doubles the 4 pixels into a 24-bit bitmap 8 wide, then the driver gets a blit
        // without stretching, with the requested ROP.
        if (c.name == std::string("a stretch GDI makes itself") && !Calls().empty()) {
            EXPECT_EQ(static_cast<ULONG>(BMF_24BPP), Calls()[0].sourceFormat);
            EXPECT_EQ(8, Calls()[0].sourceSize.cx) << "the source is stretched to the target's size first";
            EXPECT_EQ((std::vector<ULONG>{kRed, kRed, kGreen, kGreen, kBlue, kBlue, kWhite, kWhite}),
                      Calls()[0].sourceRow);
        }
    }
}

TEST_F(DcImagesTest, StretchesCarryModeMirroringAndSourceRectangle)
{
    ASSERT_NE(nullptr, CreateDc(ImageConfig()));
    const Dib dib = Picture(24, BI_RGB, true);
    // SetStretchBltMode returns the mode it replaces.
    EXPECT_EQ(BLACKONWHITE, SetStretchBltMode(hdc_, HALFTONE)) << "BLACKONWHITE is the DC's first mode";
    EXPECT_EQ(HALFTONE, GetStretchBltMode(hdc_));
    // 5 is not a stretch mode; 0 reports the failure.
    EXPECT_EQ(0, SetStretchBltMode(hdc_, 5));
    // The right half of the picture, mirrored, three times as wide.
    EXPECT_EQ(2, StretchDIBits(hdc_, 100, 10, -6, 4, 2, 0, 2, 2, dib.bits.data(), dib.Info(), DIB_RGB_COLORS,
                               SRCCOPY));
    std::vector<Call> calls = CallsNamed("DrvStretchBlt");
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(100, calls[0].target.left);
    // The width is -6, so the right edge is 100 - 6 = 94.
    EXPECT_EQ(94, calls[0].target.right) << "a mirrored target runs backwards";
    EXPECT_EQ(10, calls[0].target.top);
    EXPECT_EQ(14, calls[0].target.bottom);
    ASSERT_TRUE(calls[0].sourceRect.has_value());
    EXPECT_EQ(2, calls[0].sourceRect->left);
    EXPECT_EQ(4, calls[0].sourceRect->right);
    EXPECT_EQ(0, calls[0].sourceRect->top);
    EXPECT_EQ(static_cast<ULONG>(HALFTONE), calls[0].stretchMode);
    EXPECT_TRUE(calls[0].colorAdjustment);
    // The source pixels keep their own order, blue then white; the mirroring is carried by the
    // target rectangle alone.
    EXPECT_EQ((std::vector<ULONG>{kBlue, kWhite}), calls[0].sourceRow);
    // A bottom-up DIB's source rows count from its lower-left corner: ySrc 1 is the top row.
    ClearCalls();
    EXPECT_EQ(1, StretchDIBits(hdc_, 0, 0, 8, 2, 0, 1, 4, 1, dib.bits.data(), dib.Info(), DIB_RGB_COLORS, SRCCOPY));
    calls = CallsNamed("DrvStretchBlt");
    ASSERT_EQ(1u, calls.size());
    // One row at ySrc 1 of a picture 2 high: counted from the top it starts at 2 - 1 - 1 = 0 and
    // ends at 1.
    EXPECT_EQ(0, calls[0].sourceRect->top);
    EXPECT_EQ(1, calls[0].sourceRect->bottom);
}

TEST_F(DcImagesTest, ASourceReachingPastItsImageIsCutWithItsTarget)
{
    ASSERT_NE(nullptr, CreateDc(ImageConfig()));
    const Dib dib = Picture(24, BI_RGB, false);
    // The source asks for x from -2 to 6 of a picture 4 wide. Two columns fall off each side, and
    // the target 10 to 18 loses the same two: 12 to 16, read from source x 0. The result still
    // counts both scan lines.
    EXPECT_EQ(2, StretchDIBits(hdc_, 10, 10, 8, 2, -2, 0, 8, 2, dib.bits.data(), dib.Info(), DIB_RGB_COLORS,
                               SRCCOPY));
    const std::vector<Call> calls = CallsNamed("DrvCopyBits");
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(12, calls[0].target.left);
    EXPECT_EQ(16, calls[0].target.right);
    EXPECT_EQ(0, calls[0].sourcePoint->x);
    // Wholly outside: nothing is drawn, and that is no failure.
    ClearCalls();
    EXPECT_EQ(2, StretchDIBits(hdc_, 10, 10, 8, 2, 40, 0, 8, 2, dib.bits.data(), dib.Info(), DIB_RGB_COLORS,
                               SRCCOPY));
    EXPECT_TRUE(Calls().empty());
}

TEST_F(DcImagesTest, SetDIBitsToDevicePlacesTheScansItIsGiven)
{
    ASSERT_NE(nullptr, CreateDc(ImageConfig()));
    // 4 by 4, bottom-up: scans 1 and 2 (from the bottom) are rows 2 and 1 of the picture.
    BITMAPINFOHEADER h{sizeof(BITMAPINFOHEADER), 4, 4, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    // Two scans of 12 bytes each, 4 pixels at 3 bytes, which needs no padding. The buffer holds
    // just the given scans, not the whole picture.
    std::vector<BYTE> band(2 * 12, 0);
    band[0] = 0xFF;       // scan 1, first pixel blue
    band[12 + 2] = 0xFF;  // scan 2, first pixel red
    // First scan 1, two scans, while the size and target describe the whole 4-by-4 picture.
    EXPECT_EQ(2, SetDIBitsToDevice(hdc_, 30, 40, 4, 4, 0, 0, 1, 2, band.data(),
                                   reinterpret_cast<const BITMAPINFO*>(&h), DIB_RGB_COLORS));
    const std::vector<Call> calls = CallsNamed("DrvCopyBits");
    ASSERT_EQ(1u, calls.size());
    // Rows 1 and 2 of a picture placed at 40 cover 41 to 43.
    EXPECT_EQ(41, calls[0].target.top);
    EXPECT_EQ(43, calls[0].target.bottom);
    EXPECT_EQ(30, calls[0].target.left);
    // Read from the top: scan 2, the red one, lies above scan 1.
    EXPECT_EQ((std::vector<ULONG>{kRed, kBlue}), calls[0].sourceColumn);
    // Scans run from 0 to 3, so a first scan of 4 has nothing to place.
    EXPECT_EQ(0, SetDIBitsToDevice(hdc_, 0, 0, 4, 4, 0, 0, 4, 1, band.data(), reinterpret_cast<const BITMAPINFO*>(&h),
                                   DIB_RGB_COLORS))
        << "a first scan past the picture";
}

// A 24-bit top-down DIB section of width by height.
HBITMAP Section(LONG width, LONG height, BYTE** bits)
{
    // The negative height puts row 0 first in memory, so tests find pixel (x, y) at y * stride + x
    // * 3.
    BITMAPINFOHEADER h{sizeof(BITMAPINFOHEADER), width, -height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    // The pixel memory belongs to the bitmap: the pointer stored in bits is good until the bitmap
    // is deleted.
    return CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(&h), DIB_RGB_COLORS,
                            reinterpret_cast<void**>(bits), nullptr, 0);
}

TEST_F(DcImagesTest, MemoryDcsDrawWithTheEngineAndFeedPrinterBlits)
{
    ASSERT_NE(nullptr, CreateDc(ImageConfig()));
    // Taken with the printer DC already made, so the comparison at the end covers what this test
    // creates after it.
    const size_t before = host::LiveGdiObjects();
    HDC memory = CreateCompatibleDC(hdc_);
    ASSERT_NE(nullptr, memory);
    BYTE* bits = nullptr;
    HBITMAP section = Section(8, 4, &bits);
    ASSERT_NE(nullptr, section);
    ASSERT_NE(nullptr, bits);
    // The bitmap the DC started with; it has to be selected back before the section can be
    // deleted.
    HGDIOBJ first = SelectObject(memory, section);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(nullptr, SelectObject(hdc_, section)) << "printer DCs hold no bitmaps";
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    HGDIOBJ white = SelectObject(memory, red);
    EXPECT_TRUE(PatBlt(memory, 2, 1, 3, 2, PATCOPY));
    // 8 pixels at 3 bytes are 24, already a multiple of 4.
    const size_t stride = 24;
    // Blue, green and red follow one another, so offset 2 within a pixel is its red byte. The fill
    // covers x 2 to 4 and y 1 to 2.
    EXPECT_EQ(0xFF, bits[1 * stride + 2 * 3 + 2]) << "red at (2, 1)";
    EXPECT_EQ(0x00, bits[1 * stride + 2 * 3 + 0]);
    EXPECT_EQ(0x00, bits[1 * stride + 1 * 3 + 2]) << "(1, 1) untouched";
    // The engine copies within the bitmap, mirrored.
    EXPECT_TRUE(StretchBlt(memory, 7, 3, -3, 1, memory, 2, 1, 3, 1, SRCCOPY));
    // From 7 with width -3 the target covers x 4 to 6, so the pixel at 6 has to be red.
    EXPECT_EQ(0xFF, bits[3 * stride + 6 * 3 + 2]);
    // To the printer: the driver reads the memory DC's pixels.
    ClearCalls();
    EXPECT_TRUE(BitBlt(hdc_, 50, 60, 8, 4, memory, 0, 0, SRCCOPY));
    std::vector<Call> calls = CallsNamed("DrvCopyBits");
    ASSERT_EQ(1u, calls.size());
    // The column at x = 0 lies outside the red fill and the mirrored copy, and a new section
    // starts zeroed.
    EXPECT_EQ((std::vector<ULONG>{kBlack, kBlack, kBlack, kBlack}), calls[0].sourceColumn);
    ClearCalls();
    EXPECT_TRUE(BitBlt(hdc_, 50, 60, 3, 2, memory, 2, 1, SRCPAINT));
    calls = CallsNamed("DrvBitBlt");
    ASSERT_EQ(1u, calls.size());
    // SRCPAINT is 0x00EE0086; without a mask both halves of the mix take 0xEE.
    EXPECT_EQ(0xEEEEu, calls[0].mix);
    EXPECT_EQ((std::vector<ULONG>{kRed, kRed, kRed}), calls[0].sourceRow);
    // A blit whose ROP needs no source needs no source DC.
    ClearCalls();
    EXPECT_TRUE(BitBlt(hdc_, 0, 0, 5, 5, nullptr, 0, 0, DSTINVERT));
    EXPECT_EQ(1u, CallsNamed("DrvBitBlt").size());
    // SRCCOPY reads a source, so here the null DC is an error.
    EXPECT_FALSE(BitBlt(hdc_, 0, 0, 5, 5, nullptr, 0, 0, SRCCOPY));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());

    // MaskBlt: the mask's 1 bits take the foreground ROP.
    const BYTE maskRows[2 * 2] = {0xA0, 0, 0x50, 0};
    // Rows of a CreateBitmap mask are padded to 2 bytes. 0xA0 sets pixels 0 and 2 of the first
    // row, and 0x50 sets pixels 1 and 3 of the second.
    HBITMAP mask = CreateBitmap(4, 2, 1, 1, maskRows);
    ClearCalls();
    EXPECT_TRUE(MaskBlt(hdc_, 10, 10, 4, 2, memory, 0, 0, mask, 1, 0, MAKEROP4(SRCCOPY, 0x00AA0029)));
    calls = CallsNamed("DrvBitBlt");
    ASSERT_EQ(1u, calls.size());
    // The foreground ROP is in the low byte, 0xCC from SRCCOPY, and the background ROP in the high
    // byte, 0xAA, which leaves the page as it is.
    EXPECT_EQ(0xAACCu, calls[0].mix);
    EXPECT_TRUE(calls[0].maskGiven);
    ASSERT_TRUE(calls[0].maskPoint.has_value());
    // The mask offset 1, 0 from the MaskBlt call reaches the driver as the mask point.
    EXPECT_EQ(1, calls[0].maskPoint->x);

    EXPECT_FALSE(DeleteObject(section)) << "selected";
    // SelectObject returns what it replaces, so these two lines restore the DC and also show that
    // section and brush were still selected.
    EXPECT_EQ(section, SelectObject(memory, first));
    EXPECT_EQ(red, SelectObject(memory, white));
    EXPECT_TRUE(DeleteObject(section));
    EXPECT_TRUE(DeleteObject(red));
    EXPECT_TRUE(DeleteObject(mask));
    EXPECT_TRUE(DeleteDC(memory));
    EXPECT_EQ(before, host::LiveGdiObjects()) << "the memory DC and its bitmaps are gone";
}

TEST_F(DcImagesTest, ABitmapLivesInOneMemoryDcAtATime)
{
    HDC a = CreateCompatibleDC(nullptr);
    HDC b = CreateCompatibleDC(nullptr);
    BYTE* bits = nullptr;
    HBITMAP section = Section(2, 2, &bits);
    HGDIOBJ firstA = SelectObject(a, section);
    ASSERT_NE(nullptr, firstA);
    // The section is still held by a; once a takes its first bitmap back, the same call succeeds.
    EXPECT_EQ(nullptr, SelectObject(b, section));
    EXPECT_EQ(section, SelectObject(a, firstA));
    EXPECT_NE(nullptr, SelectObject(b, section));
    // Deleted on purpose with the section still selected in it.
    EXPECT_TRUE(DeleteDC(b));
    EXPECT_TRUE(DeleteObject(section)) << "a deleted DC gives its bitmap back";
    EXPECT_TRUE(DeleteDC(a));
}

TEST_F(DcImagesTest, ABandedPageGetsItsImageInEachBand)
{
    Config config = ImageConfig();
    // The page is 800 pixels high, so bands of 400 make two.
    config.bandHeight = 400;
    ASSERT_NE(nullptr, CreateDc(config));
    DOCINFOW doc{sizeof(DOCINFOW), u"images", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(hdc_, &doc), 0);
    ASSERT_GT(StartPage(hdc_), 0);
    const Dib dib = Picture(8, BI_RGB, true);
    // Rows 390 to 410 cross the band border at 400, so both bands need the image. Two source rows
    // on 20 make it a stretch.
    EXPECT_EQ(2, StretchDIBits(hdc_, 0, 390, 4, 20, 0, 0, 4, 2, dib.bits.data(), dib.Info(), DIB_RGB_COLORS,
                               SRCCOPY));
    // Keeps just the calls made from EndPage, where the bands are played to the driver.
    ClearCalls();
    ASSERT_GT(EndPage(hdc_), 0);
    const std::vector<Call> calls = CallsNamed("DrvStretchBlt");
    ASSERT_EQ(2u, calls.size()) << "the page's two bands";
    EXPECT_EQ(390, calls[0].target.top);
    // The second band starts at page row 400, and 390 - 400 is -10.
    EXPECT_EQ(-10, calls[1].target.top) << "in the second band's own coordinates";
    EXPECT_EQ((std::vector<ULONG>{kRed, kGreen, kBlue, kWhite}), calls[1].sourceRow)
        << "the application's bits were copied at the call";
    EndDoc(hdc_);
}

// On a device surface the engine reads the touched part back through DrvCopyBits (into a bitmap
// from its own origin, bounded by the surface), draws there, and writes it back with the clip.
TEST_F(DcImagesTest, TheEngineDrawsOnADeviceSurfaceThroughDrvCopyBits)
{
    ASSERT_NE(nullptr, CreateDc(ImageConfig(ddi_standin::kDrawingHooks | HOOK_COPYBITS)));
    SURFOBJ* device = EngLockSurface(host::DeviceSurfaceOf(hdc_));
    ASSERT_NE(nullptr, device);
    BRUSHOBJ brush{};
    // The solid colour is in device form, so kRed can be compared with the source row directly.
    brush.iSolidColor = kRed;
    RECTL dest{996, 10, 1004, 12};  // past the page's right edge (1000 pixels)
    // Neither source nor mask is given: 0xF0F0 is the pattern copy and needs only the brush.
    EXPECT_TRUE(EngBitBlt(device, nullptr, nullptr, nullptr, nullptr, &dest, nullptr, nullptr, &brush, nullptr, 0xF0F0));
    // One call reads the device's part into a bitmap, the other writes the result back.
    EXPECT_EQ(2u, CallsNamed("DrvCopyBits").size()) << "on by default, as Windows does it";
    ClearCalls();
    host::SetDeviceReadBack(false);
    EXPECT_TRUE(EngBitBlt(device, nullptr, nullptr, nullptr, nullptr, &dest, nullptr, nullptr, &brush, nullptr, 0xF0F0));
    EXPECT_TRUE(Calls().empty()) << "switched off: the answer alone";
    // Switched on again so that the rest of the test sees both calls.
    host::SetDeviceReadBack(true);
    EXPECT_TRUE(EngBitBlt(device, nullptr, nullptr, nullptr, nullptr, &dest, nullptr, nullptr, &brush, nullptr, 0xF0F0));
    const std::vector<Call> calls = CallsNamed("DrvCopyBits");
    ASSERT_EQ(2u, calls.size());
    // The read-back: the device's part into the bitmap's (0, 0).
    EXPECT_EQ(0, calls[0].target.left);
    EXPECT_EQ(0, calls[0].target.top);
    // The target is 996 to 1004, but the surface ends at 1000, which leaves 4 columns.
    EXPECT_EQ(4, calls[0].target.right) << "bounded by the surface";
    EXPECT_EQ(2, calls[0].target.bottom);
    EXPECT_EQ(996, calls[0].sourcePoint->x);
    EXPECT_EQ(10, calls[0].sourcePoint->y);
    EXPECT_EQ(device, calls[0].source);
    // The write-back: the drawing onto the device.
    EXPECT_EQ(996, calls[1].target.left);
    EXPECT_EQ(1000, calls[1].target.right);
    // Source and target have changed places: in the read-back the device was the source, here it
    // is the surface drawn on.
    EXPECT_EQ(device, calls[1].surface);
    EXPECT_EQ((std::vector<ULONG>{kRed, kRed, kRed, kRed}), calls[1].sourceRow);
    // A write-back the driver refuses fails the call.
    ClearCalls();
    Config refusing = ImageConfig(ddi_standin::kDrawingHooks | HOOK_COPYBITS);
    refusing.copyBitsResult = FALSE;
    // The lock is given up before its DC is deleted; the new DC's surface is then locked anew.
    EngUnlockSurface(device);
    DeleteDC(hdc_);
    ASSERT_NE(nullptr, CreateDc(refusing));
    device = EngLockSurface(host::DeviceSurfaceOf(hdc_));
    EXPECT_FALSE(EngBitBlt(device, nullptr, nullptr, nullptr, nullptr, &dest, nullptr, nullptr, &brush, nullptr, 0xF0F0));
    EngUnlockSurface(device);
}

// The engine repeats hatch and pattern brushes in its own blits; a hatch's gaps take the DC's
// background colour.
TEST_F(DcImagesTest, MemoryDcsPaintHatchAndPatternBrushes)
{
    HDC memory = CreateCompatibleDC(nullptr);
    BYTE* bits = nullptr;
    HBITMAP section = Section(8, 2, &bits);
    HGDIOBJ first = SelectObject(memory, section);
    HBRUSH hatch = CreateHatchBrush(HS_VERTICAL, RGB(255, 0, 0));
    HGDIOBJ white = SelectObject(memory, hatch);
    // The previous colour, white, is the default background of a new DC.
    EXPECT_EQ(RGB(255, 255, 255), SetBkColor(memory, RGB(0, 0, 255)));
    EXPECT_TRUE(PatBlt(memory, 0, 0, 8, 2, PATCOPY));
    auto pixel = [&](int x, int y) {
        const BYTE* at = bits + y * 24 + x * 3;
        // Stored blue first, so the bytes are read backwards to form RGB.
        return RGB(at[2], at[1], at[0]);
    };
    EXPECT_EQ(RGB(255, 0, 0), pixel(0, 0)) << "the hatch's line";
    EXPECT_EQ(RGB(0, 0, 255), pixel(1, 1)) << "its gap";
    // A 2-by-1 pattern: green, then black.
    struct {
        // A packed DIB: at 24 bits there is no colour table, so the rows follow the header
        // directly. Two pixels take 6 bytes, padded to 8.
        BITMAPINFOHEADER h{sizeof(BITMAPINFOHEADER), 2, 1, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
        BYTE rows[8] = {0, 255, 0, 0, 0, 0, 0, 0};
    } packed;
    HBRUSH pattern = CreateDIBPatternBrushPt(&packed, DIB_RGB_COLORS);
    ASSERT_NE(nullptr, pattern);
    SelectObject(memory, pattern);
    EXPECT_TRUE(PatBlt(memory, 1, 0, 3, 1, PATINVERT));  // pattern xor page
    // The pattern repeats from the DC's origin, not from the blit's corner: even columns are green
    // and odd ones black, so x = 1 leaves blue unchanged and x = 2 turns it into green plus blue.
    EXPECT_EQ(RGB(0, 0, 255), pixel(1, 0)) << "black xor blue";
    EXPECT_EQ(RGB(0, 255, 255), pixel(2, 0)) << "green xor blue";
    // Brush and bitmap are taken out of the DC before they are deleted, since a selected bitmap
    // can't be.
    SelectObject(memory, white);
    SelectObject(memory, first);
    DeleteObject(hatch);
    DeleteObject(pattern);
    DeleteObject(section);
    DeleteDC(memory);
}

// On a memory DC the engine draws DIBs of each depth into the bitmap; a stretch doubles each
// pixel, MaskBlt keeps the page where the mask is 0.
TEST_F(DcImagesTest, MemoryDcsDrawEachDepthOfDib)
{
    HDC memory = CreateCompatibleDC(nullptr);
    BYTE* bits = nullptr;
    HBITMAP section = Section(8, 2, &bits);
    HGDIOBJ first = SelectObject(memory, section);
    auto pixel = [&](int x, int y) {
        const BYTE* at = bits + y * 24 + x * 3;
        // Blue goes to the high byte, so the result compares with kRed and the other device
        // colours.
        return static_cast<ULONG>(at[0] << 16 | at[1] << 8 | at[2]);  // as the device's 0x00BBGGRR
    };
    for (const FormatCase& format : FormatCases()) {
        SCOPED_TRACE(format.name);
        // Grey over both rows, 2 * 24 bytes, so pixels left by the previous format can't pass for
        // a correct drawing.
        memset(bits, 0x80, 48);
        const Dib dib = Picture(format.bits, format.compression, true, format.masks);
        EXPECT_EQ(2, StretchDIBits(memory, 0, 0, 8, 2, 0, 0, 4, 2, dib.bits.data(), dib.Info(), DIB_RGB_COLORS,
                                   SRCCOPY));
        // Four source pixels on eight columns: x = 0 and 1 show pixel 0, x = 6 and 7 show pixel 3.
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(format.topRow[x / 2], pixel(x, 0)) << x;
        EXPECT_EQ(kBlack, pixel(0, 1));
    }
    // MaskBlt from a second memory DC: the mask's 1 bits copy, its 0 bits keep the page.
    HDC other = CreateCompatibleDC(nullptr);
    BYTE* otherBits = nullptr;
    HBITMAP otherSection = Section(2, 1, &otherBits);
    HGDIOBJ otherFirst = SelectObject(other, otherSection);
    // Two white pixels at 3 bytes each.
    memset(otherBits, 0xFF, 6);
    // The high bit is the leftmost pixel, so pixel 0 is copied and pixel 1 is kept.
    const BYTE maskRow[2] = {0x80, 0};
    HBITMAP mask = CreateBitmap(2, 1, 1, 1, maskRow);
    // A black page, so a kept pixel can be told from a copied white one.
    memset(bits, 0, 48);
    EXPECT_TRUE(MaskBlt(memory, 0, 0, 2, 1, other, 0, 0, mask, 0, 0, MAKEROP4(SRCCOPY, 0x00AA0029)));
    EXPECT_EQ(kWhite, pixel(0, 0));
    EXPECT_EQ(kBlack, pixel(1, 0));
    SelectObject(other, otherFirst);
    DeleteObject(otherSection);
    DeleteObject(mask);
    DeleteDC(other);
    SelectObject(memory, first);
    DeleteObject(section);
    DeleteDC(memory);
}

// The DC's clip, met with the target, comes as the call's CLIPOBJ; a target wholly clipped away
// makes no call.
TEST_F(DcImagesTest, ImagesCarryTheDcsClip)
{
    ASSERT_NE(nullptr, CreateDc(ImageConfig()));
    const Dib dib = Picture(24, BI_RGB, true);
    // The target below spans 100 to 108, so the clip at 102 cuts off its first two columns and the
    // clip bounds start there.
    ASSERT_NE(ERROR, IntersectClipRect(hdc_, 102, 0, 200, 200));
    EXPECT_EQ(2, StretchDIBits(hdc_, 100, 50, 8, 4, 0, 0, 4, 2, dib.bits.data(), dib.Info(), DIB_RGB_COLORS,
                               SRCCOPY));
    std::vector<Call> calls = CallsNamed("DrvStretchBlt");
    ASSERT_EQ(1u, calls.size());
    ASSERT_TRUE(calls[0].hasClip);
    EXPECT_EQ(DC_RECT, calls[0].dComplexity);
    EXPECT_EQ(102, calls[0].clipBounds.left);
    EXPECT_EQ(108, calls[0].clipBounds.right);
    EXPECT_EQ(50, calls[0].clipBounds.top);
    EXPECT_EQ(54, calls[0].clipBounds.bottom);
    ClearCalls();
    // Columns 10 to 18 lie left of the clip. The result is 2 all the same: being clipped away is
    // not a failure.
    EXPECT_EQ(2, StretchDIBits(hdc_, 10, 50, 8, 4, 0, 0, 4, 2, dib.bits.data(), dib.Info(), DIB_RGB_COLORS,
                               SRCCOPY));
    EXPECT_TRUE(Calls().empty());
}

}  // namespace
