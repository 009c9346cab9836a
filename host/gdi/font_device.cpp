// The driver's device fonts as GDI reads them: DrvQueryFont for iFace 1..n (n from DEVINFO's
// cFonts, or DrvQueryFont(iFace 0) when that is -1), each face's glyph set from
// DrvQueryFontTree(QFT_GLYPHSET), and advances from DrvQueryAdvanceWidths, else
// DrvQueryFontData(QFD_GLYPHANDBITMAP). What the driver hands over is read within its stated
// size; a record that does not hold together is left out.
#include "host/gdi/dc_text.h"
#include "host/gdi/driver_library.h"
#include "host/gdi/gdi_objects.h"
#include "host/gdi/printer_dc.h"

#include <winddi_glyphs.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace host::internal {
namespace {

// Lists a driver's device fonts and turns text into the driver's glyph handles and advance widths.
// DeviceFontsOf queries the faces once per dhpdev and keeps the list in the DC's drawing state.
// For each face, ReadDeviceFont copies the driver's metrics block, parses the copy, converts the
// glyph set to a map, and gives each buffer back when it came with an id. DeviceGlyphsOf then
// looks characters up in that map, and DeviceAdvancesOf asks the driver for widths in device
// pixels, with the average width as the last resort.
constexpr ULONG kMaxDeviceFonts = 4096;
constexpr ULONG kMaxGlyphSetRuns = 0x10000;

// The string at `offset` of an IFIMETRICS block, NUL-terminated within it; false when it runs out.
bool NameAt(const std::vector<BYTE>& block, PTRDIFF offset, std::u16string* name)
{
    name->clear();
    // An offset of 0 means the name is absent, which succeeds with an empty string. Any other
    // offset inside the fixed header or beyond the block fails.
    if (offset < static_cast<PTRDIFF>(sizeof(IFIMETRICS)) || static_cast<size_t>(offset) >= block.size())
        return offset == 0;
    // Testing at + 1 keeps both bytes of the character inside the block.
    for (size_t at = static_cast<size_t>(offset); at + 1 < block.size(); at += 2) {
        WCHAR c;
        // Copied bytewise because nothing guarantees that the offset is aligned for a WCHAR.
        std::memcpy(&c, block.data() + at, sizeof(c));
        if (c == 0)
            return true;
        *name += c;
    }
    return false;
}

// The block must hold at least sizeof(IFIMETRICS) bytes, which ReadDeviceFont checks first. On
// false, m may be partly filled and is not to be used.
bool ReadMetrics(const std::vector<BYTE>& block, FaceMetrics* m)
{
    IFIMETRICS ifi;
    std::memcpy(&ifi, block.data(), sizeof(ifi));
    // A family name and a positive em size are required; the face and style names may be absent
    // but not malformed.
    if (!NameAt(block, ifi.dpwszFamilyName, &m->family) || m->family.empty() ||
        !NameAt(block, ifi.dpwszFaceName, &m->fullName) || !NameAt(block, ifi.dpwszStyleName, &m->style) ||
        ifi.fwdUnitsPerEm <= 0)
        return false;
    m->charsets = {ifi.jWinCharSet};
    m->fixedPitch = (ifi.jWinPitchAndFamily & 0x03) == FIXED_PITCH;
    m->ffFamily = static_cast<BYTE>(ifi.jWinPitchAndFamily & 0xF0);
    m->weight = ifi.usWinWeight;
    m->italic = (ifi.fsSelection & FM_SEL_ITALIC) != 0;
    m->unitsPerEm = ifi.fwdUnitsPerEm;
    m->ascent = ifi.fwdWinAscender;
    m->descent = ifi.fwdWinDescender;
    // A negative line gap counts as no extra leading.
    m->externalLeading = std::max<LONG>(0, ifi.fwdMacLineGap);
    m->avgCharWidth = ifi.fwdAveCharWidth;
    m->maxCharWidth = ifi.fwdMaxCharInc;
    m->underlinePosition = ifi.fwdUnderscorePosition;
    m->underlineSize = ifi.fwdUnderscoreSize;
    m->strikeoutPosition = ifi.fwdStrikeoutPosition;
    m->strikeoutSize = ifi.fwdStrikeoutSize;
    m->firstChar = ifi.wcFirstChar;
    m->lastChar = ifi.wcLastChar;
    m->defaultChar = ifi.wcDefaultChar;
    m->breakChar = ifi.wcBreakChar;
    return true;
}

// The glyph set's characters and handles; the runs are read only as far as cRuns and
// cGlyphsSupported allow.
std::shared_ptr<const std::map<WCHAR, HGLYPH>> GlyphSetOf(const FD_GLYPHSET* set)
{
    // The result is never null: a missing or oversized glyph set gives an empty map.
    auto glyphs = std::make_shared<std::map<WCHAR, HGLYPH>>();
    if (set == nullptr || set->cRuns > kMaxGlyphSetRuns)
        return glyphs;
    size_t total = 0;
    for (ULONG r = 0; r < set->cRuns; ++r) {
        const WCRUN& run = set->awcrun[r];
        total += run.cGlyphs;
        // There are only 0x10000 WCHAR values. The run that takes the total past that is dropped
        // along with those after it.
        if (total > 0x10000)
            break;
        // Stops at the last WCHAR instead of wrapping to 0: a run of 32 glyphs from 0xFFF0 yields
        // 16.
        for (ULONG i = 0; i < run.cGlyphs && run.wcLow + i <= 0xFFFF; ++i) {
            const auto c = static_cast<WCHAR>(run.wcLow + i);
            HGLYPH hg = c;  // a run without handles names each glyph by its Unicode value
            if (run.phg != nullptr)
                hg = run.phg[i];
            // emplace keeps an existing entry, so when runs overlap, the first handle for a
            // character stands.
            glyphs->emplace(c, hg);
        }
    }
    return glyphs;
}

bool ReadDeviceFont(PrinterDc& dc, ULONG iFace, FontCandidate* font)
{
    const DriverEntries& drv = dc.library->entries;
    ULONG_PTR id = 0;
    LogDdiCall("DrvQueryFont");
    const IFIMETRICS* ifi = drv.queryFont(dc.pdev.dhpdev, 0, iFace, &id);
    if (ifi == nullptr)
        return false;
    const ULONG size = ifi->cjThis;
    bool read = false;
    // The size is the driver's own statement, so it is held between the fixed header and 1 MiB
    // before that many bytes are copied.
    if (size >= sizeof(IFIMETRICS) && size <= 0x100000) {
        auto block = std::make_shared<std::vector<BYTE>>(reinterpret_cast<const BYTE*>(ifi),
                                                         reinterpret_cast<const BYTE*>(ifi) + size);
        read = ReadMetrics(*block, &font->metrics);
        font->ifi = std::move(block);
    }
    // Done before the result is tested, so a rejected block is returned to the driver as well.
    // This is possible because the metrics were read from the copy.
    if (id != 0)
        drv.free(const_cast<IFIMETRICS*>(ifi), id);
    if (!read)
        return false;
    font->device = true;
    font->iFace = iFace;
    ULONG_PTR treeId = 0;
    LogDdiCall("DrvQueryFontTree");
    const auto* set = static_cast<const FD_GLYPHSET*>(drv.queryFontTree(dc.pdev.dhpdev, 0, iFace, QFT_GLYPHSET, &treeId));
    // The map holds its own copy of the handles, so the driver's glyph set can be released right
    // after.
    font->glyphSet = GlyphSetOf(set);
    if (set != nullptr && treeId != 0)
        drv.free(const_cast<FD_GLYPHSET*>(set), treeId);
    return true;
}

// Converts font units to device pixels, using emHeight when no separate width is set. With 2048
// units per em and an em of 100 pixels, 1000 units give 48.8, rounded to 49. The minimum of 1
// prevents a division by zero.
LONG Scaled(LONG value, const RealizedFont& font)
{
    const double upem = std::max<LONG>(1, font.font.metrics.unitsPerEm);
    const LONG em = font.emWidth > 0 ? font.emWidth : font.emHeight;
    return static_cast<LONG>(std::lround(value * em / upem));
}

}  // namespace

// The reference points into the DC's state; a later call after dhpdev has changed clears and
// refills the same vector.
const std::vector<FontCandidate>& DeviceFontsOf(PrinterDc& dc)
{
    DrawingState& state = dc.draw;
    if (state.deviceFontsPdev == dc.pdev.dhpdev && dc.pdev.dhpdev != nullptr)
        return state.deviceFonts;
    state.deviceFonts.clear();
    state.deviceFontsPdev = dc.pdev.dhpdev;
    if (!dc.enabled || dc.pdev.dhpdev == nullptr)
        return state.deviceFonts;
    ULONG count = dc.pdev.devInfo.cFonts;
    if (count == static_cast<ULONG>(-1)) {
        ULONG_PTR id = 0;
        LogDdiCall("DrvQueryFont");
        // For iFace 0 the returned pointer carries the count itself and must not be dereferenced.
        count = static_cast<ULONG>(reinterpret_cast<ULONG_PTR>(dc.library->entries.queryFont(dc.pdev.dhpdev, 0, 0, &id)));
    }
    count = std::min(count, kMaxDeviceFonts);
    for (ULONG iFace = 1; iFace <= count; ++iFace) {
        FontCandidate font;
        // A face that cannot be read is skipped, so a font's place in the list may differ from its
        // iFace; the driver's number is kept in the candidate.
        if (ReadDeviceFont(dc, iFace, &font))
            state.deviceFonts.push_back(std::move(font));
    }
    return state.deviceFonts;
}

// Returns exactly one handle per character, so the result lines up with chars by index.
std::vector<HGLYPH> DeviceGlyphsOf(PrinterDc&, const RealizedFont& font, const std::vector<WCHAR>& chars)
{
    std::vector<HGLYPH> glyphs;
    glyphs.reserve(chars.size());
    const auto& set = font.font.glyphSet;
    for (WCHAR c : chars) {
        HGLYPH hg = 0;
        if (set != nullptr) {
            auto at = set->find(c);
            // A character the face lacks takes the default character's glyph; if that is missing
            // too, the handle stays 0.
            if (at == set->end())
                at = set->find(font.font.metrics.defaultChar);
            if (at != set->end())
                hg = at->second;
        }
        glyphs.push_back(hg);
    }
    return glyphs;
}

std::vector<LONG> DeviceAdvancesOf(PrinterDc& dc, const RealizedFont& font, const std::vector<HGLYPH>& glyphs)
{
    // Every glyph starts with the scaled average width, which remains wherever the driver gives no
    // answer.
    std::vector<LONG> advances(glyphs.size(), Scaled(font.font.metrics.avgCharWidth, font));
    if (glyphs.empty() || font.object == nullptr)
        return advances;
    const DriverEntries& drv = dc.library->entries;
    // The driver is handed a copy because the call takes a pointer it could write through.
    std::vector<HGLYPH> handles = glyphs;
    std::vector<USHORT> widths(glyphs.size(), 0);  // 12.4 device pixels
    LogDdiCall("DrvQueryAdvanceWidths");
    if (drv.queryAdvanceWidths(dc.pdev.dhpdev, font.object->pfo, QAW_GETWIDTHS, handles.data(), widths.data(),
                               static_cast<ULONG>(glyphs.size()))) {
        // Adding 8 before dividing by 16 rounds to whole pixels: 136, which is 8.5 pixels, becomes
        // 9.
        for (size_t i = 0; i < glyphs.size(); ++i)
            advances[i] = (widths[i] + 8) / 16;
        return advances;
    }
    // Reached when the driver declines the bulk query. Each glyph is asked for on its own, and one
    // that fails keeps the average width without affecting the rest.
    for (size_t i = 0; i < glyphs.size(); ++i) {
        GLYPHDATA data{};
        LogDdiCall("DrvQueryFontData");
        if (drv.queryFontData(dc.pdev.dhpdev, font.object->pfo, QFD_GLYPHANDBITMAP, glyphs[i], &data, nullptr, 0) !=
            static_cast<LONG>(FD_ERROR))
            advances[i] = (data.fxD + 8) / 16;
    }
    return advances;
}

}  // namespace host::internal
