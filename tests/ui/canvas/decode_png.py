#!/usr/bin/env python3
"""A PNG reader apart from Qt and libpng, for the PNG writer's tests: checks the signature, every
chunk's CRC-32, the chunk order and the zlib stream (with its Adler-32) of an 8-bit RGB or RGBA,
non-interlaced file, undoes the row filters and writes the raw pixel rows to the output file.
Prints "width height channels" and exits 0, or names the fault and exits 1.

    decode_png.py picture.png pixels.raw
"""
import struct
import sys
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"
CHANNELS = {2: 3, 6: 4}


def fail(message):
    print(message)
    sys.exit(1)


def chunks(data):
    if data[:8] != SIGNATURE:
        fail("no PNG signature")
    at = 8
    while at < len(data):
        if at + 8 > len(data):
            fail("a chunk header cut short at %d" % at)
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if len(body) != length or at + 12 + length > len(data):
            fail("chunk %r cut short" % kind)
        (crc,) = struct.unpack(">I", data[at + 8 + length:at + 12 + length])
        if zlib.crc32(kind + body) != crc:
            fail("chunk %r fails its CRC" % kind)
        yield kind, body
        at += 12 + length


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    return a if pa <= pb and pa <= pc else (b if pb <= pc else c)


def unfilter(kind, line, above, bpp):
    if kind == 0:
        return bytearray(line)
    row = bytearray(line)
    if kind == 2:
        return bytearray(bytes((x + y) & 0xFF for x, y in zip(row, above)))
    for i in range(len(row)):
        left = row[i - bpp] if i >= bpp else 0
        if kind == 1:
            row[i] = (row[i] + left) & 0xFF
        elif kind == 3:
            row[i] = (row[i] + ((left + above[i]) >> 1)) & 0xFF
        elif kind == 4:
            up_left = above[i - bpp] if i >= bpp else 0
            row[i] = (row[i] + paeth(left, above[i], up_left)) & 0xFF
        else:
            fail("unknown filter %d" % kind)
    return row


def main():
    data = open(sys.argv[1], "rb").read()
    kinds = []
    header = None
    stream = bytearray()
    for kind, body in chunks(data):
        kinds.append(kind)
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            stream += body
    if not kinds or kinds[0] != b"IHDR" or kinds[-1] != b"IEND" or b"IDAT" not in kinds:
        fail("chunks out of order: %r" % kinds)
    width, height, depth, colour, method, filtering, interlace = header
    if depth != 8 or colour not in CHANNELS or method or filtering or interlace:
        fail("an IHDR this reader does not take: %r" % (header,))
    bpp = CHANNELS[colour]
    stride = width * bpp
    try:
        decompressor = zlib.decompressobj()
        raw = decompressor.decompress(bytes(stream))
        if not decompressor.eof or decompressor.unused_data:
            fail("the zlib stream does not end where the IDAT data does")
    except zlib.error as error:
        fail("zlib: %s" % error)
    if len(raw) != height * (stride + 1):
        fail("%d bytes of rows, %d expected" % (len(raw), height * (stride + 1)))
    above = bytearray(stride)
    out = bytearray()
    for y in range(height):
        line = raw[y * (stride + 1):(y + 1) * (stride + 1)]
        above = unfilter(line[0], line[1:], above, bpp)
        out += above
    open(sys.argv[2], "wb").write(out)
    print(width, height, bpp)


main()
