#!/usr/bin/env python3
"""Seed corpus of pcx_fuzz: small PCX files written by Netpbm and ImageMagick (1, 2 and 4
planes, 8 bits with the palette at the end, 24 bits) and a few built byte by byte (8 bits
without a palette, 4 bits packed in one plane, runs across row ends), each with the settings
bytes of make_seeds.py appended.

    fuzz/pcx_seeds.py OUT_DIR      (writes OUT_DIR/pcx)
"""
import struct

from make_seeds import write_reader_seeds

TOOLS = [
    ("p1.pcx", "convert-im6.q16 -size 37x9 pattern:checkerboard ppm:- | ppmtopcx > p1.pcx"),
    ("p2.pcx",
     "convert-im6.q16 -size 15x7 plasma:fractal -seed 1 -colors 4 ppm:- | "
     "ppmtopcx -planes 2 > p2.pcx"),
    ("p4.pcx",
     "convert-im6.q16 -size 19x6 plasma:fractal -seed 2 -colors 16 ppm:- | ppmtopcx > p4.pcx"),
    ("p8.pcx",
     "convert-im6.q16 -size 11x6 plasma:fractal -seed 3 -colors 40 ppm:- | "
     "ppmtopcx -8bit > p8.pcx"),
    ("p24.pcx", "convert-im6.q16 -size 9x5 plasma:fractal -seed 4 ppm:- | ppmtopcx -24bit > p24.pcx"),
    ("m8.pcx", "convert-im6.q16 -size 13x4 gradient:red-blue -type palette -colors 20 PCX:m8.pcx"),
]


def pcx(width, height, bits, planes, line, version, palette, data):
    head = struct.pack("<BBBBHHHHHH", 10, version, 1, bits, 0, 0, width - 1, height - 1, 72, 72)
    head += palette.ljust(48, b"\0") + bytes([0, planes]) + struct.pack("<HH", line, 1)
    return head.ljust(128, b"\0") + data


def built():
    return {
        "grey.pcx": pcx(6, 3, 8, 1, 6, 2, b"", bytes([0xC6, 9, 1, 2, 3, 4, 5, 6, 0xC6, 200])),
        "packed4.pcx": pcx(5, 2, 4, 1, 4, 2, bytes(range(48)), bytes([0x12, 0x34, 0x50, 0, 0xC4,
                                                                       0x77])),
        "runs.pcx": pcx(4, 2, 8, 1, 4, 5, b"", bytes([0xC9, 5, 0xC0, 7, 1, 2, 3, 4])),
    }


def main():
    write_reader_seeds("pcx", built(), TOOLS)


if __name__ == "__main__":
    main()
