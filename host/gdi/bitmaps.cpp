// Device bitmaps for the application: CreateBitmap, for pattern brushes and memory DCs. Rows come
// from the top at whole-WORD strides, as Windows lays them out; NULL bits leave the bitmap 0.
// CreateDIBSection: a bitmap whose bits are the application's, laid out as its DIB.
#include "host/base/fault_site.h"
#include "host/gdi/dc_drawing.h"
#include "host/gdi/gdi_object_table.h"
#include "host/gdi/image_surfaces.h"

#include "host/gdi/dc_table.h"
#include "host/gdi/memory_dc.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The pixels a memory DC sees of a device bitmap: 1 bit black (0) and white (1), or 24 bits.
std::shared_ptr<host::internal::ImageSurface> ImageOf(const host::internal::PatternBitmap& bitmap)
{
    host::internal::DibShape shape;
    shape.width = bitmap.width;
    shape.height = bitmap.height;
    shape.bottomUp = false;
    shape.format = bitmap.format;
    // The device bitmap's own row length is kept, since its rows end on whole WORDs and not on the
    // DWORDs of a DIB.
    shape.stride = static_cast<ULONG>(bitmap.stride);
    if (bitmap.format == BMF_1BPP) {
        shape.palette.mode = PAL_INDEXED;
        shape.palette.colors = {RGB(0, 0, 0), RGB(255, 255, 255)};
    } else {
        shape.palette.mode = PAL_BGR;
    }
    return host::internal::ImageFromDib(shape, bitmap.bits.data());
}

}  // namespace

WINHOSTAPI HBITMAP WINAPI CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount, const void* lpBits)
{
    HOST_FAULT_SITE("CreateBitmap");
    // More than one plane takes the same way out as a size or depth that MakeDeviceBitmap refuses.
    std::shared_ptr<host::internal::PatternBitmap> bitmap =
        nPlanes == 1 ? host::internal::MakeDeviceBitmap(nWidth, nHeight, nBitCount, lpBits) : nullptr;
    if (bitmap == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::shared_ptr<host::internal::ImageSurface> image = ImageOf(*bitmap);
    if (image == nullptr)
        return nullptr;
    // The object keeps both the device bitmap and its image; BitmapInfoOf later takes the row
    // length from the first and the size from the second.
    return static_cast<HBITMAP>(host::internal::AddBitmap(host::internal::BitmapObject{std::move(bitmap), image}));
}

WINHOSTAPI HBITMAP WINAPI CreateDIBSection(HDC hdc, const BITMAPINFO* pbmi, UINT usage, VOID** ppvBits,
                                           HANDLE hSection, DWORD offset)
{
    HOST_FAULT_SITE("CreateDIBSection");
    (void)offset;
    // Cleared at once, so that each failure below leaves the caller with a null pointer.
    if (ppvBits != nullptr)
        *ppvBits = nullptr;
    host::internal::DibShape shape;
    // Bits in a file mapping are refused, which is why the offset has no use.
    if (hSection != nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // With DIB_PAL_COLORS the colour table holds indices into the DC's palette, so those colours
    // are needed to read it. Without a DC no palette is passed on.
    const std::vector<COLORREF> palette =
        usage == DIB_PAL_COLORS ? host::internal::PaletteColorsOf(hdc) : std::vector<COLORREF>{};
    if (!host::internal::ReadDibShape(pbmi, usage, &shape, usage == DIB_PAL_COLORS && hdc != nullptr ? &palette : nullptr))
        return nullptr;
    std::shared_ptr<host::internal::ImageSurface> image = host::internal::MakeImageSurface(shape);
    if (image == nullptr)
        return nullptr;
    // Read before the image is moved into the bitmap object, after which this pointer is empty.
    void* bits = image->so->pvBits;
    // There is no device bitmap behind a section. The final true makes BitmapInfoOf report the
    // bits and, given room, a DIBSECTION.
    HGDIOBJ handle = host::internal::AddBitmap(host::internal::BitmapObject{nullptr, std::move(image), true});
    if (handle != nullptr && ppvBits != nullptr)
        *ppvBits = bits;
    return static_cast<HBITMAP>(handle);
}

namespace {

using host::internal::BitmapObject;
using host::internal::ImageSurface;

// A colour bitmap of a display DC's format: 32 bits per pixel, rows from the top, zeroed.
std::shared_ptr<ImageSurface> DisplayImage(LONG width, LONG height)
{
    host::internal::DibShape shape;
    shape.width = width;
    shape.height = height;
    shape.bottomUp = false;
    shape.format = BMF_32BPP;
    // 32-bit rows end on a DWORD without padding: a width of 10 gives 40 bytes.
    shape.stride = static_cast<ULONG>(width) * 4;
    shape.palette.mode = PAL_BGR;
    return host::internal::MakeImageSurface(shape);
}

WORD BitsOf(const ImageSurface& image)
{
    switch (image.so->iBitmapFormat) {
    case BMF_1BPP: return 1;
    case BMF_4BPP: return 4;
    case BMF_8BPP: return 8;
    case BMF_16BPP: return 16;
    case BMF_24BPP: return 24;
    default: return 32;
    }
}

// The common end of the GetObjectInfo answers: a null buffer asks for the size, a short one fails
// with nothing written, and a larger one gets just size bytes.
int CopyOut(const void* from, int size, int c, LPVOID pv)
{
    if (pv == nullptr)
        return size;
    if (c < size) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    memcpy(pv, from, static_cast<size_t>(size));
    return size;
}

// BITMAP of a bitmap; a DIB section's DIBSECTION when there is room for one.
int BitmapInfoOf(const BitmapObject& bitmap, int c, LPVOID pv)
{
    const ImageSurface& image = *bitmap.image;
    const bool section = bitmap.section;
    BITMAP bm{};
    bm.bmWidth = image.width;
    bm.bmHeight = image.height;
    // lDelta is negative for a surface whose rows run from the bottom up, while a BITMAP wants the
    // plain length.
    bm.bmWidthBytes = bitmap.pattern != nullptr ? bitmap.pattern->stride : std::abs(image.so->lDelta);
    bm.bmPlanes = 1;
    bm.bmBitsPixel = BitsOf(image);
    // Only a section shows its bits; for other bitmaps bmBits stays null.
    if (!section)
        return CopyOut(&bm, sizeof(bm), c, pv);
    bm.bmBits = image.so->pvBits;
    // A caller with room for just a BITMAP gets that much of a section. A null buffer is also
    // answered with the size of a BITMAP.
    if (c < static_cast<int>(sizeof(DIBSECTION)) || pv == nullptr)
        return CopyOut(&bm, sizeof(bm), c, pv);
    DIBSECTION ds{};
    ds.dsBm = bm;
    ds.dsBmih.biSize = sizeof(BITMAPINFOHEADER);
    ds.dsBmih.biWidth = image.width;
    // The sign gives the row order: 100 rows from the top are reported as -100.
    ds.dsBmih.biHeight = image.bottomUp ? image.height : -image.height;
    ds.dsBmih.biPlanes = 1;
    ds.dsBmih.biBitCount = bm.bmBitsPixel;
    ds.dsBmih.biCompression = image.palette.mode == PAL_BITFIELDS && bm.bmBitsPixel != 16 ? BI_BITFIELDS : BI_RGB;
    // Row length times rows: 3 rows of 40 bytes make 120.
    ds.dsBmih.biSizeImage = static_cast<DWORD>(bm.bmWidthBytes) * static_cast<DWORD>(image.height);
    ds.dsBmih.biClrUsed = image.palette.mode == PAL_INDEXED ? static_cast<DWORD>(image.palette.colors.size()) : 0;
    for (int i = 0; i < 3; ++i)
        ds.dsBitfields[i] = static_cast<DWORD>(image.palette.masks[i]);
    return CopyOut(&ds, sizeof(ds), c, pv);
}

}  // namespace

namespace host::internal {

// Tries the tables in turn: pen, brush, bitmap, palette. The first that knows the handle decides
// the structure; if none does, the call fails with ERROR_INVALID_HANDLE.
int GetObjectInfo(HANDLE h, int c, LPVOID pv)
{
    if (std::optional<PenObject> pen = PenOf(h)) {
        // A LOGPEN holds its width in the x of a POINT; y is unused.
        LOGPEN lp{pen->style, POINT{pen->width, 0}, pen->brush.lbColor};
        return CopyOut(&lp, sizeof(lp), c, pv);
    }
    if (std::optional<BrushObject> brush = BrushObjectOf(h)) {
        LOGBRUSH lb{brush->style, brush->color, brush->hatch};
        return CopyOut(&lb, sizeof(lb), c, pv);
    }
    if (std::optional<BitmapObject> bitmap = BitmapOf(h); bitmap && bitmap->image != nullptr)
        return BitmapInfoOf(*bitmap, c, pv);
    if (std::optional<PaletteObject> palette = PaletteOf(h)) {
        // For a palette the answer is only its number of entries, as a WORD.
        const auto count = static_cast<WORD>(palette->entries.size());
        return CopyOut(&count, sizeof(count), c, pv);
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
}

}  // namespace host::internal

// Gives a monochrome bitmap for an empty size or a memory DC with a monochrome bitmap selected,
// and a zeroed 32-bit one in the other cases.
WINHOSTAPI HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int cx, int cy)
{
    HOST_FAULT_SITE("CreateCompatibleBitmap");
    if (cx < 0 || cy < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (cx == 0 || cy == 0)
        return CreateBitmap(1, 1, 1, 1, nullptr);  // as GDI answers an empty size
    // A memory DC still holding a monochrome bitmap makes monochrome ones.
    if (std::shared_ptr<host::internal::MemoryDc> memory = host::internal::MemoryDcOf(hdc)) {
        std::shared_ptr<ImageSurface> selected = host::internal::MemoryImage(*memory);
        if (selected != nullptr && selected->so->iBitmapFormat == BMF_1BPP)
            return CreateBitmap(cx, cy, 1, 1, nullptr);
    }
    // Counted in 64 bits, since the product can overflow an int. The limit is 2^31 bytes: 23170 by
    // 23170 needs 2147395600 and passes, 23171 by 23171 needs 2147580964 and fails.
    if (static_cast<ULONGLONG>(cx) * static_cast<ULONGLONG>(cy) * 4 > (1ull << 31)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    std::shared_ptr<ImageSurface> image = DisplayImage(cx, cy);
    if (image == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return static_cast<HBITMAP>(host::internal::AddBitmap(BitmapObject{nullptr, std::move(image)}));
}

// Wraps the given scans in a temporary image, finds the rows they belong to, and lets EngCopyBits
// convert the colours and copy what falls inside the bitmap.
WINHOSTAPI int WINAPI SetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, const VOID* lpBits,
                                const BITMAPINFO* lpbmi, UINT ColorUse)
{
    HOST_FAULT_SITE("SetDIBits");
    std::optional<BitmapObject> bitmap = host::internal::BitmapOf(hbm);
    if (!bitmap || bitmap->image == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    const std::vector<COLORREF> palette =
        ColorUse == DIB_PAL_COLORS ? host::internal::PaletteColorsOf(hdc) : std::vector<COLORREF>{};
    host::internal::DibShape shape;
    if (!host::internal::ReadDibShape(lpbmi, ColorUse, &shape,
                                      ColorUse == DIB_PAL_COLORS && hdc != nullptr ? &palette : nullptr))
        return 0;
    if (lpBits == nullptr || start >= static_cast<UINT>(shape.height)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Cut to the rows the DIB has left: with 10 rows, start 8 and cLines 5, two remain. The 64-bit
    // types keep a huge cLines from turning negative.
    const LONG lines = static_cast<LONG>(std::min<ULONGLONG>(cLines, static_cast<ULONGLONG>(shape.height) - start));
    // The scans given are a DIB of their own; they land on the rows they stand for.
    const LONG fullHeight = shape.height;
    // From here the shape describes only the scans passed in; the full height was saved for
    // finding their place.
    shape.height = lines;
    std::shared_ptr<ImageSurface> scans = host::internal::ImageFromDib(shape, lpBits);
    // Maps the DIB's colours to those of the target, whose format may differ.
    host::internal::OwnedXlate xlate =
        scans != nullptr ? host::internal::MakeXlate(scans->palette, bitmap->image->palette) : nullptr;
    if (scans == nullptr || xlate == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    // Scan 0 of a bottom-up DIB is its lowest row. With 10 rows, start 0 and 3 lines the target
    // rows are 7 to 9; from the top they would be 0 to 2.
    const LONG top = shape.bottomUp ? fullHeight - static_cast<LONG>(start) - lines : static_cast<LONG>(start);
    ImageSurface& target = *bitmap->image;
    // Clipped to the target, which may be smaller than the DIB.
    RECTL dest{0, top, std::min(shape.width, target.width), std::min(top + lines, target.height)};
    // Scans that fall wholly outside the bitmap are no error: nothing is copied and they still
    // count as set.
    if (dest.top < 0 || dest.top >= dest.bottom || dest.right <= 0)
        return lines;
    // The temporary image starts with the first scan given, so start must not be added again.
    POINTL from{0, 0};
    if (!EngCopyBits(target.so, scans->so, nullptr, &xlate->xo, &dest, &from))
        return 0;
    // The number of scans taken from the DIB, also when clipping left some of them out.
    return lines;
}
