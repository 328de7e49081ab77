#!/usr/bin/env python3
"""Seed corpus of bmp_fuzz: small bitmaps written by Netpbm and ImageMagick (Windows and OS/2
headers, 1, 4, 8 and 24 bits, RLE8) and a few built byte by byte (RLE4 with odd runs and
literals, RLE8 with deltas and an early end of the picture), each with the settings bytes of
make_seeds.py appended.

    fuzz/bmp_seeds.py OUT_DIR      (writes OUT_DIR/bmp)
"""
import struct

from make_seeds import write_reader_seeds

TOOLS = [
    ("w1.bmp", "convert-im6.q16 -size 37x9 pattern:checkerboard ppm:- | ppmtobmp -bpp 1 > w1.bmp"),
    ("w4.bmp",
     "convert-im6.q16 -size 15x7 plasma:fractal -seed 1 -colors 16 ppm:- | "
     "ppmtobmp -bpp 4 > w4.bmp"),
    ("w8.bmp",
     "convert-im6.q16 -size 11x6 plasma:fractal -seed 2 -colors 40 ppm:- | "
     "ppmtobmp -bpp 8 > w8.bmp"),
    ("w24.bmp", "convert-im6.q16 -size 9x5 plasma:fractal -seed 3 ppm:- | ppmtobmp -bpp 24 > w24.bmp"),
    ("o4.bmp",
     "convert-im6.q16 -size 13x4 plasma:fractal -seed 4 -colors 16 ppm:- | "
     "ppmtobmp -os2 -bpp 4 > o4.bmp"),
    ("o24.bmp", "convert-im6.q16 -size 6x6 plasma:fractal -seed 5 ppm:- | ppmtobmp -os2 -bpp 24 > o24.bmp"),
    ("r8.bmp",
     "convert-im6.q16 -size 30x8 gradient:red-blue -type palette -colors 20 -compress RLE "
     "BMP3:r8.bmp"),
]


def bmp(width, height, bits, compression, palette, data):
    offset = 14 + 40 + 4 * len(palette)
    head = b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, compression, len(data), 0, 0,
                       len(palette), 0)
    table = b"".join(struct.pack("<BBBB", (i * 40) & 255, (i * 90) & 255, (255 - i * 16) & 255, 0)
                     for i in palette)
    return head + info + table + data


def built():
    rle4 = bytes([5, 0x12, 0, 3, 0x56, 0x70, 0, 0, 3, 0xCD, 0, 5, 0x12, 0x34, 0x50, 0, 0, 1])
    delta = bytes([3, 5, 0, 4, 1, 2, 3, 4, 0, 0, 2, 7, 0, 2, 2, 1, 0, 3, 9, 8, 7, 0, 0, 0,
                   0, 2, 1, 0, 2, 6, 0, 1])
    return {
        "rle4.bmp": bmp(7, 3, 4, 2, range(16), rle4),
        "delta.bmp": bmp(8, 4, 8, 1, range(16), delta),
        "ended.bmp": bmp(6, 5, 8, 1, range(4), bytes([6, 1, 0, 0, 0, 1])),
    }


def main():
    write_reader_seeds("bmp", built(), TOOLS)


if __name__ == "__main__":
    main()
