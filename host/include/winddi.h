// The printer graphics DDI: what GDI hands a driver and the engine services
// the driver calls back. Records keep their x64 Windows layout.
#pragma once
#include "windows.h"

DECLARE_HANDLE(DHPDEV);
DECLARE_HANDLE(HDEV);
DECLARE_HANDLE(HSURF);
DECLARE_HANDLE(DHSURF);
typedef ULONG ROP4;
typedef ULONG MIX;
typedef ULONG HGLYPH;
typedef LONG_PTR (*PFN)();

#define DDI_DRIVER_VERSION_NT4 0x00020000
#define DDI_DRIVER_VERSION_NT5 0x00030000
#define DRVQUERY_USERMODE 0x00000001

struct DRVFN {
    ULONG iFunc;
    PFN pfn;
};
struct DRVENABLEDATA {
    ULONG iDriverVersion;
    ULONG c;
    DRVFN* pdrvfn;
};
static_assert(sizeof(DRVFN) == 16 && sizeof(DRVENABLEDATA) == 16, "DDI table records");

#define INDEX_DrvEnablePDEV 0
#define INDEX_DrvCompletePDEV 1
#define INDEX_DrvDisablePDEV 2
#define INDEX_DrvEnableSurface 3
#define INDEX_DrvDisableSurface 4
#define INDEX_DrvResetPDEV 7
#define INDEX_DrvDisableDriver 8
#define INDEX_DrvRealizeBrush 12
#define INDEX_DrvDitherColor 13
#define INDEX_DrvStrokePath 14
#define INDEX_DrvFillPath 15
#define INDEX_DrvStrokeAndFillPath 16
#define INDEX_DrvPaint 17
#define INDEX_DrvBitBlt 18
#define INDEX_DrvCopyBits 19
#define INDEX_DrvStretchBlt 20
#define INDEX_DrvTextOut 23
#define INDEX_DrvEscape 24
#define INDEX_DrvDrawEscape 25
#define INDEX_DrvQueryFont 26
#define INDEX_DrvQueryFontTree 27
#define INDEX_DrvQueryFontData 28
#define INDEX_DrvSendPage 32
#define INDEX_DrvStartPage 33
#define INDEX_DrvEndDoc 34
#define INDEX_DrvStartDoc 35
#define INDEX_DrvGetGlyphMode 37
#define INDEX_DrvFree 42
#define INDEX_DrvDestroyFont 43
#define INDEX_DrvQueryAdvanceWidths 53
#define INDEX_DrvStartBanding 57
#define INDEX_DrvNextBand 58
#define INDEX_DrvStretchBltROP 69

struct SURFOBJ {
    DHSURF dhsurf;
    HSURF hsurf;
    DHPDEV dhpdev;
    HDEV hdev;
    SIZEL sizlBitmap;
    ULONG cjBits;
    PVOID pvBits;
    PVOID pvScan0;
    LONG lDelta;
    ULONG iUniq;
    ULONG iBitmapFormat;
    USHORT iType;
    USHORT fjBitmap;
};
static_assert(sizeof(SURFOBJ) == 80 && offsetof(SURFOBJ, pvScan0) == 56 && offsetof(SURFOBJ, iType) == 76,
              "SURFOBJ x64 layout");

// ---- Drawing objects GDI hands the driver with each drawing call. Points are FIX:
// 28.4 fixed point in device pixels (16 = one pixel); FLOATL is a plain float on x64.
typedef LONG FIX;
typedef float FLOATL;
struct POINTFIX {
    FIX x;
    FIX y;
};
typedef POINTFIX* PPOINTFIX;
struct RECTFX {
    FIX xLeft;
    FIX yTop;
    FIX xRight;
    FIX yBottom;
};
typedef RECTFX* PRECTFX;
union FLOAT_LONG {
    FLOATL e;  // geometric lines: world units
    LONG l;    // cosmetic lines: device pixels or style steps
};
typedef FLOAT_LONG* PFLOAT_LONG;
static_assert(sizeof(POINTFIX) == 8 && sizeof(RECTFX) == 16 && sizeof(FLOAT_LONG) == 4, "FIX records");

// A clip region. rclBounds bounds the part that meets the drawing (lower-right exclusive);
// iDComplexity is that part's complexity, iFComplexity the whole region's.
struct CLIPOBJ {
    ULONG iUniq;  // non-zero: the same region comes again with the same value
    RECTL rclBounds;
    BYTE iDComplexity;  // DC_*
    BYTE iFComplexity;  // FC_*
    BYTE iMode;         // TC_*
    BYTE fjOptions;     // OC_*
};
static_assert(sizeof(CLIPOBJ) == 24 && offsetof(CLIPOBJ, rclBounds) == 4 && offsetof(CLIPOBJ, iDComplexity) == 20 &&
                  offsetof(CLIPOBJ, fjOptions) == 23,
              "CLIPOBJ x64 layout");
#define DC_TRIVIAL 0  // no clipping: draw the whole figure
#define DC_RECT 1     // clip to rclBounds
#define DC_COMPLEX 3  // enumerate the region
#define FC_RECT 1
#define FC_RECT4 2    // at most four rectangles
#define FC_COMPLEX 3
#define TC_RECTANGLES 0
#define TC_PATHOBJ 2
#define OC_BANK_CLIP 1
#define CT_RECTANGLES 0
#define CD_RIGHTDOWN 0  // left to right, top to bottom
#define CD_LEFTDOWN 1
#define CD_LEFTWARDS 1
#define CD_RIGHTUP 2
#define CD_UPWARDS 2
#define CD_LEFTUP 3
#define CD_ANY 4
// What CLIPOBJ_bEnum writes: c rectangles (as many as the buffer holds) follow the count.
struct ENUMRECTS {
    ULONG c;
    RECTL arcl[1];
};
static_assert(sizeof(ENUMRECTS) == 20 && offsetof(ENUMRECTS, arcl) == 4, "ENUMRECTS x64 layout");

// A brush: iSolidColor is the device colour of a solid brush, 0xFFFFFFFF for a pattern
// brush, whose realisation pvRbrush holds once BRUSHOBJ_pvGetRbrush made it.
struct BRUSHOBJ {
    ULONG iSolidColor;
    PVOID pvRbrush;
    FLONG flColorType;  // BR_*
};
static_assert(sizeof(BRUSHOBJ) == 24 && offsetof(BRUSHOBJ, pvRbrush) == 8 && offsetof(BRUSHOBJ, flColorType) == 16,
              "BRUSHOBJ x64 layout");
#define BR_DEVICE_ICM 0x01
#define BR_HOST_ICM 0x02
#define BR_CMYKCOLOR 0x04
#define BR_ORIGCOLOR 0x08
#define HS_DDI_MAX 6                  // iHatch below this: one of the standard hatch patterns
#define RB_DITHERCOLOR 0x80000000u    // iHatch of a dither brush for a solid colour

// Colour translation from a source palette to the destination's.
struct XLATEOBJ {
    ULONG iUniq;
    FLONG flXlate;     // XO_*
    USHORT iSrcType;   // PAL_* of the source
    USHORT iDstType;   // PAL_* of the destination
    ULONG cEntries;    // entries of pulXlate (XO_TABLE)
    ULONG* pulXlate;   // destination colour of each source index
};
static_assert(sizeof(XLATEOBJ) == 24 && offsetof(XLATEOBJ, cEntries) == 12 && offsetof(XLATEOBJ, pulXlate) == 16,
              "XLATEOBJ x64 layout");
#define XO_TRIVIAL 0x00000001
#define XO_TABLE 0x00000002
#define XO_TO_MONO 0x00000004
#define XO_FROM_CMYK 0x00000008
#define XO_DEVICE_ICM 0x00000010
#define XO_HOST_ICM 0x00000020
#define XO_SRCPALETTE 1
#define XO_DESTPALETTE 2
#define XO_DESTDCPALETTE 3
#define XO_SRCBITFIELDS 4
#define XO_DESTBITFIELDS 5

// A path in device FIX coordinates: GDI's hints in fl and the number of lines and curves.
struct PATHOBJ {
    FLONG fl;      // PO_*
    ULONG cCurves;
};
static_assert(sizeof(PATHOBJ) == 8, "PATHOBJ x64 layout");
#define PO_BEZIERS 0x00000001         // the path holds Bezier curves
#define PO_ELLIPSE 0x00000002         // the path is one ellipse inscribed in its bounds
#define PO_ALL_INTEGERS 0x00000004    // every point is a whole pixel (solid one-pixel lines)
#define PO_ENUM_AS_INTEGERS 0x00000008
// One batch of PATHOBJ_bEnum: points of one subpath, all lines or all Bezier triples;
// a batch with PD_BEGINSUBPATH starts with the subpath's first point.
struct PATHDATA {
    FLONG flags;  // PD_*
    ULONG count;
    POINTFIX* pptfx;
};
typedef PATHDATA* PPATHDATA;
static_assert(sizeof(PATHDATA) == 16 && offsetof(PATHDATA, pptfx) == 8, "PATHDATA x64 layout");
#define PD_BEGINSUBPATH 0x00000001
#define PD_ENDSUBPATH 0x00000002
#define PD_RESETSTYLE 0x00000004
#define PD_CLOSEFIGURE 0x00000008  // with PD_ENDSUBPATH: a line back to the first point
#define PD_BEZIERS 0x00000010
#define PD_ALL (PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_RESETSTYLE | PD_CLOSEFIGURE | PD_BEZIERS)

// World-to-device transform of a drawing call.
struct XFORMOBJ {
    ULONG ulReserved;
};
struct XFORML {
    FLOATL eM11;
    FLOATL eM12;
    FLOATL eM21;
    FLOATL eM22;
    FLOATL eDx;
    FLOATL eDy;
};
typedef XFORML* PXFORML;
static_assert(sizeof(XFORMOBJ) == 4 && sizeof(XFORML) == 24, "XFORMOBJ x64 layout");
#define GX_IDENTITY 0
#define GX_OFFSET 1
#define GX_SCALE 2
#define GX_GENERAL 3
#define XF_LTOL 0
#define XF_INV_LTOL 1
#define XF_LTOFX 2
#define XF_INV_FXTOL 3

// Line attributes of a stroke. A cosmetic line has elWidth.l pixels and a style in style
// steps (pstyle[i].l); a geometric line has elWidth.e world units and pstyle[i].e lengths.
struct LINEATTRS {
    FLONG fl;         // LA_*
    ULONG iJoin;      // JOIN_*
    ULONG iEndCap;    // ENDCAP_*
    FLOAT_LONG elWidth;
    FLOATL eMiterLimit;
    ULONG cstyle;     // entries of pstyle; 0: solid
    PFLOAT_LONG pstyle;
    FLOAT_LONG elStyleState;
};
typedef LINEATTRS* PLINEATTRS;
static_assert(sizeof(LINEATTRS) == 40 && offsetof(LINEATTRS, elWidth) == 12 && offsetof(LINEATTRS, cstyle) == 20 &&
                  offsetof(LINEATTRS, pstyle) == 24 && offsetof(LINEATTRS, elStyleState) == 32,
              "LINEATTRS x64 layout");
#define LA_GEOMETRIC 0x00000001
#define LA_ALTERNATE 0x00000002
#define LA_STARTGAP 0x00000004
#define LA_STYLED 0x00000008
#define JOIN_ROUND 0
#define JOIN_BEVEL 1
#define JOIN_MITER 2
#define ENDCAP_ROUND 0
#define ENDCAP_SQUARE 1
#define ENDCAP_BUTT 2

#define FP_ALTERNATEMODE 1  // even-odd fill
#define FP_WINDINGMODE 2    // non-zero winding fill
#define DDI_ERROR 0xFFFFFFFF

// Engine objects whose members arrive with the font issue.
struct STROBJ;
struct FONTOBJ;
struct GLYPHDATA;
struct IFIMETRICS;
typedef IFIMETRICS* PIFIMETRICS;
struct GDIINFO;
struct DEVINFO;
struct COLORADJUSTMENT;
struct DEVMODEW;

struct WCRUN {
    WCHAR wcLow;
    USHORT cGlyphs;
    HGLYPH* phg;
};
struct FD_GLYPHSET {
    ULONG cjThis;
    FLONG flAccel;
    ULONG cGlyphsSupported;
    ULONG cRuns;
    WCRUN awcrun[1];
};
static_assert(sizeof(WCRUN) == 16 && offsetof(FD_GLYPHSET, awcrun) == 16, "glyph set layout");

// The glyph set of a code page (0: the system's ANSI code page) for cChars
// characters from iFirst; one run per stretch of consecutive Unicode values.
WINHOSTAPI FD_GLYPHSET* APIENTRY EngComputeGlyphSet(INT nCodePage, INT nFirstChar, INT cChars);

// Engine memory: every block the engine hands out (glyph sets, EngAllocMem) stays
// the engine's until EngFreeMem; a pointer the engine did not hand out is ignored.
#define FL_ZERO_MEMORY 0x00000001
WINHOSTAPI PVOID APIENTRY EngAllocMem(ULONG fl, ULONG cjMemSize, ULONG ulTag);
WINHOSTAPI void APIENTRY EngFreeMem(PVOID pv);

// ---- Device description: what DrvEnablePDEV writes for GDI (at most cjCaps / cjDevInfo bytes).
typedef LONG LDECI4;  // a fixed-point value in units of 1/10000
struct CIECHROMA {
    LDECI4 x;
    LDECI4 y;
    LDECI4 Y;
};
struct COLORINFO {
    CIECHROMA Red;
    CIECHROMA Green;
    CIECHROMA Blue;
    CIECHROMA Cyan;
    CIECHROMA Magenta;
    CIECHROMA Yellow;
    CIECHROMA AlignmentWhite;
    LDECI4 RedGamma;
    LDECI4 GreenGamma;
    LDECI4 BlueGamma;
    LDECI4 MagentaInCyanDye;
    LDECI4 YellowInCyanDye;
    LDECI4 CyanInMagentaDye;
    LDECI4 YellowInMagentaDye;
    LDECI4 CyanInYellowDye;
    LDECI4 MagentaInYellowDye;
};
static_assert(sizeof(CIECHROMA) == 12 && sizeof(COLORINFO) == 120 && offsetof(COLORINFO, RedGamma) == 84,
              "COLORINFO x64 layout");

// Sizes in millimetres (or, when negative, micrometres); resolutions in device pixels.
struct GDIINFO {
    ULONG ulVersion;
    ULONG ulTechnology;    // DT_*
    ULONG ulHorzSize;      // printable width: mm, or -micrometres
    ULONG ulVertSize;
    ULONG ulHorzRes;       // printable width in pixels
    ULONG ulVertRes;
    ULONG cBitsPixel;
    ULONG cPlanes;
    ULONG ulNumColors;
    ULONG flRaster;        // RC_*
    ULONG ulLogPixelsX;    // dots per inch
    ULONG ulLogPixelsY;
    ULONG flTextCaps;      // TC_*
    ULONG ulDACRed;
    ULONG ulDACGreen;
    ULONG ulDACBlue;
    ULONG ulAspectX;
    ULONG ulAspectY;
    ULONG ulAspectXY;
    LONG xStyleStep;
    LONG yStyleStep;
    LONG denStyleStep;
    POINTL ptlPhysOffset;  // pixels from the paper's corner to the printable area
    SIZEL szlPhysSize;     // the whole paper in pixels
    ULONG ulNumPalReg;
    COLORINFO ciDevice;
    ULONG ulDevicePelsDPI;
    ULONG ulPrimaryOrder;  // PRIMARY_ORDER_*
    ULONG ulHTPatternSize; // HT_PATSIZE_*
    ULONG ulHTOutputFormat;  // HT_FORMAT_*
    ULONG flHTFlags;       // HT_FLAG_*
    ULONG ulVRefresh;
    ULONG ulBltAlignment;
    ULONG ulPanningHorzRes;
    ULONG ulPanningVertRes;
    ULONG xPanningAlignment;
    ULONG yPanningAlignment;
    ULONG cxHTPat;
    ULONG cyHTPat;
    LPBYTE pHTPatA;
    LPBYTE pHTPatB;
    LPBYTE pHTPatC;
    ULONG flShadeBlend;
    ULONG ulPhysicalPixelCharacteristics;
    ULONG ulPhysicalPixelGamma;
};
typedef GDIINFO* PGDIINFO;
static_assert(offsetof(GDIINFO, ulLogPixelsX) == 40 && offsetof(GDIINFO, ptlPhysOffset) == 88 &&
              offsetof(GDIINFO, szlPhysSize) == 96 && offsetof(GDIINFO, ciDevice) == 108 &&
              offsetof(GDIINFO, ulDevicePelsDPI) == 228 && offsetof(GDIINFO, ulHTOutputFormat) == 240 &&
              offsetof(GDIINFO, pHTPatA) == 280 && offsetof(GDIINFO, ulPhysicalPixelGamma) == 312,
              "GDIINFO x64 layout");
static_assert(sizeof(GDIINFO) == 320, "GDIINFO is 320 bytes on x64");

#define GDI_DRIVER_VERSION 0x4000

struct DEVINFO {
    FLONG flGraphicsCaps;  // GCAPS_*
    LOGFONTW lfDefaultFont;
    LOGFONTW lfAnsiVarFont;
    LOGFONTW lfAnsiFixFont;
    ULONG cFonts;          // device fonts; -1: GDI asks later
    ULONG iDitherFormat;   // BMF_*
    USHORT cxDither;
    USHORT cyDither;
    HPALETTE hpalDefault;
    FLONG flGraphicsCaps2; // GCAPS2_*
};
typedef DEVINFO* PDEVINFO;
static_assert(offsetof(DEVINFO, lfDefaultFont) == 4 && offsetof(DEVINFO, lfAnsiFixFont) == 188 &&
              offsetof(DEVINFO, cFonts) == 280 && offsetof(DEVINFO, cxDither) == 288 &&
              offsetof(DEVINFO, hpalDefault) == 296 && offsetof(DEVINFO, flGraphicsCaps2) == 304,
              "DEVINFO x64 layout");
static_assert(sizeof(DEVINFO) == 312, "DEVINFO is 312 bytes on x64");

#define GCAPS_BEZIERS 0x00000001
#define GCAPS_GEOMETRICWIDE 0x00000002
#define GCAPS_ALTERNATEFILL 0x00000004
#define GCAPS_WINDINGFILL 0x00000008
#define GCAPS_HALFTONE 0x00000010
#define GCAPS_COLOR_DITHER 0x00000020
#define GCAPS_HORIZSTRIKE 0x00000040
#define GCAPS_VERTSTRIKE 0x00000080
#define GCAPS_OPAQUERECT 0x00000100
#define GCAPS_VECTORFONT 0x00000200
#define GCAPS_MONO_DITHER 0x00000400
#define GCAPS_ASYNCCHANGE 0x00000800
#define GCAPS_ASYNCMOVE 0x00001000
#define GCAPS_DONTJOURNAL 0x00002000
#define GCAPS_DIRECTDRAW 0x00004000
#define GCAPS_ARBRUSHOPAQUE 0x00008000
#define GCAPS_PANNING 0x00010000
#define GCAPS_HIGHRESTEXT 0x00040000
#define GCAPS_PALMANAGED 0x00080000
#define GCAPS_DITHERONREALIZE 0x00200000
#define GCAPS_NO64BITMEMACCESS 0x00400000
#define GCAPS_FORCEDITHER 0x00800000
#define GCAPS_GRAY16 0x01000000
#define GCAPS_ICM 0x02000000
#define GCAPS_CMYKCOLOR 0x04000000
#define GCAPS_LAYERED 0x08000000
#define GCAPS_ARBRUSHTEXT 0x10000000
#define GCAPS_SCREENPRECISION 0x20000000
#define GCAPS_FONT_RASTERIZER 0x40000000
#define GCAPS_NUP 0x80000000
#define GCAPS2_JPEGSRC 0x00000001
#define GCAPS2_PNGSRC 0x00000008
#define GCAPS2_CHANGEGAMMARAMP 0x00000010
#define GCAPS2_ALPHACURSOR 0x00000020
#define GCAPS2_SYNCFLUSH 0x00000040
#define GCAPS2_SYNCTIMER 0x00000080
#define GCAPS2_ICD_MULTIMON 0x00000100
#define GCAPS2_MOUSETRAILS 0x00000200

#define PRIMARY_ORDER_ABC 0
#define PRIMARY_ORDER_ACB 1
#define PRIMARY_ORDER_BAC 2
#define PRIMARY_ORDER_BCA 3
#define PRIMARY_ORDER_CBA 4
#define PRIMARY_ORDER_CAB 5

#define HT_PATSIZE_2x2 0
#define HT_PATSIZE_2x2_M 1
#define HT_PATSIZE_4x4 2
#define HT_PATSIZE_4x4_M 3
#define HT_PATSIZE_6x6 4
#define HT_PATSIZE_6x6_M 5
#define HT_PATSIZE_8x8 6
#define HT_PATSIZE_8x8_M 7
#define HT_PATSIZE_10x10 8
#define HT_PATSIZE_10x10_M 9
#define HT_PATSIZE_12x12 10
#define HT_PATSIZE_12x12_M 11
#define HT_PATSIZE_14x14 12
#define HT_PATSIZE_14x14_M 13
#define HT_PATSIZE_16x16 14
#define HT_PATSIZE_16x16_M 15
#define HT_PATSIZE_SUPERCELL 16
#define HT_PATSIZE_SUPERCELL_M 17
#define HT_PATSIZE_USER 18
#define HT_PATSIZE_MAX_INDEX HT_PATSIZE_USER
#define HT_PATSIZE_DEFAULT HT_PATSIZE_SUPERCELL_M

#define HT_FORMAT_1BPP 0
#define HT_FORMAT_4BPP 2
#define HT_FORMAT_4BPP_IRGB 3
#define HT_FORMAT_8BPP 4
#define HT_FORMAT_16BPP 5
#define HT_FORMAT_24BPP 6
#define HT_FORMAT_32BPP 7

#define HT_FLAG_SQUARE_DEVICE_PEL 0x00000001
#define HT_FLAG_HAS_BLACK_DYE 0x00000002
#define HT_FLAG_ADDITIVE_PRIMS 0x00000004
#define HT_FLAG_USE_8BPP_BITMASK 0x00000008
#define HT_FLAG_INK_HIGH_ABSORPTION 0x00000010
#define HT_FLAG_INK_ABSORPTION_INDICES 0x00000060
#define HT_FLAG_DO_DEVCLR_XFORM 0x00000080
#define HT_FLAG_OUTPUT_CMY 0x00000100
#define HT_FLAG_PRINT_DRAFT_MODE 0x00000200
#define HT_FLAG_INVERT_8BPP_BITMASK_IDX 0x00000400
#define HT_FLAG_8BPP_CMY332_MASK 0xFF000000
#define HT_FLAG_NORMAL_INK_ABSORPTION 0x00000000
#define HT_FLAG_LOW_INK_ABSORPTION 0x00000020
#define HT_FLAG_LOWER_INK_ABSORPTION 0x00000040
#define HT_FLAG_LOWEST_INK_ABSORPTION 0x00000060
#define HT_FLAG_HIGH_INK_ABSORPTION HT_FLAG_INK_HIGH_ABSORPTION
#define HT_FLAG_HIGHER_INK_ABSORPTION (HT_FLAG_INK_HIGH_ABSORPTION | 0x00000020)
#define HT_FLAG_HIGHEST_INK_ABSORPTION (HT_FLAG_INK_HIGH_ABSORPTION | 0x00000040)

// DrvDitherColor results
#define DCR_SOLID 0
#define DCR_DRIVER 1
#define DCR_HALFTONE 2
// DrvDitherColor modes: the device's own colour space, or 1 bit per pixel
#define DM_DEFAULT 0x00000001
#define DM_MONOCHROME 0x00000002

#define FD_ERROR 0xFFFFFFFF

// ---- Surfaces
#define STYPE_BITMAP 0
#define STYPE_DEVICE 1
#define STYPE_DEVBITMAP 3

#define BMF_1BPP 1
#define BMF_4BPP 2
#define BMF_8BPP 3
#define BMF_16BPP 4
#define BMF_24BPP 5
#define BMF_32BPP 6
#define BMF_4RLE 7
#define BMF_8RLE 8
#define BMF_JPEG 9
#define BMF_PNG 10
// EngCreateBitmap fl / SURFOBJ fjBitmap
#define BMF_TOPDOWN 0x0001
#define BMF_NOZEROINIT 0x0002
#define BMF_DONTCACHE 0x0004
#define BMF_USERMEM 0x0008
#define BMF_KMSECTION 0x0010
#define BMF_NOTSYSMEM 0x0020
#define BMF_WINDOW_BLT 0x0040

#define HOOK_BITBLT 0x00000001
#define HOOK_STRETCHBLT 0x00000002
#define HOOK_PLGBLT 0x00000004
#define HOOK_TEXTOUT 0x00000008
#define HOOK_PAINT 0x00000010
#define HOOK_STROKEPATH 0x00000020
#define HOOK_FILLPATH 0x00000040
#define HOOK_STROKEANDFILLPATH 0x00000080
#define HOOK_LINETO 0x00000100
#define HOOK_COPYBITS 0x00000400
#define HOOK_MOVEPANNING 0x00000800
#define HOOK_SYNCHRONIZE 0x00001000
#define HOOK_STRETCHBLTROP 0x00002000
#define HOOK_SYNCHRONIZEACCESS 0x00004000
#define HOOK_TRANSPARENTBLT 0x00008000
#define HOOK_ALPHABLEND 0x00010000
#define HOOK_GRADIENTFILL 0x00020000
#define HOOK_FLAGS 0x0003b5ff

#define PAL_INDEXED 0x00000001
#define PAL_BITFIELDS 0x00000002
#define PAL_RGB 0x00000004
#define PAL_BGR 0x00000008
#define PAL_CMYK 0x00000010

// The device surface of a PDEV: no bits of its own; GDI draws on it only through the driver's hooks.
WINHOSTAPI HSURF APIENTRY EngCreateDeviceSurface(DHSURF dhsurf, SIZEL sizl, ULONG iFormatCompat);
// A bitmap of sizl pixels in iFormat; lWidth is the stride in bytes when pvBits is the caller's,
// else the engine allocates DWORD-aligned rows (zeroed unless BMF_NOZEROINIT). BMF_TOPDOWN: row 0 first.
WINHOSTAPI HBITMAP APIENTRY EngCreateBitmap(SIZEL sizl, LONG lWidth, ULONG iFormat, FLONG fl, PVOID pvBits);
// Ties a surface to a device: its dhpdev appears in the SURFOBJ and flHooks (HOOK_*) names the calls GDI routes to the driver.
WINHOSTAPI BOOL APIENTRY EngAssociateSurface(HSURF hsurf, HDEV hdev, FLONG flHooks);
// GDI drives the surface band by band (DrvStartBanding, DrvNextBand).
WINHOSTAPI BOOL APIENTRY EngMarkBandingSurface(HSURF hsurf);
// A SURFOBJ for the surface until EngUnlockSurface; NULL for a handle the engine did not hand out.
WINHOSTAPI SURFOBJ* APIENTRY EngLockSurface(HSURF hsurf);
WINHOSTAPI VOID APIENTRY EngUnlockSurface(SURFOBJ* pso);
// Frees the surface and, for engine-allocated bitmaps, their bits.
WINHOSTAPI BOOL APIENTRY EngDeleteSurface(HSURF hsurf);
// Fills prcl (clipped to the bitmap) with the colour index iColor; FALSE for a device surface.
WINHOSTAPI BOOL APIENTRY EngEraseSurface(SURFOBJ* pso, RECTL* prcl, ULONG iColor);
// A palette: PAL_INDEXED takes cColors entries of pulColors; PAL_BITFIELDS the three masks; PAL_RGB/PAL_BGR/PAL_CMYK none.
WINHOSTAPI HPALETTE APIENTRY EngCreatePalette(ULONG iMode, ULONG cColors, ULONG* pulColors, FLONG flRed, FLONG flGreen,
                                              FLONG flBlue);
WINHOSTAPI BOOL APIENTRY EngDeletePalette(HPALETTE hpal);

// ---- The driver's entries as GDI calls them
typedef BOOL (*PFN_DrvEnableDriver)(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded);
typedef DHPDEV (*PFN_DrvEnablePDEV)(DEVMODEW* pdm, LPWSTR pwszLogAddress, ULONG cPat, HSURF* phsurfPatterns,
                                    ULONG cjCaps, ULONG* pdevcaps, ULONG cjDevInfo, DEVINFO* pdi, HDEV hdev,
                                    LPWSTR pwszDeviceName, HANDLE hDriver);
typedef VOID (*PFN_DrvCompletePDEV)(DHPDEV dhpdev, HDEV hdev);
typedef VOID (*PFN_DrvDisablePDEV)(DHPDEV dhpdev);
typedef HSURF (*PFN_DrvEnableSurface)(DHPDEV dhpdev);
typedef VOID (*PFN_DrvDisableSurface)(DHPDEV dhpdev);
typedef BOOL (*PFN_DrvResetPDEV)(DHPDEV dhpdevOld, DHPDEV dhpdevNew);
typedef BOOL (*PFN_DrvStartBanding)(SURFOBJ* pso, POINTL* pptl);
typedef BOOL (*PFN_DrvNextBand)(SURFOBJ* pso, POINTL* pptl);
typedef VOID (*PFN_DrvDisableDriver)();

// ---- Documents: GDI's calls between StartDoc and EndDoc
#define ED_ABORTDOC 0x00000001   // DrvEndDoc: the application aborted the document
typedef BOOL (*PFN_DrvStartDoc)(SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId);
typedef BOOL (*PFN_DrvEndDoc)(SURFOBJ* pso, FLONG fl);
typedef BOOL (*PFN_DrvStartPage)(SURFOBJ* pso);
typedef BOOL (*PFN_DrvSendPage)(SURFOBJ* pso);
typedef ULONG (*PFN_DrvDrawEscape)(SURFOBJ* pso, ULONG iEsc, CLIPOBJ* pco, RECTL* prcl, ULONG cjIn, PVOID pvIn);

// TRUE when the job of the surface's DC was cancelled (the spooler's SetJobW, or the test
// switch), so the driver should stop sending; FALSE otherwise and for a surface of no DC.
WINHOSTAPI BOOL APIENTRY EngCheckAbort(SURFOBJ* pso);

// ---- Drawing: the driver's hooked entries as GDI calls them
typedef BOOL (*PFN_DrvStrokePath)(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                                  POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix);
typedef BOOL (*PFN_DrvFillPath)(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                                MIX mix, FLONG flOptions);
typedef BOOL (*PFN_DrvStrokeAndFillPath)(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo,
                                         BRUSHOBJ* pboStroke, LINEATTRS* plineattrs, BRUSHOBJ* pboFill,
                                         POINTL* pptlBrushOrg, MIX mixFill, FLONG flOptions);
typedef BOOL (*PFN_DrvPaint)(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix);
typedef BOOL (*PFN_DrvBitBlt)(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                              RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush,
                              ROP4 rop4);
typedef BOOL (*PFN_DrvCopyBits)(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                                POINTL* pptlSrc);
typedef BOOL (*PFN_DrvStretchBlt)(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                                  XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest,
                                  RECTL* prclSrc, POINTL* pptlMask, ULONG iMode);
typedef BOOL (*PFN_DrvStretchBltROP)(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                                     XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest,
                                     RECTL* prclSrc, POINTL* pptlMask, ULONG iMode, BRUSHOBJ* pbo, DWORD rop4);
// The driver keeps its realisation in memory from BRUSHOBJ_pvAllocRbrush; psoPattern's index 0
// translates to the brush's foreground colour.
typedef ULONG (*PFN_DrvDitherColor)(DHPDEV dhpdev, ULONG iMode, ULONG rgb, ULONG* pul);
typedef BOOL (*PFN_DrvRealizeBrush)(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask,
                                    XLATEOBJ* pxlo, ULONG iHatch);

// ---- Clip objects
// Starts (or restarts) the enumeration: bAll TRUE gives the whole region, FALSE only the rectangles
// meeting rclBounds, cut to it. Returns the rectangle count, 0xFFFFFFFF when it exceeds a non-zero cLimit.
WINHOSTAPI ULONG APIENTRY CLIPOBJ_cEnumStart(CLIPOBJ* pco, BOOL bAll, ULONG iType, ULONG iDirection, ULONG cLimit);
// Writes an ENUMRECTS of as many rectangles as cj bytes hold; TRUE while more follow.
WINHOSTAPI BOOL APIENTRY CLIPOBJ_bEnum(CLIPOBJ* pco, ULONG cj, ULONG* pv);
// The region's outline as a path (one closed figure per rectangle) until EngDeletePath; NULL when out of memory.
WINHOSTAPI PATHOBJ* APIENTRY CLIPOBJ_ppoGetPath(CLIPOBJ* pco);
// A writable clip object for the driver's own use (DC_TRIVIAL, empty bounds) until EngDeleteClip.
WINHOSTAPI CLIPOBJ* APIENTRY EngCreateClip();
WINHOSTAPI VOID APIENTRY EngDeleteClip(CLIPOBJ* pco);

// ---- Path objects
WINHOSTAPI VOID APIENTRY PATHOBJ_vEnumStart(PATHOBJ* ppo);
// The next batch into *ppd (count 0 when none is left); TRUE while more batches follow.
WINHOSTAPI BOOL APIENTRY PATHOBJ_bEnum(PATHOBJ* ppo, PATHDATA* ppd);
// The bounds of every point, lower-right exclusive; all zero for an empty path.
WINHOSTAPI VOID APIENTRY PATHOBJ_vGetBounds(PATHOBJ* ppo, PRECTFX prectfx);
// An empty path a driver builds with the calls below, until EngDeletePath.
WINHOSTAPI PATHOBJ* APIENTRY EngCreatePath();
WINHOSTAPI VOID APIENTRY EngDeletePath(PATHOBJ* ppo);
WINHOSTAPI BOOL APIENTRY PATHOBJ_bMoveTo(PATHOBJ* ppo, POINTFIX ptfx);
WINHOSTAPI BOOL APIENTRY PATHOBJ_bPolyLineTo(PATHOBJ* ppo, POINTFIX* pptfx, ULONG cptfx);
WINHOSTAPI BOOL APIENTRY PATHOBJ_bPolyBezierTo(PATHOBJ* ppo, POINTFIX* pptfx, ULONG cptfx);  // 3 points a curve
WINHOSTAPI BOOL APIENTRY PATHOBJ_bCloseFigure(PATHOBJ* ppo);

// ---- Brush objects
// Memory for the driver's realisation of pbo, owned by GDI and freed with the brush; NULL when out of
// memory. It is not zeroed: it holds whatever was there before.
WINHOSTAPI PVOID APIENTRY BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* pbo, ULONG cj);
// The realisation of a hatch or pattern brush: GDI calls the driver's DrvRealizeBrush the first time
// and keeps the result with the brush, so later drawing with the same brush finds pvRbrush set. A solid
// brush is realised only on a device that dithers (DEVINFO dither caps and size): with
// GCAPS_DITHERONREALIZE as RB_DITHERCOLOR | colour, else from DrvDitherColor's pattern; NULL when the
// driver refuses, DrvDitherColor answers DCR_SOLID, or the device does not dither.
WINHOSTAPI PVOID APIENTRY BRUSHOBJ_pvGetRbrush(BRUSHOBJ* pbo);
// The RGB colour (0x00BBGGRR) the application gave a solid brush; 0xFFFFFFFF for a pattern brush.
WINHOSTAPI ULONG APIENTRY BRUSHOBJ_ulGetBrushColor(BRUSHOBJ* pbo);

// ---- Colour translation and transforms
// The destination colour of a source colour (index, RGB or bit fields by the source palette).
// A NULL or trivial XLATEOBJ gives the colour unchanged.
WINHOSTAPI ULONG APIENTRY XLATEOBJ_iXlate(XLATEOBJ* pxlo, ULONG iColor);
// Copies up to cPal entries of the palette iPal (XO_SRCPALETTE ...) into pPal; with pPal NULL, the
// entry count. The bit-field kinds give the three masks (red, green, blue).
WINHOSTAPI ULONG APIENTRY XLATEOBJ_cGetPalette(XLATEOBJ* pxlo, ULONG iPal, ULONG cPal, ULONG* pPal);
// The transform's matrix into *pxform and its kind (GX_*); DDI_ERROR for an unknown object.
WINHOSTAPI ULONG APIENTRY XFORMOBJ_iGetXform(XFORMOBJ* pxo, XFORML* pxform);
// Applies the transform (XF_LTOL, XF_LTOFX) or its inverse (XF_INV_*) to cPoints points.
WINHOSTAPI BOOL APIENTRY XFORMOBJ_bApplyXform(XFORMOBJ* pxo, ULONG iMode, ULONG cPoints, PVOID pvIn, PVOID pvOut);

// ---- The engine's own drawing, for calls a driver does not hook or hands back
WINHOSTAPI BOOL APIENTRY EngStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                                       POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix);
WINHOSTAPI BOOL APIENTRY EngFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                                     MIX mix, FLONG flOptions);
WINHOSTAPI BOOL APIENTRY EngStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo,
                                              BRUSHOBJ* pboStroke, LINEATTRS* plineattrs, BRUSHOBJ* pboFill,
                                              POINTL* pptlBrushOrg, MIX mixFill, FLONG flOptions);
WINHOSTAPI BOOL APIENTRY EngPaint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix);
WINHOSTAPI BOOL APIENTRY EngBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                   RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo,
                                   POINTL* pptlBrush, ROP4 rop4);
WINHOSTAPI BOOL APIENTRY EngCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                     RECTL* prclDest, POINTL* pptlSrc);
WINHOSTAPI BOOL APIENTRY EngStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                                       XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest,
                                       RECTL* prclSrc, POINTL* pptlMask, ULONG iMode);
WINHOSTAPI BOOL APIENTRY EngStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                                          XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest,
                                          RECTL* prclSrc, POINTL* pptlMask, ULONG iMode, BRUSHOBJ* pbo, DWORD rop4);

#include "winddi_fonts.h"
