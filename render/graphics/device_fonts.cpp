// Device-font table of a PDEV, loaded from the package's font module, and the
// queries GDI makes of it: metrics, kerning pairs, glyph sets and widths.
#include "render/graphics/graphics_state.h"

#include <winddi.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "common/database/definition_views.h"
#include "common/database/driver_file_table.h"
#include "common/database/setting_ids.h"
#include "render/device/font_resources.h"
#include "render/device/pdev.h"
#include "render/device/render_module.h"
#include "render/graphics/graphics_bodies.h"
#include "render/graphics/text_output.h"
#include "common/services/memory.h"

// Keeps a PDEV's device-font table loaded and answers font queries from it. Loading replaces the
// old table and points the current set at the table's first record set; the queries then turn a
// 1-based face number into a record and read its metrics block. Metrics answers are rescaled
// copies held by the table, so they last no longer than the table does. Widths come from one
// routine shared by the glyph-data and advance-width queries. The substitution search compares the
// metrics in currentIfi with the PDEV's substitution entries, so its caller must set that field
// first.
BOOL LoadDeviceFontTable(PDEV* pdev)
{
    // The old table goes before anything can fail, so a failed load leaves the PDEV with no device
    // fonts rather than stale ones.
    FreeDeviceFontTable(pdev);
    if (pdev->fileTable == nullptr)
        return FALSE;
    const WCHAR* path = pdev->fileTable->FindFile(static_cast<UINT>(FileKind::FontModule));
    if (path == nullptr)
        return FALSE;
    DeviceFontTable* table = LoadFontResources(pdev->printer, path);
    if (table == nullptr)
        return FALSE;
    pdev->fontTable = table;
    pdev->fontCount = table->count;
    pdev->fontRecords = table->records;
    pdev->fontCount2 = table->count2;
    pdev->fontRecords2 = table->records2;
    // The current set starts as the first record set; count2 and records2 are kept beside it but
    // not selected here.
    pdev->currentFontCount = table->count;
    pdev->currentFonts = table->records;
    pdev->hiddenFontCount = 0;
    for (UINT i = 0; i < table->count; ++i) {
        if ((table->records[i].fontFlags & kFontNotEnumerated) != 0)
            ++pdev->hiddenFontCount;
    }
    return TRUE;
}

// Clears each pointer and count copied out of the table along with the table itself, because the
// record pointers would otherwise refer to freed memory. With the counts at 0, face lookups fail
// and loops over the current set do nothing.
void FreeDeviceFontTable(PDEV* pdev)
{
    FreeFontResources(pdev->fontTable);
    pdev->fontTable = nullptr;
    pdev->fontCount = 0;
    pdev->fontRecords = nullptr;
    pdev->fontCount2 = 0;
    pdev->fontRecords2 = nullptr;
    pdev->currentFontCount = 0;
    pdev->currentFonts = nullptr;
    pdev->hiddenFontCount = 0;
}

// ---- GDI's font queries, answered from the table.
namespace {

constexpr DWORD kSizeClassBits = 0xF;
constexpr DWORD kNeverSubstitute = 0x10000;
constexpr DWORD kDoubleByteOnlySubstitute = 0x20000;
constexpr DWORD kBoldVariantFlags = 0x1420;
constexpr DWORD kItalicVariant = 0x200;
constexpr LONG kMaxExtentsBytes = sizeof(FD_DEVICEMETRICS);
constexpr UINT kGlyphSetType = 260;

// Face numbers count from 1, so face 1 is record 0. A null PDEV, an empty table, face 0 or a
// number past fontCount gives null, which lets callers pass unchecked input.
const DeviceFontRecord* FaceRecord(const PDEV* pdev, ULONG iFace)
{
    if (pdev == nullptr || pdev->fontRecords == nullptr || iFace == 0 || iFace > pdev->fontCount)
        return nullptr;
    return &pdev->fontRecords[iFace - 1];
}

const IFIMETRICS* BlockMetrics(const DeviceFontRecord& record)
{
    // The metrics block holds the IFIMETRICS at a byte offset from its own start. The pointer is
    // formed only when the record has a block.
    const BYTE* block = reinterpret_cast<const BYTE*>(record.metrics);
    return record.metrics != nullptr ? reinterpret_cast<const IFIMETRICS*>(block + record.metrics->ifiOffset) : nullptr;
}

// The IFIMETRICS and its names (the loader checked that they end within the block).
size_t MetricsExtent(const IFIMETRICS* ifi)
{
    // The names lie at byte offsets from the structure's start, so the size is set by whichever
    // terminator lies furthest out. A five-character name at offset 200 ends at 200 + 6 * 2 = 212.
    size_t end = sizeof(IFIMETRICS);
    const BYTE* base = reinterpret_cast<const BYTE*>(ifi);
    for (PTRDIFF offset : {ifi->dpwszFamilyName, ifi->dpwszStyleName, ifi->dpwszFaceName, ifi->dpwszUniqueName}) {
        const auto* name = reinterpret_cast<const WCHAR*>(base + offset);
        size_t length = 0;
        while (name[length] != 0)
            ++length;
        end = std::max(end, static_cast<size_t>(offset) + (length + 1) * sizeof(WCHAR));
    }
    return end;
}

// The devmode's vertical resolution wins over the PDEV's own dpi whenever a devmode is present.
SHORT Resolution(const PDEV* pdev)
{
    return pdev->devmode != nullptr ? pdev->devmode->dmYResolution : static_cast<SHORT>(pdev->dpi);
}

// Units per em of a size-class face at the resolution; 0 for a face without a size class.
LONG SizeOfClass(DWORD outputFlags, LONG r)
{
    // The first matching bit decides, so the high bits outrank 0x6 and 0x8 when several are set.
    // At 600 dpi the branches give, in order, 258, 520, 850, 100 and 70, all rounded down.
    if ((outputFlags & 0x800) != 0)
        return r * 31 / 72;
    if ((outputFlags & 0x100) != 0)
        return r * 625 / 720;
    if ((outputFlags & 0x400) != 0)
        return r * 102 / 72;
    if ((outputFlags & 0x6) != 0)
        return r * 12 / 72;
    if ((outputFlags & 0x8) != 0)
        return r * 85 / 720;
    return 0;
}

FWORD Divided(FWORD value, LONG d)
{
    return static_cast<FWORD>(value / d);
}

FWORD AtResolution(FWORD value, LONG r)
{
    // The value is taken as measured at 600 dpi: 50 becomes 100 at 1200 and 25 at 300. The product
    // is formed in 32 bits before the result is narrowed.
    return static_cast<FWORD>(static_cast<LONG>(value) * r / 600);
}

// Transforms a single vector. XF_LTOL gives whole device units, while XF_LTOFX gives 28.4 fixed
// point with 16 steps to the pixel, so the two kinds of result must not be mixed.
POINTL Apply(XFORMOBJ* xform, ULONG mode, LONG x, LONG y)
{
    POINTL in{x, y};
    POINTL out{};
    XFORMOBJ_bApplyXform(xform, mode, 1, &in, &out);
    return out;
}

POINTE UnitVector(XFORMOBJ* xform, LONG x, LONG y)
{
    // The transformed vector is rounded to whole units, so callers pass a length of 1000 to keep
    // the direction precise. A vector that collapses to zero yields a zero result instead of a
    // division by zero.
    const POINTL v = Apply(xform, XF_LTOL, x, y);
    const float length = std::sqrt(static_cast<float>(v.x) * v.x + static_cast<float>(v.y) * v.y);
    return length > 0.0f ? POINTE{v.x / length, v.y / length} : POINTE{0.0f, 0.0f};
}

FIX WholePixels(LONG value)
{
    // Rounds 28.4 fixed point to the nearest pixel with halves going up: 23 becomes 16, 24 becomes
    // 32 and -24 becomes -16.
    return (value + 8) & ~15;
}

bool IsDoubleByteCharset(BYTE charset)
{
    return charset == 128 || charset == 129 || charset == 134 || charset == 136;
}

// At most 32 characters of an entry's face against a name.
bool SameFace(const WCHAR* entry, const WCHAR* name)
{
    // The bound keeps the comparison inside an entry that fills all 32 characters without a
    // terminator. Such an entry also matches a longer name with the same first 32 characters. Case
    // matters.
    for (UINT i = 0; i < 32; ++i) {
        if (entry[i] != name[i])
            return false;
        if (entry[i] == 0)
            return true;
    }
    return true;
}

const WCHAR* IfiName(const IFIMETRICS* ifi, PTRDIFF offset)
{
    // An absent name becomes an empty string, so callers can look at the first character without a
    // null check.
    return offset > 0 ? reinterpret_cast<const WCHAR*>(reinterpret_cast<const BYTE*>(ifi) + offset) : u"";
}

// The glyph-set cache: one live set per row for the whole process, published once.
struct GlyphSetRow {
    WORD encoding;
    WORD subId;          // kAnySubId matches every sub id
    LPCWSTR resource;
    std::atomic<FD_GLYPHSET*> live;
};
constexpr WORD kAnySubId = 17;
// The first two rows accept any sub id and the last two need an exact one. Encoding 10 with a sub
// id other than 13 therefore finds no row, and the lookup falls back to the default set.
GlyphSetRow g_glyphSets[] = {
    {6, kAnySubId, MAKEINTRESOURCEW(6), {nullptr}},
    {9, kAnySubId, MAKEINTRESOURCEW(9), {nullptr}},
    {10, 13, u"FONTENC_KSC", {nullptr}},
    {7, 14, u"FONTENC_GB", {nullptr}},
};

DWORD ReadLe32(const BYTE* bytes)
{
    // Copied bytewise because a resource offset need not be aligned for a DWORD.
    DWORD value;
    std::memcpy(&value, bytes, sizeof(value));
    return value;
}

// The live FD_GLYPHSET of a resource in file form: its runs with handle pointers into
// the codes that follow them; NULL when the resource does not hold what it claims.
FD_GLYPHSET* BuildGlyphSet(const BYTE* data, DWORD size)
{
    if (data == nullptr || size < 16)
        return nullptr;
    const ULONGLONG glyphs = ReadLe32(data + 8);
    const ULONGLONG runs = ReadLe32(data + 12);
    // The counts are widened to 64 bits so that large values cannot wrap and pass the test. Two
    // runs with five glyphs need 16 + 16 + 20 = 52 bytes.
    if (runs == 0 || 16 + 8 * runs + 4 * glyphs > size)
        return nullptr;
    ULONGLONG total = 0;
    for (ULONGLONG i = 0; i < runs; ++i)
        total += ReadLe32(data + 16 + 8 * i) >> 16;
    // The handle pointers advance by each run's length, so a total above the glyph count would
    // carry them past the codes. A smaller total is refused as well.
    if (total != glyphs)
        return nullptr;
    // A run takes 8 bytes in the resource but more in memory when pointers are 64 bits wide, so
    // the codes move and the size is worked out afresh.
    const size_t bytes = 16 + sizeof(WCRUN) * runs + sizeof(HGLYPH) * glyphs;
    auto* set = reinterpret_cast<FD_GLYPHSET*>(new (std::nothrow) BYTE[bytes]);
    if (set == nullptr)
        return nullptr;
    std::memcpy(set, data, 16);
    // The copied header carries the resource's own size field, which need not fit the in-memory
    // layout.
    set->cjThis = static_cast<ULONG>(bytes);
    auto* codes = reinterpret_cast<HGLYPH*>(reinterpret_cast<BYTE*>(set) + 16 + sizeof(WCRUN) * runs);
    std::memcpy(codes, data + 16 + 8 * runs, sizeof(HGLYPH) * glyphs);
    HGLYPH* next = codes;
    for (ULONGLONG i = 0; i < runs; ++i) {
        const DWORD run = ReadLe32(data + 16 + 8 * i);
        set->awcrun[i].wcLow = static_cast<WCHAR>(run & 0xFFFF);
        set->awcrun[i].cGlyphs = static_cast<USHORT>(run >> 16);
        // Runs share one code array end to end: with runs of 3 and 2 glyphs, the first points at
        // code 0 and the second at code 3.
        set->awcrun[i].phg = next;
        next += run >> 16;
    }
    return set;
}

// Returns a set owned by the process-wide cache, so callers must not free it. A failure is not
// remembered, and the next call tries the resource again.
FD_GLYPHSET* ResourceGlyphSet(PDEV* pdev, GlyphSetRow& row)
{
    // The acquire load pairs with the publishing exchange below, so a thread that sees the pointer
    // also sees the finished contents.
    FD_GLYPHSET* set = row.live.load(std::memory_order_acquire);
    if (set != nullptr)
        return set;
    HRSRC found = FindResourceW(pdev->resourceModule, row.resource, MAKEINTRESOURCEW(kGlyphSetType));
    HGLOBAL loaded = found != nullptr ? LoadResource(pdev->resourceModule, found) : nullptr;
    const auto* data = loaded != nullptr ? static_cast<const BYTE*>(LockResource(loaded)) : nullptr;
    // A resource that was not found or not loaded arrives here as null data, which the builder
    // refuses, so one check covers those failures too.
    FD_GLYPHSET* made = BuildGlyphSet(data, found != nullptr ? SizeofResource(pdev->resourceModule, found) : 0);
    if (made == nullptr)
        return nullptr;
    FD_GLYPHSET* expected = nullptr;
    // When the exchange fails it writes the winner's pointer into expected, which is what gets
    // returned.
    if (!row.live.compare_exchange_strong(expected, made, std::memory_order_acq_rel)) {
        delete[] reinterpret_cast<BYTE*>(made);  // another PDEV published first
        return expected;
    }
    return made;
}

}  // namespace

// Maps a double-byte code to its place in the width table. Trail bytes 0x40 to 0xFC give 189 slots
// per lead byte: 0x889F is 7 * 189 + 95 = 1418. Codes outside the two lead ranges, or with another
// trail byte, share slot 0 with 0x8140.
UINT ShiftJisWidthIndex(ULONG code)
{
    const ULONG trail = code & 0xFF;
    if (trail < 0x40 || trail > 0xFC)
        return 0;
    if (code >= 0x8140 && code <= 0x9FFC)
        return ((code - 0x8100) >> 8) * 189 + trail - 0x40;
    // The subtracted base closes the gap between the lead ranges: 0x9F is row 30 and 0xE0 becomes
    // row 31.
    if (code >= 0xE040 && code <= 0xFCFC)
        return ((code - 0xC100) >> 8) * 189 + trail - 0x40;
    return 0;
}

// Works in place and is not repeatable: a second call on the same structure would divide the
// values again. A null structure or a size of 0 or less leaves everything untouched.
void ScaleIfiMetrics(IFIMETRICS* ifi, PDEV* pdev, SHORT size)
{
    if (ifi == nullptr || size <= 0)
        return;
    // Sizes from 500 up keep their design values (the divisor would be 0 above 1000).
    const LONG d = std::max<LONG>(1, 1000 / size);
    // The divisor is a whole number, so size 100 divides by 10 but size 258 divides by 3. A value
    // of 1000 at size 100 becomes 100 here.
    for (FWORD* value : {&ifi->fwdWinAscender, &ifi->fwdWinDescender, &ifi->fwdMacAscender, &ifi->fwdMacDescender,
                         &ifi->fwdTypoAscender, &ifi->fwdTypoDescender, &ifi->fwdAveCharWidth, &ifi->fwdMaxCharInc,
                         &ifi->fwdUnderscorePosition, &ifi->fwdStrikeoutPosition})
        *value = Divided(*value, d);
    ifi->rclFontBox.left /= d;
    ifi->rclFontBox.right /= d;
    ifi->fwdCapHeight = Divided(ifi->fwdCapHeight, 600);
    ifi->fwdXHeight = Divided(ifi->fwdXHeight, 600);
    ifi->rclFontBox.top /= 600;
    ifi->rclFontBox.bottom /= 600;
    // This step follows the divisions and works on their truncated results. A maximum advance
    // already reduced to 100 becomes 200 at 1200 dpi.
    const LONG r = Resolution(pdev);
    for (FWORD* value : {&ifi->fwdMaxCharInc, &ifi->fwdAveCharWidth, &ifi->fwdCapHeight, &ifi->fwdXHeight})
        *value = AtResolution(*value, r);
    // The flags are replaced, not added to, so a scaled answer no longer carries the fixed-pitch
    // or constant-width bits of the design block. Code that needs the original bits must read the
    // block itself, as the character-width routine does.
    ifi->flInfo = FM_INFO_TECH_BITMAP | FM_INFO_INTEGER_WIDTH;
}

// Each face has one answer buffer, allocated at its first query and owned by the table. Later
// queries refill the same memory, so a returned pointer stays put but its contents are rewritten.
const IFIMETRICS* DeviceFontMetricsOf(PDEV* pdev, ULONG iFace)
{
    const DeviceFontRecord* record = FaceRecord(pdev, iFace);
    const IFIMETRICS* original = record != nullptr ? BlockMetrics(*record) : nullptr;
    if (original == nullptr || pdev->fontTable == nullptr)
        return nullptr;
    DeviceFontTable& table = *pdev->fontTable;
    // The array is zero-filled, so a null slot means that the face has not been asked for yet.
    if (table.answers == nullptr) {
        table.answers = static_cast<void**>(MemAlloc(GMEM_ZEROINIT, sizeof(void*) * table.count));
        if (table.answers == nullptr)
            return nullptr;
    }
    // Each query scales a fresh copy of the design values, so a second query gives the same answer.
    const size_t extent = MetricsExtent(original);
    void*& answer = table.answers[iFace - 1];
    if (answer == nullptr)
        answer = MemAlloc(GMEM_ZEROINIT, static_cast<DWORD>(extent));
    if (answer == nullptr)
        return nullptr;
    std::memcpy(answer, original, extent);
    auto* ifi = static_cast<IFIMETRICS*>(answer);
    const LONG size = SizeOfClass(record->outputFlags, Resolution(pdev));
    // Size 0 marks a face without a size class, whose design values go out unscaled. The upper
    // limit keeps the size within the SHORT it is narrowed to.
    if (size > 0 && size <= 0x7FFF) {
        ifi->fwdUnitsPerEm = static_cast<FWORD>(size);
        ScaleIfiMetrics(ifi, pdev, static_cast<SHORT>(size));
        // The 0xD00 bits are the ones that outrank 0x6 in SizeOfClass, so this applies just when
        // the 12/72 branch chose the size. A lowest size of 60 becomes 10.
        if ((record->outputFlags & 0x6) != 0 && (record->outputFlags & 0xD00) == 0)
            ifi->fwdLowestPPEm = static_cast<FWORD>(ifi->fwdLowestPPEm * 12 / 72);
    }
    // Done last because scaling overwrites flInfo; it works on the copy and leaves the design
    // block as loaded.
    if (GetPrinterInfoInt(pdev->printerInfoView, PrinterInfoId::NoFamilyEquivalents) != 0)
        ifi->flInfo &= ~static_cast<ULONG>(FM_INFO_FAMILY_EQUIV);
    return ifi;
}

PIFIMETRICS DoQueryFont(DHPDEV dhpdev, ULONG_PTR /*iFile*/, ULONG iFace, ULONG_PTR* pid)
{
    // Cleared before the lookup, so the caller gets a defined value even when the query fails.
    if (pid != nullptr)
        *pid = 0;
    return const_cast<PIFIMETRICS>(DeviceFontMetricsOf(PdevFromHandle(dhpdev), iFace));
}

PVOID DoQueryFontTree(DHPDEV dhpdev, ULONG_PTR /*iFile*/, ULONG iFace, ULONG iMode, ULONG_PTR* pid)
{
    if (pid != nullptr)
        *pid = 0;
    PDEV* pdev = PdevFromHandle(dhpdev);
    const DeviceFontRecord* record = FaceRecord(pdev, iFace);
    if (record == nullptr)
        return nullptr;
    if (iMode == QFT_KERNPAIRS) {
        const DeviceFontMetrics* metrics = record->metrics;
        if (metrics == nullptr || metrics->hasKerningPairs == 0)
            return nullptr;
        // The pairs are handed out in place from the font's metrics block, so the pointer is good
        // only while the table stays loaded.
        return const_cast<BYTE*>(reinterpret_cast<const BYTE*>(metrics) + metrics->kerningOffset);
    }
    return iMode == QFT_GLYPHSET ? LoadResourceGlyphSet(pdev, iFace) : nullptr;
}

FD_GLYPHSET* LoadResourceGlyphSet(PDEV* pdev, ULONG iFace)
{
    const DeviceFontRecord* record = FaceRecord(pdev, iFace);
    if (record == nullptr)
        return nullptr;
    WORD encoding = record->encodingId;
    WORD subId = record->encodingSubId;
    // This pair has no row of its own and borrows the one for encoding 10, sub id 13.
    if (encoding == 7 && subId == 15) {
        encoding = 10;
        subId = 13;
    } else if (encoding != 6 && encoding != 9 && encoding != 10) {
        // Encodings other than 6, 9 and 10 are chosen by the face's charset instead. That includes
        // encoding 7 with a sub id other than 15, so 7 and 14 reach their row only when the
        // charset is 134.
        const IFIMETRICS* ifi = BlockMetrics(*record);
        switch (ifi != nullptr ? ifi->jWinCharSet : 0) {
        case 128: encoding = 6, subId = 12; break;
        case 129: encoding = 10, subId = 13; break;
        case 134: encoding = 7, subId = 14; break;
        case 136: encoding = 9; break;
        default: return g_defaultGlyphSet.load();
        }
    }
    for (GlyphSetRow& row : g_glyphSets) {
        if (row.encoding == encoding && (row.subId == subId || row.subId == kAnySubId))
            return ResourceGlyphSet(pdev, row);
    }
    return g_defaultGlyphSet.load();
}

// Returns an advance in font units, before the font transform. The face index serves the scaling
// and fixed-pitch tests; if it is out of range, the width still comes from the given metrics,
// unscaled.
LONG GetDeviceCharWidth(PDEV* pdev, FONTOBJ* /*font*/, const DeviceFontMetrics* metrics, ULONG code, DWORD faceIndex)
{
    if (metrics == nullptr)
        return 0;
    const DeviceFontRecord* record = FaceRecord(pdev, faceIndex);
    LONG width;
    if (code < 256) {
        width = metrics->singleByteWidths[code];
    } else {
        const IFIMETRICS* ifi = record != nullptr ? BlockMetrics(*record) : nullptr;
        // Fixed-pitch double-byte faces skip the width table and the scaling below. The value
        // comes from the design block, not from the scaled answer.
        if (ifi != nullptr && (ifi->flInfo & FM_INFO_DBCS_FIXED_PITCH) != 0)
            return ifi->fwdMaxCharInc;
        width = metrics->doubleByteWidths[ShiftJisWidthIndex(code)];
    }
    // Table widths of these faces are brought to the device resolution: 600 becomes 60 at 600 dpi
    // and 120 at 1200 dpi.
    if (record != nullptr && (record->outputFlags & kSizeClassBits) != 0)
        width = width * Resolution(pdev) / 6000;
    return width;
}

LONG DoQueryFontData(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH hg, GLYPHDATA* pgd, PVOID pv, ULONG cjSize)
{
    PDEV* pdev = PdevFromHandle(dhpdev);
    const DeviceFontRecord* record = pfo != nullptr ? FaceRecord(pdev, pfo->iFace) : nullptr;
    XFORMOBJ* xform = record != nullptr ? FONTOBJ_pxoGetXform(pfo) : nullptr;
    const IFIMETRICS* ifi = xform != nullptr ? DeviceFontMetricsOf(pdev, pfo->iFace) : nullptr;
    // Reading the transform also stores it in the PDEV's text state, so each query that gets this
    // far replaces what was there.
    if (ifi == nullptr || XFORMOBJ_iGetXform(xform, &pdev->text.fontXform) == DDI_ERROR)
        return static_cast<LONG>(FD_ERROR);
    const RECTL box = ifi->rclFontBox;
    if (iMode == QFD_GLYPHANDBITMAP) {
        if (pgd == nullptr)
            return 0;
        const LONGLONG w = GetDeviceCharWidth(pdev, pfo, record->metrics, hg, pfo->iFace);
        *pgd = GLYPHDATA{};
        // Measuring the length of the transformed vertical vector keeps the height right under
        // rotation. The length has no sign, so the lines below restore it from the font box.
        const LONG bottom = IntegerHypot(Apply(xform, XF_LTOFX, 0, box.bottom).x, Apply(xform, XF_LTOFX, 0, box.bottom).y);
        const LONG top = IntegerHypot(Apply(xform, XF_LTOFX, 0, box.top).x, Apply(xform, XF_LTOFX, 0, box.top).y);
        pgd->fxInkBottom = WholePixels(box.bottom < 0 ? -bottom : bottom);
        pgd->fxInkTop = WholePixels(box.top < 0 ? -top : top);
        // The 4096 units match the later shift by 12, which keeps fraction bits through the
        // multiplication. With an identity transform s is 65536, so a width of 50 gives 800, or 50
        // pixels in 28.4.
        const POINTL unit = Apply(xform, XF_LTOFX, 4096, 0);
        const LONGLONG s = IntegerHypot(unit.x, unit.y);
        pgd->hg = hg;
        pgd->fxD = pgd->fxAB = static_cast<FIX>((((s * w) >> 12) + 8) & ~15LL);
        pgd->fxA = 0;
        // The rounded 28.4 advance goes in the upper half of the 64-bit value and the lower half
        // stays zero. Multiplying instead of shifting also suits negative advances.
        pgd->ptqD.x = static_cast<LONGLONG>(static_cast<LONG>((((unit.x * w) >> 12) + 8) & ~15LL)) * (1LL << 32);
        pgd->ptqD.y = static_cast<LONGLONG>(static_cast<LONG>((((unit.y * w) >> 12) + 8) & ~15LL)) * (1LL << 32);
        return 0;
    }
    if (iMode != QFD_MAXEXTENTS)
        return static_cast<LONG>(FD_ERROR);
    // A null buffer is a request for the size needed, so it must be answered before the size
    // check.
    if (pv == nullptr)
        return kMaxExtentsBytes;
    if (cjSize < static_cast<ULONG>(kMaxExtentsBytes))
        return static_cast<LONG>(FD_ERROR);
    auto* dm = static_cast<FD_DEVICEMETRICS*>(pv);
    dm->flRealizedType = 0;
    dm->pteBase = UnitVector(xform, 1000, 0);
    dm->pteSide = UnitVector(xform, 0, -1000);
    // The metrics are laid out on 1000 units to the em. Shifting the 28.4 length right by 4 leaves
    // the em height in whole pixels, and 100 pixels at 600 dpi are 12 points.
    const POINTL em = Apply(xform, XF_LTOFX, 0, -1000);
    const LONG e = IntegerHypot(em.x, em.y) >> 4;
    const LONG dpi = pdev->dpi != 0 ? pdev->dpi : 1;
    const LONG points = MulDivRound(e, 72, dpi);
    const BYTE family = ifi->jWinPitchAndFamily & 0xF0;
    LONG leading;
    if (family == FF_ROMAN)
        leading = 2;
    else if (family == FF_SWISS)
        leading = points <= 12 ? 2 : points < 14 ? 3 : 4;
    else
        leading = MulDivRound(points, 196, 1000);
    // The part of the font box taller than the em counts as internal leading. A box from -250 to
    // 900 exceeds it by 150 units, or 15 pixels on a 100-pixel em.
    const LONG internal = std::max<LONG>(0, MulDivRound(box.top - box.bottom - 1000, e, 1000));
    const bool fixedPitch = (ifi->jWinPitchAndFamily & 1) != 0;
    const bool dbcsFixed = (ifi->flInfo & FM_INFO_DBCS_FIXED_PITCH) != 0;
    if (fixedPitch || dbcsFixed) {
        // Internal leading already separates the lines, so it is taken off the external part,
        // which stops at 0. Leading of 3 points at 600 dpi is 25 pixels; less 15 leaves 10, stored
        // as 160 in 28.4. For other faces both fields keep what the caller put there.
        dm->lNonLinearExtLeading = std::max<LONG>(0, (MulDivRound(leading, dpi, 72) - internal) * 16);
        dm->lNonLinearIntLeading = 0;
    }
    const POINTL widest = Apply(xform, XF_LTOL, ifi->fwdMaxCharInc, 0);
    dm->cxMax = static_cast<ULONG>(IntegerHypot(widest.x, widest.y));
    // A nonzero lD tells GDI that all glyphs share this advance; 0 makes it use individual widths.
    dm->lD = (ifi->flInfo & FM_INFO_CONSTANT_WIDTH) != 0 ? static_cast<LONG>(dm->cxMax) : 0;
    const POINTL ascender = Apply(xform, XF_LTOFX, 0, box.top);
    dm->fxMaxAscender = WholePixels(IntegerHypot(ascender.x, ascender.y));
    // With a box bottom at or below the baseline, the fixed-pitch case reduces to 1000 minus the
    // top, so ascender and descender together fill one em: a top of 800 leaves 200. A top above
    // 1000 gives 0.
    const LONG depth = fixedPitch && !dbcsFixed ? std::max<LONG>(0, std::labs(box.bottom) + box.bottom - box.top + 1000)
                                                : std::labs(box.bottom);
    const POINTL descender = Apply(xform, XF_LTOFX, 0, depth);
    dm->fxMaxDescender = WholePixels(IntegerHypot(descender.x, descender.y));
    // Font positions count upward from the baseline while the transform takes y as growing
    // downward, hence the negation.
    dm->ptlUnderline1 = Apply(xform, XF_LTOL, 0, -ifi->fwdUnderscorePosition);
    dm->ptlStrikeOut = Apply(xform, XF_LTOL, 0, -ifi->fwdStrikeoutPosition);
    dm->ptlULThickness = dm->ptlSOThickness = Apply(xform, XF_LTOL, 0, ifi->fwdUnderscoreSize);
    return kMaxExtentsBytes;
}

BOOL DoQueryAdvanceWidths(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH* phg, PVOID pvWidths, ULONG cGlyphs)
{
    if (iMode != QAW_GETWIDTHS && iMode != QAW_GETEASYWIDTHS)
        return FALSE;
    // An empty request succeeds before the pointers are checked, so they may be null in that case.
    if (cGlyphs == 0)
        return TRUE;
    PDEV* pdev = PdevFromHandle(dhpdev);
    if (pfo == nullptr || phg == nullptr || pvWidths == nullptr || FaceRecord(pdev, pfo->iFace) == nullptr)
        return FALSE;
    DWORD face = pfo->iFace;
    if ((pfo->flFontType & FO_TYPE_TRUETYPE) != 0) {
        // A TrueType face is measured in the device font that replaces it, or not at all.
        DWORD found = kNoDeviceFont;
        // The substitution search reads its font from currentIfi, so the field is lent to this
        // font and restored before any return.
        IFIMETRICS* kept = pdev->currentIfi;
        pdev->currentIfi = FONTOBJ_pifi(pfo);
        const bool substitute = pdev->currentFontCount != 0 &&
                                GetPdevSetting(pdev, SettingId::FontSubstitution) != 0 &&
                                FindSubstituteDeviceFont(pdev, pfo, &found, nullptr) > 0;
        pdev->currentIfi = kept;
        if (!substitute || FaceRecord(pdev, found) == nullptr)
            return FALSE;
        face = found;
    }
    XFORMOBJ* xform = FONTOBJ_pxoGetXform(pfo);
    if (xform == nullptr)
        return FALSE;
    const POINTL unit = Apply(xform, XF_LTOFX, 4096, 0);
    const LONGLONG s = IntegerHypot(unit.x, unit.y);
    const DeviceFontMetrics* metrics = FaceRecord(pdev, face)->metrics;
    auto* widths = static_cast<USHORT*>(pvWidths);
    for (ULONG i = 0; i < cGlyphs; ++i)
        widths[i] = static_cast<USHORT>((((GetDeviceCharWidth(pdev, pfo, metrics, phg[i], face) * s) >> 12) + 8) & 0xFFF0);
    return TRUE;
}

// Looks for a styled record from base onward and returns a 1-based face number, or -1. Records
// before base are not considered, so a variant must follow its plain face in the table.
INT PickStyleVariant(PDEV* pdev, DWORD base, FONTOBJ* font)
{
    const IFIMETRICS* ifi = pdev->currentIfi;
    const bool bold = ifi != nullptr && (ifi->fsSelection & FM_SEL_BOLD) != 0;
    const bool italic = ifi != nullptr && (ifi->fsSelection & FM_SEL_ITALIC) != 0;
    // A mask of 0 accepts any record; otherwise one shared bit is enough.
    auto first = [&](DWORD fontMask, DWORD outputMask) -> INT {
        for (DWORD i = base; i < pdev->currentFontCount; ++i) {
            const DeviceFontRecord& r = pdev->currentFonts[i];
            if ((fontMask == 0 || (r.fontFlags & fontMask) != 0) && (outputMask == 0 || (r.outputFlags & outputMask) != 0))
                return static_cast<INT>(i + 1);
        }
        return -1;
    };
    INT found = -1;
    // The closest style is tried first: both traits, then bold alone, then italic alone.
    if (bold && italic)
        found = first(kBoldVariantFlags, kItalicVariant);
    if (found < 0 && bold)
        found = first(kBoldVariantFlags, 0);
    if (found < 0 && italic)
        found = first(0, kItalicVariant);
    if (found > 0)
        return found;
    // When GDI is simulating a style and no variant was found, the plain record is refused, so the
    // caller sees no substitute.
    if (font != nullptr && (font->flFontType & (FO_SIM_ITALIC | FO_SIM_BOLD)) != 0)
        return -1;
    return base < pdev->currentFontCount ? static_cast<INT>(base + 1) : -1;
}

// Returns -1 for no substitute, with index left at kNoDeviceFont; otherwise 1, or 2 for a
// double-byte match whose record has kDoubleByteOnlySubstitute. The index handed back is a face
// number, one above the record's position.
INT FindSubstituteDeviceFont(PDEV* pdev, FONTOBJ* font, DWORD* index, STROBJ* str)
{
    *index = kNoDeviceFont;
    const IFIMETRICS* ifi = pdev->currentIfi;
    // Glyph indices belong to the font they came from, so such text is not moved to another font.
    if (ifi == nullptr || (str != nullptr && (str->flAccel & SO_GLYPHINDEX_TEXTOUT) != 0) ||
        pdev->substitutions == nullptr || pdev->currentFonts == nullptr)
        return -1;
    const bool doubleByte = IsDoubleByteCharset(ifi->jWinCharSet) || (ifi->flInfo & FM_INFO_DBCS_FIXED_PITCH) != 0;
    const WCHAR* name = IfiName(ifi, doubleByte ? ifi->dpwszFaceName : ifi->dpwszFamilyName);
    const DWORD count = pdev->currentFontCount;
    for (UINT i = 0; i < pdev->substitutionCount; ++i) {
        const FontSubstitutionEntry& entry = pdev->substitutions[i];
        // A disabled entry is passed over without ending the search, so a later entry for the same
        // face can still apply.
        if (entry.value == kNoSubstitution)
            continue;
        if (name[0] == u'@') {
            if (!SameFace(entry.face, name + 1))
                continue;
            // A leading @ asks for the vertical form, reached through the named record's
            // linkedIndex. The top bit of the value is ignored here, but the plain-name path below
            // compares the whole value. With entry value 4 and a linked index of 7, the face
            // number is 8; a link of 0 means there is none.
            const DWORD at = entry.value & 0x7FFFFFFF;
            const DWORD linked = at < count ? pdev->currentFonts[at].linkedIndex : 0;
            if (linked == 0 || linked >= count || (pdev->currentFonts[linked].fontFlags & kNeverSubstitute) != 0)
                return -1;
            *index = linked + 1;
            return 1;
        }
        if (!SameFace(entry.face, name))
            continue;
        // The first matching entry settles the result: if its record is out of range or barred
        // from substitution, later entries are not tried.
        if (entry.value >= count || (pdev->currentFonts[entry.value].fontFlags & kNeverSubstitute) != 0)
            return -1;
        if (doubleByte) {
            *index = entry.value + 1;
            return (pdev->currentFonts[entry.value].fontFlags & kDoubleByteOnlySubstitute) != 0 ? 2 : 1;
        }
        // Style variants are sought for single-byte fonts alone; double-byte fonts have already
        // returned with the entry's own record.
        const INT variant = PickStyleVariant(pdev, entry.value, font);
        if (variant < 0)
            return -1;
        *index = static_cast<DWORD>(variant);
        return 1;
    }
    return -1;
}
