// GDI's drawing objects as the drawing tests hand them to the driver: paths built with the
// engine's path calls (points in whole pixels unless given as FIX), clips over rectangle
// regions, solid brushes and line attributes. Each owner frees its object.
#pragma once
#include <windows.h>
#include <winddi.h>

#include <initializer_list>
#include <vector>

#include "host/testing.h"
#include "render/output/device_brush.h"

inline FIX Fx(LONG pixels)
{
    return pixels * 16;
}
inline POINTFIX Px(LONG x, LONG y)
{
    return POINTFIX{Fx(x), Fx(y)};
}

// One figure: a start point, then lines or Bezier triples.
struct Figure {
    std::vector<POINTFIX> points;   // the start point first
    bool closed = false;
    bool curves = false;            // the points after the start are Bezier triples
};

inline Figure Lines(std::initializer_list<POINTFIX> points, bool closed = false)
{
    return Figure{points, closed, false};
}
inline Figure Curves(std::initializer_list<POINTFIX> points, bool closed = false)
{
    return Figure{points, closed, true};
}

class TestPath {
public:
    TestPath(std::initializer_list<Figure> figures, FLONG hints = 0) : path_(EngCreatePath())
    {
        for (const Figure& figure : figures)
            Add(figure);
        path_->fl |= hints;
    }
    ~TestPath() { EngDeletePath(path_); }
    TestPath(const TestPath&) = delete;
    TestPath& operator=(const TestPath&) = delete;

    void Add(const Figure& figure)
    {
        if (figure.points.empty())
            return;
        PATHOBJ_bMoveTo(path_, figure.points[0]);
        std::vector<POINTFIX> rest(figure.points.begin() + 1, figure.points.end());
        if (figure.curves)
            PATHOBJ_bPolyBezierTo(path_, rest.data(), static_cast<ULONG>(rest.size()));
        else
            PATHOBJ_bPolyLineTo(path_, rest.data(), static_cast<ULONG>(rest.size()));
        if (figure.closed)
            PATHOBJ_bCloseFigure(path_);
    }
    PATHOBJ* get() const { return path_; }
    operator PATHOBJ*() const { return path_; }

private:
    PATHOBJ* path_;
};

// The clip GDI passes for a drawing within drawBounds over the union of the rectangles.
class TestClip {
public:
    TestClip(std::initializer_list<RECTL> rects, const RECTL& drawBounds)
    {
        HRGN region = CreateRectRgn(0, 0, 0, 0);
        for (const RECTL& r : rects) {
            HRGN part = CreateRectRgn(r.left, r.top, r.right, r.bottom);
            CombineRgn(region, region, part, RGN_OR);
            DeleteObject(part);
        }
        clip_ = host::CreateClipForTest(region, drawBounds);
        DeleteObject(region);
    }
    ~TestClip()
    {
        if (clip_ != nullptr)
            host::DeleteClipForTest(clip_);
    }
    TestClip(const TestClip&) = delete;
    TestClip& operator=(const TestClip&) = delete;
    CLIPOBJ* get() const { return clip_; }
    operator CLIPOBJ*() const { return clip_; }

private:
    CLIPOBJ* clip_ = nullptr;
};

inline BRUSHOBJ SolidBrush(ULONG color)
{
    return BRUSHOBJ{color, nullptr, 0};
}

inline LINEATTRS CosmeticLine(LONG width = 1)
{
    LINEATTRS line{};
    line.iJoin = JOIN_ROUND;
    line.iEndCap = ENDCAP_ROUND;
    line.elWidth.l = width;
    line.eMiterLimit = 10.0f;
    return line;
}
inline LINEATTRS GeometricLine(FLOATL width)
{
    LINEATTRS line{};
    line.fl = LA_GEOMETRIC;
    line.iJoin = JOIN_MITER;
    line.iEndCap = ENDCAP_SQUARE;
    line.elWidth.e = width;
    line.eMiterLimit = 10.0f;
    return line;
}

// The record DrvRealizeBrush leaves for a 1-bit pattern of width x height (all pixels 0),
// with a mask when asked; `surface` stands in for GDI's pattern and mask bitmaps.
inline std::vector<BYTE> PatternBrushRecord(LONG width, LONG height, bool mask, SURFOBJ* surface)
{
    const DWORD stride = ((static_cast<DWORD>(width) + 31) >> 5) * 4;
    const DWORD bits = stride * static_cast<DWORD>(height);
    std::vector<BYTE> record(sizeof(DeviceBrush) + bits + (mask ? bits : 0));
    auto* brush = reinterpret_cast<DeviceBrush*>(record.data());
    brush->pattern = surface;
    brush->mask = mask ? surface : nullptr;
    brush->iHatch = 6;
    brush->patternNumber = 256;
    brush->rowStride = stride;
    brush->width = width;
    brush->height = height;
    brush->format = BMF_1BPP;
    brush->bitmapFlags = BMF_TOPDOWN;
    brush->maskStride = mask ? stride : 0;
    brush->paletteOffset = static_cast<DWORD>(sizeof(DeviceBrush) + bits);
    brush->ditherOffset = brush->paletteOffset;
    brush->maskOffset = brush->paletteOffset;
    return record;
}
// A realised pattern brush as GDI passes it.
inline BRUSHOBJ PatternBrush(std::vector<BYTE>& record)
{
    return BRUSHOBJ{0xFFFFFFFF, record.data(), 0};
}

// A MIX of the same ROP2 in both halves.
inline MIX OpaqueMix(int rop2)
{
    return static_cast<MIX>(rop2) | static_cast<MIX>(rop2) << 8;
}
