"""Reads the pixels of a PNG picture (DOSBox's screenshots) with the
standard library alone: 8-bit greyscale, RGB, palette or RGBA, not
interlaced.

    picture = read_png("capture.png")
    r, g, b = picture.rgb(x, y)
"""
import struct
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"
CHANNELS = {0: 1, 2: 3, 3: 1, 6: 4}  # by colour type


class Picture:
    def __init__(self, width, height, colour_type, rows, palette):
        self.width, self.height = width, height
        self._type, self._rows, self._palette = colour_type, rows, palette
        self._step = CHANNELS[colour_type]

    def rgb(self, x, y):
        row, at = self._rows[y], x * self._step
        if self._type == 3:
            return self._palette[row[at]]
        if self._type == 0:
            return (row[at],) * 3
        return tuple(row[at:at + 3])


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    if not data.startswith(SIGNATURE):
        raise ValueError("%s is not a PNG picture" % path)
    at, idat, palette, header = len(SIGNATURE), b"", [], None
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        at += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    width, height, depth, colour_type, _, _, interlace = header
    if depth != 8 or colour_type not in CHANNELS or interlace:
        raise ValueError("%s: %d-bit colour type %d%s is not read here" %
                         (path, depth, colour_type, ", interlaced" if interlace else ""))
    step = CHANNELS[colour_type]
    stride = width * step
    raw = zlib.decompress(idat)
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - step] if i >= step else 0
            up = previous[i]
            corner = previous[i - step] if i >= step else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                line[i] = (line[i] + _paeth(left, up, corner)) & 0xFF
        rows.append(bytes(line))
        previous = line
    return Picture(width, height, colour_type, rows, palette)
