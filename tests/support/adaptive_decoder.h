// A reference decoder of PCL raster data, written from the public PCL 5 definition of
// the compression methods: 0 unencoded, 1 run length, 2 TIFF PackBits, 3 delta row and
// 5 adaptive (a block of records {method, count high, count low}, where 4 is empty
// rows and 5 duplicates of the seed row). The seed row is the last row of the current
// raster graphic: zeros at ESC*r#A, zeros after empty rows, and untouched by a new
// ESC*b#W transfer. With several planes a row of the graphic is one plane's, in turn,
// and its seed is that plane's last row. Rows are zero-filled to the raster width and cut at it.
// Header-only: the tests, the page reader and the fuzz targets share it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace adaptive {

using Row = std::vector<uint8_t>;

struct Decoder {
    size_t width = 0;           // raster row bytes
    bool pixelPackBits = false; // ESC/b5M: PackBits records run over 3-byte pixels
    Row seed;                   // the seed of the plane the next row belongs to
    std::vector<Row> rows;      // by plane within a pixel row: plane 0, 1, ... of row 0 first
    std::string error;          // the first fault found; empty while the data are sound
    size_t planes = 1;          // rows of a pixel row; each plane keeps its own seed
    size_t plane = 0;           // plane of the next row
    std::vector<Row> planeSeeds;// the other planes' seeds (the current one is `seed`)

    Decoder() = default;
    explicit Decoder(size_t rowBytes, size_t planeCount = 1)
        : width(rowBytes), seed(rowBytes, 0), planes(planeCount == 0 ? 1 : planeCount),
          planeSeeds(planes, Row(rowBytes, 0))
    {
    }

    void StartGraphic()
    {
        seed.assign(width, 0);
        planeSeeds.assign(planes, Row(width, 0));
        plane = 0;
    }
    bool Fail(const std::string& why)
    {
        if (error.empty())
            error = why;
        return false;
    }
    void Emit(Row row)
    {
        rows.push_back(row);
        if (planes <= 1) {
            seed = std::move(row);
            return;
        }
        planeSeeds[plane] = std::move(row);
        plane = (plane + 1) % planes;
        seed = planeSeeds[plane];
    }

    // Bytes into a row of `width` bytes, cut at the width.
    static void Put(Row& row, size_t& at, uint8_t value)
    {
        if (at < row.size())
            row[at] = value;
        ++at;
    }

    bool PackBits(const uint8_t* data, size_t n, Row& row)
    {
        size_t at = 0;
        for (size_t i = 0; i < n;) {
            const int control = static_cast<int8_t>(data[i++]);
            if (control >= 0) {
                const size_t count = static_cast<size_t>(control) + 1;
                if (i + count > n)
                    return Fail("PackBits literal runs past its record");
                for (size_t k = 0; k < count; ++k)
                    Put(row, at, data[i + k]);
                i += count;
            } else if (control != -128) {
                if (i >= n)
                    return Fail("PackBits repeat without its byte");
                for (int k = 0; k < 1 - control; ++k)
                    Put(row, at, data[i]);
                ++i;
            }
        }
        return true;
    }

    bool PixelPackBits(const uint8_t* data, size_t n, Row& row)
    {
        size_t at = 0;
        for (size_t i = 0; i < n;) {
            const int control = static_cast<int8_t>(data[i++]);
            const size_t count = control >= 0 ? static_cast<size_t>(control) + 1 : static_cast<size_t>(1 - control);
            if (control == -128)
                continue;
            const size_t pixels = control >= 0 ? count : 1;
            if (i + 3 * pixels > n) {
                // The two bytes after a final literal are a repeat of zero bytes in byte units.
                if (control == -1 && i + 1 == n)
                    return true;
                return Fail("pixel PackBits record runs past its data");
            }
            for (size_t k = 0; k < count; ++k) {
                const uint8_t* pixel = data + i + 3 * (control >= 0 ? k : 0);
                for (int b = 0; b < 3; ++b)
                    Put(row, at, pixel[b]);
            }
            i += 3 * pixels;
        }
        return true;
    }

    bool RunLength(const uint8_t* data, size_t n, Row& row)
    {
        if (n % 2 != 0)
            return Fail("run-length data of odd length");
        size_t at = 0;
        for (size_t i = 0; i < n; i += 2) {
            for (int k = 0; k <= data[i]; ++k)
                Put(row, at, data[i + 1]);
        }
        return true;
    }

    bool Delta(const uint8_t* data, size_t n, Row& row)
    {
        row = seed;
        size_t at = 0;
        for (size_t i = 0; i < n;) {
            const uint8_t command = data[i++];
            const size_t count = (command >> 5) + 1;
            size_t offset = command & 0x1F;
            if (offset == 31) {
                uint8_t more = 0;
                do {
                    if (i >= n)
                        return Fail("delta offset runs past its record");
                    more = data[i++];
                    offset += more;
                } while (more == 255);
            }
            at += offset;
            if (i + count > n)
                return Fail("delta bytes run past their record");
            for (size_t k = 0; k < count; ++k)
                Put(row, at, data[i + k]);
            i += count;
        }
        return true;
    }

    // One row of a non-adaptive method.
    bool Method(int method, const uint8_t* data, size_t n)
    {
        Row row(width, 0);
        bool ok = false;
        switch (method) {
        case 0:
            ok = true;
            for (size_t k = 0, at = 0; k < n; ++k)
                Put(row, at, data[k]);
            break;
        case 1: ok = RunLength(data, n, row); break;
        case 2: ok = pixelPackBits ? PixelPackBits(data, n, row) : PackBits(data, n, row); break;
        case 3: ok = Delta(data, n, row); break;
        default: return Fail("compression method " + std::to_string(method) + " is not decoded");
        }
        if (ok)
            Emit(row);
        return ok;
    }

    // One ESC*b#W transfer of method 5.
    bool Block(const uint8_t* data, size_t n)
    {
        for (size_t i = 0; i < n;) {
            if (i + 3 > n)
                return Fail("record header cut by the block's end");
            const int type = data[i];
            const size_t count = static_cast<size_t>(data[i + 1]) << 8 | data[i + 2];
            i += 3;
            if (type == 4 || type == 5) {
                if (type == 4)
                    seed.assign(width, 0);
                for (size_t k = 0; k < count; ++k)
                    Emit(type == 4 ? Row(width, 0) : seed);
                continue;
            }
            if (type > 3)
                return Fail("record type " + std::to_string(type));
            if (i + count > n)
                return Fail("record data cut by the block's end");
            if (!Method(type, data + i, count))
                return false;
            i += count;
        }
        return true;
    }
};

// The raster graphics of a PCL stream: ESC*r#S (pixels) and the bits per pixel the
// caller gives set the width unless `rowBytes` is fixed; ESC*r#A starts, ESC*b#M (or
// ESC/b#M) picks the method, ESC*b#W transfers. Returns the rows of every graphic in order.
struct StreamRows {
    std::vector<Row> rows;
    std::string error;
    size_t blocks = 0;
    size_t graphics = 0;
};

inline StreamRows DecodeRasterStream(const std::string& stream, size_t rowBytes)
{
    StreamRows out;
    Decoder decoder(rowBytes);
    int method = 0;
    for (size_t p = 0; p < stream.size();) {
        if (stream[p] != 0x1B || p + 2 >= stream.size()) {
            ++p;
            continue;
        }
        const char param = stream[p + 1];
        const char group = stream[p + 2];
        if (!((param == '*' || param == '/') && (group == 'b' || group == 'r'))) {
            ++p;
            continue;
        }
        p += 3;
        for (;;) {
            long value = 0;
            bool negative = false;
            if (p < stream.size() && (stream[p] == '-' || stream[p] == '+'))
                negative = stream[p++] == '-';
            while (p < stream.size() && stream[p] >= '0' && stream[p] <= '9')
                value = value * 10 + (stream[p++] - '0');
            if (negative)
                value = -value;
            if (p >= stream.size())
                break;
            const char letter = stream[p++];
            const char upper = static_cast<char>(letter >= 'a' && letter <= 'z' ? letter - 32 : letter);
            if (group == 'r' && upper == 'A') {
                decoder.StartGraphic();
                ++out.graphics;
            } else if (group == 'b' && upper == 'M') {
                method = static_cast<int>(value);
                decoder.pixelPackBits = param == '/' && method == 5;
            } else if (group == 'b' && upper == 'W') {
                const size_t n = static_cast<size_t>(value < 0 ? 0 : value);
                if (p + n > stream.size()) {
                    decoder.Fail("ESC*b#W data cut by the stream's end");
                    p = stream.size();
                    break;
                }
                const auto* data = reinterpret_cast<const uint8_t*>(stream.data() + p);
                if (method == 5)
                    decoder.Block(data, n);
                else
                    decoder.Method(method, data, n);
                ++out.blocks;
                p += n;
            }
            if (upper == letter)   // upper case ends the escape
                break;
        }
    }
    out.rows = std::move(decoder.rows);
    out.error = decoder.error;
    return out;
}

}  // namespace adaptive
