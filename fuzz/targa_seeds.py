#!/usr/bin/env python3
"""Seed corpus of targa_fuzz: small Targa files written by Pillow (colour-mapped, grey, 24 and
32 bits, plain and packed, top or bottom row first) and a few built byte by byte (16-bit
pixels, right-to-left rows, a 15-bit colour map, an image ID, packets across row ends), each
with the settings bytes of make_seeds.py appended.

    fuzz/targa_seeds.py OUT_DIR      (writes OUT_DIR/targa)
"""
import struct

from make_seeds import write_reader_seeds

PILLOW = ("/usr/bin/python3 -c \"from PIL import Image; "
          "im = Image.radial_gradient('L').resize((13, 7)).convert('RGB'); %s\"")
TOOLS = [
    ("map.tga", PILLOW % "im.quantize(20).save('map.tga')"),
    ("map_rle.tga", PILLOW % "im.quantize(9).save('map_rle.tga', compression='tga_rle')"),
    ("grey.tga", PILLOW % "im.convert('L').save('grey.tga', orientation=1)"),
    ("rgb.tga", PILLOW % "im.save('rgb.tga')"),
    ("rgb_rle.tga", PILLOW % "im.save('rgb_rle.tga', orientation=1, compression='tga_rle')"),
    ("rgba_rle.tga", PILLOW % "im.convert('RGBA').save('rgba_rle.tga', compression='tga_rle')"),
]


def tga(image_type, width, height, depth, descriptor, data, id_bytes=b"", map_bits=0,
        map_data=b"", map_length=0):
    head = struct.pack("<BBBHHBHHHHBB", len(id_bytes), 1 if map_bits else 0, image_type, 0,
                       map_length, map_bits, 0, 0, width, height, depth, descriptor)
    return head + id_bytes + map_data + data


def built():
    words = b"".join(struct.pack("<H", (i * 2117) & 0xFFFF) for i in range(6 * 4))
    rgb = bytes((i * 37) & 255 for i in range(5 * 3 * 3))
    map15 = b"".join(struct.pack("<H", i * 1057) for i in range(8))
    packets = bytes([0x84, 9, 1, 3, 4, 5, 0x81, 7])
    return {
        "rgb16.tga": tga(2, 6, 4, 16, 0x20, words),
        "right.tga": tga(2, 5, 3, 24, 0x10, rgb, b"an image ID"),
        "map15.tga": tga(1, 4, 2, 8, 0x30, bytes(range(8)), b"", 15, map15, 8),
        "across.tga": tga(11, 3, 3, 8, 0, packets),
    }


def main():
    write_reader_seeds("targa", built(), TOOLS)


if __name__ == "__main__":
    main()
