// Colour and grey images of the vector path on a live PDEV: the streams of small images
// through each blit entry, the raster rows by source format and translation, strips and
// decimation, the image plug-in's call contract and its cache, and a failing row.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "common/database/setting_ids.h"
#include "host/testing.h"
#include "render/device/ddi_doors.h"
#include "render/device/pdev.h"
#include "render/graphics/graphics_bodies.h"
#include "render/graphics/image_senders.h"
#include "tests/plugins/image_standin.h"
#include "tests/render/graphics/drawing_objects.h"
#include "tests/support/adaptive_decoder.h"
#include "tests/support/live_pdev_fixture.h"
#include "tests/support/page_reader.h"
#include "tests/support/stream_splitter.h"

namespace {

// Settings travel as INT, so the enumerators are cast once here. The tables below write colour as
// a literal 1 and grey as a literal 0, and GreyOrColour compares that literal with kColor.
constexpr INT kColor = static_cast<INT>(ColorMode::Color);
constexpr INT kGray = static_cast<INT>(ColorMode::Gray);

// dmColor says the same as the colour mode, or the UI library's merge turns colour back on.
std::vector<SettingRow> GreyOrColour(INT colorMode)
{
    // A mode other than kColor, the tables' 0 included, is paired with DMCOLOR_MONOCHROME, so the
    // two rows cannot contradict each other.
    return {{SettingId::ColorMode, colorMode}, {SettingId::Color, colorMode == kColor ? DMCOLOR_COLOR : DMCOLOR_MONOCHROME}};
}

// A test calls Open for a fresh document, builds its source with Bitmap and a translation with
// Xlate or Indexed, blits through Blt, Copy or a door directly, and reads what the blit wrote from
// Added. Objects made by these helpers belong to the fixture and stay valid until TearDown, so
// pointers to them may be used across several Open calls.
class ColorImagesTest : public LivePdevTest {
protected:
    // The order matters: a surface is unlocked before it is deleted, and a translation goes before
    // the palettes it was made from. The plug-in modules are freed after the base class has torn
    // down, because the PDEV's image procedure comes out of such a module.
    void TearDown() override
    {
        for (SURFOBJ* pso : locked_)
            EngUnlockSurface(pso);
        for (HSURF bitmap : bitmaps_)
            EngDeleteSurface(bitmap);
        for (XLATEOBJ* pxlo : xlates_)
            host::DeleteXlateForTest(pxlo);
        for (HPALETTE palette : palettes_)
            EngDeletePalette(palette);
        locked_.clear();
        bitmaps_.clear();
        LivePdevTest::TearDown();
        for (HMODULE plugin : plugins_)
            FreeLibrary(plugin);
        plugins_.clear();
    }

    // A document on a vector DC with these settings, its output buffers `rowBytes` long.
    void Open(const std::vector<SettingRow>& rows, DWORD rowBytes = kRowBytes)
    {
        // Closing first lets a test call Open once for each row of its table. Each case then
        // starts from a document in which no size, palette or cursor of the case before is still
        // in force.
        Close();
        std::vector<SettingRow> all = {{SettingId::RasterMode, 0}, {SettingId::ScaleByDriver, 0}};
        // The caller's rows come after the two defaults, and a later row has to win: the
        // device-size test passes ScaleByDriver 1 behind the 0 set here.
        all.insert(all.end(), rows.begin(), rows.end());
        ASSERT_NE(nullptr, OpenDcWith(all));
        StartDocument();
        // The length is set before AllocOutputBuffers, which is handed nothing but the PDEV and so
        // has to find the size there.
        pdev_->flow.rowBytes = rowBytes;
        ASSERT_TRUE(AllocOutputBuffers(pdev_));
        pdev_->flow.frameExtent = pso_->sizlBitmap;
        Settle();
    }
    // Everything the set-up wrote is out of the way; what follows is the blit's alone.
    void Settle() { mark_ = Sent(); }
    // Bytes that have reached the print job, followed by those still buffered. A flush moves bytes
    // from the second part to the first without changing the whole, which is why Added can cut at
    // the length of the mark whether or not the blit flushed.
    std::string Sent() { return JobBytes() + Pending(); }
    std::string Added() { return Sent().substr(mark_.size()); }

    // With a stride of 0 and no bits pointer the engine chooses the row length and owns the
    // memory. Callers give tightly packed rows: a 10-pixel row at 24 bits is 30 bytes in `rows`,
    // while the engine's rows are 32 bytes apart. Empty `rows` leaves the bitmap as the engine
    // made it.
    SURFOBJ* Bitmap(LONG cx, LONG cy, ULONG format, const std::vector<BYTE>& rows = {}, FLONG flags = BMF_TOPDOWN)
    {
        HSURF bitmap = reinterpret_cast<HSURF>(EngCreateBitmap({cx, cy}, 0, format, flags, nullptr));
        EXPECT_NE(nullptr, bitmap);
        bitmaps_.push_back(bitmap);
        SURFOBJ* pso = EngLockSurface(bitmap);
        locked_.push_back(pso);
        // `rows` top row first, each as long as the row's own bytes.
        const size_t rowBytes = (static_cast<size_t>(cx) * BitsOf(format) + 7) / 8;
        for (LONG y = 0; y < cy && !rows.empty(); ++y) {
            // pvScan0 is the top row and lDelta is negative for a bottom-up bitmap, so the same
            // step fills both orientations from the top. The product is made in 64 bits and signed
            // to keep that direction.
            BYTE* row = static_cast<BYTE*>(pso->pvScan0) + static_cast<LONGLONG>(y) * pso->lDelta;
            std::memcpy(row, rows.data() + y * rowBytes, rowBytes);
        }
        return pso;
    }
    static size_t BitsOf(ULONG format)
    {
        // Indexed by the BMF_ constants, which run from BMF_1BPP = 1 to BMF_32BPP = 6. The
        // run-length formats lie past the end of the table and must not be passed.
        static const size_t bits[] = {0, 1, 4, 8, 16, 24, 32};
        return bits[format];
    }
    // Takes over both palettes, which TearDown deletes. Each call therefore needs palettes of its
    // own; one handle given twice would be deleted twice.
    XLATEOBJ* Xlate(HPALETTE source, HPALETTE target)
    {
        palettes_.push_back(source);
        palettes_.push_back(target);
        xlates_.push_back(host::CreateXlateForTest(source, target));
        return xlates_.back();
    }
    static HPALETTE Direct(ULONG mode, FLONG r = 0, FLONG g = 0, FLONG b = 0)
    {
        // These palettes have no colour table, hence the count of 0. The three masks count for
        // PAL_BITFIELDS; the fixed layouts PAL_RGB and PAL_BGR are described by the mode alone.
        return EngCreatePalette(mode, 0, nullptr, r, g, b);
    }
    // The low byte of an entry is red, so 0x0000FF prints as red. The vector is taken by value
    // because EngCreatePalette wants a pointer to writable colours.
    XLATEOBJ* Indexed(std::vector<ULONG> colors)
    {
        return Xlate(EngCreatePalette(PAL_INDEXED, static_cast<ULONG>(colors.size()), colors.data(), 0, 0, 0),
                     Direct(PAL_RGB));
    }

    // --- the image plug-in stand-in, installed where the package names it
    void InstallPlugin(const char* file)
    {
        // The document is closed before the old module is unloaded, since an open PDEV may still
        // hold the procedure it took from it.
        Close();
        for (HMODULE plugin : plugins_)
            FreeLibrary(plugin);
        plugins_.clear();
        const std::u16string path = driverFolder_ + u"RUVIMGPX.DLL";
        std::error_code ignored;
        // The old file is removed instead of being written over. On the first install there may be
        // none, so the error is dropped.
        std::filesystem::remove(host::LinuxPathOf(path), ignored);
        PlaceFile(std::string(ZBN36_PLUGIN_DIR) + "/" + file, path);
        HMODULE plugin = LoadLibraryW(path.c_str());
        ASSERT_NE(nullptr, plugin);
        plugins_.push_back(plugin);
        // calls_ and set_ point into the module just loaded. They go stale when it is freed, so
        // each install fetches them again.
        calls_ = reinterpret_cast<image_standin::CallsProc>(GetProcAddress(plugin, "ImageStandInCalls"));
        set_ = reinterpret_cast<image_standin::SetProc>(GetProcAddress(plugin, "ImageStandInSet"));
        auto reset = reinterpret_cast<image_standin::ResetProc>(GetProcAddress(plugin, "ImageStandInReset"));
        ASSERT_NE(nullptr, calls_);
        ASSERT_NE(nullptr, set_);
        ASSERT_NE(nullptr, reset);
        // Clears the log and the settings, so that the call counts of a test start from nothing.
        reset();
    }
    std::vector<std::string> Calls() const
    {
        std::vector<std::string> lines;
        std::string log = calls_();
        // Relies on each logged line ending in a newline, the last one included: `end + 1` then
        // lands exactly on the log's size and the loop stops. An empty log gives an empty list.
        for (size_t at = 0; at < log.size();) {
            const size_t end = log.find('\n', at);
            lines.push_back(log.substr(at, end - at));
            at = end + 1;
        }
        return lines;
    }

    // Target and point are by-value parameters, so the driver gets pointers to copies and a
    // caller's constants stay as they were. The default ROP4 holds 0xCC, the source copy, in both
    // its foreground and its background half.
    BOOL Blt(SURFOBJ* source, RECTL target, POINTL from = {0, 0}, XLATEOBJ* pxlo = nullptr, CLIPOBJ* clip = nullptr,
             ROP4 rop4 = 0xCCCC)
    {
        return DrvBitBlt(pso_, source, nullptr, clip, pxlo, &target, &from, nullptr, nullptr, nullptr, rop4);
    }
    BOOL Copy(SURFOBJ* source, RECTL target, POINTL from = {0, 0}, XLATEOBJ* pxlo = nullptr, CLIPOBJ* clip = nullptr)
    {
        return DrvCopyBits(pso_, source, clip, pxlo, &target, &from);
    }

    // The whole stream at the last Settle. Added uses its length, so it holds good just as long as
    // the same document stays open.
    std::string mark_;
    std::vector<HSURF> bitmaps_;
    std::vector<SURFOBJ*> locked_;
    std::vector<XLATEOBJ*> xlates_;
    std::vector<HPALETTE> palettes_;
    std::vector<HMODULE> plugins_;
    // Both are null until InstallPlugin has run, so Calls and set_ may be used after that and not
    // before.
    image_standin::CallsProc calls_ = nullptr;
    image_standin::SetProc set_ = nullptr;
};

// Declared ahead of its definition further down, because the clip and fill tests already use it.
std::vector<std::string> CommandsLike(const std::string& stream, const std::string& start, char end);

// The rows of the raster graphics in a stream, `rowBytes` each.
std::vector<std::vector<uint8_t>> RowsOf(const std::string& stream, size_t rowBytes)
{
    // `rowBytes` is the length of a decoded row and must match the image that was sent. A decoding
    // error is reported but the rows read so far are still returned, so a caller checks the row
    // count before it indexes.
    const adaptive::StreamRows decoded = adaptive::DecodeRasterStream(stream, rowBytes);
    EXPECT_EQ("", decoded.error);
    std::vector<std::vector<uint8_t>> rows;
    for (const adaptive::Row& row : decoded.rows)
        rows.emplace_back(row.begin(), row.end());
    return rows;
}

}  // namespace

namespace {

// --- the streams of a small image through each entry

const std::string kTwoByTwo = std::string("\x01\x02\x03\x04\x05\x06", 6) + "\x07\x08\x09\x0a\x0b\x0c";
// MC1,204 is the merge control for 0xCC, the source copy, just as the fills further down carry 240
// for 0xF0. The window IW and the two palette entries, 0 white and 1 black, come before the pen is
// set to white.
const std::string kColorSetUp =
    "\x1b%0BMC1,204IW0,0,4760,6816\x1b%0A\x1b&p1S\x1b*v255a255b255c0I\x1b*v0a0b0c1I"
    "\x1b%0BPC1,255,255,255\x1b%0A\x1b*v1S\x1b*v0T";
// Two rows of 6 bytes, each as an unencoded record in one block.
const std::string kColorRows = std::string("\x1b*b5M\x1b*b18W\x00\x00\x06", 14) + "\x01\x02\x03\x04\x05\x06" +
                               std::string("\x00\x00\x06", 3) + "\x07\x08\x09\x0a\x0b\x0c\x1b*rC";
// The grey values of the four pixels, never below 2.
const char kGreyRowBytes[] = "\x1b*b5M\x1b*b10W\x00\x00\x02\x02\x04\x00\x00\x02\x07\x0a\x1b*rC";
// Built with an explicit length because the array contains zero bytes; the - 1 drops the
// terminator. Without a translation the first byte of a pixel weighs as red: (4, 5, 6) gives (30*4
// + 59*5 + 11*6) / 100 = 4, and (1, 2, 3) gives 1, raised to 2. The 10 data bytes are two records
// of 3 header and 2 pixel bytes.
const std::string kGreyRows(kGreyRowBytes, sizeof(kGreyRowBytes) - 1);

std::string GreyRamp()
{
    std::string ramp = "\x1b&p4S\x1b*v";
    for (int v = 0; v < 256; ++v) {
        const std::string n = std::to_string(v);
        ramp += (v == 0 ? "" : "i") + n + "a" + n + "b" + n + "c" + n;
    }
    return ramp + "I";
}

enum class Entry { BitBlt, CopyBits, StretchBlt, StretchBltROP };

struct EntryRow {
    const char* name;
    INT colorMode;
    Entry entry;
    std::string expected;
};

// Compares whole streams, so the order of the commands counts as much as their presence. At 600
// dpi a pixel is 720 / 600 = 1.2 decipoints, which makes the unscaled 2 x 2 image 2.4 on each
// side. The stretch entries declare their size before the set-up, the other two after the cursor.
TEST_F(ColorImagesTest, ASmallImageThroughEachEntryGivesItsStream)
{
    const std::string mc = "\x1b%0BMC1,204IW0,0,4760,6816\x1b%0A";
    const std::vector<EntryRow> rows = {
        {"colour BitBlt", 1, Entry::BitBlt,
         kColorSetUp + "\x1b*p100x200Y\x1b*t2.4v2.4H\x1b&a0P\x1b*r2t2s3A" + kColorRows},
        {"colour CopyBits", 1, Entry::CopyBits,
         kColorSetUp + "\x1b*p100x200Y\x1b*t2.4v2.4H\x1b&a0P\x1b*r2t2s3A" + kColorRows},
        // The printer scales the 2 x 2 source to 4 x 4 pixels: 4.8 decipoints.
        {"colour StretchBlt", 1, Entry::StretchBlt,
         "\x1b*t4.8v4.8H" + kColorSetUp + "\x1b*p100x200Y\x1b&a0P\x1b*r2t2s3A" + kColorRows},
        {"colour StretchBltROP", 1, Entry::StretchBltROP,
         "\x1b*t4.8v4.8H" + kColorSetUp + "\x1b*p100x200Y\x1b&a0P\x1b*r2t2s3A" + kColorRows},
        {"grey BitBlt", 0, Entry::BitBlt,
         mc + GreyRamp() + "\x1b*p100x200Y\x1b*t2.4v2.4H\x1b&a0P\x1b*r2t2s3A" + kGreyRows},
        {"grey CopyBits", 0, Entry::CopyBits,
         mc + GreyRamp() + "\x1b*p100x200Y\x1b*t2.4v2.4H\x1b&a0P\x1b*r2t2s3A" + kGreyRows},
        {"grey StretchBlt", 0, Entry::StretchBlt,
         "\x1b*t4.8v4.8H" + mc + GreyRamp() + "\x1b*p100x200Y\x1b&a0P\x1b*r2t2s3A" + kGreyRows},
        // Without a brush the ROP's pattern is white: on the grey ramp, pen 0 white and pen 1 black.
        {"grey StretchBltROP", 0, Entry::StretchBltROP,
         "\x1b*t4.8v4.8H" + mc + GreyRamp() + "\x1b%0BPC0,255,255,255PC1,0,0,0\x1b%0A\x1b*v0T" +
             "\x1b*p100x200Y\x1b&a0P\x1b*r2t2s3A" + kGreyRows},
    };
    for (const EntryRow& row : rows) {
        SCOPED_TRACE(row.name);
        // A document for each row, because the driver leaves out what is already in force; in a
        // shared document the later rows would lack part of their set-up.
        Open(GreyOrColour(row.colorMode));
        // Confirms that the mode survived the merge of the settings before the stream is judged by
        // it.
        ASSERT_EQ(row.colorMode == 0 ? kGray : kColor, GetPdevSetting(pdev_, SettingId::ColorMode));
        SURFOBJ* source = Bitmap(2, 2, BMF_24BPP, std::vector<BYTE>(kTwoByTwo.begin(), kTwoByTwo.end()));
        // Used by the two stretch entries alone. It is twice the source in both directions, while
        // BitBlt and CopyBits get a 2 x 2 target at the same corner.
        RECTL dest{100, 200, 104, 204};
        RECTL src{0, 0, 2, 2};
        POINTL origin{0, 0};
        switch (row.entry) {
        case Entry::BitBlt: EXPECT_TRUE(Blt(source, {100, 200, 102, 202})); break;
        case Entry::CopyBits: EXPECT_TRUE(Copy(source, {100, 200, 102, 202})); break;
        case Entry::StretchBlt:
            EXPECT_TRUE(DrvStretchBlt(pso_, source, nullptr, nullptr, nullptr, nullptr, &origin, &dest, &src, nullptr,
                                      COLORONCOLOR));
            break;
        case Entry::StretchBltROP:
            EXPECT_TRUE(DrvStretchBltROP(pso_, source, nullptr, nullptr, nullptr, nullptr, &origin, &dest, &src,
                                         nullptr, COLORONCOLOR, nullptr, 0xCCCC));
            break;
        }
        EXPECT_STREAM(row.expected, Added());
    }
}

// --- raster rows by source format and translation

enum class Xlate { None, Trivial, Swap, Other, Indexed2, Indexed16, Indexed256, Bitfields555 };

// The bitmap is a single row. `from` and `count` are in pixels, not bytes, and the length of
// `expected` doubles as the row length given to the decoder.
struct RowCase {
    const char* name;
    INT colorMode;
    ULONG format;
    LONG width;          // of the bitmap (one row)
    std::vector<BYTE> pixels;
    Xlate xlate;
    LONG from;           // source x of the blit
    LONG count;          // pixels blitted
    std::vector<BYTE> expected;
};

TEST_F(ColorImagesTest, RowsFollowTheSourceFormatAndItsTranslation)
{
    // For the odd start, 0xB3 0x55 is 10110011 01010101; ten bits from bit 3 are 10011010 10,
    // stored as 0x9A 0x80 with the tail zero. Grey takes the bytes as red, green, blue: (100, 150,
    // 200) gives 14050 / 100 = 140, and swapped 15950 / 100 = 159. Black becomes 2, the lowest
    // level.
    const std::vector<RowCase> cases = {
        {"1 bit from an odd start", 1, BMF_1BPP, 16, {0xB3, 0x55}, Xlate::Indexed2, 3, 10, {0x9A, 0x80}},
        {"1 bit on a byte boundary", 1, BMF_1BPP, 16, {0xB3, 0x55}, Xlate::Indexed2, 8, 8, {0x55}},
        {"4-bit nibbles", 1, BMF_4BPP, 4, {0x12, 0x34}, Xlate::Indexed16, 1, 3, {2, 3, 4}},
        {"24 bit without translation", 1, BMF_24BPP, 2, {1, 2, 3, 4, 5, 6}, Xlate::None, 0, 2, {1, 2, 3, 4, 5, 6}},
        {"24 bit trivial translation", 1, BMF_24BPP, 2, {1, 2, 3, 4, 5, 6}, Xlate::Trivial, 0, 2, {1, 2, 3, 4, 5, 6}},
        {"24 bit swapping translation", 1, BMF_24BPP, 2, {1, 2, 3, 4, 5, 6}, Xlate::Swap, 0, 2, {3, 2, 1, 6, 5, 4}},
        {"24 bit other translation", 1, BMF_24BPP, 1, {1, 2, 3}, Xlate::Other, 0, 1, {2, 3, 1}},
        {"grey as stored", 0, BMF_24BPP, 2, {100, 150, 200, 0, 0, 0}, Xlate::None, 0, 2, {140, 2}},
        {"grey swapped", 0, BMF_24BPP, 1, {100, 150, 200}, Xlate::Swap, 0, 1, {159}},
        // 5-5-5 fields widened to bytes before the pixel is declared 3 bytes long.
        {"16 bit without translation", 1, BMF_16BPP, 3, {0x1F, 0x00, 0xE0, 0x03, 0xFF, 0x7F}, Xlate::None, 0, 3,
         {255, 0, 0, 0, 255, 0, 255, 255, 255}},
        {"16 bit translated", 1, BMF_16BPP, 1, {0x1F, 0x00}, Xlate::Bitfields555, 0, 1, {0, 0, 255}},
        {"16 bit grey", 0, BMF_16BPP, 1, {0xFF, 0x7F}, Xlate::None, 0, 1, {255}},
        {"8-bit indexes", 1, BMF_8BPP, 3, {5, 200, 7}, Xlate::Indexed256, 1, 2, {200, 7}},
        {"32 bit without translation", 1, BMF_32BPP, 1, {1, 2, 3, 4}, Xlate::None, 0, 1, {1, 2, 3}},
        {"32 bit translated", 1, BMF_32BPP, 1, {1, 2, 3, 0}, Xlate::Swap, 0, 1, {3, 2, 1}},
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.name);
        Open(GreyOrColour(c.colorMode));
        SURFOBJ* source = Bitmap(c.width, 1, c.format, c.pixels);
        XLATEOBJ* pxlo = nullptr;
        switch (c.xlate) {
        case Xlate::None: break;
        case Xlate::Trivial: pxlo = Xlate(Direct(PAL_BGR), Direct(PAL_BGR)); break;
        case Xlate::Swap: pxlo = Xlate(Direct(PAL_BGR), Direct(PAL_RGB)); break;
        // Red goes to the second byte, green to the first and blue to the third. The stored blue,
        // green, red of 1, 2, 3 therefore comes out as 2, 3, 1, an order which neither a plain
        // copy nor a swap gives.
        case Xlate::Other: pxlo = Xlate(Direct(PAL_BGR), Direct(PAL_BITFIELDS, 0x00FF00, 0x0000FF, 0xFF0000)); break;
        case Xlate::Indexed2: pxlo = Indexed({0x000000, 0xFFFFFF}); break;
        case Xlate::Indexed16: pxlo = Indexed(std::vector<ULONG>(16, 0x808080)); break;
        case Xlate::Indexed256: pxlo = Indexed(std::vector<ULONG>(256, 0x204060)); break;
        // In this layout 0x001F is the blue field, so the pixel becomes 0, 0, 255. The
        // untranslated case sends the same field out first, as 255, 0, 0.
        case Xlate::Bitfields555: pxlo = Xlate(Direct(PAL_BITFIELDS, 0x7C00, 0x03E0, 0x001F), Direct(PAL_RGB)); break;
        }
        ASSERT_TRUE(Blt(source, {200, 200, 200 + c.count, 201}, {c.from, 0}, pxlo));
        const std::vector<std::vector<uint8_t>> rows = RowsOf(Added(), c.expected.size());
        ASSERT_EQ(1u, rows.size());
        EXPECT_EQ(std::vector<uint8_t>(c.expected.begin(), c.expected.end()), rows[0]);
        // The pen colours read whether an 8-bit image's palette is in the printer.
        EXPECT_EQ(c.format == BMF_8BPP ? 1u : 0u, pdev_->imagePaletteLoaded);
    }
}

TEST_F(ColorImagesTest, EachVisiblePieceOfTheClipIsAnImageOfItsOwn)
{
    Open({{SettingId::ColorMode, kColor}});
    SURFOBJ* source = Bitmap(10, 10, BMF_24BPP, std::vector<BYTE>(300, 0x40));
    // One rectangle inside the target, one across its right edge, one beside it.
    TestClip clip({{100, 100, 102, 110}, {105, 100, 140, 110}, {200, 100, 210, 110}}, RECTL{100, 100, 210, 110});
    ASSERT_TRUE(Blt(source, {100, 100, 110, 110}, {0, 0}, nullptr, clip));
    const std::string added = Added();
    // The second piece ends at the target's edge, not at its own: min(140, 110) - 105 = 5 pixels.
    // The third starts at 200, past the target, and leaves neither a cursor nor a raster width.
    EXPECT_EQ((std::vector<std::string>{"\x1b*p100X", "\x1b*p105X"}), CommandsLike(added, "\x1b*p", 'X'));
    EXPECT_EQ((std::vector<std::string>{"\x1b*r2S", "\x1b*r5S"}), CommandsLike(added, "\x1b*r", 'S'));
    // A rectangle clip on a printer-side stretch leaves the image whole.
    Settle();
    CLIPOBJ* rect = EngCreateClip();
    ASSERT_NE(nullptr, rect);
    rect->iDComplexity = DC_RECT;
    rect->rclBounds = {100, 100, 103, 103};
    RECTL target{100, 100, 110, 110};
    POINTL from{0, 0};
    // Here the width comes before the height; the call below repeats them as its last two
    // arguments, the negated height first. The 3 in front of them goes with a stretch left to the
    // printer, where the tests at device size pass 1.
    pdev_->blit.destinationSize = {1, 20, 20};
    EXPECT_TRUE(ColorCopyStretch(pso_, source, nullptr, rect, nullptr, &target, &from, nullptr, nullptr, nullptr,
                                 0xCC, 3, -20, 20));
    EXPECT_EQ((std::vector<std::string>{"\x1b*r10S"}), CommandsLike(Added(), "\x1b*r", 'S'));
    // This clip is not one of the fixture's objects, so the test deletes it. The checks above are
    // EXPECTs, which let control come this far even when they fail.
    EngDeleteClip(rect);
}

TEST_F(ColorImagesTest, ACopyOfAOneBitImageOfOneColourIsAFill)
{
    Open({{SettingId::ColorMode, kColor}});
    // 0x5A has both set and clear bits, so the single colour can come only from the two equal
    // palette entries below. The copy then turns into a pattern fill, 240 being 0xF0, and a
    // rectangle instead of a raster.
    SURFOBJ* source = Bitmap(8, 8, BMF_1BPP, std::vector<BYTE>(8, 0x5A));
    XLATEOBJ* pxlo = Indexed({0x0000FF, 0x0000FF});
    ASSERT_TRUE(Copy(source, {100, 100, 108, 108}, {0, 0}, pxlo));
    const std::string added = Added();
    EXPECT_NE(std::string::npos, added.find("MC1,240")) << VisibleBytes(added);
    EXPECT_NE(std::string::npos, added.find("RR")) << VisibleBytes(added);
    EXPECT_EQ(std::string::npos, added.find("\x1b*r")) << VisibleBytes(added);
}

// --- strips and decimation

struct Graphic {
    std::string cursor;   // ESC*p#x#Y before it
    std::string width;    // ESC*r#S, when written
};

// SplitStream gives each part of a combined sequence as a command of its own with an upper-case
// end, so ESC*p100x200Y is found here as ESC*p100X and ESC*p200Y. Both the prefix and the last
// letter are needed to tell such parts apart. The result keeps stream order.
std::vector<std::string> CommandsLike(const std::string& stream, const std::string& start, char end)
{
    std::vector<std::string> found;
    for (const StreamCommand& command : SplitStream(stream))
        if (command.text.rfind(start, 0) == 0 && command.text.back() == end)
            found.push_back(command.text);
    return found;
}

TEST_F(ColorImagesTest, AWidePieceGoesOutInStripsOfTenThousandPixels)
{
    Open({{SettingId::ColorMode, kColor}}, 40000);
    SURFOBJ* source = Bitmap(25000, 1, BMF_1BPP);
    XLATEOBJ* pxlo = Indexed({0x000000, 0xFFFFFF});
    RECTL target{0, 10, 25000, 11};
    POINTL from{0, 0};
    ASSERT_TRUE(ColorCopyStretch(pso_, source, nullptr, nullptr, pxlo, &target, &from, nullptr, nullptr, nullptr, 0xCC,
                                 1, 0, 0));
    const std::string added = Added();
    EXPECT_EQ((std::vector<std::string>{"\x1b*p0X", "\x1b*p10000X", "\x1b*p20000X"}),
              CommandsLike(added, "\x1b*p", 'X'));
    // 25000 pixels split into 10000, 10000 and 5000. The second strip has the width already in
    // force and writes none, which is why two widths stand against three raster starts below.
    EXPECT_EQ((std::vector<std::string>{"\x1b*r10000S", "\x1b*r5000S"}), CommandsLike(added, "\x1b*r", 'S'));
    EXPECT_EQ(3u, CommandsLike(added, "\x1b*r", 'A').size());
    // 10000 pixels at 600 dpi are 120000 tenths; the rest 60000.
    EXPECT_EQ((std::vector<std::string>{"\x1b*t12000.0H", "\x1b*t6000.0H"}), CommandsLike(added, "\x1b*t", 'H'));

    // Printer-side: each strip's destination in proportion to the whole.
    Settle();
    // Half the source width, so the strips start at 0, 5000 and 10000 and the last one is 2500
    // wide, 3000.0 decipoints. The document is the same as above and Settle resets nothing in the
    // driver, so sizes carry over from the first blit.
    pdev_->blit.destinationSize = {1, 12500, 2};
    ASSERT_TRUE(ColorCopyStretch(pso_, source, nullptr, nullptr, pxlo, &target, &from, nullptr, nullptr, nullptr, 0xCC,
                                 3, -2, 12500));
    const std::string scaled = Added();
    EXPECT_EQ((std::vector<std::string>{"\x1b*p0X", "\x1b*p5000X", "\x1b*p10000X"}),
              CommandsLike(scaled, "\x1b*p", 'X'));
    // 5000 pixels of the first two strips: 6000.0 is in force from the last strip before.
    EXPECT_EQ((std::vector<std::string>{"\x1b*t3000.0H"}), CommandsLike(scaled, "\x1b*t", 'H'));
}

struct DestinationCase {
    const char* name;
    DWORD scalePermille;   // 0: ScaleByDriver off
    RECTL target;
    std::vector<std::string> sizes;   // ESC*t#V and #H as written
    size_t graphics;
};

// 600 pixels are one inch, 720 decipoints, and 300 pixels are 360; a scale of 500 halves both. In
// the last case one row at a scale of 1 in 1000 rounds down to no height at all, yet the call
// still succeeds.
TEST_F(ColorImagesTest, AnImageAtDeviceSizeIsDeclaredInTenthsOfADecipoint)
{
    const std::vector<DestinationCase> cases = {
        {"600 x 300 pixels at 600 dpi", 0, {0, 0, 600, 300}, {"\x1b*t360.0V", "\x1b*t720.0H"}, 1},
        {"scaled by the driver to a half", 500, {1, 1, 601, 301}, {"\x1b*t180.0V", "\x1b*t360.0H"}, 1},
        // A height that scales to nothing: the cursor, but no raster.
        {"scaled to nothing", 1, {0, 10, 600, 11}, {}, 0},
    };
    for (const DestinationCase& c : cases) {
        SCOPED_TRACE(c.name);
        Open({{SettingId::ColorMode, kColor}, {SettingId::ScaleByDriver, c.scalePermille != 0 ? 1 : 0}});
        // Written straight into the PDEV after the document is open. 1000 is full size, used when
        // the case leaves driver scaling off.
        pdev_->scalePermille = c.scalePermille != 0 ? c.scalePermille : 1000;
        SURFOBJ* source = Bitmap(600, 300, BMF_1BPP);
        XLATEOBJ* pxlo = Indexed({0x000000, 0xFFFFFF});
        RECTL target = c.target;
        POINTL from{0, 0};
        ASSERT_TRUE(ColorCopyStretch(pso_, source, nullptr, nullptr, pxlo, &target, &from, nullptr, nullptr, nullptr,
                                     0xCC, 1, 0, 0));
        const std::string added = Added();
        // The heights are gathered first and the widths after them, so the order in `sizes` is
        // that of this test and not a check on the stream's order.
        std::vector<std::string> sizes = CommandsLike(added, "\x1b*t", 'V');
        for (const std::string& width : CommandsLike(added, "\x1b*t", 'H'))
            sizes.push_back(width);
        EXPECT_EQ(c.sizes, sizes);
        EXPECT_EQ(1u, CommandsLike(added, "\x1b*p", 'X').size());
        EXPECT_EQ(c.graphics, CommandsLike(added, "\x1b*r", 'A').size());
    }
}

// `destination` is the printed width in device pixels; the printed height equals the row count.
// `rasterWidth` and `rowsSent` are what is left after decimation, which drops rows at the same
// rate as columns: 5 rows at one in five give 1, and 3 rows at one in three give 1.
struct DecimationCase {
    const char* name;
    LONG width;
    LONG rows;
    LONG destination;
    const char* rasterWidth;
    size_t rowsSent;
};

TEST_F(ColorImagesTest, PrinterSideStretchesOfWideSourcesAreDecimated)
{
    const std::vector<DecimationCase> cases = {
        // limit 1800 of 9000: keep 20 %, drop 80 %: keep 1, skip 4.
        {"keep one of five", 9000, 5, 3600, "\x1b*r1800S", 1},
        // keep 40 %, drop 60 %: 1.5 rounds up to skip 2.
        {"a quotient rounded up", 4500, 3, 3600, "\x1b*r1500S", 1},
        // Two rows would keep none: the image goes out whole.
        {"too few rows to decimate", 9000, 2, 3600, "\x1b*r9000S", 2},
    };
    for (const DecimationCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The 50 halves the 3600 destination pixels to the limit of 1800 that the cases work with.
        // The limit is then set against the source width to get the share of columns kept.
        Open({{SettingId::ColorMode, kColor}, {SettingId::ImageDecimation, 50}}, 40000);
        // Every fifth pixel set: what keep 1 skip 4 takes.
        std::vector<BYTE> bits(static_cast<size_t>((c.width + 7) / 8) * c.rows, 0);
        SURFOBJ* source = Bitmap(c.width, c.rows, BMF_1BPP, bits);
        XLATEOBJ* pxlo = Indexed({0x000000, 0xFFFFFF});
        pdev_->blit.destinationSize = {1, c.destination, c.rows};
        RECTL target{0, 0, c.width, c.rows};
        POINTL from{0, 0};
        ASSERT_TRUE(ColorCopyStretch(pso_, source, nullptr, nullptr, pxlo, &target, &from, nullptr, nullptr, nullptr,
                                     0xCC, 3, -c.rows, c.destination));
        const std::string added = Added();
        EXPECT_EQ(std::vector<std::string>{c.rasterWidth}, CommandsLike(added, "\x1b*r", 'S'));
        // The row count opens a combined sequence with a lower-case t, so it is looked for in the
        // raw stream and not through CommandsLike. Pixel values are not looked at here.
        const std::string rowsOf = std::string("\x1b*r") + std::to_string(c.rowsSent) + "t";
        EXPECT_NE(std::string::npos, added.find(rowsOf)) << VisibleBytes(added.substr(0, 200));
    }
}

// --- a row that does not go out

TEST_F(ColorImagesTest, AnImageWhoseRowsFailEndsItsRasterGraphicAndFails)
{
    Open({{SettingId::ColorMode, kColor}});
    // 60000 bytes without the runs or repeats that would shrink them. The blit can return FALSE
    // only if WritePrinter is reached while it is still running, so the image must not fit in the
    // buffers.
    std::vector<BYTE> noise(100 * 3 * 200);
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<BYTE>((i * 7919u) >> 3);
    SURFOBJ* source = Bitmap(100, 200, BMF_24BPP, noise);
    host::InjectFailure("WritePrinter", 1);
    EXPECT_FALSE(Blt(source, {100, 100, 200, 300}));
    EXPECT_TRUE(HasJobFlag(pdev_, JobFlag::WriteFailed));
    // Neither an open row record nor staged bytes may be left behind, or the remains of the failed
    // image would go out with the next output.
    EXPECT_EQ(0u, pdev_->output.pendingRowRecord);
    EXPECT_EQ(0u, pdev_->staging.fill);
    // Cleared by hand so that TearDown does not close a job still marked as failed.
    ClearJobFlag(pdev_, JobFlag::WriteFailed);
}

// --- the image plug-in and its cache

class ImagePluginTest : public ColorImagesTest {
protected:
    void OpenWith(const char* plugin)
    {
        // Must come before Open, since the driver looks for the plug-in when the document starts.
        // A fatal assertion inside the helper leaves just the helper, hence the check that
        // follows.
        InstallPlugin(plugin);
        if (HasFatalFailure())
            return;
        Open({{SettingId::ColorMode, kColor}, {SettingId::ImageProcessing, 1}});
        ASSERT_NE(nullptr, pdev_->imageProc) << "the plug-in is loaded at the document start";
    }
    // A 4 x 4 24-bit bitmap whose bytes count up from `seed`.
    SURFOBJ* Counting(FLONG flags = BMF_TOPDOWN, BYTE seed = 0)
    {
        // A row is 12 bytes, already a multiple of 4, so the stride equals the packed length and
        // the plug-in sees 48 bytes without padding.
        std::vector<BYTE> bytes(4 * 4 * 3);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<BYTE>(seed + i);
        return Bitmap(4, 4, BMF_24BPP, bytes, flags);
    }
    // The pixels of the bitmap's rows [top, bottom) and columns [left, right), each byte
    // through `transform`.
    static std::vector<std::vector<uint8_t>> Area(SURFOBJ* pso, RECTL r, BYTE mask)
    {
        std::vector<std::vector<uint8_t>> rows;
        for (LONG y = r.top; y < r.bottom; ++y) {
            const BYTE* row = static_cast<const BYTE*>(pso->pvScan0) + static_cast<LONGLONG>(y) * pso->lDelta;
            std::vector<uint8_t> out;
            for (LONG i = r.left * 3; i < r.right * 3; ++i)
                out.push_back(static_cast<uint8_t>(row[i] ^ mask));
            rows.push_back(out);
        }
        return rows;
    }
};

TEST_F(ImagePluginTest, ThePlugInIsGivenTheSourceAndTheAreaTheBlitReads)
{
    OpenWith("image_standin.so");
    SURFOBJ* topDown = Counting();
    // Two columns and three rows from (1, 0) read the area 1,0,3,3, and a row sent is 2 * 3 = 6
    // bytes long.
    ASSERT_TRUE(Blt(topDown, {100, 100, 102, 103}, {1, 0}));
    // The output holds the area only, inverted by the stand-in, and that is what is sent.
    EXPECT_EQ(Area(topDown, {1, 0, 3, 3}, image_standin::kInvert), RowsOf(Added(), 6));
    Settle();
    // A bottom-up bitmap's area counts its rows from the bottom.
    SURFOBJ* bottomUp = Counting(0);
    // Reads the top row alone. In a bottom-up bitmap of 4 rows that is row 3 from the bottom,
    // which the log shows as area 0,3,4,4.
    ASSERT_TRUE(Blt(bottomUp, {100, 100, 104, 101}, {0, 0}));
    EXPECT_EQ(Area(bottomUp, {0, 0, 4, 1}, image_standin::kInvert), RowsOf(Added(), 12));
    // A 24-bit source under a swapping translation; a 32-bit one with its bit fields.
    SURFOBJ* swapped = Counting(BMF_TOPDOWN, 50);
    ASSERT_TRUE(Blt(swapped, {100, 100, 104, 104}, {0, 0}, Xlate(Direct(PAL_BGR), Direct(PAL_RGB))));
    SURFOBJ* wide = Bitmap(2, 2, BMF_32BPP, std::vector<BYTE>(16, 9));
    ASSERT_TRUE(Blt(wide, {100, 100, 102, 102}, {0, 0}, Xlate(Direct(PAL_BGR), Direct(PAL_RGB))));
    // Rows 9 bytes apart are copied 12 bytes apart for the plug-in.
    std::vector<BYTE> packed(18);
    for (size_t i = 0; i < packed.size(); ++i)
        packed[i] = static_cast<BYTE>(100 + i);
    // Made by hand because Bitmap leaves the stride to the engine. The surface works on the bytes
    // of `packed`, and it is registered with the fixture like the others so that TearDown unlocks
    // and deletes it.
    HSURF handle = reinterpret_cast<HSURF>(EngCreateBitmap({3, 2}, 9, BMF_24BPP, BMF_TOPDOWN, packed.data()));
    ASSERT_NE(nullptr, handle);
    bitmaps_.push_back(handle);
    SURFOBJ* unaligned = EngLockSurface(handle);
    locked_.push_back(unaligned);
    // Without the 9-byte stride the row copy would not be exercised. The log then shows 24 bytes,
    // two rows of 12, instead of the 18 held here.
    ASSERT_EQ(9, unaligned->lDelta);
    Settle();
    ASSERT_TRUE(Blt(unaligned, {100, 100, 103, 102}));
    EXPECT_EQ(Area(unaligned, {0, 0, 3, 2}, image_standin::kInvert), RowsOf(Added(), 9));
    // One line for each of the five blits, in their order. Settle moves the mark in the stream but
    // leaves the plug-in's log alone.
    EXPECT_EQ((std::vector<std::string>{
                  "in 4x4 bpp=24 comp=0 bytes=48 area=1,0,3,3 masks=0,0,0",
                  "in 4x4 bpp=24 comp=0 bytes=48 area=0,3,4,4 masks=0,0,0",
                  "in 4x4 bpp=24 comp=0x10000 bytes=48 area=0,0,4,4 masks=0,0,0",
                  "in 2x2 bpp=32 comp=0x3 bytes=16 area=0,0,2,2 masks=ff0000,ff00,ff",
                  "in 3x2 bpp=24 comp=0 bytes=24 area=0,0,3,2 masks=0,0,0",
              }),
              Calls());
}

TEST_F(ImagePluginTest, TheCacheIsKeyedByTheBitmapAndTheArea)
{
    OpenWith("image_standin.so");
    SURFOBJ* source = Counting();
    ASSERT_TRUE(Blt(source, {100, 100, 104, 104}));
    // The target differs from the first blit and the area read does not, so the place on the page
    // is no part of the key.
    ASSERT_TRUE(Blt(source, {200, 100, 204, 104}));
    EXPECT_EQ(1u, Calls().size()) << "the same bitmap and area: processed once";
    // Another area of the same bitmap is processed anew and sends its own pixels.
    Settle();
    ASSERT_TRUE(Blt(source, {100, 100, 102, 102}, {2, 2}));
    EXPECT_EQ(Area(source, {2, 2, 4, 4}, image_standin::kInvert), RowsOf(Added(), 6));
    EXPECT_EQ(2u, Calls().size());
    // Two clip rectangles: one call for the union of what both pieces read.
    TestClip clip({{300, 300, 301, 304}, {303, 300, 304, 304}}, RECTL{300, 300, 304, 304});
    // The pieces read columns 0 and 3 over all four rows. Their union spans columns 0 to 4, so the
    // plug-in also gets the two columns between them that no piece prints.
    ASSERT_TRUE(Blt(source, {300, 300, 304, 304}, {0, 0}, nullptr, clip));
    // An ASSERT, because the next line indexes the third entry.
    ASSERT_EQ(3u, Calls().size());
    EXPECT_EQ("in 4x4 bpp=24 comp=0 bytes=48 area=0,0,4,4 masks=0,0,0", Calls()[2]);
    // A bitmap GDI marks not to be cached is processed at every blit.
    SURFOBJ* fleeting = Counting(BMF_TOPDOWN | BMF_DONTCACHE, 7);
    ASSERT_TRUE(Blt(fleeting, {100, 100, 104, 104}));
    ASSERT_TRUE(Blt(fleeting, {100, 100, 104, 104}));
    EXPECT_EQ(5u, Calls().size());
}

TEST_F(ImagePluginTest, AnAnswerThePlugInCannotBackIsIgnored)
{
    struct Case {
        const char* name;
        const char* plugin;
        const char* setting;
        int value;
    };
    const std::vector<Case> cases = {
        {"the plug-in declines", "image_standin.so", "Fail", 1},
        {"another pixel size", "image_standin.so", "BitsPerPixel", 32},
        // Sizes past the buffer it was given: nothing is read beyond it (ASan watches).
        {"sizes larger than the buffer", "image_standin_overreport.so", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenWith(c.plugin);
        if (c.setting[0] != 0)
            set_(c.setting, c.value);
        SURFOBJ* source = Counting();
        ASSERT_TRUE(Blt(source, {100, 100, 103, 103}, {1, 1}));
        // The plug-in was asked once, so what is tested below is the dropping of its answer and
        // not a blit that went round it.
        EXPECT_EQ(1u, Calls().size());
        EXPECT_EQ(Area(source, {1, 1, 4, 4}, 0), RowsOf(Added(), 9)) << "the source as it is";
        EXPECT_EQ(nullptr, pdev_->imageResult);
    }
}

// --- on the printed page

// The bounding box of what is not white in [x0, x1) x [y0, y1).
RECTL Marked(const page_reader::PageBitmap& page, LONG x0, LONG y0, LONG x1, LONG y1)
{
    // Starts inside out, with left at x1 and right at x0, so the first marked pixel sets all four
    // sides. When nothing is marked the box comes back that way, with negative width and height.
    RECTL box{x1, y1, x0, y0};
    // The limits are clamped to the page, so a caller may name an area that reaches past it. Right
    // and bottom of the result are exclusive, hence the + 1 below.
    for (LONG y = std::max(y0, LONG{0}); y < std::min<LONG>(y1, page.height); ++y) {
        for (LONG x = std::max(x0, LONG{0}); x < std::min<LONG>(x1, page.width); ++x) {
            if (page.At(x, y) == page_reader::kWhite)
                continue;
            box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1), std::max(box.bottom, y + 1)};
        }
    }
    return box;
}

double Psnr(double meanSquare)
{
    // 255 is the peak of a channel. A mean square error of 6.5 gives about 40 dB and one of 65
    // about 30. An exact match would divide by zero, so it is given 99.
    return meanSquare <= 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / meanSquare);
}

// How far a printed picture is from the source scaled to its box (nearest source pixel),
// as the mean error per channel and the PSNR; the grey job is compared with the source's grey.
struct Likeness {
    double mean;
    double psnr;
};

// `pixels` is a square of `side` by `side`, packed without row padding, in blue, green, red order.
// The box must not be empty, as the sums are divided by its area.
Likeness Compare(const page_reader::PageBitmap& page, const RECTL& box, const std::vector<BYTE>& pixels, LONG side,
                 bool grey)
{
    const LONG w = box.right - box.left;
    const LONG h = box.bottom - box.top;
    double sum = 0;
    double square = 0;
    for (LONG y = 0; y < h; ++y) {
        for (LONG x = 0; x < w; ++x) {
            // Integer division picks the nearest source pixel at or before the position: in a box
            // 192 wide over 64 pixels, x = 5 reads column 1. At equal size it is the pixel itself.
            const BYTE* p = pixels.data() + ((y * side / h) * side + x * side / w) * 3;
            const uint32_t printed = page.At(box.left + x, box.top + y);
            const int got[3] = {static_cast<int>((printed >> 16) & 0xFF), static_cast<int>((printed >> 8) & 0xFF),
                                static_cast<int>(printed & 0xFF)};
            // The driver's own weights and floor. The disc's red 240, green 200 and blue 30 give
            // 19330 / 100 = 193.
            const int level = std::max(2, (30 * p[2] + 59 * p[1] + 11 * p[0]) / 100);
            const int want[3] = {grey ? level : p[2], grey ? level : p[1], grey ? level : p[0]};
            for (int i = 0; i < 3; ++i) {
                const double error = std::abs(got[i] - want[i]);
                sum += error;
                square += error * error;
            }
        }
    }
    const double n = 3.0 * static_cast<double>(w) * static_cast<double>(h);
    return {sum / n, Psnr(square / n)};
}

TEST_F(ColorImagesTest, ColourAndGreyImagesLandWhereTheBlitPutThemAndLookLikeTheSource)
{
    constexpr LONG kSide = 64;
    for (INT mode : {kColor, 0}) {
        const bool grey = mode != kColor;
        SCOPED_TRACE(grey ? "grey" : "colour");
        Close();
        // Clears the jobs of the pass before, so JobBytes returns the stream of this mode alone.
        host::ClearPrintJobs();
        ASSERT_NE(nullptr, OpenDcWith({{SettingId::RasterMode, 0}, {SettingId::ColorMode, mode},
                                       {SettingId::Color, grey ? DMCOLOR_MONOCHROME : DMCOLOR_COLOR},
                                       {SettingId::ScaleByDriver, 0}}));
        DOCINFOW doc{};
        doc.cbSize = sizeof(doc);
        doc.lpszDocName = u"image";
        ASSERT_GT(StartDocW(hdc_, &doc), 0);
        // The test starts and ends the document itself instead of through StartDocument, so it
        // keeps the fixture's flag in step. After an early failed assertion TearDown then finds
        // the flag true for a document still open.
        documentOpen_ = true;
        ASSERT_GT(StartPage(hdc_), 0);
        // A photo-like picture: a colour gradient with a disc.
        std::vector<BYTE> pixels(kSide * kSide * 3);
        for (LONG y = 0; y < kSide; ++y) {
            for (LONG x = 0; x < kSide; ++x) {
                BYTE* p = pixels.data() + (y * kSide + x) * 3;
                // A disc of radius 12 about (40, 24). Off the centre in both directions, it would
                // expose a mirrored or turned picture.
                const bool disc = (x - 40) * (x - 40) + (y - 24) * (y - 24) < 144;
                // Blue stays at 252 or below, so no pixel is pure white. Marked takes anything but
                // white as part of the picture, and a white edge would shrink its box.
                p[0] = static_cast<BYTE>(disc ? 30 : x * 4);          // blue
                p[1] = static_cast<BYTE>(disc ? 200 : y * 4);         // green
                p[2] = static_cast<BYTE>(disc ? 240 : 255 - x * 2);   // red
            }
        }
        SURFOBJ* source = Bitmap(kSide, kSide, BMF_24BPP, pixels);
        XLATEOBJ* pxlo = Xlate(Direct(PAL_BGR), Direct(PAL_RGB));
        // At device size, the same again further on, and enlarged three times by the printer.
        const LONG left = 600;
        const LONG top = 900;
        const LONG moveX = 300;
        const LONG moveY = 200;
        const LONG stretchTop = top + 400;
        const LONG stretched = 3 * kSide;
        ASSERT_TRUE(Blt(source, {left, top, left + kSide, top + kSide}, {0, 0}, pxlo));
        ASSERT_TRUE(Blt(source, {left + moveX, top + moveY, left + moveX + kSide, top + moveY + kSide}, {0, 0}, pxlo));
        RECTL dest{left, stretchTop, left + stretched, stretchTop + stretched};
        RECTL src{0, 0, kSide, kSide};
        POINTL origin{0, 0};
        ASSERT_TRUE(DrvStretchBlt(pso_, source, nullptr, nullptr, pxlo, nullptr, &origin, &dest, &src, nullptr,
                                  COLORONCOLOR));
        // Page and document end before JobBytes is read, so the buffered tail of the stream is in
        // the job too.
        ASSERT_EQ(1, EndPage(hdc_));
        ASSERT_GT(EndDoc(hdc_), 0);
        documentOpen_ = false;
        page_reader::ReaderOptions options;
        options.dpi = 600;
        const page_reader::ReadResult read = page_reader::ReadPrinterStream(JobBytes(), options);
        EXPECT_EQ(std::string::npos, page_reader::UnknownText(read).find("raster")) << page_reader::UnknownText(read);
        ASSERT_EQ(1u, read.pages.size());
        const page_reader::PageBitmap& page = read.pages[0].bitmap;
        // The frame starts at the top margin, a sixth of an inch down the sheet.
        const LONG frameTop = 100;
        // The page is cut into bands at rows 1200 and 1400. The pictures start at 1000, 1200 and
        // 1400 and are 64, 64 and 192 rows high, so each band holds one of them whole.
        const RECTL first = Marked(page, 0, 0, page.width, frameTop + top + moveY);
        const RECTL second = Marked(page, 0, frameTop + top + moveY, page.width, frameTop + stretchTop);
        const RECTL third = Marked(page, 0, frameTop + stretchTop, page.width, page.height);
        using Pair = std::pair<LONG, LONG>;
        auto corner = [](const RECTL& r) { return Pair{r.left, r.top}; };
        auto size = [](const RECTL& r) { return Pair{r.right - r.left, r.bottom - r.top}; };
        EXPECT_EQ(top + frameTop, first.top);
        EXPECT_EQ(Pair(kSide, kSide), size(first));
        // Horizontal places are compared with the first picture, not with the paper's edge, so the
        // left margin need not be known. The top is checked against the sheet.
        EXPECT_EQ(Pair(first.left + moveX, first.top + moveY), corner(second));
        EXPECT_EQ(Pair(kSide, kSide), size(second));
        EXPECT_EQ(Pair(first.left, stretchTop + frameTop), corner(third));
        EXPECT_EQ(Pair(stretched, stretched), size(third));
        const Likeness exact = Compare(page, first, pixels, kSide, grey);
        const Likeness scaled = Compare(page, third, pixels, kSide, grey);
        std::printf("%s image: mean error %.2f, PSNR %.1f dB; printer-scaled x3: mean error %.2f, PSNR %.1f dB\n",
                    grey ? "grey" : "colour", exact.mean, exact.psnr, scaled.mean, scaled.psnr);
        // At device size there is room for rounding alone. The printer's enlargement may differ
        // from the nearest source pixel along steps, so its bounds are wider.
        EXPECT_LT(exact.mean, 1.0);
        EXPECT_GT(exact.psnr, 40.0);
        EXPECT_LT(scaled.mean, 4.0);
        EXPECT_GT(scaled.psnr, 30.0);
    }
}

// A one-colour 1-bit bitmap the printer would scale is a fill of the destination's size.
TEST_F(ColorImagesTest, AScaledOneColourBitmapFillsItsDestination)
{
    Close();
    host::ClearPrintJobs();
    ASSERT_NE(nullptr, OpenDcWith({{SettingId::RasterMode, 0}, {SettingId::ColorMode, kColor},
                                   {SettingId::ScaleByDriver, 0}}));
    DOCINFOW doc{};
    doc.cbSize = sizeof(doc);
    doc.lpszDocName = u"fill";
    ASSERT_GT(StartDocW(hdc_, &doc), 0);
    documentOpen_ = true;
    ASSERT_GT(StartPage(hdc_), 0);
    // 0x50 sets two of the four pixels in each row, so both palette entries are in use, and they
    // are the same red.
    SURFOBJ* source = Bitmap(4, 4, BMF_1BPP, std::vector<BYTE>(4, 0x50));
    XLATEOBJ* pxlo = Indexed({0x0000FF, 0x0000FF});
    RECTL dest{600, 900, 700, 950};
    RECTL src{0, 0, 4, 4};
    POINTL origin{0, 0};
    ASSERT_TRUE(DrvStretchBlt(pso_, source, nullptr, nullptr, pxlo, nullptr, &origin, &dest, &src, nullptr,
                              COLORONCOLOR));
    ASSERT_EQ(1, EndPage(hdc_));
    ASSERT_GT(EndDoc(hdc_), 0);
    documentOpen_ = false;
    const std::string stream = JobBytes();
    EXPECT_NE(std::string::npos, stream.find("MC1,240"));
    EXPECT_EQ(std::string::npos, stream.find("\x1b*r3A")) << "no raster";
    page_reader::ReaderOptions options;
    options.dpi = 600;
    const page_reader::ReadResult read = page_reader::ReadPrinterStream(stream, options);
    ASSERT_EQ(1u, read.pages.size());
    const page_reader::PageBitmap& page = read.pages[0].bitmap;
    const RECTL box = Marked(page, 0, 0, page.width, page.height);
    // The size is that of `dest`, 100 x 50, and not that of the 4 x 4 source, so the fill took on
    // the printer's scaling.
    EXPECT_EQ(100, box.right - box.left);
    EXPECT_EQ(50, box.bottom - box.top);
    EXPECT_EQ(900 + 100, box.top);   // below the sixth-of-an-inch top margin
    EXPECT_EQ(0xFF0000u, page.At(box.left + 50, box.top + 25));
}

struct FillRow {
    const char* name;
    ULONG color;          // of a solid brush
    ROP4 rop4;
    std::string expected;
};

// Blits without a source fill their pieces with RR in the brush's colour, under the ROP's merge control.
TEST_F(ColorImagesTest, ABlitWithoutASourceFillsItsPieces)
{
    // The same set-up as for an image but with 240, the code 0xF0 of a pattern copy, for the merge
    // control and with palette 5 selected in place of 1.
    const std::string fills = "\x1b%0BMC1,240IW0,0,4760,6816\x1b%0A\x1b&p5S\x1b*v255a255b255c0I\x1b*v0a0b0c1I";
    const std::vector<FillRow> rows = {
        // HP-GL/2 counts y up from the page's foot: 6816 - 100.
        {"a colour", 0x0000FF, 0xF0F0, fills + "\x1b%0BPC1,255,0,0FT1PU100,6716RR50,-50"},
        {"a grey of a colour job", 0x808080, 0xF0F0, fills + "\x1b%0BPC1,128,128,128FT1PU100,6716RR50,-50"},
    };
    for (const FillRow& row : rows) {
        SCOPED_TRACE(row.name);
        Open({{SettingId::ColorMode, kColor}});
        BRUSHOBJ brush = SolidBrush(row.color);
        RECTL target{100, 100, 150, 150};
        POINTL origin{0, 0};
        // There is neither a source nor a source point, and the brush alone supplies the colour.
        // Its low byte is red, so 0x0000FF becomes PC1,255,0,0. The rectangle runs down from its
        // top corner, which makes the second RR value negative.
        ASSERT_TRUE(DrvBitBlt(pso_, nullptr, nullptr, nullptr, nullptr, &target, nullptr, nullptr, &brush, &origin,
                              row.rop4));
        EXPECT_STREAM(row.expected, Added());
    }
}

// Rectangles and points at the ends of the 32-bit range read no pixel outside the bitmap
// (UBSan and ASan watch the arithmetic).
TEST_F(ColorImagesTest, RectanglesAtTheEndsOfTheRangeReadNothingOutside)
{
    // With the plug-in in place the area reported to it is worked out from the same extreme
    // values, so that arithmetic is covered as well.
    InstallPlugin("image_standin.so");
    Open({{SettingId::ColorMode, kColor}, {SettingId::ImageProcessing, 1}});
    SURFOBJ* source = Bitmap(4, 4, BMF_24BPP, std::vector<BYTE>(48, 7));
    struct Case {
        RECTL target;
        POINTL from;
    };
    constexpr LONG kMax = std::numeric_limits<LONG>::max();
    constexpr LONG kMin = std::numeric_limits<LONG>::min();
    // In the first two cases the distance from target to source point does not fit in 32 bits;
    // kMax - 1 less kMin is an example. In the third the source columns and rows read are -2, -1
    // and 0, of which just 0 exists.
    const Case cases[] = {
        {{kMax - 2, 0, kMax, 2}, {kMin, kMin}},
        {{kMin, kMin, kMin + 3, kMin + 3}, {kMax - 1, 2}},
        {{0, 0, 3, 3}, {-2, -2}},
    };
    for (const Case& c : cases) {
        RECTL target = c.target;
        POINTL from = c.from;
        // A blit that finds no pixel to send still reports success, so the first two cases must
        // return TRUE as well.
        EXPECT_TRUE(ColorCopyStretch(pso_, source, nullptr, nullptr, nullptr, &target, &from, nullptr, nullptr,
                                     nullptr, 0xCC, 1, 0, 0));
    }
    // Only the last one overlaps the bitmap: its 1 x 1 corner.
    EXPECT_EQ((std::vector<std::string>{"\x1b*r1S"}), CommandsLike(Added(), "\x1b*r", 'S'));
}

}  // namespace
