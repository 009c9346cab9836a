// Pens and brushes for the application, GetStockObject and DeleteObject. A pen keeps its style
// bits as given; what the driver sees of it (LINEATTRS) is made at each drawing call.
#include "host/base/fault_site.h"
#include "host/gdi/gdi_object_table.h"

#include <cstring>

namespace {

using host::internal::BrushObject;
using host::internal::PenObject;

// Only the PS_STYLE_MASK bits are looked at, so cap, join and type bits in `style` do not change
// the answer. PS_USERSTYLE and PS_ALTERNATE fall to the default, and both pen calls then refuse
// them.
bool ServedStyle(DWORD style)
{
    switch (style & PS_STYLE_MASK) {
    case PS_SOLID:
    case PS_DASH:
    case PS_DOT:
    case PS_DASHDOT:
    case PS_DASHDOTDOT:
    case PS_NULL:
    case PS_INSIDEFRAME: return true;
    default: return false;
    }
}

HPEN NewPen(PenObject pen)
{
    // Only a hatched pen needs a realization cache; a solid one goes into the table without it.
    if (pen.brush.lbStyle == BS_HATCHED)
        pen.realizations = std::make_shared<host::internal::RealizationCache>();
    return static_cast<HPEN>(host::internal::AddPen(std::move(pen)));
}

// Unlike pens, every brush gets a fresh cache here, solid ones too, which is why the callers below
// can leave that field null. It is held by shared_ptr, so copies of the object reach the same
// cache.
HBRUSH NewBrush(BrushObject brush)
{
    brush.realizations = std::make_shared<host::internal::RealizationCache>();
    return static_cast<HBRUSH>(host::internal::AddBrush(std::move(brush)));
}

}  // namespace

WINHOSTAPI HPEN WINAPI CreatePen(int iStyle, int cWidth, COLORREF color)
{
    HOST_FAULT_SITE("CreatePen");
    const auto style = static_cast<DWORD>(iStyle);
    // Cap, join and type bits are refused here and have to come through ExtCreatePen. A negative
    // iStyle has its high bits set after the cast and fails the same test.
    if ((style & ~static_cast<DWORD>(PS_STYLE_MASK)) != 0 || !ServedStyle(style)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    PenObject pen;
    // The mask drops the top byte of the COLORREF: PALETTERGB(255, 0, 0), 0x020000FF, is stored as
    // plain red, 0x0000FF.
    pen.brush = LOGBRUSH{BS_SOLID, color & 0xFFFFFF, 0};
    // Widths of 0, 1 and below all give a pen one unit wide that is not geometric; a width of 5
    // gives a geometric pen of 5.
    pen.geometric = cWidth > 1;
    pen.width = pen.geometric ? cWidth : 1;
    pen.style = style;
    const DWORD kind = style & PS_STYLE_MASK;
    // PS_DASH with width 3 is stored as PS_SOLID, with width 1 it stays PS_DASH. PS_NULL must be
    // kept, or an invisible pen would start to draw.
    if (pen.geometric && kind != PS_NULL && kind != PS_INSIDEFRAME)
        pen.style = PS_SOLID;  // documented: wider pens draw their dash styles solid
    return NewPen(std::move(pen));
}

WINHOSTAPI HPEN WINAPI ExtCreatePen(DWORD iPenStyle, DWORD cWidth, const LOGBRUSH* plbrush, DWORD cStyle,
                                    const DWORD* pstyle)
{
    HOST_FAULT_SITE("ExtCreatePen");
    (void)pstyle;
    const DWORD type = iPenStyle & PS_TYPE_MASK;
    const DWORD known = PS_STYLE_MASK | PS_ENDCAP_MASK | PS_JOIN_MASK | PS_TYPE_MASK;
    const bool geometric = type == PS_GEOMETRIC;
    // The null test comes first, so plbrush is read only when present. A hatch is served on
    // geometric pens alone; any brush style other than these two is refused.
    const bool brushServed =
        plbrush != nullptr && (plbrush->lbStyle == BS_SOLID || (geometric && plbrush->lbStyle == BS_HATCHED &&
                                                                 plbrush->lbHatch < HS_DDI_MAX));
    // A type value that is neither cosmetic nor geometric passes the `known` mask and is stopped
    // by the second test. Custom dash arrays go with PS_USERSTYLE, which is not served, so cStyle
    // must be 0 and pstyle is never read. A cosmetic pen must have width 1 exactly.
    if ((iPenStyle & ~known) != 0 || (type != PS_COSMETIC && !geometric) || !ServedStyle(iPenStyle) ||
        cStyle != 0 || !brushServed || (!geometric && cWidth != 1) ||
        cWidth > static_cast<DWORD>(host::internal::kMaxRegionCoordinate)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    PenObject pen;
    // The type bits are left out of the stored style; `geometric` carries them from here on.
    pen.style = iPenStyle & (PS_STYLE_MASK | PS_ENDCAP_MASK | PS_JOIN_MASK);
    pen.geometric = geometric;
    // This flag is what makes GetObjectType answer OBJ_EXTPEN instead of OBJ_PEN.
    pen.extended = true;
    pen.width = geometric ? static_cast<LONG>(cWidth) : 1;
    pen.brush = *plbrush;
    pen.brush.lbColor &= 0xFFFFFF;
    return NewPen(std::move(pen));
}

WINHOSTAPI HBRUSH WINAPI CreateSolidBrush(COLORREF color)
{
    HOST_FAULT_SITE("CreateSolidBrush");
    return NewBrush(BrushObject{BS_SOLID, color & 0xFFFFFF, 0, nullptr, nullptr});
}

WINHOSTAPI HBRUSH WINAPI CreateHatchBrush(int iHatch, COLORREF color)
{
    HOST_FAULT_SITE("CreateHatchBrush");
    if (iHatch < HS_HORIZONTAL || iHatch > HS_DIAGCROSS) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return NewBrush(BrushObject{BS_HATCHED, color & 0xFFFFFF, static_cast<ULONG>(iHatch), nullptr, nullptr});
}

WINHOSTAPI HBRUSH WINAPI CreateDIBPatternBrushPt(const void* lpPackedDIB, UINT iUsage)
{
    HOST_FAULT_SITE("CreateDIBPatternBrushPt");
    if (lpPackedDIB == nullptr || iUsage != DIB_RGB_COLORS) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The header is copied out because a packed DIB pointer need not be aligned for it.
    BITMAPINFOHEADER header;
    std::memcpy(&header, lpPackedDIB, sizeof(header));
    const auto* packed = static_cast<const BYTE*>(lpPackedDIB);
    const auto* colors = reinterpret_cast<const RGBQUAD*>(packed + header.biSize);
    // A biClrUsed of 0 means a full table. At 4 bits per pixel that is 1 << 4 = 16 entries of 4
    // bytes, so with a 40-byte header the bits start at offset 104. Above 8 bits per pixel no
    // table is counted.
    const DWORD entries = header.biBitCount > 8 ? 0 : header.biClrUsed != 0 ? header.biClrUsed : 1u << header.biBitCount;
    // A biSize below the plain header yields no pattern and so shares the error path with a DIB
    // that MakePatternBitmap turns down. Longer headers work because the colours are found by
    // biSize, not by sizeof.
    std::shared_ptr<host::internal::PatternBitmap> pattern = header.biSize < sizeof(header) ? nullptr
        : host::internal::MakePatternBitmap(header, entries != 0 ? colors : nullptr,
                                            packed + header.biSize + entries * sizeof(RGBQUAD));
    if (pattern == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    BrushObject brush{BS_DIBPATTERNPT, 0, 0, nullptr, nullptr};
    brush.pattern = std::move(pattern);
    return NewBrush(std::move(brush));
}

WINHOSTAPI HBRUSH WINAPI CreatePatternBrush(HBITMAP hbm)
{
    HOST_FAULT_SITE("CreatePatternBrush");
    std::optional<host::internal::BitmapObject> bitmap = host::internal::BitmapOf(hbm);
    // A live bitmap that carries no pattern is refused just like a dead handle.
    if (!bitmap || bitmap->pattern == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    BrushObject brush{BS_PATTERN, 0, 0, nullptr, nullptr};
    brush.pattern = std::move(bitmap->pattern);   // the brush keeps the bits: the bitmap may be deleted
    return NewBrush(std::move(brush));
}

WINHOSTAPI HGDIOBJ WINAPI GetStockObject(int i)
{
    HOST_FAULT_SITE("GetStockObject");
    return host::internal::StockObjectOf(i);
}

WINHOSTAPI BOOL WINAPI DeleteObject(HGDIOBJ ho)
{
    HOST_FAULT_SITE("DeleteObject");
    return host::internal::DeleteGdiObject(ho) ? TRUE : FALSE;
}

WINHOSTAPI DWORD WINAPI GetObjectType(HGDIOBJ h)
{
    HOST_FAULT_SITE("GetObjectType");
    const std::optional<host::internal::ObjectKind> kind = host::internal::KindOf(h);
    if (!kind) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    switch (*kind) {
    // The kind and the pen come from two separate lookups; value_or keeps the read defined if the
    // pen is deleted between them.
    case host::internal::ObjectKind::Pen: return host::internal::PenOf(h).value_or(PenObject{}).extended ? OBJ_EXTPEN : OBJ_PEN;
    case host::internal::ObjectKind::Brush: return OBJ_BRUSH;
    case host::internal::ObjectKind::Region: return OBJ_REGION;
    case host::internal::ObjectKind::Font: return OBJ_FONT;
    case host::internal::ObjectKind::Bitmap: return OBJ_BITMAP;
    case host::internal::ObjectKind::Palette: return OBJ_PAL;
    }
    return 0;
}
