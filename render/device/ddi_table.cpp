// The DDI function table in the order GDI receives it.
#include "render/device/ddi_table.h"

#include "render/device/ddi_doors.h"

// Pairs GDI's index for a function with its address, both built from one name so they cannot drift
// apart: DDI_ENTRY(DrvPaint) gives INDEX_DrvPaint and the address of DrvPaint.
#define DDI_ENTRY(name) {INDEX_##name, reinterpret_cast<PFN>(&name)}

// DrvEnableDriver reports kDdiFunctionCount as the length of this table. An extra row fails to
// compile, but a missing one leaves a zeroed row that is still counted.
const DRVFN g_ddiFunctions[kDdiFunctionCount] = {
    DDI_ENTRY(DrvEnablePDEV),    DDI_ENTRY(DrvResetPDEV),        DDI_ENTRY(DrvCompletePDEV),
    DDI_ENTRY(DrvDisablePDEV),   DDI_ENTRY(DrvEnableSurface),    DDI_ENTRY(DrvDisableSurface),
    DDI_ENTRY(DrvDitherColor),   DDI_ENTRY(DrvStartPage),        DDI_ENTRY(DrvStartDoc),
    DDI_ENTRY(DrvSendPage),      DDI_ENTRY(DrvEndDoc),           DDI_ENTRY(DrvStartBanding),
    DDI_ENTRY(DrvNextBand),      DDI_ENTRY(DrvBitBlt),           DDI_ENTRY(DrvStretchBlt),
    DDI_ENTRY(DrvStretchBltROP), DDI_ENTRY(DrvRealizeBrush),     DDI_ENTRY(DrvCopyBits),
    DDI_ENTRY(DrvStrokePath),    DDI_ENTRY(DrvFillPath),         DDI_ENTRY(DrvStrokeAndFillPath),
    DDI_ENTRY(DrvTextOut),       DDI_ENTRY(DrvQueryFont),        DDI_ENTRY(DrvQueryFontTree),
    DDI_ENTRY(DrvQueryFontData), DDI_ENTRY(DrvEscape),           DDI_ENTRY(DrvDrawEscape),
    DDI_ENTRY(DrvPaint),         DDI_ENTRY(DrvGetGlyphMode),     DDI_ENTRY(DrvQueryAdvanceWidths),
};
