// Application images as engine bitmaps: a DIB's rows copied as they lie, its colour table or
// masks turned into the palette the engine translates from.
#include "host/gdi/image_surfaces.h"

#include "host/gdi/gdi_objects.h"

#include <cstring>
#include <vector>

namespace {

constexpr ULONGLONG kMaxImageBytes = 1ull << 31;  // the engine's own bitmap limit

// 0 means an unsupported depth; it cannot be mistaken for a format because the BMF_ values start
// at 1.
ULONG FormatOfDepth(WORD bits)
{
    switch (bits) {
    case 1: return BMF_1BPP;
    case 4: return BMF_4BPP;
    case 8: return BMF_8BPP;
    case 16: return BMF_16BPP;
    case 24: return BMF_24BPP;
    case 32: return BMF_32BPP;
    default: return 0;
    }
}

bool Refuse()
{
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
}

}  // namespace

namespace host::internal {

ImageSurface::~ImageSurface()
{
    if (surface != nullptr)
        EngDeleteSurface(surface);
}

bool ReadDibShape(const BITMAPINFO* bmi, UINT usage, DibShape* shape, const std::vector<COLORREF>* palette)
{
    if (bmi == nullptr || (usage != DIB_RGB_COLORS && (usage != DIB_PAL_COLORS || palette == nullptr)))
        return Refuse();
    const BITMAPINFOHEADER& h = bmi->bmiHeader;
    const ULONG format = FormatOfDepth(h.biBitCount);
    // INT32_MIN is refused because the height is negated below and its positive value does not fit
    // a LONG. The size test also turns away the shorter BITMAPCOREHEADER.
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biPlanes != 1 || format == 0 || h.biWidth <= 0 || h.biHeight == 0 ||
        h.biHeight == INT32_MIN)
        return Refuse();
    const bool fields = h.biCompression == BI_BITFIELDS;
    if ((h.biCompression != BI_RGB && !fields) || (fields && h.biBitCount != 16 && h.biBitCount != 32))
        return Refuse();
    // The shape is built in a local, so a refusal further down leaves the caller's *shape
    // untouched.
    DibShape s;
    s.width = h.biWidth;
    s.height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    s.bottomUp = h.biHeight > 0;
    s.format = format;
    // Rows are padded to 4 bytes: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3 words, 12
    // bytes. The arithmetic is 64-bit because width times depth can pass 32 bits.
    const ULONGLONG stride = (static_cast<ULONGLONG>(h.biWidth) * h.biBitCount + 31) / 32 * 4;
    // This must come before the stride is narrowed to ULONG; with at least one row, a stride that
    // passes fits.
    if (stride * static_cast<ULONGLONG>(s.height) > kMaxImageBytes)
        return Refuse();
    s.stride = static_cast<ULONG>(stride);
    const BYTE* after = reinterpret_cast<const BYTE*>(bmi) + h.biSize;
    if (h.biBitCount <= 8) {
        const DWORD all = 1u << h.biBitCount;
        // A count of 0 or one too large means a full table: at 4 bits, 0 and 20 both give 16
        // entries, while 10 gives 10.
        const DWORD used = h.biClrUsed == 0 || h.biClrUsed > all ? all : h.biClrUsed;
        s.palette.mode = PAL_INDEXED;
        for (DWORD i = 0; i < used; ++i) {
            if (usage == DIB_PAL_COLORS) {
                WORD index;
                // Copied out with memcpy because the table starts biSize bytes into the caller's
                // memory and need not be aligned.
                memcpy(&index, after + i * sizeof(WORD), sizeof(index));
                // The mask drops the high byte of a COLORREF, which can carry flags rather than
                // colour.
                s.palette.colors.push_back(index < palette->size() ? (*palette)[index] & 0xFFFFFF : 0);
                continue;
            }
            RGBQUAD q;
            memcpy(&q, after + i * sizeof(RGBQUAD), sizeof(q));
            s.palette.colors.push_back(RGB(q.rgbRed, q.rgbGreen, q.rgbBlue));
        }
    } else if (fields) {
        // The masks follow a 40-byte header, and lie at the same place inside a longer one.
        const BYTE* masks = reinterpret_cast<const BYTE*>(bmi) + sizeof(BITMAPINFOHEADER);
        s.palette.mode = PAL_BITFIELDS;
        for (int i = 0; i < 3; ++i) {
            DWORD mask;
            memcpy(&mask, masks + i * sizeof(DWORD), sizeof(mask));
            // An empty mask would leave a channel without bits, and a 16-bit pixel has no bits
            // above 0xFFFF for a mask to select.
            if (mask == 0 || (h.biBitCount == 16 && mask > 0xFFFF))
                return Refuse();
            s.palette.masks[i] = mask;
        }
    } else if (h.biBitCount == 16) {
        s.palette.mode = PAL_BITFIELDS;
        // Without masks of its own a 16-bit DIB is 5-5-5: red in bits 10 to 14, green in 5 to 9,
        // blue in 0 to 4, the top bit unused.
        s.palette.masks[0] = 0x7C00, s.palette.masks[1] = 0x03E0, s.palette.masks[2] = 0x001F;
    } else {
        s.palette.mode = PAL_BGR;  // bytes blue, green, red (and one unused)
    }
    *shape = std::move(s);
    return true;
}

std::shared_ptr<ImageSurface> MakeImageSurface(const DibShape& shape)
{
    auto image = std::make_shared<ImageSurface>();
    // The null bits pointer makes the engine allocate the rows itself.
    image->surface = reinterpret_cast<HSURF>(EngCreateBitmap(SIZEL{shape.width, shape.height},
                                                             static_cast<LONG>(shape.stride), shape.format,
                                                             shape.bottomUp ? 0 : BMF_TOPDOWN, nullptr));
    if (image->surface == nullptr)
        return nullptr;
    // The SURFOBJ belongs to the surface, so it is valid only as long as this image keeps the
    // surface.
    image->so = SurfaceObjectOf(image->surface);
    image->palette = shape.palette;
    image->width = shape.width;
    image->height = shape.height;
    image->bottomUp = shape.bottomUp;
    return image;
}

std::shared_ptr<ImageSurface> ImageFromDib(const DibShape& shape, const void* bits)
{
    std::shared_ptr<ImageSurface> image = MakeImageSurface(shape);
    // Null bits are accepted and leave the image as MakeImageSurface made it.
    if (image != nullptr && bits != nullptr)
        memcpy(image->so->pvBits, bits, static_cast<size_t>(shape.stride) * shape.height);
    return image;
}

std::shared_ptr<ImageSurface> CopyImage(const ImageSurface& from)
{
    DibShape shape;
    shape.width = from.width;
    shape.height = from.height;
    shape.bottomUp = from.bottomUp;
    shape.format = from.so->iBitmapFormat;
    // lDelta is negative for a bottom-up surface, while a shape's stride is a plain byte count.
    // The direction travels in bottomUp, and pvBits is the start of the memory either way, so the
    // rows are copied in the order they lie.
    shape.stride = static_cast<ULONG>(from.so->lDelta < 0 ? -from.so->lDelta : from.so->lDelta);
    shape.palette = from.palette;
    return ImageFromDib(shape, from.so->pvBits);
}

std::shared_ptr<ImageSurface> MakeRgbImage(LONG width, LONG height)
{
    DibShape shape;
    shape.width = width;
    shape.height = height;
    shape.bottomUp = false;
    shape.format = BMF_24BPP;
    // The same 4-byte rounding as for a DIB: width 5 gives 120 bits, 4 words, 16 bytes.
    shape.stride = static_cast<ULONG>((static_cast<ULONGLONG>(width) * 24 + 31) / 32 * 4);
    shape.palette.mode = PAL_BGR;
    return MakeImageSurface(shape);
}

}  // namespace host::internal
