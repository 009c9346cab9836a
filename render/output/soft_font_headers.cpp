// Soft-font headers: the PCL font descriptor, the outline header (format 15 with u16
// segment sizes, 16 with u32 sizes) whose GT segment is a small font file of the face's
// global tables, the bitmap header (format 20), and the vertical substitutes kept with
// the record for vertical faces.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

#include "common/services/memory.h"
#include "render/device/pdev.h"
#include "render/output/commands.h"
#include "render/output/soft_fonts.h"
#include "render/output/text_metrics.h"

namespace {

// The tables a GT segment may carry; others in the font file are skipped. The list's length also
// sizes the array of picked tables, so a new tag needs no second change.
constexpr DWORD kGlobalTables[] = {FontTag('c', 'v', 't', ' '), FontTag('h', 'h', 'e', 'a'), FontTag('h', 'e', 'a', 'd'),
                                   FontTag('f', 'p', 'g', 'm'), FontTag('p', 'r', 'e', 'p'), FontTag('m', 'a', 'x', 'p'),
                                   FontTag('h', 'm', 't', 'x')};
constexpr DWORD kTagGdir = FontTag('g', 'd', 'i', 'r');
constexpr BYTE kCeData[8] = {0x00, 0x00, 0x00, 0x02, 0x1F, 0x00, 0x0F, 0x03};
constexpr ULONG kMaxSegment16 = 0xFFFF;
// Far enough below 2^32 that OutlineHeader can add its own fixed bytes to a GT size in ULONG
// arithmetic without wrapping.
constexpr ULONG kMaxGtBytes = 0x7FFF0000;
constexpr UINT kChecksumFrom = 64;
constexpr ULONG kVerticalEnd = 0xFFFF;

// Big-endian store of the low 16 bits; higher bits are dropped without notice, so 0x12345 is
// stored as 23 45. A caller whose value can exceed 16 bits has to check first.
void Put16(BYTE* p, ULONG v)
{
    p[0] = static_cast<BYTE>(v >> 8);
    p[1] = static_cast<BYTE>(v);
}

void Put32(BYTE* p, ULONG v)
{
    Put16(p, v >> 16);
    Put16(p + 2, v);
}

bool IsVerticalFace(FONTOBJ* font)
{
    // dpwszFaceName is a byte offset from the start of IFIMETRICS, not a pointer; Windows marks
    // the vertical variant of a face with a leading '@'.
    const IFIMETRICS* ifi = FONTOBJ_pifi(font);
    return ifi != nullptr && ifi->dpwszFaceName > 0 &&
           *reinterpret_cast<const WCHAR*>(reinterpret_cast<const BYTE*>(ifi) + ifi->dpwszFaceName) == u'@';
}

// The device resolution of the header, halved in the 1200-dpi mode that prints at 600.
LONG HeaderResolution(const PDEV* pdev, bool* halved)
{
    const LONG resolution = pdev->devmode != nullptr ? pdev->devmode->dmYResolution : 0;
    *halved = resolution == 1200 && (pdev->modeFlags & 1) != 0;
    return *halved ? 600 : resolution;
}

// The checksum byte at `last` making the bytes from 64 to it sum to 0 modulo 256.
void SetChecksum(BYTE* header, ULONG last)
{
    // The BYTE sum wraps at 256: a sum of 0x1F0 is held as 0xF0 and gives the checksum 0x10; a sum
    // of 0 gives 0x100, cut to 0.
    BYTE sum = 0;
    for (ULONG i = kChecksumFrom; i < last; ++i)
        sum = static_cast<BYTE>(sum + header[i]);
    header[last] = static_cast<BYTE>(0x100 - sum);
}

// The count in the escape tells the printer how much binary data follows, so size has to match it.
// The mode switch comes first because the escape is PCL.
BOOL SendHeader(PDEV* pdev, const BYTE* bytes, ULONG size)
{
    char count[16];
    FormatText(count, sizeof(count), "%u", static_cast<unsigned>(size));
    SetHpgl2Mode(pdev, FALSE);
    WritePclEscape(pdev, "\x1b)s", 'w', count, TRUE);
    return WritePclData(pdev, bytes, size);
}

// Completes descriptor bytes 64 to 71, then copies the descriptor into a new buffer and adds the
// segments. Once built, the GT block belongs to this method and is freed on each path.
BOOL OutlineHeader(PDEV* pdev, FONTOBJ* font, DownloadedFont* record, BYTE* descriptor, bool doubleByte)
{
    const IFIMETRICS* ifi = FONTOBJ_pifi(font);
    if (ifi != nullptr) {
        Put16(descriptor + 64, static_cast<WORD>(ifi->fwdUnitsPerEm));
        // The result may be negative and is stored as two's complement: size 100 and position -150
        // give 50 - 150 = -100, stored as 0xFF9C.
        Put16(descriptor + 66, static_cast<WORD>(ifi->fwdUnderscoreSize / 2 + ifi->fwdUnderscorePosition));
        Put16(descriptor + 68, static_cast<WORD>(ifi->fwdUnderscoreSize));
    }
    descriptor[70] = 1;
    BYTE* gt = nullptr;
    ULONG g = 0;
    if (!BuildGlyphTableSegment(pdev, font, record, &gt, &g))
        return FALSE;
    // Built for later glyph lookups, not for the header; a failure leaves the record without a
    // table, and VerticalSubstitute then returns glyphs unchanged.
    if (doubleByte && IsVerticalFace(font))
        BuildVerticalSubstitution(record);
    // Format 15's segment sizes are u16: a larger GT segment is never sent with a cut size.
    if (!doubleByte && g > kMaxSegment16) {
        MemFree(gt);
        return FALSE;
    }
    const ULONG sizeBytes = doubleByte ? 4 : 2;
    // Descriptor, CE with 8 bytes, GT with g bytes, the closing segment, a reserved byte and the
    // checksum: 94 + g for format 15, 100 + g for format 16. An added segment must be counted
    // here, as the writes below check no bound.
    const ULONG total = 72 + (2 + sizeBytes + 8) + (2 + sizeBytes) + g + (2 + sizeBytes) + 2;
    auto* header = static_cast<BYTE*>(MemAlloc(GMEM_ZEROINIT, total));
    if (header == nullptr) {
        MemFree(gt);
        return FALSE;
    }
    std::memcpy(header, descriptor, 72);
    ULONG at = 72;
    auto segment = [&](const char* id, ULONG size) {
        header[at] = static_cast<BYTE>(id[0]);
        header[at + 1] = static_cast<BYTE>(id[1]);
        if (doubleByte)
            Put32(header + at + 2, size);
        else
            Put16(header + at + 2, size);
        at += 2 + sizeBytes;
    };
    segment("CE", sizeof(kCeData));
    std::memcpy(header + at, kCeData, sizeof(kCeData));
    at += sizeof(kCeData);
    segment("GT", g);
    std::memcpy(header + at, gt, g);
    at += g;
    segment("\xFF\xFF", 0);
    header[at++] = 0;   // reserved
    // `at` is now total - 1, the final byte. The checksum has to come last because it covers what
    // was written from byte 64 on.
    SetChecksum(header, at);
    const BOOL sent = SendHeader(pdev, header, total);
    MemFree(header);
    MemFree(gt);
    return sent;
}

BOOL BitmapHeader(PDEV* pdev, BYTE* descriptor, bool doubleByte)
{
    bool halved = false;
    const LONG r = HeaderResolution(pdev, &halved);
    if (!doubleByte) {
        Put16(descriptor + 64, static_cast<ULONG>(r));
        Put16(descriptor + 66, static_cast<ULONG>(r));
        return SendHeader(pdev, descriptor, 68);
    }
    descriptor[70] = 0xFE;
    descriptor[72] = 'B';
    descriptor[73] = 'R';
    // The BR data is the 4 bytes of the two resolutions below. The closing segment follows at 82,
    // the reserved byte at 88 and the checksum at 89, which fills the 90 bytes of
    // kDescriptorBytes.
    Put32(descriptor + 74, 4);
    Put16(descriptor + 78, static_cast<ULONG>(r));
    Put16(descriptor + 80, static_cast<ULONG>(r));
    Put16(descriptor + 82, 0xFFFF);
    Put32(descriptor + 84, 0);
    descriptor[88] = 0;
    SetChecksum(descriptor, 89);
    return SendHeader(pdev, descriptor, kDescriptorBytes);
}

}  // namespace

// Writes only the fields it knows and relies on zeroes elsewhere. Bytes from 64 on depend on the
// header form and are left to OutlineHeader and BitmapHeader.
BOOL BuildSoftFontDescriptor(PDEV* pdev, FONTOBJ* font, STROBJ* str, BYTE* descriptor, DownloadedFont* record)
{
    const bool doubleByte = pdev->labelDoubleByte != FALSE;
    const bool outline = record->outline != 0;
    // A double-byte bitmap header carries its BR segment after a 72-byte descriptor.
    Put16(descriptor, outline || doubleByte ? 72 : 68);
    descriptor[2] = outline ? (doubleByte ? 16 : 15) : 20;
    descriptor[3] = doubleByte ? 3 : 2;
    descriptor[12] = 0;
    descriptor[13] = 1;
    Put16(descriptor + 14, GetSymbolSetForString(str, pdev));
    if (!outline) {
        bool halved = false;
        const LONG r = HeaderResolution(pdev, &halved);
        const LONG resolution = pdev->devmode != nullptr ? pdev->devmode->dmYResolution : 0;
        // ulCharInc is 0 for a font without a fixed advance; the field then stays 0 and the
        // division is skipped. At 600 dpi an advance of 50 gives 2400 / 50 = 48.
        if (str != nullptr && str->ulCharInc != 0)
            Put16(descriptor + 16, static_cast<ULONG>((halved ? 2400 : 4 * resolution) / static_cast<LONG>(str->ulCharInc)));
        // The low 8 bits of h go to byte 41 and the part above them to bytes 18 and 19: fontSize
        // 3072 at 600 dpi gives 102400, hence 400 there and 0 in byte 41.
        const LONGLONG h = static_cast<LONGLONG>(std::max<LONG>(pdev->text.fontSize, 0)) * r * 4 / 72;
        Put16(descriptor + 18, static_cast<ULONG>(h >> 8));
        descriptor[41] = static_cast<BYTE>(h);
    }
    // Low byte first, the reverse of Put16: id 5 becomes 05 00.
    descriptor[25] = static_cast<BYTE>(record->softFontId);
    descriptor[26] = static_cast<BYTE>(record->softFontId >> 8);
    descriptor[27] = doubleByte ? 128 : 0;
    Put16(descriptor + 38, outline || doubleByte ? 0xFFFF : 0x00FF);
    const IFIMETRICS* ifi = FONTOBJ_pifi(font);
    if (ifi != nullptr && ifi->dpwszFaceName > 0) {
        const auto* face = reinterpret_cast<const WCHAR*>(reinterpret_cast<const BYTE*>(ifi) + ifi->dpwszFaceName);
        const int length = std::min<int>(static_cast<int>(std::char_traits<WCHAR>::length(face)), 32);
        // Converted whole, then cut: a short buffer would make the conversion fail.
        char name[2 * 32] = {};
        const int n = WideCharToMultiByte(CP_ACP, 0, face, length, name, sizeof(name), nullptr, nullptr);
        std::memcpy(descriptor + 48, name, static_cast<size_t>(std::clamp(n, 0, 16)));
    }
    return TRUE;
}

BOOL BuildGlyphTableSegment(PDEV* /*pdev*/, FONTOBJ* /*font*/, DownloadedFont* record, BYTE** data, ULONG* size)
{
    *data = nullptr;
    *size = 0;
    const SfntFace face = FaceOf(record);
    const WORD count = FaceTableCount(face);
    if (count == 0)
        return FALSE;
    struct Picked {
        DWORD tag, checksum;
        FontSpan bytes;
    };
    Picked picked[std::size(kGlobalTables)];
    ULONG n = 0;
    ULONGLONG dataBytes = 0;
    for (WORD i = 0; i < count; ++i) {
        DWORD tag = 0, checksum = 0;
        FontSpan bytes{};
        const bool inside = FaceTableEntry(face, i, &tag, &checksum, &bytes);
        // The tag is tested before the bounds, so a damaged table that is not wanted does not
        // matter. A wanted one outside the file, or more wanted entries than the list has tags,
        // refuses the face.
        if (std::find(std::begin(kGlobalTables), std::end(kGlobalTables), tag) == std::end(kGlobalTables))
            continue;
        if (!inside || n == std::size(kGlobalTables))
            return FALSE;
        picked[n++] = Picked{tag, checksum, bytes};
        // Each table is padded to 4 bytes, as 54 to 56; the copy loop rounds the same way, so its
        // offsets end exactly at total.
        dataBytes += (bytes.size + 3ull) & ~3ull;
    }
    const ULONG tables = n + 1;
    const ULONGLONG total = 12 + 16ull * tables + dataBytes;
    if (total > kMaxGtBytes)
        return FALSE;
    auto* out = static_cast<BYTE*>(MemAlloc(GMEM_ZEROINIT, static_cast<SIZE_T>(total)));
    if (out == nullptr)
        return FALSE;
    ULONG searchRange = 16;
    ULONG selector = 0;
    // Finds the largest power of two not above the table count, times 16, and its exponent. Six
    // tables give searchRange 64, selector 2 and a remainder of 96 - 64 = 32.
    while (searchRange * 2 <= 16 * tables) {
        searchRange *= 2;
        ++selector;
    }
    DWORD version = 0;
    ReadU32(FontSpan{face.file, face.fileSize}, face.directory, &version);
    Put32(out, version);
    Put16(out + 4, tables);
    Put16(out + 6, searchRange);
    Put16(out + 8, selector);
    Put16(out + 10, 16 * tables - searchRange);
    Put32(out + 12, kTagGdir);   // gdir first: checksum, offset and length all 0
    ULONG offset = 12 + 16 * tables;
    for (ULONG i = 0; i < n; ++i) {
        BYTE* entry = out + 12 + 16 * (i + 1);
        Put32(entry, picked[i].tag);
        // The table bytes are copied unchanged, so the source checksum is carried over; the offset
        // is new, counted from the start of the segment.
        Put32(entry + 4, picked[i].checksum);
        Put32(entry + 8, offset);
        Put32(entry + 12, picked[i].bytes.size);
        std::memcpy(out + offset, picked[i].bytes.data, picked[i].bytes.size);
        offset += (picked[i].bytes.size + 3) & ~3u;
    }
    *data = out;
    *size = static_cast<ULONG>(total);
    return TRUE;
}

void BuildVerticalSubstitution(DownloadedFont* record)
{
    if (record->verticalTable != nullptr)
        MemFree(record->verticalTable);
    record->verticalTable = nullptr;
    const SfntFace face = FaceOf(record);
    // The table's u16 size holds the pairs and their terminator.
    const ULONG n = std::min<ULONG>(VerticalPairBound(face), kMaxSegment16 / 4 - 1);
    if (n == 0)
        return;
    auto* pairs = static_cast<VerticalPair*>(MemAlloc(GMEM_ZEROINIT, n * sizeof(VerticalPair)));
    if (pairs == nullptr)
        return;
    const ULONG got = ReadVerticalPairs(face, pairs, n);
    // VerticalSubstitute searches by halving and needs this order.
    std::stable_sort(pairs, pairs + got, [](const VerticalPair& a, const VerticalPair& b) { return a.horizontal < b.horizontal; });
    const ULONG bytes = 4 * (got + 1);
    auto* table = static_cast<BYTE*>(MemAlloc(GMEM_ZEROINIT, 4 + bytes));
    if (table != nullptr) {
        table[0] = 'V';
        table[1] = 'T';
        Put16(table + 2, bytes);
        for (ULONG k = 0; k < got; ++k) {
            Put16(table + 4 + 4 * k, pairs[k].vertical);
            Put16(table + 6 + 4 * k, pairs[k].horizontal);
        }
        // 0xFFFF is the highest glyph value, so the terminator keeps the table sorted;
        // VerticalSubstitute leaves it out of its search.
        Put16(table + 4 + 4 * got, kVerticalEnd);
        Put16(table + 6 + 4 * got, kVerticalEnd);
        record->verticalTable = table;
    }
    MemFree(pairs);
}

WORD VerticalSubstitute(const DownloadedFont* record, WORD glyph)
{
    const BYTE* table = record->verticalTable;
    if (table == nullptr)
        return glyph;
    // The stored size counts the terminator: 16 bytes are three pairs. A table with no pairs has
    // size 4, and the loop is not entered.
    const ULONG pairs = (static_cast<ULONG>(table[2] << 8 | table[3])) / 4 - 1;
    ULONG low = 0, high = pairs;
    while (low < high) {
        const ULONG mid = (low + high) / 2;
        const BYTE* p = table + 4 + 4 * mid;
        const WORD horizontal = static_cast<WORD>(p[2] << 8 | p[3]);
        if (horizontal == glyph)
            return static_cast<WORD>(p[0] << 8 | p[1]);
        if (horizontal < glyph)
            low = mid + 1;
        else
            high = mid;
    }
    return glyph;
}

BOOL DownloadSoftFontHeader(PDEV* pdev, FONTOBJ* font, STROBJ* str, DownloadedFont* record)
{
    BYTE descriptor[kDescriptorBytes] = {};
    BuildSoftFontDescriptor(pdev, font, str, descriptor, record);
    const bool doubleByte = pdev->labelDoubleByte != FALSE;
    if (record->outline != 0)
        return OutlineHeader(pdev, font, record, descriptor, doubleByte);
    return BitmapHeader(pdev, descriptor, doubleByte);
}
