// zbn36view: draws the pages of a printer stream the driver wrote into PNG pictures, with the
// tests' page reader, so a user sees what a job prints. Strings in the printer's resident
// fonts are placed where the printer starts them, in a plain face of a fixed size: the
// reader knows where a label goes and which way it runs, not the resident face's shapes.
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/page_reader.h"

namespace {

constexpr double kTextPoints = 10;

void Usage()
{
    std::fprintf(stderr,
                 "usage: zbn36view STREAM.prn -o PREFIX [--dpi N]\n"
                 "Draws each page of the printer stream into PREFIX-<page>.png (default 100 dpi).\n"
                 "Resident-font text is drawn at its place in a plain %g-point face.\n",
                 kTextPoints);
}

bool ReadWhole(const char* path, std::string* bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream all;
    all << in.rdbuf();
    *bytes = all.str();
    return true;
}

void DrawTexts(cairo_t* cr, const page_reader::PrintedPage& page, double dpi)
{
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, kTextPoints * dpi / 72);
    cairo_set_source_rgb(cr, 0, 0, 0);
    for (const page_reader::PrintedText& text : page.texts) {
        if (text.softFontId >= 0)
            continue;   // the reader drew it in its downloaded font
        cairo_save(cr);
        cairo_translate(cr, text.xInches * dpi, text.yInches * dpi);
        // Run and rise are in the plotter's y-up system; the picture's y runs down.
        cairo_rotate(cr, -std::atan2(text.rise, text.run));
        cairo_move_to(cr, 0, 0);
        cairo_show_text(cr, text.text.c_str());
        cairo_restore(cr);
    }
}

bool WritePage(const page_reader::PrintedPage& page, double dpi, const std::string& path)
{
    const page_reader::PageBitmap& bitmap = page.bitmap;
    if (bitmap.width <= 0 || bitmap.height <= 0)
        return false;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, bitmap.width, bitmap.height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return false;
    }
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < bitmap.height; ++y)
        std::memcpy(data + static_cast<size_t>(y) * stride, &bitmap.rgb[static_cast<size_t>(y) * bitmap.width],
                    static_cast<size_t>(bitmap.width) * sizeof(uint32_t));
    cairo_surface_mark_dirty(surface);
    cairo_t* cr = cairo_create(surface);
    DrawTexts(cr, page, dpi);
    cairo_destroy(cr);
    const bool written = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return written;
}

}  // namespace

int main(int argc, char** argv)
{
    const char* input = nullptr;
    std::string prefix;
    double dpi = 100;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc) {
            prefix = argv[++i];
        } else if (std::strcmp(argv[i], "--dpi") == 0 && i + 1 < argc) {
            char* end = nullptr;
            dpi = std::strtod(argv[++i], &end);
            if (end == nullptr || *end != 0 || !(dpi >= 10 && dpi <= 600)) {
                std::fprintf(stderr, "zbn36view: --dpi takes a number from 10 to 600\n");
                return 2;
            }
        } else if (input == nullptr && argv[i][0] != '-') {
            input = argv[i];
        } else {
            Usage();
            return 2;
        }
    }
    if (input == nullptr || prefix.empty()) {
        Usage();
        return 2;
    }
    std::string stream;
    if (!ReadWhole(input, &stream)) {
        std::fprintf(stderr, "zbn36view: cannot read %s\n", input);
        return 1;
    }
    page_reader::ReaderOptions options;
    options.dpi = dpi;
    const page_reader::ReadResult result = page_reader::ReadPrinterStream(stream, options);
    if (result.pages.empty()) {
        std::fprintf(stderr, "zbn36view: %s prints no page\n", input);
        return 1;
    }
    for (size_t i = 0; i < result.pages.size(); ++i) {
        const std::string path = prefix + "-" + std::to_string(i + 1) + ".png";
        if (!WritePage(result.pages[i], dpi, path)) {
            std::fprintf(stderr, "zbn36view: cannot write %s\n", path.c_str());
            return 1;
        }
        std::printf("%s\n", path.c_str());
    }
    if (!result.unknown.empty())
        std::printf("%s: %zu commands the reader does not draw (first: %s)\n", input, result.unknown.size(),
                    result.unknown.front().c_str());
    return 0;
}
