// A pattern file of a print-tool job is whatever lies next to the job: any bytes go through
// the BMP reader, and a file it takes must make a packed DIB whose sizes agree with its header
// and that GDI takes as a pattern brush.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "tools/zbn36print/job_patterns.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<BYTE> dib;
    std::string why;
    if (!ReadBmpPattern(std::string_view(reinterpret_cast<const char*>(data), size), &dib, &why)) {
        if (why.empty())
            std::abort();   // a refusal always says why
        return 0;
    }
    BITMAPINFOHEADER header;
    if (dib.size() < sizeof(header))
        std::abort();
    std::memcpy(&header, dib.data(), sizeof(header));
    const uint64_t height = header.biHeight < 0 ? -static_cast<int64_t>(header.biHeight) : header.biHeight;
    const uint64_t stride = (static_cast<uint64_t>(header.biWidth) * header.biBitCount + 31) / 32 * 4;
    if (dib.size() != sizeof(header) + header.biClrUsed * 4ull + stride * height || header.biWidth < 1 ||
        header.biWidth > kMaxPatternSide || height < 1 || height > kMaxPatternSide)
        std::abort();
    HBRUSH brush = CreateDIBPatternBrushPt(dib.data(), DIB_RGB_COLORS);
    if (brush == nullptr)
        std::abort();
    DeleteObject(brush);
    return 0;
}
