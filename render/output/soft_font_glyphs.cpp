// Soft-font characters: TrueType outlines as format 15 characters (a composite's
// components follow under code 65535, nested at most kMaxCompositeDepth deep and never
// through a glyph already on the way), and glyph bitmaps as format 20 characters, run
// length compressed (class 2) where that fits and split into blocks of 32767 bytes.
#include <algorithm>
#include <cstring>

#include "common/services/memory.h"
#include "render/device/pdev.h"
#include "render/output/commands.h"
#include "render/output/soft_fonts.h"

namespace {

// Bits of a component record's flag word. They fix the record's length, so SendComponents can step
// from one component to the next without reading the transform itself.
constexpr WORD kArgWords = 0x0001;
constexpr WORD kScale = 0x0008;
constexpr WORD kMoreComponents = 0x0020;
constexpr WORD kXYScale = 0x0040;
constexpr WORD kTwoByTwo = 0x0080;
constexpr ULONG kMaxCharacterData = 0xFFFF - 4;   // the u16 size holds the data and 4 bytes
// A block's byte count includes its header, 16 descriptor bytes in the first block and 2 in each
// later one. With 32767-byte blocks that leaves 32751 and 32765 bytes of glyph data.
constexpr ULONG kFirstBlockData = kBitmapBlockBytes - 16;
constexpr ULONG kNextBlockData = kBitmapBlockBytes - 2;
constexpr BYTE kMaxRepeat = 254;
constexpr ULONG kMaxRun = 255;

void SendCount(PDEV* pdev, const char* prefix, char letter, ULONG n)
{
    char count[16];
    FormatText(count, sizeof(count), "%u", static_cast<unsigned>(n));
    // HP-GL/2 mode is left first, because the escape that follows is a PCL command.
    SetHpgl2Mode(pdev, FALSE);
    WritePclEscape(pdev, prefix, letter, count, TRUE);
}

bool IsVerticalFace(FONTOBJ* font)
{
    // dpwszFaceName is a byte offset from the start of the IFIMETRICS. A leading '@' is the
    // Windows mark of a vertical face.
    const IFIMETRICS* ifi = FONTOBJ_pifi(font);
    return ifi != nullptr && ifi->dpwszFaceName > 0 &&
           *reinterpret_cast<const WCHAR*>(reinterpret_cast<const BYTE*>(ifi) + ifi->dpwszFaceName) == u'@';
}

// The glyph ids on the way from the character's glyph to the one being sent.
struct GlyphPath {
    // One entry more than the depth limit: SendOutline accepts a glyph at depth kMaxCompositeDepth
    // and, if it is a composite, still stores its id before its components are refused.
    WORD ids[kMaxCompositeDepth + 1];
    UINT depth;
};

BOOL SendOutline(PDEV* pdev, WORD glyph, DWORD code, const DownloadedFont* record, GlyphPath* path);

// Each component of a composite glyph under code 65535.
BOOL SendComponents(PDEV* pdev, FontSpan outline, const DownloadedFont* record, GlyphPath* path)
{
    // The records start after the contour count and the four bounding box values, five 16-bit
    // words. Presetting the flag makes the loop read the first record.
    ULONG at = 10;
    WORD flags = kMoreComponents;
    while ((flags & kMoreComponents) != 0) {
        WORD component = 0;
        if (!ReadU16(outline, at, &flags) || !ReadU16(outline, at + 2, &component))
            return FALSE;
        // Flags and glyph index take 4 bytes, the two arguments 4 or 2, and a transform 8, 4 or 2.
        // Flags 0x0029 (words, scale, more) give 4 + 4 + 2 = 10, so a record at 10 is followed by
        // one at 20.
        at += 4 + ((flags & kArgWords) != 0 ? 4 : 2);
        if ((flags & kTwoByTwo) != 0)
            at += 8;
        else if ((flags & kXYScale) != 0)
            at += 4;
        else if ((flags & kScale) != 0)
            at += 2;
        if (at > outline.size || !SendOutline(pdev, component, kComponentCode, record, path))
            return FALSE;
    }
    return TRUE;
}

// Sends the glyph itself first, then recurses through SendComponents if it is a composite. A
// failure in a component returns FALSE, but the characters already written stay in the output.
BOOL SendOutline(PDEV* pdev, WORD glyph, DWORD code, const DownloadedFont* record, GlyphPath* path)
{
    for (UINT i = 0; i < path->depth; ++i)
        if (path->ids[i] == glyph)
            return FALSE;   // a composite that contains itself
    // This also keeps the later store into path->ids inside the array.
    if (path->depth > kMaxCompositeDepth)
        return FALSE;
    FontSpan outline{};
    if (!GlyphOutline(FaceOf(record), glyph, &outline))
        return FALSE;
    const bool component = path->depth > 0;
    if (outline.size == 0)
        return component ? TRUE : FALSE;   // an empty component draws nothing; an empty glyph is not sent
    if (outline.size > kMaxCharacterData)
        return FALSE;
    // 8 header bytes, the outline, one zero byte left from the cleared allocation, and the
    // checksum.
    const ULONG n = outline.size + 10;
    auto* character = static_cast<BYTE*>(MemAlloc(GMEM_ZEROINIT, n));
    if (character == nullptr)
        return FALSE;
    character[0] = 15;
    character[1] = 0;
    character[2] = 2;
    character[3] = 15;
    // Counts these two size bytes, the two glyph id bytes and the outline. The limit checked above
    // keeps it within 16 bits.
    const ULONG size = outline.size + 4;
    character[4] = static_cast<BYTE>(size >> 8);
    character[5] = static_cast<BYTE>(size);
    character[6] = static_cast<BYTE>(glyph >> 8);
    character[7] = static_cast<BYTE>(glyph);
    std::memcpy(character + 8, outline.data, outline.size);
    // The sum runs from the size field to the zero byte, and the last byte brings the total to 0
    // modulo 256: a sum of 0x30 gives 0xD0.
    BYTE sum = 0;
    for (ULONG i = 4; i < n - 1; ++i)
        sum = static_cast<BYTE>(sum + character[i]);
    character[n - 1] = static_cast<BYTE>(0x100 - sum);
    // Only a component has its character code selected here; for any other code this function
    // writes none.
    if (code > kComponentCode - 1)
        SendCount(pdev, "\x1b*c", 'e', kComponentCode);
    SendCount(pdev, "\x1b(s", 'w', n);
    WritePclData(pdev, character, n);
    MemFree(character);
    // A negative contour count, seen as the high bit, marks a composite glyph.
    WORD contours = 0;
    ReadU16(outline, 0, &contours);
    if ((contours & 0x8000) == 0)
        return TRUE;
    // The glyph is on the path only while its components are sent, and it is removed on failure
    // too. The same component may therefore appear twice side by side, but not inside itself.
    path->ids[path->depth++] = glyph;
    const BOOL sent = SendComponents(pdev, outline, record, path);
    --path->depth;
    return sent;
}

// Pixels of the glyph bits as sent: every second one left out in the halved mode.
struct BitsView {
    const GLYPHBITS* bits;
    // Stride of the source bitmap, whose rows are padded to whole bytes; halving does not change
    // it.
    ULONG rowBytes;
    LONG width, height;   // as sent
    LONG step;            // 2 when halved
    bool Pixel(LONG x, LONG y) const
    {
        // Sent coordinates are scaled back to the source: when halved, pixel (3, 1) reads source
        // pixel (6, 2).
        const LONG sx = x * step, sy = y * step;
        return (bits->aj[static_cast<ULONG>(sy) * rowBytes + static_cast<ULONG>(sx) / 8] & (0x80 >> (sx % 8))) != 0;
    }
    bool SameRow(LONG a, LONG b) const
    {
        // Comparing pixels rather than bytes ignores padding bits and the columns that halving
        // drops.
        for (LONG x = 0; x < width; ++x)
            if (Pixel(x, a) != Pixel(x, b))
                return false;
        return true;
    }
};

bool Halved(const PDEV* pdev)
{
    return pdev->devmode != nullptr && pdev->devmode->dmYResolution == 1200 && (pdev->modeFlags & 1) != 0;
}

BitsView ViewOf(const PDEV* pdev, const GLYPHBITS* bits)
{
    const LONG step = Halved(pdev) ? 2 : 1;
    const LONG w = std::max<LONG>(bits->sizlBitmap.cx, 0);
    const LONG h = std::max<LONG>(bits->sizlBitmap.cy, 0);
    // Sizes round up, so a width of 5 halves to 3 and reads source columns 0, 2 and 4, still
    // inside the bitmap.
    return BitsView{bits, static_cast<ULONG>(w + 7) / 8, (w + step - 1) / step, (h + step - 1) / step, step};
}

// Halves round towards positive infinity: 5 gives 3, -5 gives -2.
LONG HalfUp(LONG v) { return v >= 0 ? (v + 1) / 2 : -(-v / 2); }

// Each distinct row becomes a repeat count followed by run lengths that alternate white and black,
// starting with white. Two equal rows of 3 white and 2 black pixels become 1, 3, 2. Returns false
// once the buffer is full, leaving *used unset.
bool PackRuns(const BitsView& view, BYTE* buffer, ULONG size, ULONG* used)
{
    ULONG at = 0;
    auto put = [&](ULONG byte) {
        if (at >= size)
            return false;
        buffer[at++] = static_cast<BYTE>(byte);
        return true;
    };
    for (LONG y = 0; y < view.height;) {
        LONG repeats = 0;
        while (repeats < kMaxRepeat && y + repeats + 1 < view.height && view.SameRow(y, y + repeats + 1))
            ++repeats;
        if (!put(static_cast<ULONG>(repeats)))
            return false;
        // A row that begins with black gets a white run of 0 first, which keeps the colours in
        // step.
        bool black = false;
        for (LONG x = 0; x < view.width;) {
            ULONG run = 0;
            while (x < view.width && view.Pixel(x, y) == black) {
                ++run;
                ++x;
            }
            // A longer run is split by a zero run of the other colour: 300 becomes 255, 0, 45.
            // Exactly 255 stays a single byte.
            for (; run > kMaxRun; run -= kMaxRun)
                if (!put(kMaxRun) || !put(0))
                    return false;
            if (!put(run))
                return false;
            black = !black;
        }
        y += repeats + 1;
    }
    *used = at;
    return true;
}

bool PackPlain(const BitsView& view, BYTE* buffer, ULONG size, ULONG* used)
{
    const ULONG rowBytes = static_cast<ULONG>(view.width + 7) / 8;
    if (static_cast<ULONGLONG>(rowBytes) * static_cast<ULONG>(view.height) > size)
        return false;
    // Clears what a failed PackRuns may have left, since the loop below only sets bits.
    std::memset(buffer, 0, rowBytes * static_cast<ULONG>(view.height));
    for (LONG y = 0; y < view.height; ++y)
        for (LONG x = 0; x < view.width; ++x)
            if (view.Pixel(x, y))
                buffer[static_cast<ULONG>(y) * rowBytes + static_cast<ULONG>(x) / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
    *used = rowBytes * static_cast<ULONG>(view.height);
    return true;
}

// High byte first; a negative value goes out in two's complement, so -2 is FF FE.
void Put16(BYTE* p, LONG v)
{
    p[0] = static_cast<BYTE>(static_cast<ULONG>(v) >> 8);
    p[1] = static_cast<BYTE>(v);
}

}  // namespace

// With SO_GLYPHINDEX_TEXTOUT the glyph is already an index and is used as it stands. Otherwise the
// index comes from the cmap, with the vertical form substituted for an '@' face. The character is
// downloaded under `code` either way.
BOOL DownloadGlyphForChar(PDEV* pdev, FONTOBJ* font, DownloadedFont* record, WORD code, WORD glyph, STROBJ* str)
{
    WORD id = glyph;
    if (str == nullptr || (str->flAccel & SO_GLYPHINDEX_TEXTOUT) == 0) {
        // A character the cmap does not map is left to the engine's glyph bitmaps.
        if (!CmapGlyph(FaceOf(record), glyph, code, &id) || id == 0)
            return FALSE;
        if (IsVerticalFace(font))
            id = VerticalSubstitute(record, id);
    }
    return DownloadTrueTypeGlyph(pdev, id, code, record);
}

BOOL DownloadTrueTypeGlyph(PDEV* pdev, WORD glyph, DWORD code, DownloadedFont* record)
{
    GlyphPath path{};
    return SendOutline(pdev, glyph, code, record, &path);
}

// The result is the class byte for the descriptor, 2 for runs and 1 for plain rows, or 0 when
// neither fits.
BYTE PackGlyphBitmap(PDEV* pdev, GLYPHBITS* bits, BYTE* buffer, ULONG size, ULONG* used)
{
    *used = 0;
    const BitsView view = ViewOf(pdev, bits);
    if (PackRuns(view, buffer, size, used))
        return 2;
    // Compressed rows that do not fit go out as plain rows.
    return PackPlain(view, buffer, size, used) ? 1 : 0;
}

BOOL DownloadBitmapGlyph(PDEV* pdev, FONTOBJ* font, GLYPHPOS* glyph)
{
    GLYPHBITS* bits = glyph->pgdf != nullptr ? glyph->pgdf->pgb : nullptr;
    if (bits == nullptr) {
        HGLYPH hg = glyph->hg;
        PVOID data = nullptr;
        if (FONTOBJ_cGetGlyphs(font, FO_GLYPHBITS, 1, &hg, &data) != 1 || data == nullptr)
            return FALSE;
        bits = static_cast<GLYPHDATA*>(data)->gdf.pgb;
    }
    // Width and height must fit the descriptor's 16-bit fields; the same limit keeps the buffer
    // size below within a ULONG.
    if (bits == nullptr || bits->sizlBitmap.cx < 0 || bits->sizlBitmap.cy < 0 || bits->sizlBitmap.cx > 0xFFFF ||
        bits->sizlBitmap.cy > 0xFFFF)
        return FALSE;
    // One byte per padded pixel, eight times what plain rows need: a 10 x 20 glyph gets 320 bytes
    // against 40. The plain fallback therefore fits even when the runs do not.
    const ULONGLONG work = ((static_cast<ULONGLONG>(bits->sizlBitmap.cx) + 7) & ~7ull) * bits->sizlBitmap.cy;
    auto* buffer = static_cast<BYTE*>(MemAlloc(GMEM_ZEROINIT, static_cast<SIZE_T>(std::max<ULONGLONG>(work, 1))));
    if (buffer == nullptr)
        return FALSE;
    ULONG used = 0;
    const BYTE kind = PackGlyphBitmap(pdev, bits, buffer, static_cast<ULONG>(work), &used);
    if (kind == 0) {
        MemFree(buffer);
        return FALSE;
    }
    const bool halved = Halved(pdev);
    const BitsView view = ViewOf(pdev, bits);
    BYTE descriptor[16] = {4, 0, 14, kind, 0, 0};
    // The y origin is negated because GDI counts downwards and the descriptor upwards. Halving
    // comes after the negation: -41 becomes 41, then 21.
    Put16(descriptor + 6, halved ? HalfUp(bits->ptlOrigin.x) : bits->ptlOrigin.x);
    Put16(descriptor + 8, halved ? HalfUp(-bits->ptlOrigin.y) : -bits->ptlOrigin.y);
    Put16(descriptor + 10, view.width);
    Put16(descriptor + 12, view.height);
    Put16(descriptor + 14, 0);
    const BYTE continuation[2] = {4, 1};
    if (used + 16 < kBitmapBlockBytes + 1) {
        SendCount(pdev, "\x1b(s", 'w', used + 16);
        WritePclData(pdev, descriptor, 16);
        WritePclData(pdev, buffer, used);
    } else {
        // With 40000 packed bytes, the first block carries 32751 and one continuation the other
        // 7249, announced as 7251.
        SendCount(pdev, "\x1b(s", 'w', kBitmapBlockBytes);
        WritePclData(pdev, descriptor, 16);
        WritePclData(pdev, buffer, kFirstBlockData);
        ULONG at = kFirstBlockData;
        // The subtraction is unsigned; it cannot wrap because n is capped at what remains.
        while (used - at > 0) {
            const ULONG n = std::min(used - at, kNextBlockData);
            SendCount(pdev, "\x1b(s", 'w', n + 2);
            WritePclData(pdev, continuation, 2);
            WritePclData(pdev, buffer + at, n);
            at += n;
        }
    }
    MemFree(buffer);
    return TRUE;
}
