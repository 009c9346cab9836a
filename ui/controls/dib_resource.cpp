// Bitmap resources read within their size (dib_resource.h).
#include "ui/controls/dib_resource.h"

#include <cstring>
#include <new>

namespace {

constexpr DWORD kHeaderBytes = sizeof(BITMAPINFOHEADER);
constexpr DWORD kMaskBytes = 3 * sizeof(DWORD);
constexpr UINT kMostColours = 256;

// Together with the one-plane test this fixes the depths for which the stride formula and the
// colour table size below hold.
bool DepthTaken(WORD bits)
{
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

}  // namespace

bool ReadDibResource(const void* data, DWORD size, DibResource* dib)
{
    // The size test comes before the copy, which reads a full 40 bytes.
    if (data == nullptr || size < kHeaderBytes)
        return false;
    const auto* bytes = static_cast<const BYTE*>(data);
    DibResource d = {};
    memcpy(&d.header, bytes, kHeaderBytes);
    const BITMAPINFOHEADER& h = d.header;
    // biSize within size keeps the first `size - at` below from wrapping. INT32_MIN is refused
    // because negating it for d.height would overflow a LONG.
    if (h.biSize < kHeaderBytes || h.biSize > size || h.biPlanes != 1 || !DepthTaken(h.biBitCount) || h.biWidth <= 0 ||
        h.biHeight == 0 || h.biHeight == INT32_MIN)
        return false;
    const bool fields = h.biCompression == BI_BITFIELDS;
    if (h.biCompression != BI_RGB && !(fields && (h.biBitCount == 16 || h.biBitCount == 32)))
        return false;
    // Offset of the first byte not yet claimed. Each part is compared with size - at before at
    // moves past it, so at never exceeds size and the unsigned subtraction cannot wrap.
    ULONGLONG at = h.biSize;
    if (fields) {
        // The masks follow a 40-byte header; a longer header holds them itself.
        if (h.biSize == kHeaderBytes) {
            if (size - at < kMaskBytes)
                return false;
            at += kMaskBytes;
        }
        d.masks = reinterpret_cast<const DWORD*>(bytes + kHeaderBytes);
    }
    if (h.biBitCount <= 8) {
        const UINT all = 1u << h.biBitCount;
        if (h.biClrUsed > all)
            return false;
        // A count of 0 stands for the full table: at 4 bits per pixel that is 1 << 4 = 16 entries.
        d.colourCount = h.biClrUsed == 0 ? all : h.biClrUsed;
        if (size - at < static_cast<ULONGLONG>(d.colourCount) * sizeof(RGBQUAD))
            return false;
        d.colours = reinterpret_cast<const RGBQUAD*>(bytes + at);
        at += d.colourCount * sizeof(RGBQUAD);
    }
    d.width = h.biWidth;
    // A negative height marks rows stored top-down. The sign stays in d.header and d.height holds
    // the plain row count.
    d.height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    // Rows are padded to whole 32-bit words: 10 pixels at 24 bits are 240 bits, (240 + 31) / 32 =
    // 8 words, 32 bytes. In 64 bits even the largest width, depth and height multiply without
    // overflow.
    const ULONGLONG stride = (static_cast<ULONGLONG>(h.biWidth) * h.biBitCount + 31) / 32 * 4;
    const ULONGLONG rows = stride * static_cast<ULONGLONG>(d.height);
    // biSizeImage only says how much the rows take; they are read as stride x rows.
    if (rows > size - at)
        return false;
    d.bits = bytes + at;
    // The cast loses nothing, since rows was just found to be no larger than a DWORD size.
    d.bitsBytes = static_cast<DWORD>(rows);
    *dib = d;
    return true;
}

HGLOBAL LoadBitmapResource(HMODULE module, ULONG_PTR pictureId, DWORD* size)
{
    *size = 0;
    if (module == nullptr)
        return nullptr;
    // Just the low word is looked up, so the value is taken as an integer id and not as a pointer
    // to a name.
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(LOWORD(pictureId)), RT_BITMAP);
    if (found == nullptr)
        return nullptr;
    HGLOBAL picture = LoadResource(module, found);
    if (picture != nullptr)
        *size = SizeofResource(module, found);
    return picture;
}

BITMAPINFO* NewDibInfo(const DibResource& dib, const RGBQUAD* colours)
{
    // The source header may be longer than 40 bytes, but the copy is always cut to 40, so the
    // masks have to be written out behind it.
    const DWORD maskBytes = dib.masks != nullptr ? kMaskBytes : 0;
    const DWORD total = kHeaderBytes + maskBytes + dib.colourCount * static_cast<DWORD>(sizeof(RGBQUAD));
    // BITMAPINFO declares one colour of its own, so the spare RGBQUAD keeps the block at least
    // that large when there is no colour table. The trailing () zeroes it.
    auto* info = reinterpret_cast<BITMAPINFO*>(new (std::nothrow) BYTE[total + sizeof(RGBQUAD)]());
    if (info == nullptr)
        return nullptr;
    auto* out = reinterpret_cast<BYTE*>(info);
    BITMAPINFOHEADER header = dib.header;
    header.biSize = kHeaderBytes;
    // The count is written out even where the resource had 0, so header and copied table agree.
    header.biClrUsed = dib.colourCount;
    header.biSizeImage = dib.bitsBytes;
    memcpy(out, &header, kHeaderBytes);
    if (maskBytes != 0)
        memcpy(out + kHeaderBytes, dib.masks, maskBytes);
    // A caller's table must hold at least dib.colourCount entries, as that many are read from it.
    if (dib.colourCount != 0)
        memcpy(out + kHeaderBytes + maskBytes, colours != nullptr ? colours : dib.colours,
               dib.colourCount * sizeof(RGBQUAD));
    return info;
}

HBITMAP CreatePictureBitmap(HDC dc, const DibResource& dib, const RGBQUAD* colours)
{
    BITMAPINFO* info = NewDibInfo(dib, colours);
    if (info == nullptr)
        return nullptr;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, info, DIB_RGB_COLORS, &bits, nullptr, 0);
    // The description is needed only during the call, so it is freed before the result is looked
    // at.
    delete[] reinterpret_cast<BYTE*>(info);
    // The section was made with the resource's width, depth and signed height, so its rows have
    // the same stride and direction and one copy fills them.
    if (bitmap != nullptr && bits != nullptr)
        memcpy(bits, dib.bits, dib.bitsBytes);
    return bitmap;
}
