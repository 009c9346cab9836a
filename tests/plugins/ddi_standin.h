// A rendering library stand-in for the host's GDI tests: its drawing entries record what GDI
// hands them (paths, clips, brushes, line attributes, mixes) and answer as the test configured.
// The test loads it first, configures it through DdiStandInConfigure, then makes a printer DC.
#pragma once
#include <windows.h>
#include <winddi.h>

#include <optional>
#include <string>
#include <vector>

#include "host/testing.h"

namespace ddi_standin {

constexpr FLONG kDrawingHooks = HOOK_BITBLT | HOOK_STROKEPATH | HOOK_FILLPATH | HOOK_STROKEANDFILLPATH;
constexpr FLONG kImageHooks = HOOK_COPYBITS | HOOK_STRETCHBLT | HOOK_STRETCHBLTROP;
constexpr FLONG kAllCaps = GCAPS_BEZIERS | GCAPS_GEOMETRICWIDE | GCAPS_ALTERNATEFILL | GCAPS_WINDINGFILL;

// A device font the stand-in offers: a fixed- or variable-pitch face of 1000 units to the em whose
// glyphs run from `first` to `last`, each handle its character plus 0x100, each glyph as wide as
// `width` units (`narrow` for 'i' and 'l' of a variable-pitch face).
struct DeviceFont {
    std::u16string face;
    BYTE charset = ANSI_CHARSET;
    BYTE pitchAndFamily = FIXED_PITCH | FF_MODERN;
    USHORT weight = FW_NORMAL;
    bool italic = false;
    SHORT width = 600;
    SHORT narrow = 600;
    WCHAR first = 0x20;
    WCHAR last = 0x7E;
};
constexpr HGLYPH kGlyphBase = 0x100;

struct Config {
    FLONG hooks = kDrawingHooks;
    FLONG caps = kAllCaps;
    LONG width = 1000;       // the page in pixels
    LONG height = 800;
    LONG bandHeight = 0;     // non-zero: a banding bitmap surface of this height
    LONG xStyleStep = 0;     // GDIINFO's style steps (0: none given)
    LONG yStyleStep = 0;
    LONG denStyleStep = 0;
    ULONG paletteMode = PAL_RGB;
    bool drawingEntries = true;   // false: DrvEnableDriver gives no drawing entries (GDI's defaults stand)
    // Answers of the drawing entries (TRUE, FALSE or DDI_ERROR).
    BOOL strokeResult = TRUE;
    BOOL fillResult = TRUE;
    BOOL strokeAndFillResult = TRUE;
    BOOL bitBltResult = TRUE;
    BOOL copyBitsResult = TRUE;
    BOOL stretchResult = TRUE;    // DrvStretchBlt and DrvStretchBltROP
    BOOL realizeResult = TRUE;
    bool declineCurves = false;   // answer FALSE for a path that holds Beziers
    bool realizeBrushes = true;   // ask BRUSHOBJ_pvGetRbrush for every pattern brush
    ULONG clipBatch = 2;          // rectangles in the buffer given to CLIPOBJ_bEnum
    // Text: with HOOK_TEXTOUT among the hooks, DrvTextOut records and answers textResult.
    std::vector<DeviceFont> deviceFonts;
    bool fontsCountedLater = false;   // DEVINFO cFonts -1: GDI asks DrvQueryFont(iFace 0)
    BOOL textResult = TRUE;
    bool advanceWidths = true;        // false: DrvQueryAdvanceWidths declines (GDI asks DrvQueryFontData)
};

struct Call {
    std::string name;
    POINTL band{0, 0};              // the band being drawn on a banding surface
    SURFOBJ* surface = nullptr;
    // the path
    FLONG pathFlags = 0;
    ULONG curves = 0;
    std::vector<host::PathBatch> path;
    RECTFX bounds{};
    // the clip (NULL: none given)
    bool hasClip = false;
    BYTE dComplexity = 0;
    BYTE fComplexity = 0;
    BYTE mode = 0;
    RECTL clipBounds{};
    ULONG clipCount = 0;             // CLIPOBJ_cEnumStart's answer (bAll FALSE, CD_ANY)
    std::vector<ULONG> clipBatches;  // rectangles of each CLIPOBJ_bEnum
    std::vector<RECTL> clipRects;
    // brushes: iSolidColor, BRUSHOBJ_ulGetBrushColor and the realisation (stroke or only brush first)
    bool brushGiven = false;
    ULONG brushColor = 0;
    ULONG brushRgb = 0;
    PVOID brushRealization = nullptr;
    ULONG fillColor = 0;
    PVOID fillRealization = nullptr;
    std::optional<LINEATTRS> line;
    std::vector<FLOAT_LONG> style;
    ULONG xformKind = DDI_ERROR;     // XFORMOBJ_iGetXform; DDI_ERROR without one
    ULONG mix = 0;                   // MIX, or ROP4 of DrvBitBlt
    FLONG options = 0;
    RECTL target{};                  // DrvStretchBlt's may run backwards
    std::optional<POINTL> brushOrigin;
    // the source of a blit: its surface, the point or rectangle read, and XLATEOBJ_iXlate of the
    // pixels of the rectangle's top row and left column (up to 16 each, from its top-left)
    SURFOBJ* source = nullptr;
    ULONG sourceFormat = 0;
    SIZEL sourceSize{};
    std::optional<POINTL> sourcePoint;
    std::optional<RECTL> sourceRect;
    std::vector<ULONG> sourceRow;
    std::vector<ULONG> sourceColumn;
    bool maskGiven = false;
    std::optional<POINTL> maskPoint;
    ULONG stretchMode = 0;
    bool colorAdjustment = false;
    // DrvRealizeBrush
    ULONG hatch = 0;
    SIZEL patternSize{};
    ULONG patternFormat = 0;
    std::vector<BYTE> patternRows;  // the first byte of each row, from the top
    std::vector<BYTE> maskRows;
    std::vector<ULONG> xlate;       // XLATEOBJ_iXlate of indices 0 and 1
    // DrvTextOut: the STROBJ, the FONTOBJ and the boxes
    std::u16string text;
    std::vector<GLYPHPOS> glyphs;    // STROBJ_bEnum's, pgdf left out
    ULONG glyphBits = 0;             // positions that came with a GLYPHBITS
    FLONG accel = 0;
    ULONG charInc = 0;
    RECTL bkGround{};
    DWORD codePage = 0;
    ULONG iFace = 0;
    ULONG iUniq = 0;
    ULONG_PTR iTTUniq = 0;
    FLONG fontType = 0;
    XFORML fontXform{};
    ULONG trueTypeBytes = 0;         // FONTOBJ_pvTrueTypeFontFile's size
    std::string trueTypeTag;         // and its first four bytes
    ULONG allGlyphs = 0;             // FONTOBJ_cGetAllGlyphHandles's count
    bool allGlyphsInOrder = false;   // its handles are 0, 1, 2, ...
    POINTL firstBitsOrigin{};        // FONTOBJ_cGetGlyphs(FO_GLYPHBITS) of the first glyph
    SIZEL firstBitsSize{};
    std::u16string ifiFamily;        // FONTOBJ_pifi's family name
    std::optional<RECTL> opaque;
    ULONG opaqueColor = 0;
    std::vector<RECTL> extra;        // prclExtra up to its empty rectangle
};

// Exported procedures (C names): DdiStandInConfigure, DdiStandInCalls, DdiStandInReset.
using ConfigureProc = void (*)(const Config* config);
using CallsProc = const std::vector<Call>* (*)();
using ResetProc = void (*)();

}  // namespace ddi_standin
