// Font records of the printer graphics DDI: what a driver tells GDI about its
// device fonts and what GDI hands the driver with each string. x64 layouts.
#pragma once
#include "winddi.h"

typedef SHORT FWORD;  // font design units
typedef SHORT FSHORT;
typedef LONG_PTR PTRDIFF;  // a byte offset from the start of the record that holds it

struct POINTE {
    FLOATL x;
    FLOATL y;
};
struct POINTQF {  // 32.32 fixed point
    LONGLONG x;
    LONGLONG y;
};
static_assert(sizeof(POINTE) == 8 && sizeof(POINTQF) == 16, "point records");

struct PANOSE {
    BYTE bFamilyType;
    BYTE bSerifStyle;
    BYTE bWeight;
    BYTE bProportion;
    BYTE bContrast;
    BYTE bStrokeVariation;
    BYTE bArmStyle;
    BYTE bLetterform;
    BYTE bMidline;
    BYTE bXHeight;
};
static_assert(sizeof(PANOSE) == 10, "PANOSE layout");

// A face's metrics as a font driver hands them to GDI; the strings follow the
// record, each reached by its dp* offset from the record's start.
struct IFIMETRICS {
    ULONG cjThis;       // the record, its strings and its IFIEXTRA
    ULONG cjIfiExtra;   // bytes of IFIEXTRA after the record; 0 for none
    PTRDIFF dpwszFamilyName;
    PTRDIFF dpwszStyleName;
    PTRDIFF dpwszFaceName;
    PTRDIFF dpwszUniqueName;
    PTRDIFF dpFontSim;  // FONTSIM, 0 when no simulations
    LONG lEmbedId;
    LONG lItalicAngle;
    LONG lCharBias;
    PTRDIFF dpCharSets;
    BYTE jWinCharSet;         // *_CHARSET
    BYTE jWinPitchAndFamily;  // FF_* | pitch bits (bit 0 set: fixed pitch)
    USHORT usWinWeight;       // FW_*
    ULONG flInfo;             // FM_INFO_*
    USHORT fsSelection;       // FM_SEL_*
    USHORT fsType;            // FM_TYPE_* / embedding
    FWORD fwdUnitsPerEm;
    FWORD fwdLowestPPEm;
    FWORD fwdWinAscender;
    FWORD fwdWinDescender;
    FWORD fwdMacAscender;
    FWORD fwdMacDescender;
    FWORD fwdMacLineGap;
    FWORD fwdTypoAscender;
    FWORD fwdTypoDescender;
    FWORD fwdTypoLineGap;
    FWORD fwdAveCharWidth;
    FWORD fwdMaxCharInc;
    FWORD fwdCapHeight;
    FWORD fwdXHeight;
    FWORD fwdSubscriptXSize;
    FWORD fwdSubscriptYSize;
    FWORD fwdSubscriptXOffset;
    FWORD fwdSubscriptYOffset;
    FWORD fwdSuperscriptXSize;
    FWORD fwdSuperscriptYSize;
    FWORD fwdSuperscriptXOffset;
    FWORD fwdSuperscriptYOffset;
    FWORD fwdUnderscoreSize;
    FWORD fwdUnderscorePosition;
    FWORD fwdStrikeoutSize;
    FWORD fwdStrikeoutPosition;
    BYTE chFirstChar;
    BYTE chLastChar;
    BYTE chDefaultChar;
    BYTE chBreakChar;
    WCHAR wcFirstChar;
    WCHAR wcLastChar;
    WCHAR wcDefaultChar;
    WCHAR wcBreakChar;
    POINTL ptlBaseline;
    POINTL ptlAspect;
    POINTL ptlCaret;
    RECTL rclFontBox;  // design units, y up
    BYTE achVendId[4];
    ULONG cKerningPairs;
    ULONG ulPanoseCulture;
    PANOSE panose;
    PVOID Align;
};
typedef IFIMETRICS* PIFIMETRICS;
static_assert(sizeof(IFIMETRICS) == 224 && offsetof(IFIMETRICS, dpCharSets) == 64 &&
                  offsetof(IFIMETRICS, jWinCharSet) == 72 && offsetof(IFIMETRICS, flInfo) == 76 &&
                  offsetof(IFIMETRICS, fwdUnitsPerEm) == 84 && offsetof(IFIMETRICS, fwdAveCharWidth) == 104 &&
                  offsetof(IFIMETRICS, fwdUnderscoreSize) == 128 && offsetof(IFIMETRICS, chFirstChar) == 136 &&
                  offsetof(IFIMETRICS, wcFirstChar) == 140 && offsetof(IFIMETRICS, ptlBaseline) == 148 &&
                  offsetof(IFIMETRICS, rclFontBox) == 172 && offsetof(IFIMETRICS, achVendId) == 188 &&
                  offsetof(IFIMETRICS, panose) == 200 && offsetof(IFIMETRICS, Align) == 216,
              "IFIMETRICS x64 layout");

struct IFIEXTRA {
    ULONG ulIdentifier;
    PTRDIFF dpFontSig;
    ULONG cig;  // glyphs of the font
    PTRDIFF dpDesignVector;
    PTRDIFF dpAxesInfoW;
    ULONG aulReserved[1];
};
static_assert(sizeof(IFIEXTRA) == 48 && offsetof(IFIEXTRA, cig) == 16 && offsetof(IFIEXTRA, aulReserved) == 40,
              "IFIEXTRA x64 layout");

struct FONTDIFF {
    BYTE jReserved1;
    BYTE jReserved2;
    BYTE jReserved3;
    BYTE bWeight;
    USHORT usWinWeight;
    FSHORT fsSelection;
    FWORD fwdAveCharWidth;
    FWORD fwdMaxCharInc;
    POINTL ptlCaret;
};
struct FONTSIM {
    PTRDIFF dpBold;
    PTRDIFF dpItalic;
    PTRDIFF dpBoldItalic;
};
static_assert(sizeof(FONTDIFF) == 20 && offsetof(FONTDIFF, ptlCaret) == 12 && sizeof(FONTSIM) == 24,
              "FONTDIFF x64 layout");

struct FD_KERNINGPAIR {
    WCHAR wcFirst;
    WCHAR wcSecond;
    FWORD fwdKern;
};
static_assert(sizeof(FD_KERNINGPAIR) == 6, "FD_KERNINGPAIR layout");

// Notional-to-device transform of a realised font (no translation).
struct FD_XFORM {
    FLOATL eXX;
    FLOATL eXY;
    FLOATL eYX;
    FLOATL eYY;
};
typedef FD_XFORM* PFD_XFORM;
static_assert(sizeof(FD_XFORM) == 16, "FD_XFORM layout");

// What DrvQueryFontData(QFD_MAXEXTENTS) writes for a realisation.
struct FD_DEVICEMETRICS {
    FLONG flRealizedType;  // FDM_TYPE_*
    POINTE pteBase;        // unit vector along the baseline
    POINTE pteSide;        // unit vector toward the ascender
    LONG lD;               // advance of every glyph of a fixed-pitch font, else 0
    FIX fxMaxAscender;
    FIX fxMaxDescender;
    POINTL ptlUnderline1;
    POINTL ptlStrikeOut;
    POINTL ptlULThickness;
    POINTL ptlSOThickness;
    ULONG cxMax;
    ULONG cyMax;
    ULONG cjGlyphMax;
    FD_XFORM fdxQuantized;
    LONG lNonLinearExtLeading;
    LONG lNonLinearIntLeading;
    LONG lNonLinearMaxCharWidth;
    LONG lNonLinearAvgCharWidth;
    LONG lMinA;
    LONG lMinC;
    LONG lMinD;
    LONG alReserved[1];
};
static_assert(sizeof(FD_DEVICEMETRICS) == 124 && offsetof(FD_DEVICEMETRICS, lD) == 20 &&
                  offsetof(FD_DEVICEMETRICS, ptlUnderline1) == 32 && offsetof(FD_DEVICEMETRICS, cxMax) == 64 &&
                  offsetof(FD_DEVICEMETRICS, fdxQuantized) == 76 &&
                  offsetof(FD_DEVICEMETRICS, lNonLinearExtLeading) == 92,
              "FD_DEVICEMETRICS layout");

// One glyph's 1-bit image: rows of ((cx + 7) / 8) bytes, top row first; the
// origin is the image's top-left relative to the character origin, in pixels.
struct GLYPHBITS {
    POINTL ptlOrigin;
    SIZEL sizlBitmap;
    BYTE aj[1];
};
static_assert(sizeof(GLYPHBITS) == 20 && offsetof(GLYPHBITS, aj) == 16, "GLYPHBITS layout");

union GLYPHDEF {
    GLYPHBITS* pgb;
    PATHOBJ* ppo;
};
static_assert(sizeof(GLYPHDEF) == 8, "GLYPHDEF x64 layout");

struct GLYPHPOS {
    HGLYPH hg;
    GLYPHDEF* pgdf;  // set by STROBJ_bEnum in FO_GLYPHBITS mode; NULL otherwise
    POINTL ptl;      // the character origin in device pixels
};
typedef GLYPHPOS* PGLYPHPOS;
static_assert(sizeof(GLYPHPOS) == 24 && offsetof(GLYPHPOS, pgdf) == 8 && offsetof(GLYPHPOS, ptl) == 16,
              "GLYPHPOS x64 layout");

struct GLYPHDATA {
    GLYPHDEF gdf;
    HGLYPH hg;
    FIX fxD;  // advance along the baseline (28.4)
    FIX fxA;  // pre-bearing
    FIX fxAB;
    FIX fxInkTop;
    FIX fxInkBottom;
    RECTL rclInk;
    POINTQF ptqD;  // advance vector
};
static_assert(sizeof(GLYPHDATA) == 64 && offsetof(GLYPHDATA, hg) == 8 && offsetof(GLYPHDATA, rclInk) == 32 &&
                  offsetof(GLYPHDATA, ptqD) == 48,
              "GLYPHDATA x64 layout");

struct FONTINFO {
    ULONG cjThis;
    FLONG flCaps;  // FO_DEVICE_FONT, FO_OUTLINE_CAPABLE
    ULONG cGlyphsSupported;
    ULONG cjMaxGlyph1;
    ULONG cjMaxGlyph4;
    ULONG cjMaxGlyph8;
    ULONG cjMaxGlyph32;
};
static_assert(sizeof(FONTINFO) == 28, "FONTINFO layout");

// A realised font as GDI hands it with a string.
struct FONTOBJ {
    ULONG iUniq;       // one value per realisation; 0 means not cacheable
    ULONG iFace;       // device fonts: the driver's 1-based face number
    ULONG cxMax;       // widest glyph, pixels
    FLONG flFontType;  // FO_TYPE_*, FO_SIM_*, ...
    ULONG_PTR iTTUniq; // one value per TrueType file
    ULONG_PTR iFile;
    SIZE sizLogResPpi;
    ULONG ulStyleSize;
    PVOID pvConsumer;  // the driver's
    PVOID pvProducer;  // the font driver's
};
static_assert(sizeof(FONTOBJ) == 64 && offsetof(FONTOBJ, iTTUniq) == 16 && offsetof(FONTOBJ, sizLogResPpi) == 32 &&
                  offsetof(FONTOBJ, pvConsumer) == 48,
              "FONTOBJ x64 layout");

// One string to draw. pgp is the whole GLYPHPOS array when GDI has it; NULL
// means the driver enumerates positions in batches with STROBJ_bEnum.
struct STROBJ {
    ULONG cGlyphs;
    FLONG flAccel;    // SO_*
    ULONG ulCharInc;  // fixed-pitch advance in pixels, 0 for proportional strings
    RECTL rclBkGround;
    GLYPHPOS* pgp;
    LPWSTR pwszOrg;   // the string's characters, cGlyphs of them
};
static_assert(sizeof(STROBJ) == 48 && offsetof(STROBJ, rclBkGround) == 12 && offsetof(STROBJ, pgp) == 32 &&
                  offsetof(STROBJ, pwszOrg) == 40,
              "STROBJ x64 layout");

// FONTOBJ.flFontType
#define FO_TYPE_RASTER 0x00000001
#define FO_TYPE_DEVICE 0x00000002
#define FO_TYPE_TRUETYPE 0x00000004
#define FO_TYPE_OPENTYPE 0x00000008
#define FO_SIM_BOLD 0x00002000
#define FO_SIM_ITALIC 0x00004000
#define FO_EM_HEIGHT 0x00008000
#define FO_GRAY16 0x00010000
#define FO_NOGRAY16 0x00020000
#define FO_NOHINTS 0x00040000
#define FO_NO_CHOICE 0x00080000
#define FO_CFF 0x00100000
#define FO_POSTSCRIPT 0x00200000
#define FO_MULTIPLEMASTER 0x00400000
#define FO_VERT_FACE 0x00800000
#define FO_DBCS_FONT 0x01000000
#define FO_NOCLEARTYPE 0x02000000
#define FO_CLEARTYPE_X 0x10000000
#define FO_CLEARTYPE_Y 0x20000000
// DrvGetGlyphMode results and FONTOBJ_cGetGlyphs modes
#define FO_HGLYPHS 0
#define FO_GLYPHBITS 1
#define FO_PATHOBJ 2
// FONTINFO.flCaps
#define FO_DEVICE_FONT 1
#define FO_OUTLINE_CAPABLE 2

// STROBJ.flAccel
#define SO_FLAG_DEFAULT_PLACEMENT 0x00000001
#define SO_HORIZONTAL 0x00000002
#define SO_VERTICAL 0x00000004
#define SO_REVERSED 0x00000008
#define SO_ZERO_BEARINGS 0x00000010
#define SO_CHAR_INC_EQUAL_BM_BASE 0x00000020
#define SO_MAXEXT_EQUAL_BM_SIDE 0x00000040
#define SO_DO_NOT_SUBSTITUTE_DEVICE_FONT 0x00000080
#define SO_GLYPHINDEX_TEXTOUT 0x00000100
#define SO_ESC_NOT_ORIENT 0x00000200
#define SO_DXDY 0x00000400
#define SO_CHARACTER_EXTRA 0x00000800
#define SO_BREAK_EXTRA 0x00001000

// DrvQueryFontData modes
#define QFD_GLYPHANDBITMAP 1
#define QFD_GLYPHANDOUTLINE 2
#define QFD_MAXEXTENTS 3
#define QFD_TT_GLYPHANDBITMAP 4
#define QFD_TT_GRAY1_BITMAP 5
#define QFD_TT_GRAY2_BITMAP 6
#define QFD_TT_GRAY4_BITMAP 8
#define QFD_TT_GRAY8_BITMAP 9
#define QFD_TT_MONO_BITMAP QFD_TT_GRAY1_BITMAP
// DrvQueryFontTree modes
#define QFT_LIGATURES 1
#define QFT_KERNPAIRS 2
#define QFT_GLYPHSET 3
// DrvQueryAdvanceWidths modes
#define QAW_GETWIDTHS 0
#define QAW_GETEASYWIDTHS 1

// FD_DEVICEMETRICS.flRealizedType
#define FDM_TYPE_BM_SIDE_CONST 0x00000001
#define FDM_TYPE_MAXEXT_EQUAL_BM_SIDE 0x00000002
#define FDM_TYPE_CHAR_INC_EQUAL_BM_BASE 0x00000004
#define FDM_TYPE_ZERO_BEARINGS 0x00000008
#define FDM_TYPE_CONST_BEARINGS 0x00000010
#define FD_NEGATIVE_FONT 1L

// FONTOBJ_pvTrueTypeFontFile / DrvQueryTrueTypeOutline options
#define TTO_METRICS_ONLY 1
#define TTO_QUBITS 2
#define TTO_UNHINTED 4

// IFIMETRICS.flInfo
#define FM_INFO_TECH_TRUETYPE 0x00000001
#define FM_INFO_TECH_BITMAP 0x00000002
#define FM_INFO_TECH_STROKE 0x00000004
#define FM_INFO_TECH_OUTLINE_NOT_TRUETYPE 0x00000008
#define FM_INFO_ARB_XFORMS 0x00000010
#define FM_INFO_1BPP 0x00000020
#define FM_INFO_4BPP 0x00000040
#define FM_INFO_8BPP 0x00000080
#define FM_INFO_16BPP 0x00000100
#define FM_INFO_24BPP 0x00000200
#define FM_INFO_32BPP 0x00000400
#define FM_INFO_INTEGER_WIDTH 0x00000800
#define FM_INFO_CONSTANT_WIDTH 0x00001000
#define FM_INFO_NOT_CONTIGUOUS 0x00002000
#define FM_INFO_TECH_MM 0x00004000
#define FM_INFO_RETURNS_OUTLINES 0x00008000
#define FM_INFO_RETURNS_STROKES 0x00010000
#define FM_INFO_RETURNS_BITMAPS 0x00020000
#define FM_INFO_DSIG 0x00040000
#define FM_INFO_RIGHT_HANDED 0x00080000
#define FM_INFO_INTEGRAL_SCALING 0x00100000
#define FM_INFO_90DEGREE_ROTATIONS 0x00200000
#define FM_INFO_OPTICALLY_FIXED_PITCH 0x00400000
#define FM_INFO_DO_NOT_ENUMERATE 0x00800000
#define FM_INFO_ISOTROPIC_SCALING_ONLY 0x01000000
#define FM_INFO_ANISOTROPIC_SCALING_ONLY 0x02000000
#define FM_INFO_TECH_CFF 0x04000000
#define FM_INFO_FAMILY_EQUIV 0x08000000
#define FM_INFO_DBCS_FIXED_PITCH 0x10000000
#define FM_INFO_NONNEGATIVE_AC 0x20000000
#define FM_INFO_IGNORE_TC_RA_ABLE 0x40000000
#define FM_INFO_TECH_TYPE1 0x80000000
// IFIMETRICS.fsSelection
#define FM_SEL_ITALIC 0x0001
#define FM_SEL_UNDERSCORE 0x0002
#define FM_SEL_NEGATIVE 0x0004
#define FM_SEL_OUTLINED 0x0008
#define FM_SEL_STRIKEOUT 0x0010
#define FM_SEL_BOLD 0x0020
#define FM_SEL_REGULAR 0x0040
// IFIMETRICS.fsType
#define FM_TYPE_LICENSED 0x0002
#define FM_READONLY_EMBED 0x0004
#define FM_EDITABLE_EMBED 0x0008
#define FM_NO_EMBEDDING FM_TYPE_LICENSED
#define FM_VERSION_NUMBER 0
#define FM_PANOSE_CULTURE_LATIN 0

// ---- Engine services over the string and font objects.
// Restarts the batch enumeration of a string's positions.
WINHOSTAPI VOID APIENTRY STROBJ_vEnumStart(STROBJ* pstro);
// The next batch of positions into *pc / *ppgpos; TRUE while more batches follow.
// In FO_GLYPHBITS mode each GLYPHPOS's pgdf points at the glyph's bits.
WINHOSTAPI BOOL APIENTRY STROBJ_bEnum(STROBJ* pstro, ULONG* pc, PGLYPHPOS* ppgpos);
// As STROBJ_bEnum, leaving pgdf NULL.
WINHOSTAPI BOOL APIENTRY STROBJ_bEnumPositionsOnly(STROBJ* pstro, ULONG* pc, PGLYPHPOS* ppgpos);
// The code page of the font the string was written with; 0 when none applies.
WINHOSTAPI DWORD APIENTRY STROBJ_dwGetCodePage(STROBJ* pstro);
// The glyph of one handle: FO_GLYPHBITS gives a GLYPHDATA whose gdf.pgb holds the bits,
// FO_HGLYPHS the metrics alone. 1 on success, 0 otherwise; *ppvGlyph stays the engine's.
WINHOSTAPI ULONG APIENTRY FONTOBJ_cGetGlyphs(FONTOBJ* pfo, ULONG iMode, ULONG cGlyph, HGLYPH* phg, PVOID* ppvGlyph);
// Every glyph handle of the font into phg (NULL: the count); 0 for fonts without a file.
WINHOSTAPI ULONG APIENTRY FONTOBJ_cGetAllGlyphHandles(FONTOBJ* pfo, HGLYPH* phg);
// The notional-to-device transform of the realisation; NULL for an unknown object.
WINHOSTAPI XFORMOBJ* APIENTRY FONTOBJ_pxoGetXform(FONTOBJ* pfo);
WINHOSTAPI PIFIMETRICS APIENTRY FONTOBJ_pifi(FONTOBJ* pfo);
// The TrueType file of a TrueType font and its size; NULL otherwise.
WINHOSTAPI PVOID APIENTRY FONTOBJ_pvTrueTypeFontFile(FONTOBJ* pfo, ULONG* pcjFile);
// Fills at most cjSize bytes of *pfi.
WINHOSTAPI VOID APIENTRY FONTOBJ_vGetInfo(FONTOBJ* pfo, ULONG cjSize, FONTINFO* pfi);
// The engine's own text drawing for a string the driver hands back.
WINHOSTAPI BOOL APIENTRY EngTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                                    RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg,
                                    MIX mix);
