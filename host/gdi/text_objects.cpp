// The engine's string and font objects and the services a driver calls on them.
#include "host/gdi/text_objects.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_set>

#include "host/base/fault_site.h"

namespace {

using namespace host::internal;

// Gives a driver STROBJ and FONTOBJ pointers that are really the first members of larger host
// objects. Creation registers an object's address in a set, each service looks its pointer up
// there before using it, and deletion unregisters it before freeing. Glyphs are fetched from the
// font source on first use and cached in the font, so pointers to them hold until the font is
// deleted. The lock covers the two sets but not the objects' contents, so callers must not delete
// an object while another thread is using it.
std::mutex g_textLock;
std::unordered_set<const HostFontobj*> g_fonts;    // guarded by g_textLock
std::unordered_set<const HostStrobj*> g_strings;   // guarded by g_textLock

// Fills pgdf of each position in FO_GLYPHBITS mode; a glyph without bits keeps NULL.
void AttachGlyphBits(HostStrobj* string, GLYPHPOS* first, ULONG count)
{
    for (ULONG i = 0; i < count; ++i) {
        CachedGlyph* glyph = string->font != nullptr ? GlyphOf(string->font, first[i].hg, true) : nullptr;
        // The pointer leads into the font's cache, which is why the font has to outlive the
        // string.
        first[i].pgdf = glyph != nullptr && glyph->hasBits ? &glyph->def : nullptr;
    }
}

// Serves both enumeration calls. TRUE means more glyphs follow, so the last batch comes with FALSE
// and a count that still has to be drawn: 5 glyphs in batches of 2 give 2 with TRUE, 2 with TRUE,
// then 1 with FALSE.
BOOL EnumBatch(STROBJ* pstro, ULONG* pc, PGLYPHPOS* ppgpos, bool withBits)
{
    HostStrobj* string = StrobjOf(pstro);
    // Outputs are cleared before the checks, so a failed call leaves no stale count or pointer.
    if (pc != nullptr)
        *pc = 0;
    if (ppgpos != nullptr)
        *ppgpos = nullptr;
    if (string == nullptr || pc == nullptr || ppgpos == nullptr)
        return FALSE;
    const auto total = static_cast<ULONG>(string->glyphs.size());
    // next plays no part here: each call hands out the full array again, even without a restart.
    if (string->batch == 0) {  // the whole array at once, no more after it
        if (withBits && string->glyphMode == FO_GLYPHBITS)
            AttachGlyphBits(string, string->glyphs.data(), total);
        *pc = total;
        *ppgpos = total != 0 ? string->glyphs.data() : nullptr;
        return FALSE;
    }
    // The inner min keeps the unsigned subtraction from wrapping. A call after the end gives count
    // 0, a NULL pointer and FALSE.
    const ULONG count = std::min(string->batch, total - std::min(string->next, total));
    // The window is refilled in place, so a batch's positions are good only until the next
    // enumeration call.
    string->window.assign(string->glyphs.begin() + string->next, string->glyphs.begin() + string->next + count);
    for (GLYPHPOS& pos : string->window)
        pos.pgdf = nullptr;
    if (withBits && string->glyphMode == FO_GLYPHBITS)
        AttachGlyphBits(string, string->window.data(), count);
    string->next += count;
    *pc = count;
    *ppgpos = count != 0 ? string->window.data() : nullptr;
    return string->next < total ? TRUE : FALSE;
}

// GLYPHBITS needs its rows right after the 16-byte header.
void StoreBits(CachedGlyph* glyph, const host::GlyphImage& image)
{
    // Rows are padded to whole bytes: a width of 10 takes (10 + 7) / 8 = 2 bytes, so 12 rows take
    // 24. Negative sizes count as 0.
    const size_t rowBytes = (static_cast<size_t>(std::max<LONG>(image.size.cx, 0)) + 7) / 8;
    const size_t bytes = rowBytes * static_cast<size_t>(std::max<LONG>(image.size.cy, 0));
    // At least a whole GLYPHBITS is allocated, even for an empty image, and the zero fill stands
    // in for rows the source did not supply.
    glyph->storage.assign(std::max(sizeof(GLYPHBITS), offsetof(GLYPHBITS, aj) + bytes), 0);
    auto* bits = reinterpret_cast<GLYPHBITS*>(glyph->storage.data());
    bits->ptlOrigin = image.origin;
    bits->sizlBitmap = image.size;
    // The smaller size bounds both the read from the image and the write into storage.
    std::memcpy(bits->aj, image.bits.data(), std::min(bytes, image.bits.size()));
    // def now points into storage, which must not be resized while a driver may hold the pointer.
    glyph->def.pgb = bits;
    glyph->hasBits = true;
}

}  // namespace

namespace host::internal {

HostFontobj* FontobjOf(FONTOBJ* pfo)
{
    auto* font = reinterpret_cast<HostFontobj*>(pfo);  // fo is the first member
    // Taken here and not recursive, so no caller may already hold g_textLock. The pointer is
    // compared with the set without being read through.
    std::lock_guard lock(g_textLock);
    return pfo != nullptr && g_fonts.count(font) != 0 ? font : nullptr;
}

HostStrobj* StrobjOf(STROBJ* pstro)
{
    auto* string = reinterpret_cast<HostStrobj*>(pstro);  // so is the first member
    std::lock_guard lock(g_textLock);
    return pstro != nullptr && g_strings.count(string) != 0 ? string : nullptr;
}

// Fills the cache in two stages: metrics at the first request, bits when first asked for. A
// failure of either is not remembered, so the source is asked again next time. Even with withBits
// the result may lack an image, so callers must test hasBits.
CachedGlyph* GlyphOf(HostFontobj* font, HGLYPH hg, bool withBits)
{
    if (font == nullptr || font->source == nullptr)
        return nullptr;
    auto found = font->glyphs.find(hg);
    CachedGlyph* glyph = found != font->glyphs.end() ? found->second.get() : nullptr;
    if (glyph == nullptr) {
        auto made = std::make_unique<CachedGlyph>();
        if (!font->source->GlyphData(hg, &made->data))
            return nullptr;
        made->data.hg = hg;
        // Taken before the move; the map then owns the glyph, whose heap address stays the same as
        // the map grows.
        glyph = made.get();
        font->glyphs.emplace(hg, std::move(made));
    }
    if (withBits && !glyph->hasBits) {
        GlyphImage image;
        if (font->source->GlyphBits(hg, &image))
            StoreBits(glyph, image);
    }
    // Once an image is stored, metrics-only requests get it in gdf too; until then gdf is zero.
    glyph->data.gdf = glyph->hasBits ? glyph->def : GLYPHDEF{};
    return glyph;
}

}  // namespace host::internal

namespace host {

__attribute__((visibility("default"))) FONTOBJ* CreateFontObject(FontRequest request)
{
    auto font = std::unique_ptr<HostFontobj>(new (std::nothrow) HostFontobj);
    if (font == nullptr)
        return nullptr;
    font->fo = request.fo;
    font->source = std::move(request.source);
    if (request.hasXform) {
        font->xform = MakeXform(request.xform);
        if (font->xform == nullptr)
            return nullptr;
    }
    std::lock_guard lock(g_textLock);
    // Inserted while the unique_ptr still owns the font, so a throwing insert doesn't leak it.
    g_fonts.insert(font.get());
    return &font.release()->fo;
}

__attribute__((visibility("default"))) void DeleteFontObject(FONTOBJ* pfo)
{
    HostFontobj* font = host::internal::FontobjOf(pfo);
    if (font == nullptr)
        return;
    {
        // Unregistering first means no later lookup can find the font. The delete runs outside the
        // lock because it may drop the last reference to the source and run its destructor.
        std::lock_guard lock(g_textLock);
        g_fonts.erase(font);
    }
    delete font;
}

__attribute__((visibility("default"))) STROBJ* CreateStringObject(StringRequest request, FONTOBJ* pfo)
{
    auto string = std::unique_ptr<HostStrobj>(new (std::nothrow) HostStrobj);
    if (string == nullptr)
        return nullptr;
    string->text = std::move(request.text);
    string->glyphs = std::move(request.glyphs);
    // The text decides the count: 5 characters with 3 positions get two zeroed ones added, and
    // with 7 the last two are dropped.
    string->glyphs.resize(string->text.size(), GLYPHPOS{});
    for (GLYPHPOS& pos : string->glyphs)
        pos.pgdf = nullptr;
    // A pointer that is not a live font gives NULL, and the string is still made, without glyph
    // images.
    string->font = host::internal::FontobjOf(pfo);
    string->codePage = request.codePage;
    string->batch = request.batch;
    string->glyphMode = request.glyphMode;
    STROBJ& so = string->so;
    so.cGlyphs = static_cast<ULONG>(string->glyphs.size());
    so.flAccel = request.flAccel;
    so.ulCharInc = request.ulCharInc;
    so.rclBkGround = request.rclBkGround;
    // Taken after the text has moved into the object, since a short string's characters lie inside
    // the string object itself.
    so.pwszOrg = reinterpret_cast<LPWSTR>(string->text.data());
    if (string->batch == 0) {
        if (string->glyphMode == FO_GLYPHBITS)
            AttachGlyphBits(string.get(), string->glyphs.data(), so.cGlyphs);
        so.pgp = so.cGlyphs != 0 ? string->glyphs.data() : nullptr;
    }
    std::lock_guard lock(g_textLock);
    g_strings.insert(string.get());
    return &string.release()->so;
}

__attribute__((visibility("default"))) void DeleteStringObject(STROBJ* pstro)
{
    HostStrobj* string = host::internal::StrobjOf(pstro);
    if (string == nullptr)
        return;
    {
        std::lock_guard lock(g_textLock);
        g_strings.erase(string);
    }
    delete string;
}

}  // namespace host

// Needed before a second pass over a batched string, as reaching the end does not rewind it.
WINHOSTAPI VOID APIENTRY STROBJ_vEnumStart(STROBJ* pstro)
{
    HOST_FAULT_SITE("STROBJ_vEnumStart");
    if (HostStrobj* string = StrobjOf(pstro))
        string->next = 0;
}

WINHOSTAPI BOOL APIENTRY STROBJ_bEnum(STROBJ* pstro, ULONG* pc, PGLYPHPOS* ppgpos)
{
    HOST_FAULT_SITE("STROBJ_bEnum");
    return EnumBatch(pstro, pc, ppgpos, true);
}

// Attaches no images, but an unbatched FO_GLYPHBITS string still shows the pgdf values set at its
// creation.
WINHOSTAPI BOOL APIENTRY STROBJ_bEnumPositionsOnly(STROBJ* pstro, ULONG* pc, PGLYPHPOS* ppgpos)
{
    HOST_FAULT_SITE("STROBJ_bEnumPositionsOnly");
    return EnumBatch(pstro, pc, ppgpos, false);
}

WINHOSTAPI DWORD APIENTRY STROBJ_dwGetCodePage(STROBJ* pstro)
{
    HOST_FAULT_SITE("STROBJ_dwGetCodePage");
    HostStrobj* string = StrobjOf(pstro);
    return string != nullptr ? string->codePage : 0;
}

WINHOSTAPI ULONG APIENTRY FONTOBJ_cGetGlyphs(FONTOBJ* pfo, ULONG iMode, ULONG cGlyph, HGLYPH* phg, PVOID* ppvGlyph)
{
    HOST_FAULT_SITE("FONTOBJ_cGetGlyphs");
    HostFontobj* font = FontobjOf(pfo);
    if (ppvGlyph != nullptr)
        *ppvGlyph = nullptr;
    // One glyph a call, as the engine serves it; outlines are not served.
    if (font == nullptr || phg == nullptr || ppvGlyph == nullptr || cGlyph != 1 ||
        (iMode != FO_GLYPHBITS && iMode != FO_HGLYPHS))
        return 0;
    // Both modes hand out the cached GLYPHDATA; FO_GLYPHBITS also requires that the source could
    // draw the glyph.
    CachedGlyph* glyph = GlyphOf(font, *phg, iMode == FO_GLYPHBITS);
    if (glyph == nullptr || (iMode == FO_GLYPHBITS && !glyph->hasBits))
        return 0;
    *ppvGlyph = &glyph->data;
    return 1;
}

// No buffer size is passed, so phg must have room for the count that a call with NULL returns.
WINHOSTAPI ULONG APIENTRY FONTOBJ_cGetAllGlyphHandles(FONTOBJ* pfo, HGLYPH* phg)
{
    HOST_FAULT_SITE("FONTOBJ_cGetAllGlyphHandles");
    HostFontobj* font = FontobjOf(pfo);
    if (font == nullptr || font->source == nullptr)
        return 0;
    return font->source->AllGlyphHandles(phg);
}

WINHOSTAPI XFORMOBJ* APIENTRY FONTOBJ_pxoGetXform(FONTOBJ* pfo)
{
    HOST_FAULT_SITE("FONTOBJ_pxoGetXform");
    HostFontobj* font = FontobjOf(pfo);
    return font != nullptr && font->xform != nullptr ? &font->xform->xo : nullptr;
}

WINHOSTAPI PIFIMETRICS APIENTRY FONTOBJ_pifi(FONTOBJ* pfo)
{
    HOST_FAULT_SITE("FONTOBJ_pifi");
    HostFontobj* font = FontobjOf(pfo);
    if (font == nullptr || font->source == nullptr)
        return nullptr;
    return const_cast<PIFIMETRICS>(font->source->Metrics());
}

WINHOSTAPI PVOID APIENTRY FONTOBJ_pvTrueTypeFontFile(FONTOBJ* pfo, ULONG* pcjFile)
{
    HOST_FAULT_SITE("FONTOBJ_pvTrueTypeFontFile");
    if (pcjFile != nullptr)
        *pcjFile = 0;
    HostFontobj* font = FontobjOf(pfo);
    if (font == nullptr || font->source == nullptr || (font->fo.flFontType & FO_TYPE_TRUETYPE) == 0)
        return nullptr;
    ULONG size = 0;
    const void* file = font->source->TrueTypeFile(&size);
    if (file != nullptr && pcjFile != nullptr)
        *pcjFile = size;
    return const_cast<PVOID>(file);
}

WINHOSTAPI VOID APIENTRY FONTOBJ_vGetInfo(FONTOBJ* pfo, ULONG cjSize, FONTINFO* pfi)
{
    HOST_FAULT_SITE("FONTOBJ_vGetInfo");
    HostFontobj* font = FontobjOf(pfo);
    if (font == nullptr || pfi == nullptr)
        return;
    FONTINFO info{};
    info.cjThis = sizeof(FONTINFO);
    info.flCaps = (font->fo.flFontType & FO_TYPE_DEVICE) != 0 ? FO_DEVICE_FONT : 0;
    info.cGlyphsSupported = font->source != nullptr ? font->source->AllGlyphHandles(nullptr) : 0;
    // A smaller cjSize gets just the leading fields, while cjThis still states the full size.
    std::memcpy(pfi, &info, std::min<size_t>(cjSize, sizeof(info)));
}
