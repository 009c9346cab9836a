// BRUSHOBJ services: realisation memory, the one DrvRealizeBrush per brush, and the standard
// hatch patterns GDI hands a driver that gave none of its own (8 x 8, 1 bpp, top-down; index 0
// is the hatch's line colour, the mask has 1 where the lines are).
#include "host/gdi/engine_brushes.h"

#include "host/gdi/engine_blits.h"

#include "host/base/fault_site.h"
#include "host/gdi/gdi_objects.h"

#include <algorithm>
#include <limits>
#include <new>
#include <unordered_set>

namespace {

using host::internal::EngineBrush;

// The lock covers only membership of the set, not the fields of a brush. A BRUSHOBJ* coming back
// from a driver is looked up here by address before it is read as an EngineBrush, so a pointer
// MakeBrush did not register is turned away without being dereferenced.
std::mutex g_brushLock;
std::unordered_set<const EngineBrush*> g_brushes;  // guarded by g_brushLock

constexpr int kHatchSize = 8;
constexpr LONG kHatchStride = 4;  // whole DWORD rows

// A row's bits, most significant first: 0 draws the hatch line.
BYTE HatchRow(ULONG hatch, int y)
{
    // For y = 2 this is 0x20, the pixel at x = 2; the cases below invert it, so the row becomes
    // 0xDF with only that bit clear. y has to stay within 0 to 7.
    const BYTE down = static_cast<BYTE>(0x80 >> y);  // the line from the top left down to the right
    // For y = 2 this is 0x04, the pixel at x = 5: x runs from 7 in the top row to 0 in the bottom
    // one.
    const BYTE up = static_cast<BYTE>(0x01 << y);    // the line from the bottom left up to the right
    switch (hatch) {
    case HS_HORIZONTAL: return y == 0 ? 0x00 : 0xFF;
    case HS_VERTICAL: return 0x7F;
    case HS_FDIAGONAL: return static_cast<BYTE>(~down);
    case HS_BDIAGONAL: return static_cast<BYTE>(~up);
    case HS_CROSS: return y == 0 ? 0x00 : 0x7F;
    // Both diagonals at once: row 0 clears 0x81 and gives 0x7E.
    default: return static_cast<BYTE>(~(down | up));  // HS_DIAGCROSS
    }
}

// The SURFOBJ points into bits of the same object, so a HatchSurface must stay where Describe saw
// it; a copy would still point at the first one's bits.
struct HatchSurface {
    BYTE bits[kHatchSize * kHatchStride] = {};
    SURFOBJ so{};
};

// GDI's own hatch bitmaps, made once and kept for the process.
struct HatchSurfaces {
    HatchSurface pattern[HS_DDI_MAX];
    HatchSurface mask[HS_DDI_MAX];
    HatchSurfaces()
    {
        for (ULONG h = 0; h < HS_DDI_MAX; ++h) {
            for (int y = 0; y < kHatchSize; ++y) {
                // Only the first byte of each 4-byte row carries pixels; the other three stay zero
                // as padding.
                pattern[h].bits[y * kHatchStride] = HatchRow(h, y);
                // The exact complement of the pattern: where a pattern row is 0xDF, the mask row
                // is 0x20, set on the line pixel alone.
                mask[h].bits[y * kHatchStride] = static_cast<BYTE>(~HatchRow(h, y));
            }
            // Pattern and mask numbers differ by 0x100 and h fills only the lowest bits, so no two
            // of these surfaces share an iUniq.
            Describe(&pattern[h], 0x48000000 | h);
            Describe(&mask[h], 0x48000100 | h);
        }
    }
    static void Describe(HatchSurface* surface, ULONG uniq)
    {
        SURFOBJ& so = surface->so;
        so.sizlBitmap = SIZEL{kHatchSize, kHatchSize};
        so.cjBits = sizeof(surface->bits);
        so.pvBits = surface->bits;
        // The rows run top-down with a positive lDelta, so the first scan line is also the start
        // of the bits.
        so.pvScan0 = surface->bits;
        so.lDelta = kHatchStride;
        so.iUniq = uniq;
        so.iBitmapFormat = BMF_1BPP;
        so.iType = STYPE_BITMAP;
        so.fjBitmap = BMF_TOPDOWN;
    }
};

const HatchSurfaces& Hatches()
{
    // Built in place on the first call, which C++ makes safe between threads, so the pointers
    // Describe stored stay right.
    static const HatchSurfaces hatches;
    return hatches;
}

// The realisation the driver made: the block it put in pvRbrush, else the last it allocated.
std::unique_ptr<BYTE[]> TakeRealization(EngineBrush* brush)
{
    // Matching is by address, so a pvRbrush that points inside a block, or is NULL, matches none
    // and falls through to the last block. The caller must have checked that blocks is not empty,
    // since back() needs an element.
    for (auto it = brush->blocks.begin(); it != brush->blocks.end(); ++it) {
        if (it->get() == brush->bo.pvRbrush) {
            std::unique_ptr<BYTE[]> block = std::move(*it);
            brush->blocks.erase(it);
            return block;
        }
    }
    std::unique_ptr<BYTE[]> block = std::move(brush->blocks.back());
    brush->blocks.pop_back();
    return block;
}

// Checked before the bits are allocated; it also keeps a bitmap's size well within the ULONG of
// cjBits.
constexpr ULONGLONG kMaxPatternBytes = 64ull << 20;

ULONG FormatOfBits(WORD bitCount)
{
    switch (bitCount) {
    case 1: return BMF_1BPP;
    case 4: return BMF_4BPP;
    case 8: return BMF_8BPP;
    case 24: return BMF_24BPP;
    // 0 stands for a depth the brushes do not take, such as 16 or 32; MakePatternBitmap tests for
    // it.
    default: return 0;
    }
}

LONG BytesPerRow(ULONG format, LONG width)
{
    // A format other than the three indexed ones counts as 24 bits. Rows round up to whole DWORDs:
    // 9 pixels at 1 bit give (9 + 31) / 32 * 4 = 4 bytes, 3 pixels at 24 bits give 103 / 32 * 4 =
    // 12.
    const ULONGLONG bits = static_cast<ULONGLONG>(width) * (format == BMF_1BPP ? 1 : format == BMF_4BPP ? 4
                                                            : format == BMF_8BPP ? 8 : 24);
    return static_cast<LONG>((bits + 31) / 32 * 4);
}

// Calls the driver's DrvRealizeBrush as GDI does; the realisation, or NULL.
PVOID Realize(EngineBrush* brush, SURFOBJ* pattern, SURFOBJ* mask, XLATEOBJ* xlate, ULONG iHatch,
              const host::internal::RealizationCache::Key* key)
{
    BRUSHOBJ* pbo = &brush->bo;
    // While this is set, BRUSHOBJ_pvGetRbrush returns NULL for the brush, so a driver that asks
    // from inside its own realisation does not recurse.
    brush->realizing = true;
    host::internal::LogDdiCall("DrvRealizeBrush");
    const BOOL realized = brush->request.realize(pbo, brush->request.target, pattern, mask, xlate, iHatch);
    brush->realizing = false;
    // DDI_ERROR is nonzero and would pass as success, so it is tested by itself. A driver that
    // reports success without having allocated anything leaves nothing to keep and counts as
    // failed too.
    if (!realized || realized == static_cast<BOOL>(DDI_ERROR) || brush->blocks.empty()) {
        brush->blocks.clear();
        // The driver may have stored a pointer to a block just freed; NULL also lets the next
        // BRUSHOBJ_pvGetRbrush try again.
        pbo->pvRbrush = nullptr;
        return nullptr;
    }
    std::unique_ptr<BYTE[]> block = TakeRealization(brush);
    // Further blocks the driver allocated in this call end here; only the one taken out above
    // survives.
    brush->blocks.clear();
    // With a key and a cache the block passes to the cache and outlives this BRUSHOBJ. Otherwise
    // it goes back into blocks and is freed with the brush.
    if (key != nullptr && brush->request.cache != nullptr) {
        pbo->pvRbrush = brush->request.cache->Keep(*key, std::move(block));
    } else {
        pbo->pvRbrush = block.get();
        brush->blocks.push_back(std::move(block));
    }
    return pbo->pvRbrush;
}

// A solid colour on a device that dithers: with GCAPS_DITHERONREALIZE the driver realises the
// colour itself (RB_DITHERCOLOR, no pattern); otherwise DrvDitherColor makes the pattern, in
// the DEVINFO's dither size and format, and the driver realises that. DCR_SOLID: no realisation.
PVOID RealizeDither(EngineBrush* brush)
{
    const host::internal::BrushRequest& request = brush->request;
    const host::internal::DitherDevice& device = request.device;
    // The top byte has to be clear because the colour is combined with RB_DITHERCOLOR in iHatch
    // below.
    const ULONG rgb = request.rgb & 0xFFFFFF;
    if ((device.caps & (GCAPS_COLOR_DITHER | GCAPS_MONO_DITHER)) == 0 || device.cxDither == 0 ||
        device.cyDither == 0)
        return nullptr;
    if ((device.caps & GCAPS_DITHERONREALIZE) != 0)
        return Realize(brush, nullptr, nullptr, nullptr, RB_DITHERCOLOR | rgb, nullptr);
    if (device.dither == nullptr || (device.ditherFormat != BMF_1BPP && device.ditherFormat != BMF_24BPP))
        return nullptr;
    const ULONG format = device.ditherFormat;
    const LONG stride = BytesPerRow(format, device.cxDither);
    // ditherBits holds ULONGs, hence the division by 4, exact because the stride is a multiple of
    // 4. An 8 x 8 cell at 24 bits has stride 24 and needs 24 * 8 / 4 = 48 elements.
    brush->ditherBits.assign(static_cast<size_t>(stride) * device.cyDither / 4, 0);
    host::internal::LogDdiCall("DrvDitherColor");
    const ULONG mode = format == BMF_1BPP ? DM_MONOCHROME : DM_DEFAULT;
    // Only DCR_DRIVER says that the buffer holds a pattern to realise; any other answer leaves the
    // brush unrealised.
    if (device.dither(device.dhpdev, mode, rgb, brush->ditherBits.data()) != DCR_DRIVER)
        return nullptr;
    // Surface and bits are members of the brush, so the pointers handed to the driver stay valid
    // after this call, until the brush goes or the bits are assigned again.
    SURFOBJ& so = brush->ditherSurface;
    so = SURFOBJ{};
    so.sizlBitmap = SIZEL{device.cxDither, device.cyDither};
    so.cjBits = static_cast<ULONG>(brush->ditherBits.size() * 4);
    so.pvBits = so.pvScan0 = brush->ditherBits.data();
    so.lDelta = stride;
    so.iBitmapFormat = format;
    so.iType = STYPE_BITMAP;
    so.fjBitmap = BMF_TOPDOWN;
    // HS_DDI_MAX marks a pattern that is no standard hatch. The null key keeps the result with
    // this brush, out of the cache.
    return Realize(brush, &so, nullptr, nullptr, HS_DDI_MAX, nullptr);   // already in device colours
}

}  // namespace

namespace host::internal {

// Copies the DIB into one fixed layout, top row first at DWORD strides, whichever way up it came.
// The caller's rows and colours are not needed afterwards.
std::shared_ptr<PatternBitmap> MakePatternBitmap(const BITMAPINFOHEADER& header, const RGBQUAD* colors,
                                                 const BYTE* rows)
{
    const ULONG format = FormatOfBits(header.biBitCount);
    // A negative biHeight means top-down and is negated below; the smallest LONG has no positive
    // counterpart, so it is refused here.
    if (format == 0 || header.biPlanes != 1 || header.biCompression != BI_RGB || header.biWidth <= 0 ||
        header.biHeight == 0 || header.biHeight == std::numeric_limits<LONG>::min() || rows == nullptr)
        return nullptr;
    const LONG height = header.biHeight < 0 ? -header.biHeight : header.biHeight;
    const LONG stride = BytesPerRow(format, header.biWidth);
    if (static_cast<ULONGLONG>(stride) * height > kMaxPatternBytes)
        return nullptr;
    auto pattern = std::make_shared<PatternBitmap>();
    pattern->width = header.biWidth;
    pattern->height = height;
    pattern->format = format;
    pattern->stride = stride;
    pattern->bits.resize(static_cast<size_t>(stride) * height);
    for (LONG y = 0; y < height; ++y) {
        // A positive biHeight stores the bottom row first: with height 3, row 0 of the copy comes
        // from source row 2.
        const LONG from = header.biHeight < 0 ? y : height - 1 - y;
        std::copy_n(rows + static_cast<size_t>(from) * stride, stride, pattern->bits.begin() + y * stride);
    }
    if (format != BMF_24BPP) {
        const DWORD all = 1u << header.biBitCount;
        // A biClrUsed of 0 means the full table, and a larger count is cut to it: 300 at 8 bits
        // becomes 256. Without a colour table, the entries are black.
        const DWORD used = header.biClrUsed == 0 || header.biClrUsed > all ? all : header.biClrUsed;
        for (DWORD i = 0; i < used; ++i)
            pattern->colors.push_back(colors != nullptr ? RGB(colors[i].rgbRed, colors[i].rgbGreen, colors[i].rgbBlue)
                                                        : 0);
    }
    SURFOBJ& so = pattern->so;
    so.sizlBitmap = SIZEL{pattern->width, pattern->height};
    so.cjBits = static_cast<ULONG>(pattern->bits.size());
    // These point into the vector's buffer, so bits must not be resized from here on.
    so.pvBits = so.pvScan0 = pattern->bits.data();
    so.lDelta = stride;
    so.iBitmapFormat = format;
    so.iType = STYPE_BITMAP;
    so.fjBitmap = BMF_TOPDOWN;
    return pattern;
}

std::shared_ptr<PatternBitmap> MakeDeviceBitmap(LONG width, LONG height, UINT bitsPerPel, const void* rows)
{
    if ((bitsPerPel != 1 && bitsPerPel != 24) || width <= 0 || height <= 0)
        return nullptr;
    // The source rows are padded to WORDs, the copy's to DWORDs: 9 pixels at 1 bit take 2 bytes
    // here but 4 in the DIB.
    const ULONGLONG wordStride = (static_cast<ULONGLONG>(width) * bitsPerPel + 15) / 16 * 2;
    if (wordStride * static_cast<ULONGLONG>(height) > kMaxPatternBytes)
        return nullptr;
    // Re-laid at DWORD strides, bottom row first, as a top-down packed DIB would be read.
    const LONG stride = BytesPerRow(FormatOfBits(static_cast<WORD>(bitsPerPel)), width);
    // Zero filled, which covers the extra padding and the whole bitmap when rows is NULL.
    std::vector<BYTE> dib(static_cast<size_t>(stride) * height, 0);
    for (LONG y = 0; y < height; ++y)
        if (rows != nullptr)
            std::copy_n(static_cast<const BYTE*>(rows) + y * wordStride, wordStride,
                        dib.begin() + static_cast<ptrdiff_t>(height - 1 - y) * stride);
    // The positive height declares a bottom-up DIB, so MakePatternBitmap turns the rows over again
    // and the result has the caller's row order.
    BITMAPINFOHEADER header{sizeof(BITMAPINFOHEADER), width, height, 1, static_cast<WORD>(bitsPerPel), BI_RGB, 0, 0, 0,
                            0, 0};
    // Placeholders for a 1-bit bitmap: the monochrome flag makes the brush code use the request's
    // two colours in their place.
    const RGBQUAD mono[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    std::shared_ptr<PatternBitmap> bitmap = MakePatternBitmap(header, bitsPerPel == 1 ? mono : nullptr, dib.data());
    if (bitmap != nullptr)
        bitmap->monochrome = bitsPerPel == 1;
    return bitmap;
}

PaletteDesc PatternPalette(const PatternBitmap& pattern)
{
    PaletteDesc palette;
    if (pattern.format == BMF_24BPP) {
        palette.mode = PAL_BGR;   // the bytes blue, green, red
    } else {
        palette.mode = PAL_INDEXED;
        palette.colors = pattern.colors;
    }
    return palette;
}

// The cache still owns the returned block. The pointer holds while other entries come and go,
// because the vector moves the owning pointers and not the arrays.
PVOID RealizationCache::Find(const Key& key) const
{
    std::lock_guard lock(lock_);
    for (const auto& entry : entries_)
        if (entry.first == key)
            return entry.second.get();
    return nullptr;
}

PVOID RealizationCache::Keep(const Key& key, std::unique_ptr<BYTE[]> block)
{
    std::lock_guard lock(lock_);
    // A device that is gone never asks again: its realisations go with the next one kept.
    std::erase_if(entries_, [](const auto& entry) {
        DHPDEV unused = nullptr;
        return !DevicePdevOf(entry.first.hdev, &unused);
    });
    // Appended without looking for an equal key. A second block under the same key leaves the
    // first in place, so pointers already given out stay valid and Find goes on returning the
    // first.
    entries_.emplace_back(key, std::move(block));
    return entries_.back().second.get();
}

// The address leaves the set before the memory is freed; the other way round, BrushOf could accept
// a brush already destroyed.
void BrushDeleter::operator()(EngineBrush* brush) const
{
    {
        std::lock_guard lock(g_brushLock);
        g_brushes.erase(brush);
    }
    delete brush;
}

OwnedBrush MakeBrush(BrushRequest request)
{
    OwnedBrush brush(new (std::nothrow) EngineBrush);
    if (brush == nullptr)
        return brush;
    brush->request = std::move(request);
    // 0xFFFFFFFF in iSolidColor tells the driver that the brush is not solid and needs a
    // realisation.
    brush->bo.iSolidColor = brush->request.solid ? brush->request.deviceColor : 0xFFFFFFFF;
    // Solid brushes are not looked up, since a dither is never stored in the cache. The key must
    // be built just as in BRUSHOBJ_pvGetRbrush, or a kept realisation would not be found.
    if (!brush->request.solid && brush->request.cache != nullptr)
        brush->bo.pvRbrush = brush->request.cache->Find(RealizationCache::Key{
            brush->request.hdev, brush->request.target != nullptr ? brush->request.target->hsurf : nullptr,
            EncodeColor(brush->request.devicePalette, brush->request.rgb),
            EncodeColor(brush->request.devicePalette, brush->request.background)});
    std::lock_guard lock(g_brushLock);
    g_brushes.insert(brush.get());
    return brush;
}

// Only the address is compared, so a foreign pointer is not read. The lock is released on return,
// and the caller has to keep the brush alive while using the result.
EngineBrush* BrushOf(BRUSHOBJ* pbo)
{
    auto* brush = reinterpret_cast<EngineBrush*>(pbo);  // bo is the first member
    std::lock_guard lock(g_brushLock);
    return pbo != nullptr && g_brushes.count(brush) != 0 ? brush : nullptr;
}

// Writes to pattern only when it returns true, replacing whatever the vectors held. It works from
// the request alone, so the brush needs no realisation by the driver.
bool BrushPatternOf(BRUSHOBJ* pbo, BrushPattern* pattern)
{
    const EngineBrush* brush = BrushOf(pbo);
    if (brush == nullptr || brush->request.solid)
        return false;
    const BrushRequest& request = brush->request;
    const ULONG background = EncodeColor(request.devicePalette, request.background);
    if (request.pattern == nullptr) {
        const ULONG line = EncodeColor(request.devicePalette, request.rgb);
        pattern->width = pattern->height = kHatchSize;
        pattern->colors.clear();
        pattern->lines.clear();
        for (int y = 0; y < kHatchSize; ++y) {
            for (int x = 0; x < kHatchSize; ++x) {
                // Bit 7 is the leftmost pixel and a clear bit is a line: row 0xDF at x = 2 gives
                // (0xDF >> 5) & 1 = 0, so that pixel is on.
                const bool on = ((HatchRow(request.hatch, y) >> (7 - x)) & 1) == 0;
                pattern->colors.push_back(on ? line : background);
                pattern->lines.push_back(on ? 1 : 0);
            }
        }
        return true;
    }
    const PatternBitmap& bitmap = *request.pattern;
    const PaletteDesc palette = PatternPalette(bitmap);
    const ULONG bpp = FormatBits(bitmap.format);
    pattern->width = bitmap.width;
    pattern->height = bitmap.height;
    pattern->colors.clear();
    // Left empty, which tells a bitmap pattern from a hatch.
    pattern->lines.clear();
    for (LONG y = 0; y < bitmap.height; ++y) {
        for (LONG x = 0; x < bitmap.width; ++x) {
            const ULONG pixel = ReadPixel(bitmap.so, bpp, x, y);
            // A 1-bit device bitmap draws 0 in the text colour (the request's colour) and 1 in the background.
            const COLORREF rgb = bitmap.monochrome ? (pixel != 0 ? request.background : request.rgb & 0xFFFFFF)
                                                   : DecodeColor(palette, pixel);
            pattern->colors.push_back(EncodeColor(request.devicePalette, rgb));
        }
    }
    return true;
}

}  // namespace host::internal

static_assert(offsetof(EngineBrush, bo) == 0, "a BRUSHOBJ* is its EngineBrush");

WINHOSTAPI PVOID APIENTRY BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* pbo, ULONG cj)
{
    HOST_FAULT_SITE("BRUSHOBJ_pvAllocRbrush");
    EngineBrush* brush = host::internal::BrushOf(pbo);
    if (brush == nullptr || host::internal::FailureDue("BRUSHOBJ_pvAllocRbrush"))
        return nullptr;
    // A request for 0 bytes still gets a block of its own, so the driver receives a real address
    // and Realize does not take the brush for one without memory.
    std::unique_ptr<BYTE[]> block(new (std::nothrow) BYTE[cj == 0 ? 1 : cj]);
    if (block == nullptr)
        return nullptr;
    // GDI's brush memory comes as it was left: never zeros, so a realisation that relies on them shows.
    for (ULONG i = 0; i < cj; ++i)
        block[i] = static_cast<BYTE>((0xA5 ^ (i * 0x3B)) | 0x01);
    // pvRbrush is left to the driver; if it never sets it, Realize takes the block added last.
    brush->blocks.push_back(std::move(block));
    return brush->blocks.back().get();
}

WINHOSTAPI PVOID APIENTRY BRUSHOBJ_pvGetRbrush(BRUSHOBJ* pbo)
{
    HOST_FAULT_SITE("BRUSHOBJ_pvGetRbrush");
    EngineBrush* brush = host::internal::BrushOf(pbo);
    if (brush == nullptr)
        return nullptr;
    // Set by the cache lookup in MakeBrush or by an earlier success, so the driver is not called
    // again for this brush.
    if (pbo->pvRbrush != nullptr)
        return pbo->pvRbrush;
    const host::internal::BrushRequest& request = brush->request;
    if (brush->realizing || request.realize == nullptr)
        return nullptr;
    // This comes before the key is built because dithers are not cached.
    if (request.solid)
        return RealizeDither(brush);
    const host::internal::RealizationCache::Key key{
        request.hdev, request.target != nullptr ? request.target->hsurf : nullptr,
        host::internal::EncodeColor(request.devicePalette, request.rgb),
        host::internal::EncodeColor(request.devicePalette, request.background)};
    if (request.pattern != nullptr) {
        // No mask: every pixel of a pattern brush is foreground.
        host::internal::PaletteDesc colors = host::internal::PatternPalette(*request.pattern);
        // Index 0 takes the text colour and index 1 the background, in place of the stored black
        // and white.
        if (request.pattern->monochrome)
            colors.colors = {request.rgb & 0xFFFFFF, request.background & 0xFFFFFF};
        // The translation is freed on return, so its XLATEOBJ is valid for the driver only during
        // the realisation call.
        host::internal::OwnedXlate xlate = host::internal::MakeXlate(colors, request.devicePalette);
        if (xlate == nullptr)
            return nullptr;
        auto* pattern = const_cast<SURFOBJ*>(&request.pattern->so);
        return Realize(brush, pattern, nullptr, &xlate->xo, HS_DDI_MAX, &key);
    }
    // The hatch indexes arrays of HS_DDI_MAX surfaces below.
    if (request.hatch >= HS_DDI_MAX)
        return nullptr;
    host::internal::PaletteDesc hatchColors;
    hatchColors.mode = PAL_INDEXED;
    // The line colour comes first because HatchRow clears the bits of the lines, making them index
    // 0.
    hatchColors.colors = {request.rgb & 0xFFFFFF, request.background & 0xFFFFFF};
    host::internal::OwnedXlate xlate = host::internal::MakeXlate(hatchColors, request.devicePalette);
    if (xlate == nullptr)
        return nullptr;
    // The realisation may keep the pattern and mask pointers: GDI's hatch surfaces live for the process.
    auto* pattern = const_cast<SURFOBJ*>(&Hatches().pattern[request.hatch].so);
    auto* mask = const_cast<SURFOBJ*>(&Hatches().mask[request.hatch].so);
    return Realize(brush, pattern, mask, &xlate->xo, request.hatch, &key);
}

// Gives the application's RGB and not the device colour in iSolidColor. The mask leaves 24 bits,
// so no colour can be mistaken for the 0xFFFFFFFF of a brush that is not solid.
WINHOSTAPI ULONG APIENTRY BRUSHOBJ_ulGetBrushColor(BRUSHOBJ* pbo)
{
    HOST_FAULT_SITE("BRUSHOBJ_ulGetBrushColor");
    const EngineBrush* brush = host::internal::BrushOf(pbo);
    if (brush == nullptr || !brush->request.solid)
        return 0xFFFFFFFF;
    return brush->request.rgb & 0xFFFFFF;
}
