#!/usr/bin/env python3
"""Draws the layout preview's pictures as 24-bit BMP files and their resource list.

Usage: make_layout_bitmaps.py OUTPUT_DIR
Every picture is drawn here from rectangles, lines and polygons. Magenta (255, 0, 255) is what
the masked pictures leave transparent; white is what the SRCAND pictures leave untouched.
The files are committed; run this again after a change.
"""
import os
import struct
import sys

from bmp_canvas import Canvas, write_bmp

MAGENTA = (255, 0, 255)
WHITE = (255, 255, 255)
BLACK = (0, 0, 0)
EDGE = (96, 96, 96)
LIGHT = (224, 224, 224)
TEXT = (150, 150, 150)
PATH = (200, 40, 40)
BLUE = (40, 96, 176)
SKY = (150, 190, 230)
GREEN = (70, 150, 80)
MARGIN = (240, 200, 200)
FACE = (236, 238, 242)


class Picture(Canvas):
    def __init__(self, width, height, background=WHITE):
        self.width, self.height = width, height
        self.pixels = [[background] * width for _ in range(height)]

    def point(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y][x] = colour

    def rect(self, left, top, right, bottom, colour):
        for y in range(max(0, top), min(self.height, bottom)):
            for x in range(max(0, left), min(self.width, right)):
                self.pixels[y][x] = colour

    def disc(self, cx, cy, r, colour):
        for y in range(self.height):
            for x in range(self.width):
                if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r:
                    self.pixels[y][x] = colour

    def write(self, path):
        stride = (self.width * 3 + 3) // 4 * 4
        rows = b""
        for row in reversed(self.pixels):
            line = b"".join(struct.pack("<BBB", b, g, r) for r, g, b in row)
            rows += line + b"\0" * (stride - len(line))
        write_bmp(path, self.width, self.height, 24, rows)


def page(landscape, first, colour):
    w, h = (48, 34) if landscape else (34, 48)
    p = Picture(w, h)
    p.frame(0, 0, w, h, EDGE)
    ink = BLUE if colour else TEXT
    if first:
        # a picture in the upper part, lines below
        p.rect(4, 4, w - 4, h // 3, SKY if colour else LIGHT)
        p.polygon([(5, h // 3 - 1), (w // 3, 7), (w // 2, h // 3 - 1)], GREEN if colour else TEXT)
    top = h // 3 + 3 if first else 5
    for y in range(top, h - 4, 4):
        p.rect(4, y, w - 4, y + 2, ink if y == top else TEXT)
    return p


def sheet(size, edge, fill=WHITE, inside=None):
    """A large picture whose top-left part is the body and whose last row and column are edges."""
    p = Picture(size, size, fill)
    p.frame(0, 0, size, size, edge)
    if inside is not None:
        p.rect(1, 1, size - 1, size - 1, inside)
    return p


def path_piece(horizontal):
    p = Picture(256, 4) if horizontal else Picture(4, 256)
    if horizontal:
        p.rect(0, 1, 256, 2, PATH)
        p.rect(0, 0, 256, 1, (240, 170, 170))
        p.rect(0, 2, 256, 3, (240, 170, 170))
    else:
        p.rect(1, 0, 2, 256, PATH)
        p.rect(0, 0, 1, 256, (240, 170, 170))
        p.rect(2, 0, 3, 256, (240, 170, 170))
    return p


def dot():
    p = Picture(10, 10)
    p.disc(5, 5, 3.5, PATH)
    return p


def arrow(direction):
    p = Picture(10, 10)
    shapes = {
        "up": [(5, 1), (9, 8), (1, 8)],
        "down": [(1, 2), (9, 2), (5, 9)],
        "left": [(1, 5), (8, 1), (8, 9)],
        "right": [(2, 1), (9, 5), (2, 9)],
    }
    p.polygon(shapes[direction], PATH)
    return p


def stack(side_by_side, sheets):
    """A stack of folded sheets: offset outlines behind the front spread, magenta around."""
    w, h = (60, 68) if side_by_side else (68, 60)
    p = Picture(w, h, MAGENTA)
    count = max(1, sheets)
    for i in range(count - 1, -1, -1):
        d = 2 * i
        if side_by_side:
            p.rect(0, d, w, h - 8 + min(d, 6), LIGHT)
        else:
            p.rect(d, 0, w - 8 + min(d, 6), h, LIGHT)
    if side_by_side:
        p.rect(0, 0, w, h - 8, WHITE)
        p.frame(0, 0, w, h - 8, EDGE)
        p.rect(w // 2, 1, w // 2 + 1, h - 9, TEXT)
    else:
        p.rect(0, 0, w - 8, h, WHITE)
        p.frame(0, 0, w - 8, h, EDGE)
        p.rect(1, h // 2, w - 9, h // 2 + 1, TEXT)
    return p


def strip(across):
    p = Picture(60, 30, MAGENTA) if across else Picture(30, 60, MAGENTA)
    if across:
        p.rect(0, 13, 60, 17, TEXT)
    else:
        p.rect(13, 0, 17, 60, TEXT)
    return p


def binding(vertical):
    p = Picture(30, 60, MAGENTA) if vertical else Picture(60, 30, MAGENTA)
    if vertical:
        p.rect(4, 0, 26, 60, MARGIN)
        p.rect(14, 0, 16, 60, PATH)
    else:
        p.rect(0, 4, 60, 26, MARGIN)
        p.rect(0, 14, 60, 16, PATH)
    return p


def joint_marker(columns):
    p = Picture(10, 256, MAGENTA) if columns else Picture(256, 10, MAGENTA)
    if columns:
        for y in range(0, 256, 6):
            p.rect(4, y, 6, y + 3, BLUE)
    else:
        for x in range(0, 256, 6):
            p.rect(x, 4, x + 3, 6, BLUE)
    return p


def guide_mark():
    p = Picture(10, 10, MAGENTA)
    p.rect(4, 0, 6, 10, BLACK)
    p.rect(0, 4, 10, 6, BLACK)
    return p


def turn_mark(edge):
    """A turn arrow along the sheet edge, a little longer than the page picture is tall (or wide)."""
    if edge in ("left", "right"):
        p = Picture(6, 52, MAGENTA)
        p.rect(2, 6, 4, 46, BLUE)
        p.polygon([(0, 7), (3, 1), (6, 7)], BLUE)
        p.polygon([(0, 45), (6, 45), (3, 51)], BLUE)
    else:
        p = Picture(40, 6, MAGENTA)
        p.rect(6, 2, 34, 4, BLUE)
        p.polygon([(7, 0), (1, 3), (7, 6)], BLUE)
        p.polygon([(33, 0), (39, 3), (33, 6)], BLUE)
    return p


def stripe():
    p = Picture(32, 32)
    for y in range(32):
        for x in range(32):
            if (x + y) % 4 == 0:
                p.point(x, y, SKY)
    return p


def background():
    p = Picture(148, 120, FACE)
    for y in range(120):
        shade = 246 - y // 12
        p.rect(0, y, 148, y + 1, (shade, shade, min(255, shade + 4)))
    return p


def overlay(fold):
    p = Picture(128, 128)
    p.rect(126, 2, 128, 128, LIGHT)
    p.rect(2, 126, 128, 128, LIGHT)
    if fold == "vertical":
        for i, c in enumerate((200, 220, 240)):
            p.rect(63 - i, 0, 64 - i, 126, (c, c, c))
            p.rect(64 + i, 0, 65 + i, 126, (c, c, c))
    elif fold == "horizontal":
        for i, c in enumerate((200, 220, 240)):
            p.rect(0, 63 - i, 126, 64 - i, (c, c, c))
            p.rect(0, 64 + i, 126, 65 + i, (c, c, c))
    return p


def poster_frame():
    p = Picture(256, 256, MAGENTA)
    p.frame(0, 0, 256, 256, BLUE)
    return p


PICTURES = [
    (340, "page_first_portrait", lambda: page(False, True, True)),
    (341, "page_first_landscape", lambda: page(True, True, True)),
    (350, "page_first_portrait_mono", lambda: page(False, True, False)),
    (351, "page_first_landscape_mono", lambda: page(True, True, False)),
    (360, "page_other_portrait", lambda: page(False, False, True)),
    (361, "page_other_landscape", lambda: page(True, False, True)),
    (370, "page_other_portrait_mono", lambda: page(False, False, False)),
    (371, "page_other_landscape_mono", lambda: page(True, False, False)),
    (450, "sheet", lambda: sheet(256, EDGE)),
    (451, "cell_frame", lambda: sheet(256, TEXT)),
    (455, "binding_margin", lambda: sheet(256, MARGIN, MARGIN)),
    (456, "path_across", lambda: path_piece(True)),
    (457, "path_down", lambda: path_piece(False)),
    (458, "path_start", dot),
    (459, "arrow_up", lambda: arrow("up")),
    (460, "arrow_down", lambda: arrow("down")),
    (461, "arrow_left", lambda: arrow("left")),
    (462, "arrow_right", lambda: arrow("right")),
    (463, "stack_side_many", lambda: stack(True, 5)),
    (464, "stack_stacked_many", lambda: stack(False, 5)),
    (465, "strip_across", lambda: strip(True)),
    (466, "strip_down", lambda: strip(False)),
    (467, "binding_vertical", lambda: binding(True)),
    (468, "binding_horizontal", lambda: binding(False)),
    (469, "stack_side_1", lambda: stack(True, 1)),
    (470, "stack_stacked_1", lambda: stack(False, 1)),
    (471, "stack_side_2", lambda: stack(True, 2)),
    (472, "stack_stacked_2", lambda: stack(False, 2)),
    (473, "stack_side_3", lambda: stack(True, 3)),
    (474, "stack_stacked_3", lambda: stack(False, 3)),
    (475, "stack_side_4", lambda: stack(True, 4)),
    (476, "stack_stacked_4", lambda: stack(False, 4)),
    (477, "poster_frame", poster_frame),
    (480, "guide_mark", guide_mark),
    (481, "joint_rows", lambda: joint_marker(False)),
    (482, "joint_columns", lambda: joint_marker(True)),
    (489, "turn_left", lambda: turn_mark("left")),
    (490, "turn_top", lambda: turn_mark("top")),
    (491, "turn_bottom", lambda: turn_mark("bottom")),
    (492, "turn_right", lambda: turn_mark("right")),
    (493, "turn_stripe", stripe),
    (494, "background", background),
    (495, "sheet_overlay", lambda: overlay(None)),
    (496, "booklet_overlay_side", lambda: overlay("vertical")),
    (497, "booklet_overlay_stacked", lambda: overlay("horizontal")),
]


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "layout")
    os.makedirs(out, exist_ok=True)
    lines = ["// The layout preview's pictures (made by make_layout_bitmaps.py)."]
    for number, name, make in PICTURES:
        make().write(os.path.join(out, name + ".bmp"))
        lines.append('%d BITMAP "bitmaps/layout/%s.bmp"' % (number, name))
    with open(os.path.join(out, "layout.rc"), "w") as rc:
        rc.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
