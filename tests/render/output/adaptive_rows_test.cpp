// Adaptive-compression rows: the coders' bytes, the halving of 1-bit patterns, and both
// record builders round-tripped through the reference decoder of the tests.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "render/output/adaptive_rows.h"
#include "render/output/commands.h"
#include "render/output/pcl_writers.h"
#include "tests/support/adaptive_decoder.h"
#include "tests/support/live_pdev_fixture.h"
#include "tests/support/page_reader.h"
#include "tests/support/stream_splitter.h"

namespace {

using Bytes = std::vector<BYTE>;
constexpr size_t kRow = 300;   // the fixture's row bytes

// A count of zero gives an empty vector.
Bytes Repeat(std::initializer_list<BYTE> unit, size_t times)
{
    Bytes out;
    for (size_t i = 0; i < times; ++i)
        out.insert(out.end(), unit);
    return out;
}
Bytes Join(const Bytes& a, const Bytes& b)
{
    Bytes out = a;
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

constexpr BYTE kA[3] = {0x11, 0x22, 0x33};
constexpr BYTE kB[3] = {0x44, 0x55, 0x66};

// The reference to an array of exactly three bytes makes the compiler refuse a pixel of another
// size, so 4 pixels are 12 bytes.
Bytes Pixels(const BYTE (&pixel)[3], size_t n)
{
    return Repeat({pixel[0], pixel[1], pixel[2]}, n);
}

// -1 for "not shorter", else the code.
struct CodeCase {
    const char* name;
    Bytes source;
    // Zero is a result apart from -1: the delta row that equals its seed expects 0 and no code
    // bytes.
    int length;
    Bytes code;
};

// The code is compared for positive lengths alone, so after -1 or 0 the contents of out play no
// part. A failed ASSERT leaves just this helper, and the caller's loop goes on to its next row.
void ExpectCode(const CodeCase& row, INT length, const BYTE* out)
{
    SCOPED_TRACE(row.name);
    ASSERT_EQ(row.length, length);
    if (length > 0) {
        EXPECT_EQ(row.code, Bytes(out, out + length));
    }
}

TEST(PackBitsPixelRow, ExamplesGiveTheirBytes)
{
    // A control byte c above 0x80 repeats the next pixel 257 - c times: 0xFD is 4, and 200 pixels
    // split into 0x81 (128) and 0xB9 (72). A control byte c below 0x80 announces c + 1 literal
    // pixels, so 0x00 brings one. A code that ends in a literal gets the pair 0xFF 0x00 behind it;
    // one that ends in a repeat does not.
    const CodeCase rows[] = {
        {"4 equal pixels", Pixels(kA, 4), 4, {0xFD, 0x11, 0x22, 0x33}},
        {"6 equal and one other", Join(Pixels(kA, 6), Pixels(kB, 1)), 10,
         {0xFB, 0x11, 0x22, 0x33, 0x00, 0x44, 0x55, 0x66, 0xFF, 0x00}},
        {"200 equal", Pixels(kA, 200), 8, {0x81, 0x11, 0x22, 0x33, 0xB9, 0x11, 0x22, 0x33}},
        {"2 equal, then 5 equal others", Join(Pixels(kA, 2), Pixels(kB, 5)), 8,
         {0xFF, 0x11, 0x22, 0x33, 0xFC, 0x44, 0x55, 0x66}},
        {"3 different pixels", {1, 2, 3, 4, 5, 6, 7, 8, 9}, -1, {}},
        {"one pixel", Pixels(kA, 1), -1, {}},
        {"shorter than a pixel", {1, 2}, -1, {}},
        {"a remainder is not coded", Join(Pixels(kA, 4), {9, 9}), 4, {0xFD, 0x11, 0x22, 0x33}},
    };
    for (const CodeCase& row : rows) {
        Bytes out(row.source.size() + 8);
        ExpectCode(row, PackBitsPixelRow(static_cast<DWORD>(row.source.size()), row.source.data(), out.data()), out.data());
    }
}

TEST(PackBitsRow, ExamplesGiveTheirBytes)
{
    // The same control bytes, counted in single bytes: 0x9D is 257 - 157 = 100 repeats, and 0x01
    // announces two literals. Two equal bytes would code as 0xFF 5, which is as long as the
    // source, hence -1: a code has to be strictly shorter.
    const CodeCase rows[] = {
        {"100 equal bytes", Bytes(100, 7), 2, {0x9D, 7}},
        {"130 equal: 128 and a repeat of 2", Bytes(130, 7), 4, {0x81, 7, 0xFF, 7}},
        {"a run, then a literal with the end mark", Join(Bytes(10, 0), {1, 2}), 7, {0xF7, 0, 0x01, 1, 2, 0xFF, 0x00}},
        {"incompressible", {1, 2, 3, 4, 5, 6}, -1, {}},
        {"two bytes", {5, 5}, -1, {}},
        {"empty", {}, -1, {}},
    };
    for (const CodeCase& row : rows) {
        // The eight extra bytes also give the empty row a real output buffer.
        Bytes out(row.source.size() + 8);
        ExpectCode(row, PackBitsRow(static_cast<DWORD>(row.source.size()), row.source.data(), out.data()), out.data());
    }
}

TEST(DeltaRowEncode, ExamplesGiveTheirBytes)
{
    // Longer than the longest row of the table (1100), so every row has a seed byte under each of
    // its own.
    const Bytes seed(1200, 0);
    // Starts from the seed's first bytes, so the listed offsets are the places where the row
    // differs from it.
    auto changed = [&](std::initializer_list<std::pair<size_t, BYTE>> at, size_t length) {
        Bytes row(seed.begin(), seed.begin() + static_cast<long>(length));
        for (const auto& [offset, value] : at)
            row[offset] = value;
        return row;
    };
    // A group opens with a byte holding the count less one in its top three bits and the offset in
    // the low five. Offset 31 means more bytes follow, each added on, and a 255 calls for another:
    // 286 = 31 + 255 + 0, and 1023 = 31 + 3 * 255 + 227 (0xE3). Offsets count from the byte after
    // the previous group, so the ninth changed byte has offset 0. In the last row two groups of
    // two bytes equal the four source bytes, hence -1.
    const CodeCase rows[] = {
        {"one byte at offset 40", changed({{40, 9}}, 100), 3, {0x1F, 9, 9}},
        {"offset 286 takes a 255", changed({{286, 5}}, 400), 4, {0x1F, 0xFF, 0x00, 5}},
        {"eight changed bytes in one group", changed({{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}}, 100),
         9, {0xE0, 1, 1, 1, 1, 1, 1, 1, 1}},
        {"a ninth opens the next group", changed({{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 2}}, 100),
         11, {0xE0, 1, 1, 1, 1, 1, 1, 1, 1, 0x00, 2}},
        {"a gap of 1024", changed({{1024, 1}}, 1100), -1, {}},
        {"a gap of 1023", changed({{1023, 1}}, 1100), 6, {0x1F, 0xFF, 0xFF, 0xFF, 0xE3, 1}},
        {"equal to the seed", changed({}, 50), 0, {}},
        {"not shorter than the row", changed({{0, 1}, {2, 1}}, 4), -1, {}},
    };
    for (const CodeCase& row : rows) {
        Bytes out(row.source.size() + 8);
        ExpectCode(row, DeltaRowEncode(static_cast<DWORD>(row.source.size()), row.source.data(), seed.data(), out.data()),
                   out.data());
    }
}

TEST(HalveBitmap1bpp, BlocksOfTwoByTwo)
{
    struct Case {
        DWORD width;
        Bytes bitmap;   // rows of (width + 7) / 8 bytes
        DWORD height;
        Bytes result;
        // Bytes of a halved row, rounded up: 24 pixels become 12 and need 2 bytes. It is reported
        // even where a height of 1 leaves no row.
        DWORD rowBytes;
    };
    // Each block of 2 x 2 pixels gives one bit. In 0x88 the pixels 0 and 4 stand alone in blocks 0
    // and 2, giving 0xA0. In 0xB0 block 0 has its lone left pixel and block 1 is full, so 0x40
    // remains.
    const Case rows[] = {
        {16, {0x80, 0x00, 0x00, 0x00}, 2, {0x80}, 1},   // a lone top-left pixel
        {16, {0x40, 0x00, 0x00, 0x00}, 2, {0x00}, 1},
        {16, {0xC0, 0x00, 0x00, 0x00}, 2, {0x80}, 1},
        {16, {0x88, 0x00, 0x00, 0x00}, 2, {0xA0}, 1},
        {16, {0xB0, 0x00, 0x00, 0x00}, 2, {0x40}, 1},   // a set right block: the lone pixel is dropped
        {8, {0xFF, 0xFF}, 2, {0xF0}, 1},
        {24, {0xFF, 0x00, 0xFF, 0xFF, 0x00, 0xFF, 0x0F, 0, 0, 0x0F, 0, 0}, 4, {0xF0, 0xF0, 0x30, 0x00}, 2},
        {8, {0xFF}, 1, {}, 1},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        // The halving overwrites its input, so it works on a copy of the table's bitmap.
        Bytes bitmap = rows[i].bitmap;
        DWORD rowBytes = 0;
        const DWORD out = HalveBitmap1bpp(rows[i].width, bitmap.data(), rows[i].height, &rowBytes);
        EXPECT_EQ(rows[i].rowBytes, rowBytes);
        ASSERT_EQ(rows[i].height / 2, out);
        // The halved rows lie packed at the start of the buffer, rowBytes apart; what is left
        // behind them is not compared.
        EXPECT_EQ(rows[i].result, Bytes(bitmap.begin(), bitmap.begin() + static_cast<long>(out * rowBytes)));
    }
}

// --- the builders through a live PDEV's staging buffer and spool

class AdaptiveRowsTest : public LivePdevTest {
protected:
    // The row width is set before the buffers are allocated, and the output state is reset last,
    // so a test starts from a clear state. A failed ASSERT here keeps the test body from running.
    void SetUp() override
    {
        LivePdevTest::SetUp();
        ASSERT_NE(nullptr, OpenDc());
        pdev_->flow.rowBytes = kRowBytes;
        ASSERT_TRUE(AllocOutputBuffers(pdev_));
        ResetOutputState(&pdev_->output);
    }

    // The rows coded by AddAdaptiveRow in one raster image of kRowBytes a row, as its bytes.
    std::string ImageStream(const std::vector<Bytes>& rows, DWORD bitsPerPixel = 8)
    {
        return Capture([&](PDEV* p) {
            // One seed serves the whole image, zero at its start. Nothing here copies a row into
            // it: the coder has to carry it from row to row, or the delta records would refer to
            // the wrong row.
            Bytes seed(kRowBytes, 0);
            // The width goes in as pixels: 300 bytes are 300 pixels at 8 bits and 2400 at 1 bit.
            BeginRasterImage(p, static_cast<DWORD>(rows.size()), kRowBytes * 8 / bitsPerPixel, 0, bitsPerPixel);
            for (const Bytes& row : rows)
                EXPECT_TRUE(AddAdaptiveRow(row.data(), static_cast<DWORD>(row.size()), seed.data(), p, bitsPerPixel));
            EndRasterImage(p);
        });
    }
    // The rows coded by AddBandRow (rewritten in place under NegativeImage).
    std::string BandStream(std::vector<Bytes>& rows)
    {
        return Capture([&](PDEV* p) {
            Bytes seed(kRowBytes, 0);
            WritePclEscape(p, "\x1b*r", 'a', "1", TRUE);
            for (Bytes& row : rows)
                EXPECT_TRUE(AddBandRow(row.data(), static_cast<DWORD>(row.size()), seed.data(), p));
            // Held-back records have to join the staged block before it is sent; the other order
            // would leave the last of them out of the stream.
            EXPECT_TRUE(FlushPendingBandRecords(p));
            EXPECT_TRUE(FlushRasterBlock(p));
        });
    }
};

// Takes the row by value, so the caller's bytes stay as they are; a row longer than kRow would be
// cut.
Bytes Padded(Bytes row)
{
    row.resize(kRow, 0);
    return row;
}

// Row sets that exercise each record: runs, sparse changes, zeros, duplicates, and
// enough incompressible rows to send several blocks.
std::vector<std::pair<const char*, std::vector<Bytes>>> RowSets()
{
    constexpr size_t n = kRow;
    // The generator starts afresh from a fixed value in each call, so both passes of a round-trip
    // test see the same rows. A set inserted before another that draws numbers changes the later
    // one.
    std::mt19937 random(17);
    auto noise = [&](size_t length) {
        Bytes row(length);
        for (BYTE& b : row)
            b = static_cast<BYTE>(random());
        return row;
    };
    std::vector<std::pair<const char*, std::vector<Bytes>>> sets;
    std::vector<Bytes> runs;
    // Row i has 40 + i bytes of value i and 260 - i bytes of 0xFF, always 300 together.
    for (size_t i = 0; i < 20; ++i)
        runs.push_back(Join(Bytes(40 + i, static_cast<BYTE>(i)), Bytes(n - 40 - i, 0xFF)));
    sets.push_back({"runs", runs});
    std::vector<Bytes> sparse = {noise(n)};
    for (size_t i = 0; i < 40; ++i) {
        Bytes next = sparse.back();
        next[(i * 37) % n] ^= 0x5A;
        // For i = 0 both changes hit byte 0, but 0x5A ^ 0xA5 is 0xFF, so even then the row differs
        // from the one before.
        next[(i * 101) % n] ^= 0xA5;
        sparse.push_back(next);
    }
    sets.push_back({"sparse changes", sparse});
    sets.push_back({"zeros and short rows", {Bytes(n, 0), Padded({1, 2, 3}), Bytes(n, 0), Bytes(n, 0), Padded({0, 0, 9}),
                                             Bytes(n, 0)}});
    const Bytes a = noise(n), b = noise(n);
    // The row a after the zero row repeats an earlier row but not its predecessor, so it must not
    // be sent as a duplicate.
    sets.push_back({"duplicates", {a, a, a, Bytes(n, 0), a, a, b, b, Bytes(n, 0), Bytes(n, 0), b}});
    std::vector<Bytes> many;
    // The first repeat comes at i = 3, when there is already a last row to copy. The 137 noise
    // rows hold 41100 bytes.
    for (size_t i = 0; i < 160; ++i)
        many.push_back(i % 7 == 3 ? many.back() : noise(n));
    sets.push_back({"blocks flushed mid-image", many});
    std::vector<Bytes> mixed;
    for (size_t i = 0; i < 300; ++i) {
        switch (random() % 5) {
        case 0: mixed.push_back(Bytes(n, 0)); break;
        case 1: mixed.push_back(mixed.empty() ? noise(n) : mixed.back()); break;
        case 2: mixed.push_back(Join(Bytes(n / 2, static_cast<BYTE>(random())), noise(n - n / 2))); break;
        case 3: {
            // The new byte may happen to equal the old one; the row is then one more duplicate.
            Bytes next = mixed.empty() ? Bytes(n, 0) : mixed.back();
            next[random() % n] = static_cast<BYTE>(random());
            mixed.push_back(next);
            break;
        }
        default: mixed.push_back(noise(n)); break;
        }
    }
    sets.push_back({"random mix", mixed});
    return sets;
}

void ExpectBlocksFit(const std::string& stream)
{
    for (const StreamCommand& c : SplitStream(stream)) {
        // Picks out the raster transfers, the commands with *b that end in W; only their data is
        // held to the block limit.
        if (c.text.size() > 1 && c.text.back() == 'W' && c.text.find("*b") != std::string::npos) {
            EXPECT_LE(c.data.size(), kMaxBlockBytes) << c.text;
        }
    }
}

TEST_F(AdaptiveRowsTest, ImageRowsRoundTripThroughTheDecoder)
{
    for (INT colorMode : {0, 1}) {
        SetPdev(SettingId::ColorMode, colorMode);
        for (const auto& [name, rows] : RowSets()) {
            SCOPED_TRACE(std::string(name) + (colorMode != 0 ? ", colour" : ", mono"));
            const std::string stream = ImageStream(rows);
            const adaptive::StreamRows decoded = adaptive::DecodeRasterStream(stream, kRowBytes);
            EXPECT_EQ("", decoded.error);
            EXPECT_EQ(rows, decoded.rows);
            // The sets share one PDEV without a reset between them, so a record still pending
            // would leak into the next image.
            EXPECT_EQ(0u, pdev_->output.pendingRowRecord);
            ExpectBlocksFit(stream);
        }
    }
}

TEST_F(AdaptiveRowsTest, BandRowsRoundTripThroughTheDecoder)
{
    for (INT negative : {0, 1}) {
        SetPdev(SettingId::NegativeImage, negative);
        // The binding is a copy, not a reference, because BandStream may rewrite the rows.
        for (auto [name, rows] : RowSets()) {
            SCOPED_TRACE(std::string(name) + (negative != 0 ? ", negative" : ""));
            // Taken before the rows are coded, as they may be inverted afterwards.
            std::vector<Bytes> expected = rows;
            if (negative != 0) {
                for (Bytes& row : expected) {
                    for (BYTE& b : row)
                        b = static_cast<BYTE>(~b);
                }
            }
            const std::string stream = BandStream(rows);
            const adaptive::StreamRows decoded = adaptive::DecodeRasterStream(stream, kRowBytes);
            EXPECT_EQ("", decoded.error);
            EXPECT_EQ(expected, decoded.rows);
            EXPECT_EQ(expected, rows) << "the band rows are inverted in place";
            ExpectBlocksFit(stream);
        }
    }
}

TEST_F(AdaptiveRowsTest, LongImagesSendSeveralBlocksAndKeepTheSeedAcrossThem)
{
    // A row that differs from its predecessor in one byte after each block boundary is
    // a delta record against the previous block's last row.
    std::vector<Bytes> rows;
    std::mt19937 random(5);
    // 120 pairs give 240 rows; the random halves alone hold 36000 bytes, enough for the three
    // blocks asked for below.
    for (size_t i = 0; i < 120; ++i) {
        Bytes row(kRowBytes);
        for (BYTE& b : row)
            b = static_cast<BYTE>(random());
        rows.push_back(row);
        Bytes near = row;
        // Flipping the lowest bit always changes the byte, so the second row of a pair is never a
        // plain duplicate.
        near[i % kRowBytes] ^= 1;
        rows.push_back(near);
    }
    const std::string stream = ImageStream(rows);
    const adaptive::StreamRows decoded = adaptive::DecodeRasterStream(stream, kRowBytes);
    EXPECT_GE(decoded.blocks, 3u);
    EXPECT_EQ("", decoded.error);
    EXPECT_EQ(rows, decoded.rows);
}

TEST_F(AdaptiveRowsTest, BandRecordsComeInRowOrder)
{
    // Only the two leading bytes reach the stream: the record leaves out the 298 zeros behind
    // them.
    const Bytes a = Padded({0x81, 0x42});
    std::vector<Bytes> rows = {a, a, Bytes(kRowBytes, 0), Padded({0x18})};
    // A, a duplicate, an empty row, then B against the zeros the empty row left.
    const std::string records = std::string("\x00\x00\x02\x81\x42", 5) + std::string("\x05\x00\x01", 3) +
                                std::string("\x04\x00\x01", 3) + std::string("\x00\x00\x01\x18", 4);
    // A record is a type byte and a 16-bit count, high byte first, then its data if it has any.
    // The count is of data bytes for type 0 and of rows for types 4 and 5. The 15 is 5 + 3 + 3 +
    // 4.
    EXPECT_STREAM("\x1b*r1A\x1b*b5m15W" + records, BandStream(rows));
}

TEST_F(AdaptiveRowsTest, ImageRecordsChooseTheShortestCode)
{
    const Bytes equal = Padded(Bytes(100, 7));
    Bytes once = equal;
    once[40] = 9;
    Bytes twice = once;
    // The first row is 100 sevens and 200 zeros: 0x9D repeats 100 times, 0x81 128 times and 0xB9
    // 72 times, six bytes in all. The second differs at offset 40 = 31 + 9. The explicit lengths
    // keep the zero bytes that would otherwise end the literals.
    const std::string records = std::string("\x02\x00\x06\x9D\x07\x81\x00\xB9\x00", 9) +   // PackBits, zeros to the end
                                std::string("\x03\x00\x03\x1F\x09\x09", 6) +        // one changed byte
                                std::string("\x05\x00\x01", 3);                      // the same row again
    SetPdev(SettingId::ColorMode, 1);
    // The header carries the image's 3 rows and 300 pixels; the transfer length is 9 + 6 + 3 = 18.
    EXPECT_STREAM("\x1b&a0P\x1b*r3t300s0A\x1b*b5M\x1b*b" + std::to_string(records.size()) + "W" + records +
                      "\x1b*rC",
                  ImageStream({equal, once, twice}));
}

TEST_F(AdaptiveRowsTest, ARowTooLongToStageClosesTheGraphic)
{
    // One byte more than the row width given in SetUp. The seed has the same length, so it covers
    // the whole row.
    const Bytes wide(kRowBytes + 1, 0x55);
    Bytes seed(kRowBytes + 1, 0);
    // Starts as TRUE so that the FALSE expected below can only come from the call.
    BOOL result = TRUE;
    const std::string stream = Capture([&](PDEV* p) {
        BeginRasterImage(p, 1, kRowBytes, 0, 8);
        result = AddAdaptiveRow(wide.data(), static_cast<DWORD>(wide.size()), seed.data(), p, 8);
    });
    EXPECT_FALSE(result);
    // EndRasterImage is not called here, so the closing command comes from the refused row itself.
    // No transfer was sent before it.
    EXPECT_STREAM("\x1b&a0P\x1b*r1t300s0A\x1b*b5M\x1b*rC", stream);
    // The refusal is reported by the return value and does not count as a failed write.
    EXPECT_FALSE(HasJobFlag(pdev_, JobFlag::WriteFailed));
}

TEST_F(AdaptiveRowsTest, DuplicateCountsStopAtSixteenBits)
{
    const Bytes row = Padded({1});
    // The first row is a record of its own and 69999 duplicates follow. That is beyond a 16-bit
    // count, so they split into 65535 (the 0xFFFF looked for below) and 4464.
    std::vector<Bytes> rows(70000, row);
    const std::string stream = ImageStream(rows);
    const adaptive::StreamRows decoded = adaptive::DecodeRasterStream(stream, kRowBytes);
    EXPECT_EQ("", decoded.error);
    EXPECT_EQ(rows.size(), decoded.rows.size());
    EXPECT_NE(std::string::npos, stream.find(std::string("\x05\xFF\xFF", 3)));
}

TEST(PixelRowDecoding, PixelPackBitsRoundTrips)
{
    std::mt19937 random(3);
    for (int i = 0; i < 200; ++i) {
        SCOPED_TRACE(i);
        const size_t pixels = 1 + random() % 300;
        Bytes row;
        while (row.size() < 3 * pixels) {
            // Just six different pixels are possible, so neighbouring runs often merge into longer
            // ones.
            const BYTE pixel[3] = {static_cast<BYTE>(random() % 3), static_cast<BYTE>(random() % 2), 0x40};
            // One run in four may reach 200 pixels, enough for merged runs to pass the 128 of a
            // single repeat; the others have 1 to 3.
            const size_t run = 1 + random() % (random() % 4 == 0 ? 200 : 3);
            for (size_t k = 0; k < run && row.size() < 3 * pixels; ++k)
                row.insert(row.end(), pixel, pixel + 3);
        }
        // No spare bytes here, unlike the tables above: the coder has to keep within the length of
        // the row.
        Bytes code(row.size());
        const INT length = PackBitsPixelRow(static_cast<DWORD>(row.size()), row.data(), code.data());
        // A row that does not get shorter has no code to decode; a single pixel is such a row.
        if (length < 0)
            continue;
        adaptive::Decoder decoder(row.size());
        // Set before decoding, so that repeat and literal counts are taken as pixels of three
        // bytes.
        decoder.pixelPackBits = true;
        ASSERT_TRUE(decoder.Method(2, code.data(), static_cast<size_t>(length))) << decoder.error;
        EXPECT_EQ(row, decoder.rows.back());
    }
}

}  // namespace

namespace {

// The driver's image on a page (start mode 0: at the left edge), as the tests' page reader
// prints it at 300 dpi.
TEST_F(AdaptiveRowsTest, APrintedImageShowsItsRows)
{
    SetPdev(SettingId::ColorMode, 0);
    std::vector<Bytes> rows;
    for (size_t y = 0; y < 40; ++y) {
        Bytes row(kRow, 0);
        for (size_t x = 0; x < kRow; ++x)
            row[x] = (y / 8 + x) % 3 == 0 ? 0xF0 : 0x00;   // stripes of 4 pixels, turning every 8 rows
        rows.push_back(row);
    }
    // At 1 bit a pixel the 300 bytes are 2400 pixels, 8 inches at 300 dpi.
    const std::string image = ImageStream(rows, 1);
    page_reader::ReaderOptions options;
    options.dpi = 300;
    // With both logical offsets at zero, image column x is page column x, and the cursor's 60 is
    // the page row of the first image row.
    options.logicalLeftInches = 0;
    options.logicalTopInches = 0;
    // The escape and its E are separate literals because E is a hex digit and would be read as
    // part of \x1b. The form feed at the end completes the page.
    const page_reader::ReadResult read =
        page_reader::ReadPrinterStream("\x1b" "E\x1b&u300D\x1b&l0E\x1b*t300R\x1b*p0x60Y" + image + "\x0C", options);
    EXPECT_TRUE(read.unknown.empty()) << page_reader::UnknownText(read);
    ASSERT_EQ(1u, read.pages.size());
    const page_reader::PageBitmap& page = read.pages[0].bitmap;
    for (size_t y = 0; y < rows.size(); ++y) {
        // Steps of 3 share no factor with the 8 bits of a byte, so every bit position is sampled
        // along the row.
        for (size_t x = 0; x < 8 * kRow; x += 3) {
            // The highest bit is the leftmost pixel: x = 9 is byte 1, shifted right by 6.
            const bool black = ((rows[y][x / 8] >> (7 - x % 8)) & 1) != 0;
            ASSERT_EQ(black ? page_reader::kBlack : page_reader::kWhite, page.At(static_cast<int>(x), static_cast<int>(60 + y)))
                << "pixel " << x << " of row " << y;
        }
    }
}

}  // namespace
