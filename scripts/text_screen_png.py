#!/usr/bin/env python3
"""Renders 80 x 25 text-screen dumps (4000 bytes: character, attribute per
cell, as text video memory holds them) to PNG pictures of 640 x 400 with a
code page 437 look: each character is drawn from a Linux console font
(PSF, picked through its Unicode table) in the 16 standard text colours.

  scripts/text_screen_png.py DUMP... [--font FILE] [--out DIR]
"""
import argparse
import gzip
import os
import struct
import sys
import zlib

DEFAULT_FONT = "/usr/share/consolefonts/Lat15-VGA16.psf.gz"  # Debian: console-setup-linux

PALETTE = [
    (0, 0, 0), (0, 0, 170), (0, 170, 0), (0, 170, 170), (170, 0, 0), (170, 0, 170), (170, 85, 0), (170, 170, 170),
    (85, 85, 85), (85, 85, 255), (85, 255, 85), (85, 255, 255), (255, 85, 85), (255, 85, 255), (255, 255, 85),
    (255, 255, 255),
]

# Code page 437's glyphs for the control codes, which Python's codec leaves as controls.
LOW_GLYPHS = " \u263a\u263b\u2665\u2666\u2663\u2660\u2022\u25d8\u25cb\u25d9\u2642\u2640\u266a\u266b\u263c" \
             "\u25ba\u25c4\u2195\u203c\u00b6\u00a7\u25ac\u21a8\u2191\u2193\u2192\u2190\u221f\u2194\u25b2\u25bc"
# Glyphs a console font may lack, and a near one it has.
STAND_INS = {"\u25ba": "\u25b6", "\u25c4": "\u25c0", "\u2592": "\u2591"}


def load_font(path):
    data = gzip.open(path).read() if path.endswith(".gz") else open(path, "rb").read()
    if data[:2] == b"\x36\x04":
        mode, height = data[2], data[3]
        count = 512 if mode & 1 else 256
        glyphs = [data[4 + i * height:4 + (i + 1) * height] for i in range(count)]
        table = data[4 + count * height:]
        width, unit, end, seq = 8, 2, 0xFFFF, 0xFFFE
        has_table = bool(mode & 2)
    elif data[:4] == b"\x72\xb5\x4a\x86":
        _, header, flags, count, size, height, width = struct.unpack("<7I", data[4:32])
        glyphs = [data[header + i * size:header + (i + 1) * size] for i in range(count)]
        table = data[header + count * size:]
        unit, end, seq, has_table = 0, 0xFF, 0xFE, bool(flags & 1)
    else:
        raise SystemExit("%s: not a PSF font" % path)
    by_char = {}
    if has_table:
        glyph, i = 0, 0
        while glyph < len(glyphs) and i < len(table):
            if unit == 2:
                (value,) = struct.unpack("<H", table[i:i + 2])
                i += 2
                if value == end:
                    glyph += 1
                elif value != seq:
                    by_char.setdefault(chr(value), glyph)
            else:
                if table[i] == end:
                    glyph += 1
                    i += 1
                    continue
                text = table[i:].split(bytes([end]))[0].split(bytes([seq]))[0].decode("utf-8", "replace")
                for ch in text:
                    by_char.setdefault(ch, glyph)
                i += len(table[i:].split(bytes([end]))[0]) + 1
                glyph += 1
    return glyphs, by_char, width, height


def cp437_char(code):
    if code < 32:
        return LOW_GLYPHS[code]
    if code == 127:
        return "\u2302"
    return bytes([code]).decode("cp437")


def glyph_rows(font, code):
    glyphs, by_char, width, height = font
    ch = cp437_char(code)
    index = by_char.get(ch, by_char.get(STAND_INS.get(ch, ""), by_char.get("?", 0)))
    g = glyphs[index]
    row_bytes = (width + 7) // 8
    return [int.from_bytes(g[r * row_bytes:(r + 1) * row_bytes], "big") for r in range(height)], width


def render(dump, font):
    _, _, width, height = font
    pixels = [bytearray(80 * width * 3) for _ in range(25 * height)]
    for cell in range(2000):
        code, attribute = dump[cell * 2], dump[cell * 2 + 1]
        fg, bg = PALETTE[attribute & 15], PALETTE[(attribute >> 4) & 7]
        rows, w = glyph_rows(font, code)
        top, left = (cell // 80) * height, (cell % 80) * width
        bits = (w + 7) // 8 * 8
        for r, bits_row in enumerate(rows):
            line = pixels[top + r]
            for c in range(w):
                on = bits_row >> (bits - 1 - c) & 1
                line[(left + c) * 3:(left + c) * 3 + 3] = bytes(fg if on else bg)
    return 80 * width, 25 * height, pixels


def write_png(path, width, height, rows):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    raw = b"".join(b"\x00" + bytes(r) for r in rows)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("dumps", nargs="+")
    p.add_argument("--font", default=DEFAULT_FONT)
    p.add_argument("--out", help="directory for the pictures (default: next to each dump)")
    args = p.parse_args()
    font = load_font(args.font)
    for path in args.dumps:
        dump = open(path, "rb").read()
        if len(dump) != 4000:
            raise SystemExit("%s: %d bytes, not an 80 x 25 text screen" % (path, len(dump)))
        width, height, rows = render(dump, font)
        base = os.path.splitext(os.path.basename(path))[0] + ".png"
        out = os.path.join(args.out or os.path.dirname(os.path.abspath(path)), base)
        write_png(out, width, height, rows)
        print(out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
