// Writes the pictures examples/images.job prints, so that no picture file is kept in the tree:
// a photo-like 24-bit picture (a sky, a sun, hills, a house), a 1-bit logo, and a transparent
// overlay as its two halves (a 1-bit mask for SRCAND, the colours on black for SRCINVERT).
// Usage: zbn36_example_images FOLDER
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Rgb {
    uint8_t r, g, b;
};

void Put16(std::vector<uint8_t>* out, uint32_t v)
{
    out->push_back(static_cast<uint8_t>(v));
    out->push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>* out, uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// A bottom-up BMP: the file header, a 40-byte info header, the colour table, the rows.
std::vector<uint8_t> Bmp(int width, int height, int bits, const std::vector<Rgb>& table,
                         const std::vector<uint8_t>& rowsFromTop)
{
    const uint32_t stride = (static_cast<uint32_t>(width) * bits + 31) / 32 * 4;
    const uint32_t offset = 14 + 40 + static_cast<uint32_t>(table.size()) * 4;
    std::vector<uint8_t> out;
    Put16(&out, 0x4D42);
    Put32(&out, offset + stride * height);
    Put32(&out, 0);
    Put32(&out, offset);
    Put32(&out, 40);
    Put32(&out, static_cast<uint32_t>(width));
    Put32(&out, static_cast<uint32_t>(height));
    Put16(&out, 1);
    Put16(&out, static_cast<uint32_t>(bits));
    Put32(&out, 0);                       // BI_RGB
    Put32(&out, stride * height);
    Put32(&out, 11811);                   // 300 dpi
    Put32(&out, 11811);
    Put32(&out, static_cast<uint32_t>(table.size()));
    Put32(&out, 0);
    for (const Rgb& c : table) {
        out.push_back(c.b);
        out.push_back(c.g);
        out.push_back(c.r);
        out.push_back(0);
    }
    for (int y = height - 1; y >= 0; --y)
        out.insert(out.end(), rowsFromTop.begin() + static_cast<long>(y) * stride,
                   rowsFromTop.begin() + static_cast<long>(y + 1) * stride);
    return out;
}

uint8_t Mix(double a, double b, double t)
{
    const double v = a + (b - a) * std::fmin(std::fmax(t, 0.0), 1.0);
    return static_cast<uint8_t>(std::lround(v));
}

Rgb Blend(Rgb a, Rgb b, double t) { return Rgb{Mix(a.r, b.r, t), Mix(a.g, b.g, t), Mix(a.b, b.b, t)}; }

// The photo: smooth gradients and soft edges, as a photograph has, and a few hard ones.
Rgb PhotoPixel(int x, int y, int width, int height)
{
    const double u = static_cast<double>(x) / width;
    const double v = static_cast<double>(y) / height;
    Rgb c = Blend(Rgb{40, 90, 200}, Rgb{250, 200, 150}, v / 0.6);  // sky, towards the horizon
    const double sun = std::hypot(u - 0.75, (v - 0.25) * height / width);
    if (sun < 0.12)
        c = Blend(Rgb{255, 240, 120}, c, (sun - 0.07) / 0.05);      // a sun with a soft rim
    const double hill = 0.62 + 0.06 * std::sin(u * 9.0) + 0.03 * std::sin(u * 23.0 + 1.0);
    if (v > hill)
        c = Blend(Rgb{90, 170, 60}, Rgb{20, 70, 20}, (v - hill) / (1.0 - hill));
    if (u > 0.18 && u < 0.38 && v > 0.50 && v < 0.78)
        c = Blend(Rgb{200, 40, 30}, Rgb{120, 20, 20}, (u - 0.18) / 0.2);  // a house
    const double roof = 0.50 - (0.10 - std::fabs(u - 0.28)) * 1.2;
    if (u > 0.16 && u < 0.40 && v <= 0.50 && v > roof)
        c = Rgb{70, 50, 40};
    if (u > 0.25 && u < 0.31 && v > 0.64 && v < 0.78)
        c = Rgb{250, 230, 180};                                      // its door
    return c;
}

std::vector<uint8_t> Photo(int width, int height)
{
    const uint32_t stride = (static_cast<uint32_t>(width) * 24 + 31) / 32 * 4;
    std::vector<uint8_t> rows(stride * height, 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Rgb c = PhotoPixel(x, y, width, height);
            uint8_t* at = rows.data() + y * stride + x * 3;
            at[0] = c.b, at[1] = c.g, at[2] = c.r;
        }
    }
    return Bmp(width, height, 24, {}, rows);
}

// 1-bit rows of a shape: `inside(x, y)` pixels get `on`, the rest the other index.
template <typename Inside>
std::vector<uint8_t> OneBit(int width, int height, int on, Inside inside)
{
    const uint32_t stride = (static_cast<uint32_t>(width) + 31) / 32 * 4;
    std::vector<uint8_t> rows(stride * height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if ((inside(x, y) ? on : 1 - on) != 0)
                rows[y * stride + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    return rows;
}

// The logo: a ring beside three bars.
bool InLogo(int x, int y)
{
    const double r = std::hypot(x - 32.0, y - 32.0);
    const bool ring = r > 18.0 && r < 28.0;
    const bool bars = x >= 72 && x < 124 && ((y >= 10 && y < 20) || (y >= 27 && y < 37) || (y >= 44 && y < 54));
    return ring || bars;
}

// The overlay's shape: a five-pointed star.
bool InStar(int x, int y, int size)
{
    const double dx = x + 0.5 - size / 2.0;
    const double dy = y + 0.5 - size / 2.0;
    const double angle = std::atan2(dy, dx) + M_PI / 2.0;
    const double sector = std::fmod(angle + 2.0 * M_PI, 2.0 * M_PI / 5.0) / (2.0 * M_PI / 5.0);
    const double reach = size * (0.20 + 0.28 * std::fabs(1.0 - 2.0 * sector));
    return std::hypot(dx, dy) < reach;
}

std::vector<uint8_t> OverlayColours(int size)
{
    const uint32_t stride = (static_cast<uint32_t>(size) * 24 + 31) / 32 * 4;
    std::vector<uint8_t> rows(stride * size, 0);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            if (!InStar(x, y, size))
                continue;  // black: SRCINVERT leaves the page
            const Rgb c = Blend(Rgb{255, 220, 0}, Rgb{230, 60, 160}, static_cast<double>(y) / size);
            uint8_t* at = rows.data() + y * stride + x * 3;
            at[0] = c.b, at[1] = c.g, at[2] = c.r;
        }
    }
    return Bmp(size, size, 24, {}, rows);
}

bool Write(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: zbn36_example_images FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    const std::vector<Rgb> mono = {Rgb{0, 0, 0}, Rgb{255, 255, 255}};
    constexpr int kStar = 128;
    const bool written =
        Write(folder + "/photo-24bpp.bmp", Photo(600, 400)) &&
        Write(folder + "/logo-1bpp.bmp", Bmp(128, 64, 1, mono, OneBit(128, 64, 0, InLogo))) &&
        Write(folder + "/overlay-mask-1bpp.bmp",
              Bmp(kStar, kStar, 1, mono, OneBit(kStar, kStar, 0, [](int x, int y) { return InStar(x, y, kStar); }))) &&
        Write(folder + "/overlay-colours-24bpp.bmp", OverlayColours(kStar));
    if (!written) {
        std::fprintf(stderr, "zbn36_example_images: cannot write into %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
