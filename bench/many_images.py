#!/usr/bin/env python3
"""Writes a GIF89a of many small images with disposal method 3 (restore what was under them),
as an animation of little sprites over a 320 x 200 screen.  Usage: many_images.py OUT [COUNT]."""
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fuzz"))
from make_seeds import sub_blocks  # noqa: E402


def lzw(pixels, min_size):
    """GIF LZW: variable-length codes, low bits first, a clear code when the table is full."""
    clear, end = 1 << min_size, (1 << min_size) + 1
    table = {bytes([i]): i for i in range(clear)}
    size, next_code = min_size + 1, end + 1
    bits = nbits = 0
    out = bytearray()

    def emit(code):
        nonlocal bits, nbits
        bits |= code << nbits
        nbits += size
        while nbits >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8

    emit(clear)
    run = b""
    for p in pixels:
        longer = run + bytes([p])
        if longer in table:
            run = longer
            continue
        emit(table[run])
        if next_code == 4096:
            emit(clear)
            table = {bytes([i]): i for i in range(clear)}
            size, next_code = min_size + 1, end + 1
        else:
            table[longer] = next_code
            next_code += 1
            if next_code > (1 << size) and size < 12:
                size += 1
        run = bytes([p])
    emit(table[run])
    emit(end)
    if nbits:
        out.append(bits & 0xFF)
    return bytes(out)


def main():
    path = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 1000
    width, height, side = 320, 200, 12
    palette = bytes(v for i in range(16) for v in ((i * 17) % 256, (i * 53) % 256, (i * 91) % 256))
    out = bytearray(b"GIF89a" + struct.pack("<HHBBB", width, height, 0xF3, 0, 0) + palette)
    # The background: one full-screen image of stripes.
    background = [(x // 20 + y // 25) % 16 for y in range(height) for x in range(width)]
    out += b"\x2C" + struct.pack("<HHHHB", 0, 0, width, height, 0)
    out += bytes([4]) + sub_blocks(lzw(background, 4))
    for n in range(count):
        x = (n * 37) % (width - side)
        y = (n * 23) % (height - side)
        colour = 1 + n % 15
        sprite = [colour if (i + j) % 3 else 0 for j in range(side) for i in range(side)]
        out += b"\x21\xF9\x04" + bytes([3 << 2]) + b"\0\0\0\0"
        out += b"\x2C" + struct.pack("<HHHHB", x, y, side, side, 0)
        out += bytes([4]) + sub_blocks(lzw(sprite, 4))
    out += b"\x3B"
    with open(path, "wb") as f:
        f.write(out)


main()
