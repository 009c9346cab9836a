// Paths, clips and brushes from the input go through the drawing bodies (DrvStrokePath,
// DrvFillPath, DrvStrokeAndFillPath, DrvPaint) on a live vector PDEV of the installed
// package, whose HP-GL/2 goes to a spooler job. Every call must leave the polygon mode
// closed and no path or clip behind. Input: a header of 12 bytes, then figures.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/services/memory.h"
#include "host/testing.h"
#include "render/device/ddi_bodies.h"
#include "render/device/pdev.h"
#include "render/graphics/graphics_bodies.h"
#include "render/output/device_brush.h"
#include "render/output/output_state.h"
#include "render/output/spool_writer.h"
#include "tests/fuzz/fuzz_vector_pdev.h"

namespace {
constexpr unsigned kRemakeEvery = 500;
constexpr size_t kHeaderBytes = 12;
constexpr unsigned kMaxFigures = 8;
constexpr unsigned kMaxFigurePoints = 64;
constexpr LONG kSurfaceSize = kFuzzSurfaceSize;


// Coordinates mostly on the surface, now and then off it or far away.
FIX Coordinate(FuzzInput& in)
{
    const int16_t raw = in.Short();
    switch (raw & 3) {
    case 0:
        return static_cast<FIX>(raw) * 64;       // -2 M .. 2 M pixels / 16
    case 1:
        return static_cast<FIX>(raw);            // around the origin, fractions of a pixel
    default:
        return static_cast<FIX>(static_cast<uint16_t>(raw) % (kSurfaceSize * 16));
    }
}

// Builds up to eight figures and stops early when the input runs out, so the path may have none at
// all. The caller owns the path and frees it with EngDeletePath; null means that none could be
// created.
PATHOBJ* MakePath(FuzzInput& in, FLONG hints)
{
    PATHOBJ* path = EngCreatePath();
    if (path == nullptr)
        return nullptr;
    const unsigned figures = 1 + in.Byte() % kMaxFigures;
    for (unsigned f = 0; f < figures && !in.Empty(); ++f) {
        const uint8_t head = in.Byte();
        const bool curves = (head & 0x40) != 0;
        const bool closed = (head & 0x80) != 0;
        // One to 64 points, since the masked value is at most 63.
        unsigned count = 1 + (head & 0x3F) % kMaxFigurePoints;
        // A Bezier call takes three points for each curve, so the count is rounded down to a
        // multiple of 3 but never below 3: 7 becomes 6, and 2 becomes 3.
        if (curves)
            count = std::max(3u, count / 3 * 3);
        // Braces fix the reading order, x before y, so an input gives the same figure on every
        // build.
        PATHOBJ_bMoveTo(path, POINTFIX{Coordinate(in), Coordinate(in)});
        std::vector<POINTFIX> points(count);
        for (POINTFIX& p : points)
            p = POINTFIX{Coordinate(in), Coordinate(in)};
        if (curves)
            PATHOBJ_bPolyBezierTo(path, points.data(), count);
        else
            PATHOBJ_bPolyLineTo(path, points.data(), count);
        if (closed)
            PATHOBJ_bCloseFigure(path);
    }
    // The hint is set whatever the figures are, so PO_ELLIPSE can also stand on a path that is no
    // ellipse.
    path->fl |= hints;
    return path;
}

// The record a realised pattern brush carries: the fixed fields, the rows, a colour
// table and a mask, all inside the block.
std::vector<BYTE> MakeBrushRecord(FuzzInput& in, bool mask)
{
    static const DWORD kFormats[] = {BMF_1BPP, BMF_8BPP, BMF_24BPP};
    static const DWORD kBits[] = {1, 8, 24};
    const unsigned kind = in.Byte() % 3;
    const LONG width = 1 + in.Byte() % 128;
    const LONG height = 1 + in.Byte() % 128;
    // Rows are padded to whole 32-bit words: 5 pixels of 24 bits are 120 bits, which makes 4 words
    // or 16 bytes.
    const DWORD stride = ((static_cast<DWORD>(width) * kBits[kind] + 31) >> 5) * 4;
    const DWORD paletteCount = kind == 2 ? 0 : (kind == 0 ? 2 : 256);
    const DWORD maskStride = ((static_cast<DWORD>(width) + 31) / 32) * 4;
    const DWORD bits = stride * static_cast<DWORD>(height);
    const DWORD maskBytes = mask ? maskStride * static_cast<DWORD>(height) : 0;
    std::vector<BYTE> record(sizeof(DeviceBrush) + bits + paletteCount * 4 + maskBytes);
    // Input bytes fill only what follows the fixed fields. Those are set below or stay zero, so no
    // pointer or offset in the record comes from the input.
    for (size_t i = sizeof(DeviceBrush); i < record.size(); ++i)
        record[i] = in.Byte();
    auto* brush = reinterpret_cast<DeviceBrush*>(record.data());
    brush->pattern = &g_fuzzPdev.surface;
    brush->mask = mask ? &g_fuzzPdev.surface : nullptr;
    brush->iHatch = in.Byte() % 8;
    brush->patternNumber = 256 + in.Byte();
    brush->rowStride = stride;
    brush->width = width;
    brush->height = height;
    brush->format = kFormats[kind];
    brush->bitmapFlags = BMF_TOPDOWN;
    brush->maskStride = mask ? maskStride : 0;
    brush->paletteCount = paletteCount;
    // Offsets count from the start of the record, so they still hold when the vector is handed to
    // the caller.
    brush->paletteOffset = static_cast<DWORD>(sizeof(DeviceBrush) + bits);
    brush->ditherOffset = brush->paletteOffset + paletteCount * 4;
    // The mask follows the colour table directly. Without a mask this offset equals the record's
    // size, and the mask pointer and stride are zero.
    brush->maskOffset = brush->ditherOffset;
    return record;
}

// The line's pstyle points into the style vector, so the caller must keep that vector alive and
// unresized until the drawing call is over.
LINEATTRS MakeLine(FuzzInput& in, std::vector<FLOAT_LONG>* style)
{
    const uint8_t flags = in.Byte();
    LINEATTRS line{};
    line.fl = (flags & 1) != 0 ? LA_GEOMETRIC : 0;
    line.fl |= (flags & 2) != 0 ? LA_ALTERNATE : 0;
    line.iJoin = (flags >> 2) % 3;
    line.iEndCap = (flags >> 4) % 3;
    line.eMiterLimit = static_cast<FLOATL>(in.Byte()) / 16.0f;
    // elWidth is a union: a geometric line reads the float, here 0 to 63.75, and a cosmetic one
    // the integer, here 0 to 3.
    if ((flags & 1) != 0)
        line.elWidth.e = static_cast<FLOATL>(in.Byte()) / 4.0f;
    else
        line.elWidth.l = in.Byte() % 4;
    if ((flags & 0x40) != 0) {
        style->resize(1 + in.Byte() % 6);
        for (FLOAT_LONG& step : *style)
            step.l = in.Byte() % 16;
        line.cstyle = static_cast<ULONG>(style->size());
        line.pstyle = style->data();
        line.fl |= LA_STYLED;
    }
    return line;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzPdev(u"fuzz paths");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The longest fixed part is 12 bytes: three selectors, two for the mix, one for the scale,
    // three for the colour and three for the line.
    if (g_fuzzPdev.printer == nullptr || size < kHeaderBytes)
        return 0;
    PDEV* pdev = NextFuzzPdev(kRemakeEvery);
    if (pdev == nullptr)
        return 0;
    FuzzInput in(data, size);
    const uint8_t call = in.Byte();
    const uint8_t clipKind = in.Byte();
    const uint8_t brushKind = in.Byte();
    // Foreground mix in the low byte, background mix in the next. ROP2 codes run from 1 to 16, so
    // 0 also tries a value outside them.
    const MIX mix = static_cast<MIX>(in.Byte() % 17) | static_cast<MIX>(in.Byte() % 17) << 8;
    const FLONG options = (call & 0x10) != 0 ? FP_WINDINGMODE : FP_ALTERNATEMODE;
    const FLONG hints = (call & 0x20) != 0 ? PO_ELLIPSE : 0;
    // Set on every input, because the PDEV outlives the call and would otherwise keep the last
    // scale. The range is 500 to 2540.
    pdev->scalePermille = (call & 0x40) != 0 ? 500 + in.Byte() * 8 : 1000;
    const ULONG color = static_cast<ULONG>(in.Byte()) | static_cast<ULONG>(in.Byte()) << 8 |
                        static_cast<ULONG>(in.Byte()) << 16;
    std::vector<FLOAT_LONG> style;
    LINEATTRS line = MakeLine(in, &style);

    std::vector<BYTE> record;
    BRUSHOBJ brush{color, nullptr, 0};
    if ((brushKind & 3) == 1) {
        // 0xFFFFFFFF says that the brush is no solid colour; with pvRbrush left null, the drawing
        // body meets a pattern brush without a realisation.
        brush.iSolidColor = 0xFFFFFFFF;
    } else if ((brushKind & 3) == 2) {
        record = MakeBrushRecord(in, (brushKind & 4) != 0);
        brush.iSolidColor = 0xFFFFFFFF;
        brush.pvRbrush = record.data();
    }
    BRUSHOBJ stroke{(brushKind & 8) != 0 ? 0xFFFFFFu : color, nullptr, 0};
    CLIPOBJ* clip = MakeFuzzClip(in, clipKind);
    // The path is read last, as its figures take as much of the input as they need.
    PATHOBJ* path = MakePath(in, hints);
    if (path == nullptr) {
        if (clip != nullptr)
            host::DeleteClipForTest(clip);
        return 0;
    }
    // Counted once the clip and path exist and compared before they are deleted, so a difference
    // can only come from the drawing call.
    const size_t objects = host::LiveGdiObjects();

    POINTL origin{0, 0};
    switch (call & 3) {
    case 0:
        DoStrokePath(&g_fuzzPdev.surface, path, clip, nullptr, &brush, &origin, &line, mix);
        break;
    case 1:
        DoFillPath(&g_fuzzPdev.surface, path, clip, &brush, &origin, mix, options);
        break;
    case 2:
        DoStrokeAndFillPath(&g_fuzzPdev.surface, path, clip, nullptr, &stroke, &line, &brush, &origin, mix, options);
        break;
    // DoPaint takes no path; it gets only the clip as its area, and that may be null.
    default:
        DoPaint(&g_fuzzPdev.surface, clip, &brush, &origin, mix);
        break;
    }
    // The polygon buffer is closed after every call, and nothing the call made is left.
    if ((pdev->output.pathState & static_cast<DWORD>(PathState::Polygon)) != 0)
        __builtin_trap();
    if (host::LiveGdiObjects() != objects)
        __builtin_trap();
    EngDeletePath(path);
    if (clip != nullptr)
        host::DeleteClipForTest(clip);
    // The spooler keeps every byte: a long job starts over now and then.
    if (host::PrintJobs().size() > 0 && host::PrintJobs().back().bytes.size() > (size_t{16} << 20)) {
        // Reached once the job holds more than 16 MiB, and only after the checks, so the restart
        // cannot disturb the object count.
        EndFuzzJob();
        StartFuzzJob();
    }
    return 0;
}
