// The FONTOBJ of a realised font: over a FreeType source for a TrueType face (its IFIMETRICS,
// glyph indices, advances, 1-bpp bits and file bytes), over the driver's own IFIMETRICS and glyph
// set for a device font. The driver hears of a realisation's end by DrvDestroyFont.
#include "host/gdi/dc_text.h"
#include "host/gdi/driver_library.h"
#include "host/gdi/gdi_objects.h"
#include "host/gdi/printer_dc.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <atomic>

namespace host::internal {
namespace {

// IFIMETRICS of a TrueType face with its four names after the record, then, for a face of more
// than one charset, its charsets (at most 16) ending in DEFAULT_CHARSET.
std::vector<BYTE> TrueTypeMetrics(const FontFile& file)
{
    // The block is built in two passes: the total size is summed first, then a single allocation
    // is filled. Layout is the record, the four names, then the charset list, so the offsets
    // written below must follow the same order as the sums here.
    const FaceMetrics m = MetricsOf(file);
    // The full name goes in twice, as the face name and again as the unique name.
    const std::u16string names[] = {m.family, m.style, m.fullName, m.fullName};
    size_t size = sizeof(IFIMETRICS);
    for (const std::u16string& name : names)
        size += (name.size() + 1) * sizeof(WCHAR);
    // A list is written only for two or more charsets. Three charsets give four bytes with the
    // closing DEFAULT_CHARSET; a single one leaves the list empty and is told by jWinCharSet
    // alone.
    std::vector<BYTE> charsets(m.charsets.begin(), m.charsets.begin() + std::min<size_t>(m.charsets.size(), 16));
    if (charsets.size() > 1)
        charsets.push_back(DEFAULT_CHARSET);
    else
        charsets.clear();
    const size_t charsetsAt = size;
    size += charsets.size();
    // Zero filling matters: fields not set below read as 0, and a dpCharSets of 0 says there is no
    // charset list.
    std::vector<BYTE> block(size, 0);
    auto* ifi = reinterpret_cast<IFIMETRICS*>(block.data());
    ifi->cjThis = static_cast<ULONG>(size);
    // Offsets count bytes from the start of the block, not from the field. Each name takes its
    // length plus a NUL, so a family of five letters advances the offset by 12 bytes.
    PTRDIFF at = sizeof(IFIMETRICS);
    PTRDIFF* offsets[] = {&ifi->dpwszFamilyName, &ifi->dpwszStyleName, &ifi->dpwszFaceName, &ifi->dpwszUniqueName};
    for (size_t i = 0; i < 4; ++i) {
        *offsets[i] = at;
        std::memcpy(block.data() + at, names[i].c_str(), (names[i].size() + 1) * sizeof(WCHAR));
        at += static_cast<PTRDIFF>((names[i].size() + 1) * sizeof(WCHAR));
    }
    if (!charsets.empty()) {
        ifi->dpCharSets = static_cast<PTRDIFF>(charsetsAt);
        std::memcpy(block.data() + charsetsAt, charsets.data(), charsets.size());
    }
    ifi->jWinCharSet = m.charsets.empty() ? ANSI_CHARSET : m.charsets.front();
    ifi->jWinPitchAndFamily = static_cast<BYTE>(m.ffFamily | (m.fixedPitch ? FIXED_PITCH : VARIABLE_PITCH));
    ifi->usWinWeight = m.weight;
    ifi->flInfo = FM_INFO_TECH_TRUETYPE | FM_INFO_ARB_XFORMS | FM_INFO_RETURNS_OUTLINES | FM_INFO_RETURNS_BITMAPS |
                  FM_INFO_1BPP | FM_INFO_RIGHT_HANDED | (m.fixedPitch ? FM_INFO_CONSTANT_WIDTH : 0);
    // Regular is claimed only when neither of the other bits is: upright 400 gives REGULAR,
    // upright 700 gives BOLD alone, and upright 600 still counts as REGULAR because it is below
    // FW_BOLD.
    ifi->fsSelection = static_cast<USHORT>((m.italic ? FM_SEL_ITALIC : 0) | (m.weight >= FW_BOLD ? FM_SEL_BOLD : 0) |
                                           (!m.italic && m.weight < FW_BOLD ? FM_SEL_REGULAR : 0));
    ifi->fwdUnitsPerEm = static_cast<FWORD>(m.unitsPerEm);
    ifi->fwdWinAscender = static_cast<FWORD>(m.ascent);
    ifi->fwdWinDescender = static_cast<FWORD>(m.descent);
    ifi->fwdMacAscender = file.hheaAscender;
    ifi->fwdMacDescender = file.hheaDescender;
    ifi->fwdMacLineGap = file.hheaLineGap;
    ifi->fwdTypoAscender = file.hheaAscender;
    ifi->fwdTypoDescender = file.hheaDescender;
    ifi->fwdTypoLineGap = file.hheaLineGap;
    ifi->fwdAveCharWidth = static_cast<FWORD>(m.avgCharWidth);
    ifi->fwdMaxCharInc = static_cast<FWORD>(m.maxCharWidth);
    ifi->fwdCapHeight = file.capHeight;
    ifi->fwdXHeight = file.xHeight;
    ifi->fwdUnderscoreSize = file.underlineThickness;
    ifi->fwdUnderscorePosition = file.underlinePosition;
    ifi->fwdStrikeoutSize = file.strikeoutSize;
    ifi->fwdStrikeoutPosition = file.strikeoutPosition;
    ifi->chFirstChar = 0x20;
    ifi->chLastChar = 0xFF;
    ifi->chDefaultChar = 0x1F;
    ifi->chBreakChar = 0x20;
    ifi->wcFirstChar = m.firstChar;
    ifi->wcLastChar = m.lastChar;
    ifi->wcDefaultChar = m.defaultChar;
    ifi->wcBreakChar = m.breakChar;
    ifi->ptlBaseline = POINTL{1, 0};
    ifi->ptlAspect = POINTL{1, 1};
    ifi->ptlCaret = POINTL{0, 1};
    // Here y grows upwards, so the positive descent is negated: ascent 900, descent 200 and widest
    // character 1000 give {0, 900, 1000, -200}.
    ifi->rclFontBox = RECTL{0, m.ascent, m.maxCharWidth, -m.descent};
    return block;
}

// Serves the engine's font queries from a FreeType instance at its realised size. Glyph handles
// are the face's own glyph indices, so GlyphHandles, AllGlyphHandles, GlyphData and GlyphBits
// speak of the same numbers without a translation table.
class TrueTypeSource : public host::FontSource {
public:
    // The instance must not be null, since its file is read at once. The metrics are built from
    // instance_, not from the moved-out parameter, which relies on instance_ being declared before
    // metrics_.
    explicit TrueTypeSource(std::shared_ptr<FontInstance> instance)
        : instance_(std::move(instance)), metrics_(TrueTypeMetrics(instance_->File()))
    {
    }
    // Points into metrics_, so it is valid as long as this source lives.
    const IFIMETRICS* Metrics() override { return reinterpret_cast<const IFIMETRICS*>(metrics_.data()); }
    bool GlyphData(HGLYPH hg, GLYPHDATA* data) override
    {
        host::GlyphImage image;
        // The range test comes first, so an index past the last glyph does not reach the
        // rasteriser. On failure the caller's data is left untouched.
        if (hg >= instance_->GlyphCount() || !instance_->Image(hg, &image))
            return false;
        const LONG advance = instance_->Advance(hg);
        *data = GLYPHDATA{};
        data->hg = hg;
        // The fx fields are 28.4 fixed point, hence the factor 16: an advance of 10 pixels is
        // stored as 160.
        data->fxD = advance * 16;
        data->fxA = image.origin.x * 16;
        // The far edge of the ink is its origin plus its width: origin 1 and width 7 give 8
        // pixels, stored as 128.
        data->fxAB = (image.origin.x + image.size.cx) * 16;
        data->fxInkTop = image.origin.y * 16;
        data->fxInkBottom = (image.origin.y + image.size.cy) * 16;
        // The same box in whole pixels, with right and bottom exclusive.
        data->rclInk = RECTL{image.origin.x, image.origin.y, image.origin.x + image.size.cx,
                             image.origin.y + image.size.cy};
        // ptqD is 32.32 fixed point, so whole pixels go in the upper 32 bits.
        data->ptqD.x = static_cast<LONGLONG>(advance) << 32;
        return true;
    }
    bool GlyphBits(HGLYPH hg, host::GlyphImage* image) override
    {
        return hg < instance_->GlyphCount() && instance_->Image(hg, image);
    }
    void GlyphHandles(const WCHAR* text, ULONG count, HGLYPH* handles) override
    {
        // Exactly one handle is written per UTF-16 unit, so the caller's array must hold count
        // entries.
        for (ULONG i = 0; i < count; ++i)
            handles[i] = instance_->GlyphIndex(text[i]);
    }
    ULONG AllGlyphHandles(HGLYPH* handles) override
    {
        const ULONG count = instance_->GlyphCount();
        // With a null array the loop does not run and only the count comes back, which lets a
        // caller size its buffer before a second call.
        for (ULONG i = 0; handles != nullptr && i < count; ++i)
            handles[i] = i;
        return count;
    }
    const void* TrueTypeFile(ULONG* size) override
    {
        const std::vector<BYTE>* bytes = FontFileBytes(instance_->File());
        // The size is written even when there are no bytes, so the caller does not read a stale
        // length next to the null pointer.
        if (size != nullptr)
            *size = bytes != nullptr ? static_cast<ULONG>(bytes->size()) : 0;
        return bytes != nullptr && !bytes->empty() ? bytes->data() : nullptr;
    }

private:
    // Keeps the FreeType instance alive for as long as the font object can ask for glyphs.
    std::shared_ptr<FontInstance> instance_;
    std::vector<BYTE> metrics_;
};

// A device font as the engine knows it: the driver's metrics and glyph set; the driver draws it.
class DeviceSource : public host::FontSource {
public:
    // Copies the candidate; its shared pointers keep the metrics block and glyph set alive even
    // after ReleaseFontRealizations clears the DC's list of device fonts.
    explicit DeviceSource(const FontCandidate& font) : font_(font) {}
    const IFIMETRICS* Metrics() override
    {
        return font_.ifi != nullptr ? reinterpret_cast<const IFIMETRICS*>(font_.ifi->data()) : nullptr;
    }
    // The engine has neither measures nor bits for a device glyph, so both glyph queries report
    // failure.
    bool GlyphData(HGLYPH, GLYPHDATA*) override { return false; }
    bool GlyphBits(HGLYPH, host::GlyphImage*) override { return false; }
    void GlyphHandles(const WCHAR* text, ULONG count, HGLYPH* handles) override
    {
        for (ULONG i = 0; i < count; ++i) {
            // Without a glyph set the iterator is only a placeholder; the null test on the next
            // line comes first, so it is not compared.
            auto at = font_.glyphSet != nullptr ? font_.glyphSet->find(text[i]) : decltype(font_.glyphSet->end()){};
            // A character outside the glyph set gets handle 0.
            handles[i] = font_.glyphSet != nullptr && at != font_.glyphSet->end() ? at->second : 0;
        }
    }
    ULONG AllGlyphHandles(HGLYPH* handles) override
    {
        if (font_.glyphSet == nullptr)
            return 0;
        ULONG count = 0;
        // One entry is given per character, in character order, so a glyph shared by two
        // characters appears twice. The count is reached the same way with or without an array.
        for (const auto& [c, hg] : *font_.glyphSet) {
            if (handles != nullptr)
                handles[count] = hg;
            ++count;
        }
        return count;
    }

private:
    FontCandidate font_;
};

// Atomic because DCs on different threads may realise fonts at once; the first realisation gets 1,
// the next 2.
std::atomic<ULONG> g_nextUniq{1};  // one value per realisation, across DCs

}  // namespace

// The driver is told before the FONTOBJ is freed, since it may still look at it to release what it
// keeps for the font. destroy is null if the driver has no such entry or ReleaseFontRealizations
// has already dealt with this object.
RealizedFontObject::~RealizedFontObject()
{
    if (destroy != nullptr) {
        LogDdiCall("DrvDestroyFont");
        destroy(pfo);
    }
    host::DeleteFontObject(pfo);
}

// The notional-to-device transform (row vectors, y down in both spaces), turned counter-clockwise on
// the page by the escapement: the baseline runs along (cos, -sin).
XFORML FontTransform(const RealizedFont& font)
{
    // At least 1, so a face with no units per em cannot cause a division by zero.
    const double upem = std::max<LONG>(1, font.font.metrics.unitsPerEm);
    // Device pixels per notional unit: an em height of 50 on a face of 1000 units gives 0.05.
    const double sy = font.emHeight / upem;
    // A width of 0 takes the height's scale, keeping the face's natural proportions.
    const double sx = (font.emWidth > 0 ? font.emWidth : font.emHeight) / upem;
    // Tenths of a degree to radians: 900 becomes a quarter turn.
    const double angle = font.escapement * M_PI / 1800.0;
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    // For an escapement of 900 the cosine is about 0 and the sine 1, so a step along the baseline
    // maps to (0, -sx), straight up the page.
    return XFORML{static_cast<FLOATL>(c * sx), static_cast<FLOATL>(-s * sx), static_cast<FLOATL>(s * sy),
                  static_cast<FLOATL>(c * sy), 0.0f, 0.0f};
}

// Fills a FontRequest, has the engine make the FONTOBJ from it, then asks the driver how it wants
// the glyphs. Returns null if the engine makes no FONTOBJ. The caller owns the result; the DC only
// remembers it weakly.
std::shared_ptr<RealizedFontObject> MakeFontObject(PrinterDc& dc, const RealizedFont& font)
{
    host::FontRequest request;
    FONTOBJ& fo = request.fo;
    fo.iUniq = g_nextUniq++;
    fo.iFace = font.font.device ? font.font.iFace : 0;
    fo.flFontType = (font.font.device ? FO_TYPE_DEVICE : FO_TYPE_TRUETYPE) | (font.simBold ? FO_SIM_BOLD : 0) |
                    (font.simItalic ? FO_SIM_ITALIC : 0);
    // TrueType faces carry the file's identifier in both fields, so realisations of one file at
    // different sizes share it while iUniq differs.
    if (!font.font.device && font.font.file != nullptr) {
        fo.iTTUniq = font.font.file->uniq;
        fo.iFile = font.font.file->uniq;
    }
    fo.sizLogResPpi = SIZE{static_cast<LONG>(dc.pdev.gdiInfo.ulLogPixelsX), static_cast<LONG>(dc.pdev.gdiInfo.ulLogPixelsY)};
    fo.ulStyleSize = 0;
    // Clamped before the cast, as a negative width would turn into a huge unsigned one.
    fo.cxMax = static_cast<ULONG>(std::max<LONG>(0, font.tm.tmMaxCharWidth));
    request.xform = FontTransform(font);
    // The source stays empty for a TrueType face without an instance, because TrueTypeSource could
    // not be built on a null one.
    if (font.font.device)
        request.source = std::make_shared<DeviceSource>(font.font);
    else if (font.instance != nullptr)
        request.source = std::make_shared<TrueTypeSource>(font.instance);
    auto object = std::make_shared<RealizedFontObject>();
    object->pfo = host::CreateFontObject(std::move(request));
    if (object->pfo == nullptr)
        return nullptr;
    // Remembered so that ReleaseFontRealizations can tell whether this object belongs to the PDEV
    // being given up.
    object->dhpdev = dc.pdev.dhpdev;
    object->destroy = dc.library->entries.destroyFont;
    // Glyph bits are the mode for a driver without DrvGetGlyphMode. The query needs the finished
    // FONTOBJ, so it comes after CreateFontObject.
    object->glyphMode = FO_GLYPHBITS;
    if (dc.library->entries.getGlyphMode != nullptr) {
        LogDdiCall("DrvGetGlyphMode");
        object->glyphMode = dc.library->entries.getGlyphMode(dc.pdev.dhpdev, object->pfo);
    }
    // Dropping dead entries on each addition keeps the list from growing with every font the DC
    // has used.
    std::erase_if(dc.draw.fontObjects, [](const auto& weak) { return weak.expired(); });
    dc.draw.fontObjects.push_back(object);
    return object;
}

// Ends the driver's part in the DC's realisations. It has to run while the PDEV and the driver's
// entry points are still valid, because DrvDestroyFont is called from here.
void ReleaseFontRealizations(PrinterDc& dc)
{
    DrawingState& state = dc.draw;
    for (const std::weak_ptr<RealizedFontObject>& weak : state.fontObjects) {
        // The locked pointer holds the object through the driver call; one that has already died
        // told the driver in its destructor.
        if (std::shared_ptr<RealizedFontObject> object = weak.lock()) {
            // A realisation made for another PDEV is not reported to the driver here.
            if (object->destroy != nullptr && object->dhpdev == dc.pdev.dhpdev) {
                LogDdiCall("DrvDestroyFont");
                object->destroy(object->pfo);
            }
            // Whoever still holds the object can keep it: its destructor then only frees the
            // FONTOBJ, and the driver does not hear of the same font twice.
            object->destroy = nullptr;  // its PDEV goes: nothing is told of it again
        }
    }
    state.fontObjects.clear();
    // The current realisation and the device font list came from the same PDEV, so they are
    // dropped with it.
    state.realized = nullptr;
    state.realizedFont = nullptr;
    state.deviceFonts.clear();
    state.deviceFontsPdev = nullptr;
}

}  // namespace host::internal
