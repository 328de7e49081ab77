#!/usr/bin/python3
"""Writes the sample pictures of every format the viewer reads into this folder, from
SUNSET.GIF (320 x 200, 64 colours).

Formats public tools write are written by them (ImageMagick's convert-im6.q16, Netpbm and
Pillow);
the others (Dr. Halo CUT with its PAL file, ColoRIX, Pictor, SSTV, BIF) are built byte by byte
here from their field layouts, with the run-length packers the fuzz seeds use.  The files are
kept in the repository; run this again only to make them anew:

    samples/make_samples.py
"""
import os
import struct
import subprocess
import sys
import tempfile

from PIL import Image

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "fuzz"))
from make_seeds import cut_file, pictor_file  # noqa: E402

SOURCE = os.path.join(here, "SUNSET.GIF")


def run(command):
    subprocess.run(command, shell=True, check=True, cwd=here)


def tool_samples():
    src = "SUNSET.GIF"
    run(f"convert-im6.q16 {src} -type Palette BMP3:SUNSET.BMP")
    run(f"convert-im6.q16 {src} SUNSET.PCX")
    run(f"convert-im6.q16 {src} -compress LZW SUNSET.TIF")
    run(f"giftopnm {src} | ppmtoilbm -maxplanes 8 -compress > SUNSET.LBM 2>/dev/null")
    # MacPaint pictures are 576 x 720 black and white: the sunset dithered, in the top left.
    run(f"giftopnm {src} | ppmtopgm | pamscale 1.8 | pamditherbw -floyd | pamtopnm"
        " | pnmpad -white -halign=0 -valign=0 -width 576 -height 720 | pbmtomacp > SUNSET.MAC")


def picture():
    """The source's pixel indexes (rows top first) and its palette as 8-bit triples."""
    image = Image.open(SOURCE).convert("P")
    width, height = image.size
    pixels = list(image.getdata())
    rows = [pixels[y * width:(y + 1) * width] for y in range(height)]
    palette = (image.getpalette() or [])[:768]
    palette += [0] * (768 - len(palette))
    return width, height, rows, palette


def halo_palette(palette, colours):
    """A Dr. Halo palette file: the 40-byte "AH" header with the highest index at offset 12,
    then 6-byte entries (16-bit red, green, blue) that never cross a 512-byte block."""
    header = bytearray(40)
    header[0:2] = b"AH"
    header[12:14] = struct.pack("<H", colours - 1)
    data, block_left = bytearray(header), 512 - 40
    for i in range(colours):
        if block_left < 6:
            data += bytes(block_left)
            block_left = 512
        r, g, b = palette[3 * i:3 * i + 3]
        data += struct.pack("<HHH", r, g, b)
        block_left -= 6
    return bytes(data)


def colorix(width, height, palette, rows):
    """A ColoRIX VGA picture: "RIX3", the size, palette type AFh, storage 0, 768 bytes of
    6-bit palette, then the rows of one byte a pixel."""
    six_bit = bytes(v >> 2 for v in palette)
    body = b"".join(bytes(r) for r in rows)
    return b"RIX3" + struct.pack("<HHBB", width, height, 0xAF, 0) + six_bit + body


def built_samples():
    width, height, rows, palette = picture()
    colours = max(max(r) for r in rows) + 1
    files = {
        "SUNSET.CUT": cut_file(width, height, rows),
        "SUNSET.PAL": halo_palette(palette, colours),
        "SUNSET.SCI": colorix(width, height, palette, rows),
        # Pictor VGA: one plane of 8 bits, an RGB palette of 6-bit values, rows bottom first.
        "SUNSET.PIC": pictor_file(width, height, 0x08, 4, bytes(v >> 2 for v in palette),
                                  b"".join(bytes(r) for r in reversed(rows))),
    }
    rgb = Image.open(SOURCE).convert("RGB")
    # Targa, 24 bits, run-length packed, by Pillow (ImageMagick 6 stores the rows of a
    # bottom-left Targa top row first).
    rgb.save(os.path.join(here, "SUNSET.TGA"), compression="tga_rle")
    # SSTV: 256 x 240, three 6-bit samples a pixel, top row first, no header.
    sstv = rgb.resize((256, 240))
    files["SUNSET.HRZ"] = bytes(v >> 2 for p in sstv.getdata() for v in p)
    # BIF: a flag byte (not 0: 320 x 240), then grey rows of one byte a pixel.
    grey = rgb.resize((320, 240)).convert("L")
    files["SUNSET.BIF"] = b"\x01" + bytes(grey.getdata())
    for name, data in files.items():
        with open(os.path.join(here, name), "wb") as f:
            f.write(data)


def main():
    with tempfile.TemporaryDirectory():
        tool_samples()
    built_samples()


if __name__ == "__main__":
    main()
