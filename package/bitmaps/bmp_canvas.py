"""What the picture generators share: outlines and polygons drawn through a picture's own
point() and rect(), and the BMP file around its rows."""
import struct


class Canvas:
    def frame(self, left, top, right, bottom, colour):
        self.rect(left, top, right, top + 1, colour)
        self.rect(left, bottom - 1, right, bottom, colour)
        self.rect(left, top, left + 1, bottom, colour)
        self.rect(right - 1, top, right, bottom, colour)

    def polygon(self, points, colour):
        """Fills the pixels whose centres lie inside (even-odd rule)."""
        for y in range(self.height):
            cy = y + 0.5
            crossings = []
            for (x0, y0), (x1, y1) in zip(points, points[1:] + points[:1]):
                if (y0 <= cy < y1) or (y1 <= cy < y0):
                    crossings.append(x0 + (cy - y0) * (x1 - x0) / (y1 - y0))
            crossings.sort()
            for a, b in zip(crossings[::2], crossings[1::2]):
                for x in range(int(a + 0.5), int(b + 0.5)):
                    self.point(x, y, colour)


def write_bmp(path, width, height, bits, rows, table=b"", colours_used=0):
    """Writes bottom-up `rows` (already padded to 4 bytes) behind the headers and colour table."""
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, len(rows), 2835, 2835, colours_used, 0)
    offset = 14 + len(header) + len(table)
    data = struct.pack("<2sIHHI", b"BM", offset + len(rows), 0, 0, offset) + header + table + rows
    with open(path, "wb") as out:
        out.write(data)
