#!/usr/bin/env python3
"""Writes the font module's resource script (ZBN36WFT.rc) from ZBN36WFT.fonts.

Resources: 272/1 and 373/2 as {u32 count; u32 byte size; data area}, the data area
being the 72-byte records followed by the face names and character tables they
point to by offset; 258/<id> the metrics block of each font of table 272.
All data is written as 16-bit words (little-endian), so windres copies it as is.
Usage: make_font_module.py <description> <output .rc>
"""
import shlex
import struct
import sys

RECORD_BYTES = 72
METRICS_FIXED_BYTES = 592 + 2 * 60 * 189      # header, single-byte and double-byte widths
IFI_BYTES = 224                               # IFIMETRICS on x64
FAMILY = {"roman": 0x10, "swiss": 0x20, "modern": 0x30}
PITCH = {"fixed": 1, "variable": 2}


def number(text):
    return int(text, 0)


def parse(path):
    sections, current = {}, None
    for raw in open(path, encoding="utf-8"):
        line = raw.split("#", 1)[0].strip()
        if not line:
            continue
        if line.startswith("[") and line.endswith("]"):
            current = tuple(line[1:-1].split())
            sections[current] = []
        else:
            sections[current].append(shlex.split(line))
    return sections


def widths_of(sections, name):
    rows = sections[("widths", name)]
    table = [0] * 256
    for row in rows:
        if row[0] == "default":
            table = [number(row[1])] * 256
        else:
            start = number(row[0])
            for i, w in enumerate(row[1:]):
                table[start + i] = number(w)
    return table


def records_of(sections, table):
    out = []
    for row in sections[("table", table)]:
        face, metrics, enc, sub, cp, fflags, oflags, linked, typeface, symset, chars = row
        out.append(dict(face=face, metrics=number(metrics), enc=number(enc), sub=number(sub), cp=number(cp),
                        fflags=number(fflags), oflags=number(oflags), linked=number(linked),
                        typeface=number(typeface), symset=symset, chars=chars))
    return out


def table_bytes(sections, records):
    """The resource: header, records, then names and character tables."""
    area_tail = bytearray()
    base = RECORD_BYTES * len(records)
    body = bytearray()
    for r in records:
        face_offset = base + len(area_tail)
        area_tail += r["face"].encode("utf-16-le") + b"\0\0"
        chars = [] if r["chars"] == "-" else [tuple(number(v) for v in row) for row in sections[("chars", r["chars"])]]
        char_offset = base + len(area_tail) if chars else 0
        for code, advance, height in chars:
            area_tail += struct.pack("<Hhh", code, advance, height)
        symset = r["symset"].encode("ascii")[:4].ljust(4, b"\0")
        body += struct.pack("<QHHHHIIQQQIIIIsI".replace("s", "4s"), face_offset, r["enc"], r["sub"], r["metrics"],
                            r["cp"], 0, r["fflags"], 0, 0, char_offset, len(chars), r["oflags"], r["linked"],
                            r["typeface"], symset, 0)
    area = body + area_tail
    assert len(body) == base
    return struct.pack("<II", len(records), len(area)) + area


def metrics_bytes(sections, face, directive):
    s = dict(zip(directive[0::2], directive[1::2]))
    single = widths_of(sections, s["widths"])
    double = number(s["double"])
    kern = [] if s["kern"] == "-" else sections[("kern", s["kern"])]
    weight, italic, charset = number(s["weight"]), number(s["italic"]), number(s["charset"])
    ascent, descent = number(s["ascent"]), number(s["descent"])
    fixed = s["pitch"] == "fixed"
    printable = [w for w in single[32:127] if w] or [1000]
    average, widest = sum(printable) // len(printable), max(max(single), double)
    style = {(400, 0): "Regular", (700, 0): "Bold", (400, 1): "Italic"}.get((weight, italic), "Bold Italic")
    family = face.split(" Bold")[0].split(" Italic")[0]
    names = b""
    offsets = []
    for text in (family, style, face, "ZBN36 " + face):
        offsets.append(IFI_BYTES + len(names))
        names += text.encode("utf-16-le") + b"\0\0"
    fl_info = 0x8 | 0x800 | 0x8000000           # outline, integer widths, family equivalents
    if fixed:
        fl_info |= 0x1000                        # constant width
    if double:
        fl_info |= 0x10000000                    # double-byte fixed pitch
    selection = (0x1 if italic else 0) | (0x20 if weight >= 700 else 0) or 0x40
    # x64 layout: the offsets are 8 bytes; dpCharSets sits on an 8-byte boundary after lCharBias
    ifi = struct.pack("<II4qqiii4xqBBHIHH", IFI_BYTES + len(names), 0, *offsets, 0, 0,
                      -120 if italic else 0, 0, 0, charset, FAMILY[s["family"]] | PITCH[s["pitch"]], weight,
                      fl_info, selection, 0)
    assert len(ifi) == 84
    ifi += struct.pack("<26h", 1000, 1, ascent, descent, ascent, descent, 0, ascent, -descent, 0, average, widest,
                       number(s["capheight"]), number(s["xheight"]), 600, 600, 0, 75, 600, 600, 0, 350, 50, -100,
                       50, 250)
    ifi += struct.pack("<BBBBHHHH", 32, 255, 32, 32, 32, 0xFFFF if double else 255, 32, 32)
    ifi += struct.pack("<2i2i2i4i", 1, 0, 300, 300, 100 if italic else 0, 1000, 0, ascent, widest, -descent)
    ifi += b"ZBN " + struct.pack("<II", len(kern), 0) + bytes(10)
    ifi += bytes(IFI_BYTES - len(ifi))
    assert len(ifi) == IFI_BYTES
    kern_offset = METRICS_FIXED_BYTES + IFI_BYTES + len(names)
    header = struct.pack("<IIIIII", 0, 0, 0, METRICS_FIXED_BYTES, 1 if kern else 0, kern_offset if kern else 0)
    block = header + bytes(80 - len(header)) + struct.pack("<256H", *single)
    block += struct.pack("<H", double) * (60 * 189)
    assert len(block) == METRICS_FIXED_BYTES
    block += ifi + names
    for first, second, adjust in kern:
        block += struct.pack("<HHh", ord(first), ord(second), number(adjust))
    if kern:
        block += bytes(6)
    return block


def words(data):
    if len(data) % 2:
        data += b"\0"
    values = struct.unpack("<%dH" % (len(data) // 2), data)
    lines = []
    for i in range(0, len(values), 12):
        lines.append("    " + ", ".join("0x%04X" % v for v in values[i:i + 12]))
    return ",\n".join(lines)


def resource(name, type_id, data, comment):
    return "// %s (%d bytes)\n%d %d\nBEGIN\n%s\nEND\n\n" % (comment, len(data), name, type_id, words(data))


def main(source, target):
    sections = parse(source)
    first, second = records_of(sections, "272"), records_of(sections, "373")
    out = ["// Generated by make_font_module.py from %s: do not edit.\n" % source.split("/")[-1],
           "LANGUAGE 0, 0\n\n",
           resource(1, 272, table_bytes(sections, first),
                    "device-font table: " + ", ".join(r["face"] for r in first)),
           resource(2, 373, table_bytes(sections, second),
                    "second table: " + ", ".join(r["face"] for r in second))]
    for r in first:
        directive = sections[("metrics", str(r["metrics"]))][0]
        out.append(resource(r["metrics"], 258, metrics_bytes(sections, r["face"], directive), "metrics of " + r["face"]))
    with open(target, "w", encoding="utf-8") as f:
        f.write("".join(out))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
