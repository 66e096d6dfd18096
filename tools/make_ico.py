#!/usr/bin/python3
"""Packs PNG icons into a Windows .ico with 8-bit (256-colour) images.

  make_ico.py OUT.ico IN.png...

Each PNG (8-bit RGBA or RGB, as rsvg-convert writes them) becomes one image:
a palette of a 6x6x6 colour cube and 40 greys, each pixel its nearest colour,
and a 1-bit mask where the picture is transparent.
"""
import struct
import sys
import zlib


def read_png(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG")
    at, idat = 8, b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    if depth != 8 or colour not in (2, 6) or interlace:
        raise ValueError(f"{path}: only 8-bit RGB(A) PNGs without interlace")
    channels = 4 if colour == 6 else 3
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            left = line[x - channels] if x >= channels else 0
            up = previous[x]
            corner = previous[x - channels] if x >= channels else 0
            if kind == 1:
                line[x] = (line[x] + left) & 0xFF
            elif kind == 2:
                line[x] = (line[x] + up) & 0xFF
            elif kind == 3:
                line[x] = (line[x] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[x] = (line[x] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 0xFF
        rows.append(line)
        previous = line
    pixels = [[tuple(row[x * channels:x * channels + channels]) + ((255,) if channels == 3 else ())
               for x in range(width)] for row in rows]
    return width, height, pixels


def palette():
    colours = [(r * 51, g * 51, b * 51) for r in range(6) for g in range(6) for b in range(6)]
    colours += [(v * 255 // 41,) * 3 for v in range(1, 41)]
    return colours


def nearest(colours, cache, rgb):
    if rgb not in cache:
        cache[rgb] = min(range(len(colours)), key=lambda i: sum((a - b) ** 2 for a, b in zip(colours[i], rgb)))
    return cache[rgb]


def dib(width, height, pixels, colours):
    cache = {}
    header = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, 8, 0, 0, 0, 0, 256, 0)
    table = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in colours)
    xor_stride = (width + 3) & ~3
    and_stride = ((width + 31) // 32) * 4
    xor, mask = bytearray(), bytearray()
    for y in reversed(range(height)):  # bottom-up
        row = pixels[y]
        line = bytearray(nearest(colours, cache, p[:3]) if p[3] >= 128 else 0 for p in row)
        xor += line + bytes(xor_stride - width)
        bits = bytearray(and_stride)
        for x, p in enumerate(row):
            if p[3] < 128:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + table + bytes(xor) + bytes(mask)


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    colours = palette()
    colours += [(0, 0, 0)] * (256 - len(colours))
    images = []
    for path in argv[2:]:
        width, height, pixels = read_png(path)
        images.append((width, height, dib(width, height, pixels, colours)))
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for width, height, body in images:
        out += struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 8, len(body), offset)
        offset += len(body)
    out += b"".join(body for _, _, body in images)
    open(argv[1], "wb").write(out)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
