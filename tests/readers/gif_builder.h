// Test-side GIF making: an LZW encoder that keeps the decoder's own table in step (code widths,
// clear codes, a table left full), packers for the GIF (sub-blocks, low bits first) and TIFF
// (plain stream, high bits first) variants, and a builder for GIF files block by block.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace gif_test {

using bytes = std::vector<uint8_t>;

struct code {
    uint16_t value;
    uint8_t width;
};

enum class when_full { clear, keep };

struct encoded {
    std::vector<code> codes;
    int widest = 0;
    int clears = 0;
};

// The decoder's side of the table: the width the next code is read with.
struct width_tracker {
    int root;
    bool tiff;
    int width = 0;
    int next = 0;
    bool first = true;

    void reset() {
        width = root + 1;
        next = (1 << root) + 2;
        first = true;
    }
    // After a code other than the clear code has been read.
    void after_code() {
        if (first) {
            first = false;
            return;
        }
        if (next >= 4096) return;
        ++next;
        if ((tiff ? next + 1 : next) >= (1 << width) && width < 12) ++width;
    }
};

// LZW-encodes `pixels` with `root` bits per root symbol: a clear code first (and `extra_clears`
// more), the codes, the end code.
inline encoded lzw_encode(const bytes& pixels, int root, bool tiff = false,
                          when_full full = when_full::clear, int extra_clears = 0) {
    encoded out;
    int clear = 1 << root, end = clear + 1;
    width_tracker reader{root, tiff};
    reader.reset();
    std::map<std::pair<int, uint8_t>, int> table;
    int next = clear + 2;
    auto emit = [&](int c) {
        out.codes.push_back({uint16_t(c), uint8_t(reader.width)});
        out.widest = std::max(out.widest, reader.width);
        if (c == clear) {
            ++out.clears;
            reader.reset();
            table.clear();
            next = clear + 2;
        } else if (c != end) {
            reader.after_code();
        }
    };
    for (int i = 0; i <= extra_clears; ++i)
        emit(clear);
    int prefix = -1;
    for (uint8_t p : pixels) {
        if (prefix < 0) {
            prefix = p;
            continue;
        }
        auto found = table.find({prefix, p});
        if (found != table.end()) {
            prefix = found->second;
            continue;
        }
        emit(prefix);
        // TIFF writers clear one entry early, before the width would have to pass 12 bits.
        int last_entry = tiff ? 4093 : 4095;
        if (next <= last_entry)
            table[{prefix, p}] = next++;
        else if (full == when_full::clear)
            emit(clear);
        prefix = p;
    }
    if (prefix >= 0) emit(prefix);
    emit(end);
    return out;
}

// Codes packed low bits first, as GIF data.
inline bytes pack_lsb(const std::vector<code>& codes) {
    bytes out;
    uint32_t bits = 0;
    int held = 0;
    for (code c : codes) {
        bits |= uint32_t(c.value) << held;
        held += c.width;
        while (held >= 8) {
            out.push_back(uint8_t(bits));
            bits >>= 8;
            held -= 8;
        }
    }
    if (held > 0) out.push_back(uint8_t(bits));
    return out;
}

// Codes packed high bits first, as TIFF strips.
inline bytes pack_msb(const std::vector<code>& codes) {
    bytes out;
    uint32_t bits = 0;
    int held = 0;
    for (code c : codes) {
        bits = (bits << c.width) | c.value;
        held += c.width;
        while (held >= 8) {
            out.push_back(uint8_t(bits >> (held - 8)));
            held -= 8;
        }
        bits &= (1u << held) - 1;
    }
    if (held > 0) out.push_back(uint8_t(bits << (8 - held)));
    return out;
}

// Data cut into sub-blocks of at most `size` bytes, then the zero-size terminator.
inline bytes sub_blocks(const bytes& data, size_t size = 255, bool terminator = true) {
    bytes out;
    for (size_t i = 0; i < data.size(); i += size) {
        size_t n = std::min(size, data.size() - i);
        out.push_back(uint8_t(n));
        out.insert(out.end(), data.begin() + long(i), data.begin() + long(i + n));
    }
    if (terminator) out.push_back(0);
    return out;
}

// Rows of an image in the order an interlaced GIF stores them.
inline bytes interlace(const bytes& pixels, int width, int height) {
    bytes out;
    static const int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int y = start[pass]; y < height; y += step[pass])
            out.insert(out.end(), pixels.begin() + long(y) * width,
                       pixels.begin() + long(y + 1) * width);
    return out;
}

inline void put16(bytes& out, int v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

// A palette of n colours that are easy to tell apart.
inline bytes test_palette(int n) {
    bytes p;
    for (int i = 0; i < n; ++i) {
        p.push_back(uint8_t(i * 37 + 11));
        p.push_back(uint8_t(255 - i * 23));
        p.push_back(uint8_t(i * 71 + 5));
    }
    return p;
}

// A GIF file made block by block.
struct gif_file {
    bytes data;

    // Header, logical screen descriptor and (when `global` is not empty) the global colour
    // table, whose size gives the bits per pixel (else `bits`).
    gif_file(const char* version, int width, int height, const bytes& global, int background = 0,
             int bits = 1) {
        data.insert(data.end(), {'G', 'I', 'F'});
        data.insert(data.end(), version, version + 3);
        put16(data, width);
        put16(data, height);
        int flags = 0;
        if (!global.empty()) {
            int n = int(global.size() / 3);
            bits = 1;
            while ((1 << bits) < n)
                ++bits;
            flags = 0x80 | (bits - 1);
        } else {
            flags = bits - 1;
        }
        data.push_back(uint8_t(flags));
        data.push_back(uint8_t(background));
        data.push_back(0);
        data.insert(data.end(), global.begin(), global.end());
    }

    gif_file& control(int packed, int delay, int transparent_index, int size = 4) {
        data.insert(data.end(), {0x21, 0xF9, uint8_t(size), uint8_t(packed)});
        put16(data, delay);
        data.push_back(uint8_t(transparent_index));
        data.push_back(0);
        return *this;
    }

    // An image with its own descriptor fields and, already packed, its data after the code size.
    gif_file& image_data(int left, int top, int width, int height, int root, const bytes& blocks,
                         bool interlaced = false, const bytes& local = {}) {
        data.push_back(0x2C);
        put16(data, left);
        put16(data, top);
        put16(data, width);
        put16(data, height);
        int flags = interlaced ? 0x40 : 0;
        if (!local.empty()) {
            int n = int(local.size() / 3), bits = 1;
            while ((1 << bits) < n)
                ++bits;
            flags |= 0x80 | (bits - 1);
        }
        data.push_back(uint8_t(flags));
        data.insert(data.end(), local.begin(), local.end());
        data.push_back(uint8_t(root));
        data.insert(data.end(), blocks.begin(), blocks.end());
        return *this;
    }

    // An image of `pixels` (rows top-down), encoded here.
    gif_file& image(int left, int top, int width, int height, const bytes& pixels, int root,
                    bool interlaced = false, const bytes& local = {}) {
        bytes order = interlaced ? interlace(pixels, width, height) : pixels;
        return image_data(left, top, width, height, root,
                          sub_blocks(pack_lsb(lzw_encode(order, root).codes)), interlaced, local);
    }

    gif_file& comment(const std::string& text, size_t chunk = 255) {
        data.insert(data.end(), {0x21, 0xFE});
        bytes b(text.begin(), text.end());
        bytes blocks = sub_blocks(b, chunk);
        data.insert(data.end(), blocks.begin(), blocks.end());
        return *this;
    }

    gif_file& plain_text(int left, int top, int width, int height, int cell_w, int cell_h, int fg,
                         int bg, const std::string& text, size_t chunk = 255) {
        data.insert(data.end(), {0x21, 0x01, 12});
        put16(data, left);
        put16(data, top);
        put16(data, width);
        put16(data, height);
        data.insert(data.end(), {uint8_t(cell_w), uint8_t(cell_h), uint8_t(fg), uint8_t(bg)});
        bytes b(text.begin(), text.end());
        bytes blocks = sub_blocks(b, chunk);
        data.insert(data.end(), blocks.begin(), blocks.end());
        return *this;
    }

    gif_file& application(const std::string& id, const bytes& payload) {
        data.insert(data.end(), {0x21, 0xFF, 11});
        data.insert(data.end(), id.begin(), id.end());
        bytes blocks = sub_blocks(payload);
        data.insert(data.end(), blocks.begin(), blocks.end());
        return *this;
    }

    gif_file& raw(const bytes& b) {
        data.insert(data.end(), b.begin(), b.end());
        return *this;
    }

    gif_file& trailer() {
        data.push_back(0x3B);
        return *this;
    }
};

} // namespace gif_test
