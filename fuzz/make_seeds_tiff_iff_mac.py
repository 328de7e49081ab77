#!/usr/bin/env python3
"""Seed corpora for tiff_fuzz, iff_fuzz and macpaint_fuzz: small TIFF files written by
ImageMagick, Netpbm and tiffcp (both byte orders, plain, PackBits and LZW, several strips;
bilevel, grey, palette, RGB), ILBM and PBM files built chunk by chunk (1 to 8 planes, a mask
plane, plain and ByteRun1), and MacPaint files from pbmtomacp with and without a MacBinary
header; each with the three settings bytes the targets read from its end (make_seeds.py).

    fuzz/make_seeds_tiff_iff_mac.py OUT_DIR   (writes OUT_DIR/tiff, OUT_DIR/iff, OUT_DIR/macpaint)
"""
import os
import struct
import subprocess
import sys
import tempfile

from make_seeds import GIF_SETTINGS

SETTINGS = GIF_SETTINGS[:4]

TIFF_SOURCES = [
    ("rgb", "convert-im6.q16 -size 16x12 plasma:fractal -seed 1 -depth 8 S.TIF"),
    ("grey8", "convert-im6.q16 -size 15x9 plasma:fractal -seed 2 -colorspace gray -depth 8 S.TIF"),
    ("grey4", "convert-im6.q16 -size 13x7 plasma:fractal -seed 3 -colorspace gray -depth 4 S.TIF"),
    ("bilevel", "convert-im6.q16 -size 21x8 plasma:fractal -seed 4 -monochrome pbm:- | "
     "pnmtotiff -miniswhite > S.TIF"),
    ("palette4", "convert-im6.q16 -size 11x6 plasma:fractal -seed 5 -colors 16 -type palette "
     "-depth 4 S.TIF"),
    ("palette8", "convert-im6.q16 -size 14x10 plasma:fractal -seed 6 -colors 100 -type palette "
     "S.TIF"),
]


def tiff_seeds(work):
    seeds = {}
    for name, command in TIFF_SOURCES:
        subprocess.run(command, shell=True, cwd=work, check=True)
        for packing in ("none", "packbits", "lzw"):
            for order in ("-B", "-L"):
                subprocess.run(["tiffcp", "-c", packing, order, "-r", "3", "S.TIF", "T.TIF"],
                               cwd=work, check=True)
                with open(os.path.join(work, "T.TIF"), "rb") as f:
                    seeds["%s_%s%s.tif" % (name, packing, order)] = f.read()
    return seeds


def byterun1(data):
    out, i = bytearray(), 0
    while i < len(data):
        run = 1
        while i + run < len(data) and run < 128 and data[i + run] == data[i]:
            run += 1
        if run >= 3:
            out += bytes([257 - run, data[i]])
            i += run
            continue
        start = i
        while i < len(data) and i - start < 128 and not (
                i + 2 < len(data) and data[i] == data[i + 1] == data[i + 2]):
            i += 1
        out += bytes([i - start - 1]) + data[start:i]
    return bytes(out)


def chunk(name, data):
    return name + struct.pack(">I", len(data)) + data + (b"\0" if len(data) & 1 else b"")


def iff_file(chunky, width, height, planes, packed, mask=False):
    colours = 256 if chunky else 1 << planes
    pixels = [(x * 3 + y * 5) % colours for y in range(height) for x in range(width)]
    r = (width + 1) & ~1 if chunky else (width + 15) // 16 * 2
    body = bytearray()
    for y in range(height):
        row = pixels[y * width:(y + 1) * width]
        if chunky:
            data = bytes(row) + bytes(r - width)
            body += byterun1(data) if packed else data
            continue
        for p in range(planes + (1 if mask else 0)):
            bits = bytearray(r)
            for x, v in enumerate(row):
                if p == planes or (v >> p) & 1:
                    bits[x // 8] |= 0x80 >> (x % 8)
            body += byterun1(bytes(bits)) if packed else bytes(bits)
    bmhd = struct.pack(">HHhhBBBBHBBhh", width, height, 0, 0, 8 if chunky else planes,
                       1 if mask else 0, 1 if packed else 0, 0, 0, 10, 11, 320, 200)
    cmap = bytes((i * 37 % 256, 255 - i * 4 % 256, i * 113 % 256)[c]
                 for i in range(colours) for c in range(3))
    form = (b"PBM " if chunky else b"ILBM") + chunk(b"BMHD", bmhd) + chunk(b"CMAP", cmap) + \
        chunk(b"BODY", bytes(body))
    return b"FORM" + struct.pack(">I", len(form)) + form


def iff_seeds():
    seeds = {}
    for planes in (1, 2, 4, 5, 8):
        for packed in (False, True):
            seeds["ilbm%d%s.lbm" % (planes, "p" if packed else "")] = iff_file(
                False, 20, 6, planes, packed)
    seeds["mask.lbm"] = iff_file(False, 17, 5, 3, True, True)
    seeds["pbm.lbm"] = iff_file(True, 13, 7, 8, False)
    seeds["pbmp.lbm"] = iff_file(True, 13, 7, 8, True)
    return seeds


def macpaint_seeds(work):
    subprocess.run("convert-im6.q16 -size 64x48 plasma:fractal -seed 7 -monochrome pbm:- | "
                   "pbmtomacp > A.MAC", shell=True, cwd=work, check=True)
    with open(os.path.join(work, "A.MAC"), "rb") as f:
        plain = f.read()
    header = bytearray(128)
    header[1] = 1
    header[2] = ord("A")
    header[65:73] = b"PNTGMPNT"
    header[83:87] = struct.pack(">I", len(plain))
    return {"plain.mac": plain, "macbinary.mac": bytes(header) + plain}


def write(directory, seeds):
    os.makedirs(directory, exist_ok=True)
    for name, data in sorted(seeds.items()):
        for k, settings in enumerate(SETTINGS):
            with open(os.path.join(directory, "%s.%d" % (name, k)), "wb") as f:
                f.write(data + bytes(settings))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "seeds"
    with tempfile.TemporaryDirectory() as work:
        write(os.path.join(out, "tiff"), tiff_seeds(work))
        write(os.path.join(out, "macpaint"), macpaint_seeds(work))
    write(os.path.join(out, "iff"), iff_seeds())


if __name__ == "__main__":
    main()
