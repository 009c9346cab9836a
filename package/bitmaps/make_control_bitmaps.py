#!/usr/bin/env python3
"""Draws the pictures of the dialog module's picture controls as 8-bit BMP files.

Usage: make_control_bitmaps.py OUTPUT_DIR
Every picture is drawn here from rectangles, lines and polygons; magenta (255, 0, 255)
marks what the controls leave transparent. The files are committed; a test runs this
script again and compares.
"""
import colorsys
import os
import struct
import sys

from bmp_canvas import Canvas, write_bmp

MAGENTA = (255, 0, 255)
WHITE = (255, 255, 255)
BLACK = (0, 0, 0)
PAPER_EDGE = (64, 64, 64)
SHADOW = (128, 128, 128)
BODY = (200, 204, 212)
BODY_DARK = (120, 126, 140)
TRAY = (168, 176, 190)
TRAY_SLOT = (72, 78, 92)
ACCENT = (40, 96, 176)
BINDING = (200, 40, 40)


class Picture(Canvas):
    def __init__(self, width, height, background=MAGENTA, table_size=None):
        self.width, self.height = width, height
        self.colours = []
        self.table_size = table_size
        self.pixels = [[self.index(background)] * width for _ in range(height)]

    def index(self, colour):
        if colour not in self.colours:
            self.colours.append(colour)
        return self.colours.index(colour)

    def point(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y][x] = self.index(colour)

    def rect(self, left, top, right, bottom, colour):
        for y in range(top, bottom):
            for x in range(left, right):
                self.point(x, y, colour)

    def write(self, path):
        size = self.table_size or max(2, len(self.colours))
        assert len(self.colours) <= size <= 256, path
        table = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in self.colours)
        table += b"\0" * (4 * size - len(table))
        stride = (self.width + 3) // 4 * 4
        rows = b"".join(bytes(row) + b"\0" * (stride - self.width) for row in reversed(self.pixels))
        write_bmp(path, self.width, self.height, 8, rows, table, size)


def page(p, left, top, width, height, lines=True):
    """A sheet with a shadow and a few text lines."""
    p.rect(left + 2, top + 2, left + width + 2, top + height + 2, SHADOW)
    p.rect(left, top, left + width, top + height, WHITE)
    p.frame(left, top, left + width, top + height, PAPER_EDGE)
    if lines:
        for y in range(top + 4, top + height - 3, 3):
            p.rect(left + 3, y, left + width - 3 - (y % 7 == 0) * 4, y + 1, (150, 150, 150))


def letter_a(p, left, top, size, colour):
    """A block capital A showing which way up the page is."""
    half = size // 2
    p.polygon([(left, top + size), (left + half - 1, top), (left + half + 1, top), (left + size, top + size),
               (left + size - 3, top + size), (left + half, top + 4), (left + 3, top + size)], colour)
    p.rect(left + 3, top + size * 2 // 3, left + size - 3, top + size * 2 // 3 + 2, colour)


def colour_sample():
    """Picture 200: hue bars over a brightness ramp, for the colour adjustment preview."""
    p = Picture(120, 36, background=WHITE)
    for x in range(120):
        for y in range(36):
            hue = (x // 10) / 12.0
            value = 1.0 - (y // 6) / 7.0
            saturation = 1.0 if y < 24 else 0.5
            r, g, b = colorsys.hsv_to_rgb(hue, saturation, value)
            p.point(x, y, (int(r * 255), int(g * 255), int(b * 255)))
    return p


def grey_sample():
    """Picture 210: a grey ramp of 16 steps and a black-to-white band."""
    p = Picture(120, 36, background=WHITE)
    for x in range(120):
        step = x * 16 // 120 * 17
        p.rect(x, 0, x + 1, 24, (step, step, step))
        level = x * 8 // 120 * 255 // 7
        p.rect(x, 24, x + 1, 36, (level, level, level))
    return p


def orientation(landscape, rotated):
    """Pictures 241-244: the page portrait or landscape, the A upright or turned round."""
    p = Picture(36, 36)
    w, h = (30, 22) if landscape else (22, 30)
    left, top = (36 - w) // 2 - 1, (36 - h) // 2 - 1
    page(p, left, top, w, h, lines=False)
    a = Picture(14, 14, background=WHITE)
    letter_a(a, 0, 0, 13, ACCENT)
    for y in range(14):
        for x in range(14):
            colour = a.colours[a.pixels[y][x]]
            if colour == ACCENT:
                if rotated:
                    p.point(left + w // 2 + 6 - x, top + h // 2 + 6 - y, colour)
                else:
                    p.point(left + w // 2 - 7 + x, top + h // 2 - 7 + y, colour)
    return p


def binding(edge, landscape):
    """Pictures 251-258: two facing sheets with the binding edge marked."""
    p = Picture(48, 32)
    w, h = (20, 14) if landscape else (14, 20)
    if edge in ("left", "right"):
        sheets = [(24 - w - 1, 16 - h // 2 - 1), (25, 16 - h // 2 - 1)]
    else:
        sheets = [(24 - w // 2 - 1, 16 - h - 1), (24 - w // 2 - 1, 17)]
    for left, top in sheets:
        page(p, left, top, w, h)
        if edge == "left":
            p.rect(left, top, left + 2, top + h, BINDING)
        elif edge == "right":
            p.rect(left + w - 2, top, left + w, top + h, BINDING)
        elif edge == "top":
            p.rect(left, top, left + w, top + 2, BINDING)
        else:
            p.rect(left, top + h - 2, left + w, top + h, BINDING)
    return p


def printer_body(p, left, top, width, height, colour):
    p.rect(left, top, left + width, top + height, colour)
    p.frame(left, top, left + width, top + height, BODY_DARK)
    p.rect(left + 4, top + 3, left + width - 4, top + 6, TRAY_SLOT)  # output slot


def about_picture():
    """Picture 260: the printer with a sheet coming out."""
    p = Picture(64, 32)
    printer_body(p, 10, 10, 44, 18, BODY)
    p.rect(44, 13, 50, 15, (60, 180, 80))
    page(p, 22, 2, 20, 10, lines=True)
    p.rect(12, 22, 52, 24, TRAY)
    return p


def texture(horizontal):
    """Pictures 485 (rows) and 486 (columns): 256 entries, the tint at entry 253."""
    p = Picture(64, 4) if horizontal else Picture(4, 64)
    p.colours = [(i, i, i) for i in range(256)]
    p.colours[253] = (255, 0, 0)  # replaced by the watermark colour when drawn
    p.table_size = 256
    p.pixels = [[253] * p.width for _ in range(p.height)]
    return p


def paper_edge(horizontal):
    """Pictures 487 and 488: the paper's edge line, then its shadow."""
    p = Picture(480, 2) if horizontal else Picture(2, 480)
    if horizontal:
        p.rect(0, 0, 480, 1, PAPER_EDGE)
        p.rect(0, 1, 480, 2, SHADOW)
    else:
        p.rect(0, 0, 1, 480, PAPER_EDGE)
        p.rect(1, 0, 2, 480, SHADOW)
    return p


def region_background():
    """Picture 498: the pale panel behind the printer pictures (stretched to the control)."""
    p = Picture(16, 16, background=(236, 240, 246))
    p.rect(0, 12, 16, 16, (222, 228, 238))
    return p


# The region control's client size (74 x 60 dialog units at 8 points); the area records
# 2231-2236 give these parts' rectangles in picture pixels.
TRAY_PICTURE_WIDTH = 111
TRAY_PICTURE_HEIGHT = 97
BODY_RECT = (16, 4, 96, 30)       # 2231: automatic selection
MANUAL_RECT = (0, 32, 16, 44)     # 2232: manual feed
TRAY_TOP = 46                     # 2233: the upper tray, then 2234-2236 below it
TRAY_PITCH = 11


def tray_printer(trays, manual_open):
    """Pictures 221-225 and 231-235: the printer with 1-5 trays, its manual feed closed or open."""
    p = Picture(TRAY_PICTURE_WIDTH, TRAY_PICTURE_HEIGHT)
    left, top, right, bottom = BODY_RECT
    printer_body(p, left, top, right - left, TRAY_TOP - top, BODY)
    p.rect(left + 6, bottom - 8, right - 6, bottom - 5, TRAY_SLOT)   # paper path window
    ml, mt, mr, mb = MANUAL_RECT
    if manual_open:
        p.polygon([(mr, mt), (ml, mt + 4), (ml, mb), (mr, mb)], TRAY)
        p.rect(ml + 2, mt + 7, mr, mt + 8, TRAY_SLOT)
    else:
        p.rect(mr - 3, mt, mr, mb, TRAY)
        p.frame(mr - 3, mt, mr, mb, BODY_DARK)
    for n in range(trays):
        y = TRAY_TOP + n * TRAY_PITCH
        if n > 0:
            p.rect(left, y - 2, right, y + TRAY_PITCH - 2, BODY)
            p.frame(left, y - 2, right, y + TRAY_PITCH - 2, BODY_DARK)
        p.rect(left + 2, y, right - 2, min(y + 9, TRAY_PICTURE_HEIGHT), TRAY)
        p.rect(left + 30, y + 4, right - 30, min(y + 5, TRAY_PICTURE_HEIGHT), TRAY_SLOT)   # handle
    return p


PICTURES = {
    200: ("colour_sample", colour_sample),
    210: ("grey_sample", grey_sample),
    241: ("portrait", lambda: orientation(False, False)),
    242: ("landscape", lambda: orientation(True, False)),
    243: ("portrait_rotated", lambda: orientation(False, True)),
    244: ("landscape_rotated", lambda: orientation(True, True)),
    251: ("binding_left_landscape", lambda: binding("left", True)),
    252: ("binding_top_landscape", lambda: binding("top", True)),
    253: ("binding_right_landscape", lambda: binding("right", True)),
    254: ("binding_bottom_landscape", lambda: binding("bottom", True)),
    255: ("binding_left_portrait", lambda: binding("left", False)),
    256: ("binding_top_portrait", lambda: binding("top", False)),
    257: ("binding_right_portrait", lambda: binding("right", False)),
    258: ("binding_bottom_portrait", lambda: binding("bottom", False)),
    260: ("about_printer", about_picture),
    485: ("texture_rows", lambda: texture(True)),
    486: ("texture_columns", lambda: texture(False)),
    487: ("paper_edge_rows", lambda: paper_edge(True)),
    488: ("paper_edge_columns", lambda: paper_edge(False)),
    498: ("region_background", region_background),
}
for n in range(1, 6):
    PICTURES[220 + n] = ("printer_trays_%d" % n, lambda n=n: tray_printer(n, False))
    PICTURES[230 + n] = ("printer_trays_%d_manual_open" % n, lambda n=n: tray_printer(n, True))


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    lines = ["// The pictures of the picture controls (made by make_control_bitmaps.py).\n"]
    for number, (name, draw) in sorted(PICTURES.items()):
        draw().write(os.path.join(out, name + ".bmp"))
        lines.append('%d BITMAP "bitmaps/controls/%s.bmp"\n' % (number, name))
    with open(os.path.join(out, "controls.rc"), "w") as script:
        script.writelines(lines)


if __name__ == "__main__":
    main()
