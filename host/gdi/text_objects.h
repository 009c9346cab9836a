// The string and font objects GDI hands a driver's DrvTextOut: a FONTOBJ over a
// font source (what GDI knows of one realised font) and a STROBJ over the
// string's glyphs and positions. GDI's text calls fill them; tests build their own.
#pragma once
#include <windows.h>
#include <winddi.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/gdi/engine_colors.h"

namespace host {

// A glyph's 1-bit image: rows of (cx + 7) / 8 bytes, top row first; origin is the
// image's top-left relative to the character origin in pixels (y down).
struct GlyphImage {
    POINTL origin{};
    SIZEL size{};
    std::vector<BYTE> bits;
};

// One realised font (a face at the realisation's size and transform) as the
// engine reads it. Methods added later come with defaults, so sources keep building.
class FontSource {
public:
    virtual ~FontSource() = default;
    // The face's metrics; owned by the source, NULL when it has none.
    virtual const IFIMETRICS* Metrics() = 0;
    // Device-space metrics of a glyph (gdf is the engine's to set); false for an unknown handle.
    virtual bool GlyphData(HGLYPH hg, GLYPHDATA* data) = 0;
    // The glyph's image at the realisation; false when it cannot be drawn.
    virtual bool GlyphBits(HGLYPH hg, GlyphImage* image) = 0;
    // The glyph handle of each character (0 for a character the font lacks).
    virtual void GlyphHandles(const WCHAR* text, ULONG count, HGLYPH* handles) = 0;
    // Every glyph handle of the font into handles (NULL: only the count).
    virtual ULONG AllGlyphHandles(HGLYPH* handles) { return 0; }
    // The font file's bytes for a TrueType font; NULL otherwise.
    virtual const void* TrueTypeFile(ULONG* size)
    {
        if (size != nullptr)
            *size = 0;
        return nullptr;
    }
};

// What a FONTOBJ is made from.
struct FontRequest {
    FONTOBJ fo{};                                          // the fields as GDI sets them
    XFORML xform{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};      // notional space to device pixels
    std::shared_ptr<FontSource> source;                    // NULL: metrics and glyphs answer nothing
    bool hasXform = true;                                  // false: FONTOBJ_pxoGetXform gives NULL
};

// What a STROBJ is made from.
struct StringRequest {
    std::u16string text;            // one character per glyph
    std::vector<GLYPHPOS> glyphs;   // hg and ptl of each character (pgdf is the engine's)
    FLONG flAccel = SO_HORIZONTAL;
    ULONG ulCharInc = 0;
    RECTL rclBkGround{};
    DWORD codePage = 0;             // STROBJ_dwGetCodePage
    ULONG batch = 0;                // 0: pgp holds every position; n: pgp NULL, batches of n
    ULONG glyphMode = FO_HGLYPHS;   // FO_GLYPHBITS: STROBJ_bEnum sets each pgdf
};

// The engine's objects; NULL when out of memory. Each lives until its Delete.
FONTOBJ* CreateFontObject(FontRequest request);
void DeleteFontObject(FONTOBJ* pfo);
// A string written with pfo (which may be NULL; it must outlive the string).
STROBJ* CreateStringObject(StringRequest request, FONTOBJ* pfo);
void DeleteStringObject(STROBJ* pstro);

}  // namespace host

namespace host::internal {

struct CachedGlyph {
    GLYPHDATA data{};
    GLYPHDEF def{};
    std::vector<BYTE> storage;  // GLYPHBITS header and rows
    bool hasBits = false;
};

struct HostFontobj {
    FONTOBJ fo{};  // first member: a FONTOBJ* is the object's address
    OwnedXform xform;
    std::shared_ptr<FontSource> source;
    std::map<HGLYPH, std::unique_ptr<CachedGlyph>> glyphs;  // stable addresses for pgdf and cGetGlyphs
    std::vector<HGLYPH> allHandles;
};

struct HostStrobj {
    STROBJ so{};  // first member
    std::u16string text;
    std::vector<GLYPHPOS> glyphs;  // pgp when batch is 0
    std::vector<GLYPHPOS> window;  // the current batch when batch is not 0
    HostFontobj* font = nullptr;
    DWORD codePage = 0;
    ULONG batch = 0;
    ULONG glyphMode = FO_HGLYPHS;
    ULONG next = 0;  // first glyph of the next batch
};

HostFontobj* FontobjOf(FONTOBJ* pfo);   // NULL unless made by CreateFontObject and live
HostStrobj* StrobjOf(STROBJ* pstro);
// The glyph of hg with its bits (withBits) or metrics only; NULL when the source has none.
CachedGlyph* GlyphOf(HostFontobj* font, HGLYPH hg, bool withBits);

}  // namespace host::internal
