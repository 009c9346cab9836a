// A printer driver's rendering library as GDI holds it: loaded by path, enabled once
// per load, its DDI table completed with the engine's defaults so no entry is ever NULL.
#pragma once
#include <windows.h>
#include <winddi.h>

#include <memory>
#include <string>

namespace host::internal {

typedef ULONG (*PFN_DrvEscapeEntry)(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut);
// The text and font entries as GDI calls them.
typedef BOOL (*PFN_DrvTextOutEntry)(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                                    RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg,
                                    MIX mix);
typedef PIFIMETRICS (*PFN_DrvQueryFontEntry)(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG_PTR* pid);
typedef PVOID (*PFN_DrvQueryFontTreeEntry)(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG iMode, ULONG_PTR* pid);
typedef LONG (*PFN_DrvQueryFontDataEntry)(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH hg, GLYPHDATA* pgd,
                                          PVOID pv, ULONG cjSize);
typedef BOOL (*PFN_DrvQueryAdvanceWidthsEntry)(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH* phg, PVOID pvWidths,
                                               ULONG cGlyphs);
typedef VOID (*PFN_DrvFreeEntry)(PVOID pv, ULONG_PTR id);
typedef VOID (*PFN_DrvDestroyFontEntry)(FONTOBJ* pfo);
typedef ULONG (*PFN_DrvGetGlyphModeEntry)(DHPDEV dhpdev, FONTOBJ* pfo);

struct DriverEntries {
    PFN_DrvEnablePDEV enablePdev;
    PFN_DrvCompletePDEV completePdev;
    PFN_DrvDisablePDEV disablePdev;
    PFN_DrvEnableSurface enableSurface;
    PFN_DrvDisableSurface disableSurface;
    PFN_DrvResetPDEV resetPdev;
    PFN_DrvStartBanding startBanding;
    PFN_DrvNextBand nextBand;
    PFN_DrvEscapeEntry escape;
    PFN_DrvDisableDriver disableDriver;
    PFN_DrvStartDoc startDoc;
    PFN_DrvStartPage startPage;
    PFN_DrvSendPage sendPage;
    PFN_DrvEndDoc endDoc;
    PFN_DrvDrawEscape drawEscape;
    // Drawing: the engine's own calls stand in for those the driver does not give.
    PFN_DrvStrokePath strokePath;
    PFN_DrvFillPath fillPath;
    PFN_DrvStrokeAndFillPath strokeAndFillPath;
    PFN_DrvPaint paint;
    PFN_DrvBitBlt bitBlt;
    PFN_DrvCopyBits copyBits;
    PFN_DrvStretchBlt stretchBlt;
    PFN_DrvStretchBltROP stretchBltROP;
    PFN_DrvRealizeBrush realizeBrush;
    // Text and fonts: a driver without them has no device fonts and leaves text to the engine.
    PFN_DrvTextOutEntry textOut;
    PFN_DrvQueryFontEntry queryFont;
    PFN_DrvQueryFontTreeEntry queryFontTree;
    PFN_DrvQueryFontDataEntry queryFontData;
    PFN_DrvQueryAdvanceWidthsEntry queryAdvanceWidths;
    PFN_DrvFreeEntry free;
    PFN_DrvDestroyFontEntry destroyFont;
    PFN_DrvGetGlyphModeEntry getGlyphMode;  // NULL: glyph bits
    PFN_DrvDitherColor ditherColor;   // NULL: GDI makes no dither patterns of its own
};

// A loaded rendering library. GDI keeps it (one module reference, enabled once) after
// its last DC, as a printing process keeps its driver in use, until the driver is
// deleted or upgraded, the test switches are reset, or the process ends.
struct DriverLibrary {
    HMODULE module = nullptr;
    std::u16string path;  // the full Windows path it was loaded by
    DriverEntries entries{};
    int users = 0;  // DCs holding the library
};

// The kept library of this path, or a new load enabled by DrvEnableDriver; NULL with
// last-error set when it cannot be loaded, has no DrvEnableDriver or the driver refuses.
std::shared_ptr<DriverLibrary> AcquireDriverLibrary(LPCWSTR driverPath);
// Gives back what AcquireDriverLibrary took; the library stays loaded.
void ReleaseDriverLibrary(const std::shared_ptr<DriverLibrary>& library);
// DrvDisableDriver and FreeLibrary for each kept library no DC uses, of this path (any
// spelling of it) or of every path for NULL; how many went.
size_t ReleaseUnusedDriverLibraries(LPCWSTR driverPath);
// No library: the engine's defaults for every entry, for a device GDI draws itself (a memory DC's).
std::shared_ptr<DriverLibrary> EngineOnlyLibrary();
// Libraries that DCs use now (kept ones without a DC are not counted).
size_t LiveDriverLibraryCount();

}  // namespace host::internal
