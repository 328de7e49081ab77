// IFF picture files built chunk by chunk for the IFF reader's tests: ILBM (bit planes, a mask
// plane, ByteRun1 plane row by plane row or across the plane rows of a row) and PBM (a byte a
// pixel), with a colour map, and the picture they encode.
#pragma once

#include "gif_view_fixture.h"
#include "reader_fixture.h"

#include <string>

namespace iff_test {

using gif_view::bytes;
using test_support::rgb_image;

struct iff_picture {
    bool chunky = false;
    uint16_t width = 0, height = 0;
    uint8_t planes = 0;
    bool packed = false;
    bool mask = false;       // a mask plane after the planes of each row
    bool whole_rows = false; // ByteRun1 codes run on across the plane rows of a row
    bytes palette;           // the CMAP chunk's bytes; none when empty
    bytes pixels;            // palette indexes, row by row
};

inline void put_be(bytes& out, uint32_t v, int size) {
    for (int b = size - 1; b >= 0; --b)
        out.push_back(uint8_t(v >> (8 * b)));
}

// ByteRun1: runs of three or more equal bytes as repeat codes, the rest as literal codes.
inline bytes byterun1(const bytes& data) {
    bytes out;
    size_t i = 0;
    while (i < data.size()) {
        size_t run = 1;
        while (i + run < data.size() && run < 128 && data[i + run] == data[i])
            ++run;
        if (run >= 3) {
            out.push_back(uint8_t(257 - run));
            out.push_back(data[i]);
            i += run;
            continue;
        }
        size_t start = i, n = 0;
        while (i < data.size() && n < 128) {
            if (i + 2 < data.size() && data[i] == data[i + 1] && data[i] == data[i + 2]) break;
            ++i;
            ++n;
        }
        out.push_back(uint8_t(n - 1));
        out.insert(out.end(), data.begin() + long(start), data.begin() + long(i));
    }
    return out;
}

inline void chunk(bytes& out, const char* name, const bytes& data) {
    out.insert(out.end(), name, name + 4);
    put_be(out, uint32_t(data.size()), 4);
    out.insert(out.end(), data.begin(), data.end());
    if (data.size() & 1) out.push_back(0);
}

inline bytes body_of(const iff_picture& p) {
    bytes body;
    size_t r = p.chunky ? (p.width + 1u) & ~1u : (p.width + 15u) / 16 * 2;
    for (int y = 0; y < p.height; ++y) {
        const uint8_t* row = &p.pixels[size_t(y) * p.width];
        bytes rows; // the plane rows of this row
        if (p.chunky) {
            rows.assign(row, row + p.width);
            rows.resize(r, 0);
        } else {
            for (int plane = 0; plane < p.planes + (p.mask ? 1 : 0); ++plane) {
                bytes bits(r, 0);
                for (int x = 0; x < p.width; ++x)
                    if (plane == p.planes || (row[x] >> plane & 1))
                        bits[size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
                if (p.packed && !p.whole_rows) bits = byterun1(bits);
                rows.insert(rows.end(), bits.begin(), bits.end());
            }
        }
        if (p.packed && (p.chunky || p.whole_rows)) rows = byterun1(rows);
        body.insert(body.end(), rows.begin(), rows.end());
    }
    return body;
}

inline bytes build_iff(const iff_picture& p) {
    bytes bmhd;
    put_be(bmhd, p.width, 2);
    put_be(bmhd, p.height, 2);
    put_be(bmhd, 0, 4);
    bmhd.insert(bmhd.end(), {p.chunky ? uint8_t(8) : p.planes, uint8_t(p.mask ? 1 : 0),
                             uint8_t(p.packed ? 1 : 0), 0});
    put_be(bmhd, 0, 2);
    bmhd.insert(bmhd.end(), {10, 11});
    put_be(bmhd, 320, 2);
    put_be(bmhd, 200, 2);
    bytes chunks(p.chunky ? "PBM " : "ILBM", (p.chunky ? "PBM " : "ILBM") + 4);
    chunk(chunks, "BMHD", bmhd);
    if (!p.palette.empty()) chunk(chunks, "CMAP", p.palette);
    chunk(chunks, "BODY", body_of(p));
    bytes file = {'F', 'O', 'R', 'M'};
    put_be(file, uint32_t(chunks.size()), 4);
    file.insert(file.end(), chunks.begin(), chunks.end());
    return file;
}

// Colours that differ at the DAC's precision.
inline bytes colour_table(int colours) {
    bytes palette;
    for (int i = 0; i < colours; ++i)
        palette.insert(palette.end(),
                       {uint8_t(i * 37 % 256), uint8_t(255 - i * 4 % 256), uint8_t(i * 113 % 256)});
    return palette;
}

inline iff_picture picture(bool chunky, uint16_t width, uint16_t height, uint8_t planes,
                           bool packed) {
    iff_picture p;
    p.chunky = chunky;
    p.width = width;
    p.height = height;
    p.planes = planes;
    p.packed = packed;
    int colours = chunky ? 256 : 1 << planes;
    p.palette = colour_table(colours);
    p.pixels = reader_test::pattern(width, height, colours);
    return p;
}

inline rgb_image expected(const iff_picture& p) {
    rgb_image r;
    r.width = p.width;
    r.height = p.height;
    for (uint8_t v : p.pixels)
        r.pixels.insert(r.pixels.end(), p.palette.begin() + v * 3, p.palette.begin() + v * 3 + 3);
    return r;
}

} // namespace iff_test
