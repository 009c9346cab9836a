// A stand-in of the image-processing plug-in: its procedure over the transform of
// image_standin.h, each call recorded. Built whole, and as one that reports an output
// larger than the buffer it was given (IMAGE_STANDIN_OVERREPORT).
#include "tests/plugins/image_standin.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "render/graphics/image_plugin.h"

#define STANDIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The driver calls one job at a time on one thread; the tests read between calls.
std::string g_log;
int g_fail = 0;
// Zero means the output header keeps the input's depth.
int g_bitsPerPixel = 0;

void Log(const ImagePluginHeader* in, const RECT* area)
{
    char line[256];
    std::snprintf(line, sizeof(line), "in %dx%d bpp=%u comp=%#x bytes=%u area=%d,%d,%d,%d masks=%x,%x,%x",
                  static_cast<int>(in->width), static_cast<int>(in->height), static_cast<unsigned>(in->bitsPerPixel),
                  static_cast<unsigned>(in->compression), static_cast<unsigned>(in->imageBytes),
                  static_cast<int>(area->left), static_cast<int>(area->top), static_cast<int>(area->right),
                  static_cast<int>(area->bottom), static_cast<unsigned>(in->masks[0]),
                  static_cast<unsigned>(in->masks[1]), static_cast<unsigned>(in->masks[2]));
    g_log += line;
    g_log += '\n';
}

// Row length in bytes, rounded up to a multiple of four: 5 pixels of 3 bytes take 15, so (15 + 3)
// / 4 * 4 gives 16.
long Stride(long bytesPerPixel, long width)
{
    return (bytesPerPixel * width + 3) / 4 * 4;
}

}  // namespace

STANDIN_EXPORT BOOL ZRT_img_proc_ex_2(ImagePluginHeader* in, void* bitsIn, RECT* area, ImagePluginHeader* out,
                                      void* bitsOut)
{
    // Logged before any check, so refused calls appear in the record too.
    Log(in, area);
    if (g_fail != 0)
        return FALSE;
    const long bytes = in->bitsPerPixel / 8;
    const long width = area->right - area->left;
    const long height = area->bottom - area->top;
    // The area is half-open and must be non-empty and lie inside the input image; otherwise the
    // copy below would read outside the source rows.
    if (width <= 0 || height <= 0 || area->left < 0 || area->top < 0 || area->right > in->width ||
        area->bottom > in->height)
        return FALSE;
    const long inStride = Stride(bytes, in->width);
    const long outStride = Stride(bytes, width);
    const auto* source = static_cast<const unsigned char*>(bitsIn);
    auto* target = static_cast<unsigned char*>(bitsOut);
    for (long y = 0; y < height; ++y) {
        // Input rows keep the full image's stride while output rows are packed to the area's own
        // width. With 3-byte pixels, width 5, left 2 and top 1, the first byte read is at 1 * 16 +
        // 2 * 3 = 22.
        const unsigned char* from = source + (area->top + y) * inStride + area->left * bytes;
        unsigned char* to = target + y * outStride;
        // Only pixel bytes are written; the padding at the end of an output row keeps what the
        // caller's buffer held.
        for (long i = 0; i < width * bytes; ++i)
            to[i] = static_cast<unsigned char>(from[i] ^ image_standin::kInvert);
    }
    *out = *in;
    out->width = static_cast<LONG>(width);
    out->height = static_cast<LONG>(height);
    out->imageBytes = static_cast<DWORD>(outStride * height);
    // Changes the reported depth alone: the pixels and imageBytes were already produced at the
    // input's depth.
    if (g_bitsPerPixel != 0)
        out->bitsPerPixel = static_cast<WORD>(g_bitsPerPixel);
#ifdef IMAGE_STANDIN_OVERREPORT
    // Only the header's numbers grow; nothing is written past outStride * height.
    out->width += 64;
    out->height += 64;
    out->imageBytes += 1u << 20;
#endif
    return TRUE;
}

// The pointer refers to the live log, so the next logged call or a reset can invalidate it; copy
// the text to keep it.
STANDIN_EXPORT const char* ImageStandInCalls()
{
    return g_log.c_str();
}

// A setting holds for every later call until it is set again or reset; an unknown name is ignored.
STANDIN_EXPORT void ImageStandInSet(const char* name, int value)
{
    if (std::strcmp(name, "Fail") == 0)
        g_fail = value;
    else if (std::strcmp(name, "BitsPerPixel") == 0)
        g_bitsPerPixel = value;
}

STANDIN_EXPORT void ImageStandInReset()
{
    g_log.clear();
    g_fail = 0;
    g_bitsPerPixel = 0;
}
