// A page reader for tests: interprets a whole printer stream as the driver writes it
// (UEL, PJL, PCL 5 and HP-GL/2) and renders every ejected sheet into a bitmap, so tests
// can check where drawings landed. Written from the public PCL 5 and HP-GL/2 references;
// only the part the driver uses is modelled, and everything else is reported by name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace page_reader {

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlack = 0x000000;

// Pixels are 0x00RRGGBB, row by row from the top; the sheet as seen upright in the
// page's orientation, so x runs along the top edge of the printed page.
struct PageBitmap {
    int width = 0;
    int height = 0;
    double dpi = 0;
    std::vector<uint32_t> rgb;

    uint32_t At(int x, int y) const { return rgb[static_cast<size_t>(y) * static_cast<size_t>(width) + x]; }
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
};

// A string the page printed: an HP-GL/2 label (LB) or PCL text, with its position and font.
// Only labels in a downloaded soft font are also drawn into the bitmap.
struct PrintedText {
    std::string text;         // the bytes (a double-byte label's 0x00 prefixes dropped)
    double xInches = 0;       // where it starts on the sheet as seen upright
    double yInches = 0;
    bool label = false;       // HP-GL/2 label, else PCL text
    double run = 1, rise = 0; // the label direction (DI/DR) in force
    int labelMode = 0;        // LM
    int symbolSet = 0;        // SD kind 1 of the font in force (0: none sent)
    int typeface = 0;         // SD kind 7
    int labelOrigin = 1;      // LO
    int softFontId = -1;      // the downloaded font (FI, ESC(#X) it was drawn in; -1: not drawn
    double points = 0;        // the height a scalable downloaded font was drawn at
};

struct PrintedPage {
    int orientation = 0;         // PCL orientation 0..3 the page was printed in
    double widthInches = 0;      // the sheet as seen upright in that orientation
    double heightInches = 0;
    bool marked = false;         // something was drawn on it
    PageBitmap bitmap;
    std::vector<PrintedText> texts;
};

struct ReaderOptions {
    double dpi = 100;              // resolution of the bitmaps
    double paperWidthMm = 210;     // the printer's default paper (portrait), used until
    double paperHeightMm = 297;    // the job's PJL header or ESC&l#A names another
    // Offset of the logical page from the sheet's left and top edge in the page's
    // orientation; negative left: the PCL default of the page size.
    double logicalLeftInches = -1;
    double logicalTopInches = 0;
};

struct ReadResult {
    std::vector<PrintedPage> pages;
    // What the reader did not understand or does not render, each as
    // "@<byte offset> <command>: <why>"; empty for a stream it modelled whole.
    std::vector<std::string> unknown;
    std::vector<std::string> pjl;   // the PJL lines, without their line feed
};

ReadResult ReadPrinterStream(const std::string& stream, const ReaderOptions& options = {});

// The unknown list as one text, one entry a line (for failure messages).
std::string UnknownText(const ReadResult& result);

// Pixels of `page` in the rectangle [x0, x1) x [y0, y1) (clipped to the bitmap) that are
// not `colour`.
// The texts whose baseline lies within `tolerance` inches of yInches, joined in x order.
std::string TextAlong(const PrintedPage& page, double yInches, double tolerance = 0.01);
size_t CountOtherThan(const PageBitmap& page, uint32_t colour, int x0, int y0, int x1, int y1);

}  // namespace page_reader
