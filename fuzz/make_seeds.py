#!/usr/bin/env python3
"""Seed corpora for the fuzz targets: small GIFs written by ImageMagick and gifsicle and a few
built byte by byte (a plain-text block, a user-input wait, a MacBinary header, several clear
codes, a comment past the store's limit), each with the three settings bytes gif_fuzz reads from
its end; and for lzw_fuzz the first image's code stream of each GIF behind its 14-byte header,
plus TIFF-mode strips; and for the targets of the readers whose formats no tool writes (CUT, BIF, Pictor, ColoRIX)
small files built byte by byte, with the same settings bytes.

    fuzz/make_seeds.py OUT_DIR      (writes OUT_DIR/gif, OUT_DIR/lzw, OUT_DIR/cut ...)
"""
import os
import struct
import subprocess
import sys
import tempfile

# (third-last, second-last, last) settings bytes of gif_fuzz: the default machine; /E with Esc
# at the waits; VESA with the frame prepared; the doubled display with /G; /W with /A on the
# 8514 machine, Alt+Enter at the waits; a slide show with margins, /m3 and Space typed ahead;
# Esc typed ahead; the 8514/A's two modes (the larger one doubled) and the packed 16-colour mode.
GIF_SETTINGS = [(0x00, 0x00, 0x00), (0x01, 0x00, 0x04), (0x00, 0x00, 0x41), (0x00, 0x40, 0x08),
                (0x03, 0x80, 0x13), (0x08, 0x03, 0xA0), (0x04, 0x00, 0x00), (0x00, 0x07, 0x03),
                (0x00, 0x48, 0x23), (0x00, 0x0F, 0x03)]

MAGICK = [
    ("few.gif", "convert-im6.q16 -size 16x12 gradient:red-blue -colors 4 few.gif"),
    ("two.gif", "convert-im6.q16 -size 9x7 pattern:checkerboard -colors 2 two.gif"),
    ("87a.gif", "convert-im6.q16 -size 13x5 gradient:yellow-black -colors 8 GIF87:87a.gif"),
    ("inter.gif",
     "convert-im6.q16 -size 24x19 plasma:fractal -seed 3 -colors 16 -interlace GIF inter.gif"),
    ("frames.gif",
     "convert-im6.q16 -delay 20 -dispose Previous -size 8x8 xc:red -size 4x4 xc:green "
     "-page +2+2 xc:blue -loop 0 frames.gif"),
    ("bg.gif",
     "convert-im6.q16 -delay 3 -dispose Background -size 10x6 xc:navy -page +3+1 "
     "-size 5x3 xc:white bg.gif"),
    ("local.gif",
     "convert-im6.q16 \\( -size 8x8 xc:red \\) \\( -size 8x8 plasma: -seed 4 -colors 8 \\) "
     "-delay 5 local.gif"),
    ("trans.gif",
     "convert-im6.q16 -size 16x16 xc:none -fill red -draw 'circle 8,8 8,3' trans.gif"),
    ("comment.gif",
     "convert-im6.q16 -size 6x6 xc:green -comment 'a comment of a few words' comment.gif"),
    ("sicle.gif",
     "convert-im6.q16 -size 30x20 plasma:fractal -seed 5 -colors 32 a.gif && "
     "gifsicle -i --comment 'gifsicle' --colors 4 a.gif -o sicle.gif"),
    ("anim.gif",
     "convert-im6.q16 -size 12x12 xc:black -size 12x12 xc:white -size 12x12 xc:gray "
     "b.gif && gifsicle -O2 --disposal previous --delay 7 --transparent '#FFFFFF' b.gif "
     "-o anim.gif"),
    ("big.gif",
     "convert-im6.q16 -size 640x480 xc:navy -fill yellow -draw 'circle 320,240 320,100' "
     "-colors 2 big.gif"),
    ("huge.gif",
     "convert-im6.q16 -size 1100x900 xc:white -fill black -draw 'line 0,0 1099,899' -colors 2 "
     "-interlace GIF huge.gif"),
    ("wide.gif", "convert-im6.q16 -size 5000x3 gradient:red-blue -colors 2 wide.gif"),
    ("crop.gif",
     "convert-im6.q16 -size 20x20 plasma:fractal -seed 6 -colors 6 c.gif && "
     "gifsicle --crop 3,4+10x9 --no-logical-screen c.gif -o crop.gif"),
]


def sub_blocks(data):
    out = bytearray()
    for i in range(0, len(data), 255):
        piece = data[i:i + 255]
        out += bytes([len(piece)]) + piece
    return bytes(out) + b"\0"


def gif_lzw(pixels, code_size):
    """Codes of a GIF image (clear, one root per pixel with a clear before the table grows past
    the width, end), packed least significant bits first."""
    clear, end = 1 << code_size, (1 << code_size) + 1
    codes, bits, out, acc, held = [clear], code_size + 1, bytearray(), 0, 0
    next_code = end + 1
    for p in pixels:
        codes.append(p)
        next_code += 1
        if next_code >= (1 << bits) - 1:
            codes.append(clear)
            next_code = end + 1
    codes.append(end)
    width = code_size + 1
    for c in codes:
        acc |= c << held
        held += width
        while held >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            held -= 8
    if held:
        out.append(acc & 0xFF)
    return bytes(out)


def tiff_lzw(data):
    """A TIFF LZW strip (most significant bits first, the early width change)."""
    table = {bytes([i]): i for i in range(256)}
    next_code, bits, out = 258, 9, []
    codes = [256]
    w = b""
    for b in data:
        wc = w + bytes([b])
        if wc in table:
            w = wc
            continue
        codes.append((table[w], bits))
        table[wc] = next_code
        next_code += 1
        if next_code + 1 >= (1 << bits) and bits < 12:
            bits += 1
        if next_code >= 4094:
            codes.append((256, bits))
            table = {bytes([i]): i for i in range(256)}
            next_code, bits = 258, 9
        w = bytes([b])
    if w:
        codes.append((table[w], bits))
    codes.append((257, bits))
    acc, held, raw = 0, 0, bytearray()
    for item in codes:
        c, n = (item, 9) if isinstance(item, int) else item
        acc = (acc << n) | c
        held += n
        while held >= 8:
            held -= 8
            raw.append((acc >> held) & 0xFF)
    if held:
        raw.append((acc << (8 - held)) & 0xFF)
    return bytes(raw)


def handmade_gifs():
    palette = bytes([0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 0, 255])
    header = b"GIF89a" + struct.pack("<HHBBB", 32, 24, 0x81, 0, 0) + palette
    image = (b"\x2C" + struct.pack("<HHHHB", 2, 2, 4, 3, 0) + b"\x02" +
             sub_blocks(gif_lzw([1, 2, 3, 0] * 3, 2)))
    text = (b"\x21\x01\x0C" + struct.pack("<HHHHBBBB", 0, 0, 32, 16, 8, 8, 1, 0) +
            sub_blocks(b"HELLO") + b"\x21\x01\x0C" +
            struct.pack("<HHHHBBBB", 4, 8, 24, 16, 16, 20, 2, 3) + b"\x03abc\x02de\0")
    wait = b"\x21\xF9\x04\x02\x00\x00\x00\x00"  # user input, no delay
    delay = b"\x21\xF9\x04\x09\x64\x00\x01\x00"  # disposal 2, 1 s, transparent index 1
    keep = b"\x21\xF9\x04\x0C\x05\x00\x00\x00"  # disposal 3
    clears = (b"\x2C" + struct.pack("<HHHHB", 0, 0, 5, 2, 0x40) + b"\x03" +
              sub_blocks(bytes([0x08, 0x08, 0x81, 0x00, 0x0C, 0x10, 0x38])))
    gifs = {
        "text.gif": header + text + b"\x3B",
        "wait.gif": header + wait + image + delay + text + b"\x3B",
        "keep.gif": header + keep + image + keep + text + b"\x21\xFE\x02hi\0" + b"\x3B",
        "garbage.gif": header + b"\x00\x17\x99" + image + b"\x21\xFF\x03abc\0" + clears,
        "mac.gif": bytes(128) + header + image + b"\x3B",
        # 3990 comment bytes, then a sub-block that crosses the 4000-byte limit.
        "long_comment.gif": header + b"\x21\xFE" + sub_blocks(b"c" * 3990)[:-1] + b"\x14" +
        b"x" * 20 + b"\0" + image + b"\x3B",
    }
    return gifs


def first_image_stream(gif):
    """(flags, code size, width, height, the sub-blocks) of the first image of a GIF."""
    pos = 13
    if gif[10] & 0x80:
        pos += 3 << ((gif[10] & 7) + 1)
    while pos < len(gif):
        b = gif[pos]
        if b == 0x2C:
            left, top, w, h, flags = struct.unpack_from("<HHHHB", gif, pos + 1)
            pos += 10
            if flags & 0x80:
                pos += 3 << ((flags & 7) + 1)
            code_size = gif[pos]
            start = pos + 1
            pos = start
            while pos < len(gif) and gif[pos]:
                pos += gif[pos] + 1
            return flags, code_size, w, h, gif[start:pos + 1]
        if b == 0x21:
            pos += 2
            while pos < len(gif) and gif[pos]:
                pos += gif[pos] + 1
            pos += 1
        else:
            pos += 1
    return None


def lzw_header(flags, code, samples, width, height, x=0, y=0, transparent=0, buffer=3,
               scale=0):
    return bytes([flags, code, samples]) + struct.pack("<HHHH", width, height, x, y) + bytes(
        [transparent, buffer, scale])


def write_reader_seeds(kind, files, tools):
    """The seed corpus of a reader's target in OUT_DIR/kind (OUT_DIR the first argument): the
    built `files` (name: bytes) and those the shell commands of `tools` (name, command) write,
    each once with every settings triple of GIF_SETTINGS appended."""
    out = os.path.join(sys.argv[1] if len(sys.argv) > 1 else "seeds", kind)
    os.makedirs(out, exist_ok=True)
    files = dict(files)
    with tempfile.TemporaryDirectory() as work:
        for name, command in tools:
            subprocess.run(command, shell=True, cwd=work, check=True, stderr=subprocess.DEVNULL)
            with open(os.path.join(work, name), "rb") as f:
                files[name] = f.read()
    for name, data in sorted(files.items()):
        for k, settings in enumerate(GIF_SETTINGS):
            with open(os.path.join(out, "%s.%d" % (name, k)), "wb") as f:
                f.write(data + bytes(settings))


def cut_row(pixels):
    """A Dr. Halo row: its byte count, run packets for runs of three or more, literal packets."""
    packets, i = bytearray(), 0
    while i < len(pixels):
        run = 1
        while i + run < len(pixels) and pixels[i + run] == pixels[i] and run < 127:
            run += 1
        if run >= 3:
            packets += bytes([0x80 | run, pixels[i]])
            i += run
            continue
        n = min(127, len(pixels) - i)
        packets += bytes([n]) + bytes(pixels[i:i + n])
        i += n
    packets.append(0)
    return struct.pack("<H", len(packets)) + bytes(packets)


def cut_file(width, height, rows):
    return struct.pack("<HHH", width, height, 0) + b"".join(cut_row(r) for r in rows)


def pictor_blocks(data, marker=0xF7, limit=200):
    """Pictor packed blocks: runs of four or more and the marker byte as marker, count, value
    (count 0 and a 16-bit count above 255), at most `limit` packed bytes a block."""
    blocks, packed, i = [], bytearray(), 0
    while i < len(data):
        run = 1
        while i + run < len(data) and data[i + run] == data[i] and run < 65535:
            run += 1
        if run >= 4 or data[i] == marker:
            code = bytes([marker, run]) if run < 256 else bytes([marker, 0]) + struct.pack("<H", run)
            code += bytes([data[i]])
        else:
            run, code = 1, bytes([data[i]])
        if len(packed) + len(code) > limit:
            blocks.append(struct.pack("<HHB", len(packed) + 5, 0, marker) + bytes(packed))
            packed = bytearray()
        packed += code
        i += run
    if packed:
        blocks.append(struct.pack("<HHB", len(packed) + 5, 0, marker) + bytes(packed))
    return struct.pack("<H", len(blocks)) + b"".join(blocks)


def pictor_file(width, height, plane_info, palette_type, palette, data):
    return struct.pack("<HHHHHBHHH", 0x1234, width, height, 0, 0, plane_info, 0, palette_type,
                       len(palette)) + bytes(palette) + pictor_blocks(data)


def reader_seeds():
    """{target: {name: file}} for the readers whose files are built here."""
    cut = {
        "small.cut": cut_file(9, 4, [[(x * y) % 7 for x in range(9)] for y in range(4)]),
        "runs.cut": cut_file(300, 3, [[y] * 150 + list(range(150)) for y in range(3)]),
        "short.cut": cut_file(20, 10, [[1] * 20] * 3),
        "wide.cut": cut_file(5000, 1, [[7] * 5000]),
        "big.cut": cut_file(1100, 900, [[y % 256] * 1100 for y in range(4)]),
    }
    bif = {
        "small.bif": b"\x01" + bytes(range(256)) * 3,
        "halves.bif": b"\x00" + bytes(x % 251 for x in range(640 * 3)),
        "flag.bif": b"\x00",
    }
    ega = bytes([0, 1, 2, 3, 4, 5, 0x14, 7, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F])
    pictor = {
        "vga.pic": pictor_file(40, 6, 0x08, 4, bytes(range(64)) * 12, bytes(range(240))),
        "nibble.pic": pictor_file(30, 5, 0x04, 4, bytes(range(48)), bytes(x % 256 for x in range(75))),
        "planes.pic": pictor_file(21, 7, 0x31, 3, ega, bytes(x * 7 % 256 for x in range(4 * 21))),
        "plain.pic": pictor_file(16, 4, 0x31, 0, b"", bytes(32) + bytes([0xF7]) * 32),
        "long.pic": pictor_file(300, 4, 0x08, 5, bytes(30), bytes([9]) * 1200),
        "view.pic": struct.pack("<HH", 640, 3) + bytes(12) + bytes(x % 256 for x in range(1920)),
        "av.pic": b"AV" + bytes(126) + bytes(range(256)) * 3 + bytes(range(256)) * 4,
    }
    def rix(width, height, palette, rows):
        return b"RIX3" + struct.pack("<HHBB", width, height, 0xAF, 0) + palette + rows
    colorix = {
        "small.sci": rix(16, 8, bytes(x % 64 for x in range(768)), bytes(range(128))),
        "short.sci": rix(50, 20, bytes(768), bytes(30)),
    }
    colorix16 = {
        "small.scg": rix(24, 6, bytes(range(48)), bytes(x * 5 % 256 for x in range(72))),
        "wide.scg": rix(2000, 3, bytes(48), bytes(range(256)) * 8),
    }
    # SSTV frames have no header: the first rows of a frame, and a frame that ends in a row.
    sstv = {
        "rows.hrz": bytes((x * 5 + x // 768) % 64 for x in range(768 * 4)),
        "part.hrz": bytes([63, 0, 32]) * 300,
    }
    return {"cut": cut, "bif": bif, "pictor": pictor, "colorix": colorix, "sstv": sstv,
            "colorix16": colorix16}


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "seeds"
    gif_dir, lzw_dir = os.path.join(out, "gif"), os.path.join(out, "lzw")
    os.makedirs(gif_dir, exist_ok=True)
    os.makedirs(lzw_dir, exist_ok=True)
    gifs = handmade_gifs()
    with tempfile.TemporaryDirectory() as work:
        for name, command in MAGICK:
            subprocess.run(command, shell=True, cwd=work, check=True)
            with open(os.path.join(work, name), "rb") as f:
                gifs[name] = f.read()

    for name, data in sorted(gifs.items()):
        for k, settings in enumerate(GIF_SETTINGS):
            with open(os.path.join(gif_dir, "%s.%d" % (name, k)), "wb") as f:
                f.write(data + bytes(settings))
        found = first_image_stream(data[128:] if name == "mac.gif" else data)
        if not found:
            continue
        flags, code, w, h, stream = found
        interlaced = 0x02 if flags & 0x40 else 0
        with open(os.path.join(lzw_dir, name), "wb") as f:
            f.write(lzw_header(interlaced, code, 1, w, h) + stream)
        with open(os.path.join(lzw_dir, name + ".screen"), "wb") as f:
            f.write(lzw_header(interlaced | 0x40, code, 1, w, h, 5, 3) + stream)
        with open(os.path.join(lzw_dir, name + ".scaled"), "wb") as f:
            f.write(lzw_header(interlaced | 0x80 | 0x20, code, 1, w, h, 3, 2, 1, 0, 40) + stream)

    for target, files in reader_seeds().items():
        target_dir = os.path.join(out, target)
        os.makedirs(target_dir, exist_ok=True)
        for name, data in files.items():
            for k, settings in enumerate(GIF_SETTINGS):
                with open(os.path.join(target_dir, "%s.%d" % (name, k)), "wb") as f:
                    f.write(data + bytes(settings))

    row = bytes(range(0, 240, 8))
    strips = {
        "tiff8": (lzw_header(0x01, 8, 1, 30, 20), bytes(row * 20)),
        "tiff_rgb": (lzw_header(0x01 | 0x0C, 8, 3, 10, 6, 1, 1), bytes(row * 6)),
        "tiff_rgba": (lzw_header(0x01 | 0x10, 8, 4, 7, 4), bytes(row[:28] * 4)),
        "tiff4": (lzw_header(0x01, 4, 1, 29, 5), bytes(row[:15] * 5)),
        "tiff1": (lzw_header(0x01 | 0x80, 1, 1, 70, 3), bytes(row[:9] * 3)),
        "tiff16": (lzw_header(0x01, 16, 1, 12, 3), bytes(row[:24] * 3)),
    }
    # The RGB strip on the screen of the VESA board in each pixel class.
    for k in range(5):
        strips["tiff_rgb_screen%d" % k] = (lzw_header(0x01 | 0x40 | k << 2, 8, 3, 10, 6, 1, 1),
                                           bytes(row * 6))
    for name, (header, data) in strips.items():
        with open(os.path.join(lzw_dir, name), "wb") as f:
            f.write(header + tiff_lzw(data))


if __name__ == "__main__":
    main()
