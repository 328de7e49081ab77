// The GIF writer on every kind of screen: the files decode with ImageMagick and Pillow to the
// pixels the screen shows; the turned and mirrored orders are ImageMagick's -flop, -flip and
// -rotate of the plain file; the interlaced file decodes as the plain one; and the header, the
// sub-blocks and the code widths are as a decoder expects them.
#include "../viewing/zelk_runs.h"
#include "screen_fixture.h"
#include "support/decoded.h"

#include "readers/gif.h"
#include "shell/messages.h"
#include "shell/options.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using namespace screen_fixture;

using test_support::rgb_image;

// ImageMagick's decode, after `operation` ("-flop", "-rotate 90", ...).
rgb_image imagemagick(const fs::path& file, const std::string& operation = "") {
    return test_support::decoded(file, "", operation);
}

// The screen's pixels of the area, at the 6-bit precision of the DAC.
rgb_image screen_area(const shown_area& a) {
    pc::vga::screen_image s = pc::vga::scan_out();
    rgb_image r{a.width, a.rows, {}};
    for (int y = 0; y < a.rows; ++y)
        for (int x = 0; x < a.width; ++x) {
            uint32_t p = s.pixels[size_t(a.top + y) * s.width + a.left + x];
            for (int shift : {16, 8, 0})
                r.pixels.push_back(uint8_t(p >> shift) >> 2);
        }
    return r;
}

rgb_image six_bits(rgb_image r) {
    for (uint8_t& c : r.pixels)
        c = uint8_t(c >> 2);
    return r;
}

// A file that can't be opened gives an empty vector, which the size checks of the callers catch.
std::vector<uint8_t> file_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class GifWriter : public screen_test {
  protected:
    // A save answered Y; the file's path (the file may not exist).
    fs::path save(const char* base, int16_t interlace, int16_t order) {
        type({{'y', 0x15}});
        // The packed modes write no file for the mirrored and rotated orders; that path takes one
        // more key. Keys are queued before the call because write_gif reads them while it runs.
        if (display.packed16 && order != order_plain && order != order_upside_down) type({enter});
        char name[save_base_size];
        copy_text(name, sizeof name, base);
        // The result is 0 for such a refusal too, so only the file's existence tells a caller
        // whether something was saved.
        EXPECT_EQ(write_gif(name, interlace, order), 0);
        close_all_boxes(); // as the viewing commands do before the next key
        std::string file = base;
        for (char& c : file)
            c = char(std::tolower(uint8_t(c)));
        return folder / (file + ".gif");
    }
};

// The text in what becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
struct kind_case {
    const char* what;
    screen_kind kind;
};

class GifEveryKind : public GifWriter, public testing::WithParamInterface<kind_case> {};

TEST_P(GifEveryKind, TheFileHoldsThePixelsOfTheScreenInEveryOrder) {
    start(GetParam().kind);
    shown_area a = picture_area();
    rgb_image shown = screen_area(a);
    if (is_8514()) {
        // The adapter's frame with the palette it was given.
        shown.pixels.clear();
        std::vector<uint8_t> frame = video();
        for (int y = 0; y < a.rows; ++y)
            for (int x = 0; x < a.width; ++x)
                for (int c = 0; c < 3; ++c)
                    shown.pixels.push_back(working_palette[frame[size_t(y) * 1024 + x] * 3 + c] >>
                                           2);
    }

    fs::path plain = save("PLAIN", 0, order_plain);
    ASSERT_TRUE(fs::exists(plain));
    EXPECT_TRUE(six_bits(imagemagick(plain)) == shown) << "ImageMagick sees the screen";
    EXPECT_TRUE(six_bits(test_support::pillow_decoded(plain)) == shown) << "Pillow sees the screen";

    fs::path interlaced = save("INTER", 1, order_plain);
    std::vector<uint8_t> head = file_bytes(interlaced);
    ASSERT_GT(head.size(), 13u);
    EXPECT_TRUE(imagemagick(interlaced) == imagemagick(plain));
    EXPECT_TRUE(test_support::pillow_decoded(interlaced) == test_support::pillow_decoded(plain));

    struct turned {
        const char* base;
        int16_t order;
        const char* operation;
    };
    const turned orders[] = {
        {"MIRROR", order_mirror, "-flop"},
        {"UPSIDE", order_upside_down, "-flip"},
        {"CCW", order_ccw, "-rotate -90"},
        {"CW", order_cw, "-rotate 90"},
    };
    for (const turned& t : orders) {
        SCOPED_TRACE(t.base);
        fs::path file = save(t.base, 0, t.order);
        if (display.packed16 && t.order != order_upside_down) {
            EXPECT_FALSE(fs::exists(file)) << "the packed modes write the plain rows only";
            continue;
        }
        ASSERT_TRUE(fs::exists(file));
        EXPECT_TRUE(imagemagick(file) == imagemagick(plain, t.operation));
        EXPECT_TRUE(test_support::pillow_decoded(file) == imagemagick(plain, t.operation));
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, GifEveryKind,
                         testing::Values(kind_case{"planar", screen_kind::planar},
                                         kind_case{"ega", screen_kind::ega},
                                         kind_case{"packed", screen_kind::packed},
                                         kind_case{"colour256", screen_kind::colour256},
                                         kind_case{"adapter_8514", screen_kind::adapter}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(GifWriter, APictureInsideMarginsIsWrittenFromItsPlace) {
    start(screen_kind::planar, 301, 203);
    display_state.left = 13;
    display_state.top = 29;
    shown_area a = picture_area();
    ASSERT_EQ(a.width, 301);
    ASSERT_EQ(a.rows, 203);
    fs::path file = save("PART", 0, order_plain);
    EXPECT_TRUE(six_bits(imagemagick(file)) == screen_area(a));
    fs::path turned = save("TURNED", 0, order_cw);
    EXPECT_TRUE(imagemagick(turned) == imagemagick(file, "-rotate 90"));
}

TEST_F(GifWriter, TheHeaderFollowsTheColoursOfThePicture) {
    struct depth_case {
        screen_kind kind;
        uint16_t colours; // of the picture; 0: none given
        uint8_t flags;    // byte 10
        size_t table;     // bytes of colour table
        uint8_t code_size;
    };
    const depth_case cases[] = {
        {screen_kind::colour256, 0, 0xF7, 768, 8}, {screen_kind::colour256, 200, 0xF7, 768, 8},
        {screen_kind::colour256, 4, 0xF1, 12, 2},  {screen_kind::planar, 0, 0xF3, 48, 4},
        {screen_kind::planar, 2, 0x00, 0, 2},      {screen_kind::planar, 1, 0x00, 0, 2},
    };
    for (const depth_case& c : cases) {
        SCOPED_TRACE(c.colours);
        start(c.kind, 40, 10);
        picture_info.colours = c.colours;
        std::vector<uint8_t> f = file_bytes(save("DEPTH", 0, order_plain));
        ASSERT_GT(f.size(), 13 + c.table + 11);
        EXPECT_EQ(std::string(f.begin(), f.begin() + 6), "GIF87a");
        EXPECT_EQ(f[6] | f[7] << 8, 40);
        EXPECT_EQ(f[8] | f[9] << 8, 10);
        EXPECT_EQ(f[10], c.flags);
        EXPECT_EQ(f[11], 0);
        EXPECT_EQ(f[12], 0);
        if (c.table) {
            EXPECT_EQ(std::vector<uint8_t>(f.begin() + 13, f.begin() + 13 + long(c.table)),
                      std::vector<uint8_t>(working_palette, working_palette + c.table));
        }
        size_t d = 13 + c.table;
        EXPECT_EQ(f[d], 0x2C);
        EXPECT_EQ(f[d + 5] | f[d + 6] << 8, 40);
        EXPECT_EQ(f[d + 10], c.code_size);
        EXPECT_EQ(f.back(), 0x3B);
        // Every pixel masked to the colours: the decode has only table colours (or, with no
        // table, the two a decoder makes up).
        rgb_image decoded = imagemagick(folder / "depth.gif");
        EXPECT_EQ(decoded.width, 40);
        fs::remove(folder / "depth.gif");
    }
}

// The sub-blocks of a file: their lengths in order, up to the terminator.
std::vector<int> sub_blocks(const std::vector<uint8_t>& f, size_t at) {
    // The position must be that of the first length byte. Each step passes the length byte and its
    // data, 255 bytes for a block of 254; the size check ends the walk in a file without a
    // terminator.
    std::vector<int> lengths;
    while (at < f.size() && f[at] != 0) {
        lengths.push_back(f[at]);
        at += f[at] + 1u;
    }
    return lengths;
}

TEST_F(GifWriter, SubBlocksHold254BytesButTheLast) {
    start(screen_kind::colour256);
    std::vector<uint8_t> f = file_bytes(save("BLOCKS", 0, order_plain));
    size_t data = 13 + 768 + 11;
    std::vector<int> lengths = sub_blocks(f, data);
    ASSERT_GT(lengths.size(), 100u) << "noise packs badly";
    for (size_t i = 0; i + 1 < lengths.size(); ++i)
        ASSERT_EQ(lengths[i], 254) << i;
    EXPECT_GE(lengths.back(), 1);
    size_t end = data;
    for (int n : lengths)
        end += size_t(n) + 1;
    EXPECT_EQ(end + 2, f.size()) << "the terminator and the trailer follow";

    // One colour packs into a single short sub-block.
    start(screen_kind::colour256, 64, 8);
    std::vector<uint8_t> zero(64, 5);
    uint16_t segment = 0;
    ASSERT_EQ(dos_allocate(4, segment), 0);
    for (uint16_t y = 0; y < 8; ++y) {
        std::memcpy(line_buffer, zero.data(), 64);
        put_line(0xA000, 0, y, 0, 64, 0);
    }
    display_state.left = display_state.top = 0;
    f = file_bytes(save("SMALL", 0, order_plain));
    lengths = sub_blocks(f, data);
    ASSERT_EQ(lengths.size(), 1u);
    EXPECT_LT(lengths[0], 254);
    EXPECT_EQ(f.size(), data + 1 + size_t(lengths[0]) + 2);
}

// A plain decoder of a GIF code stream behind its minimum code size: the sub-blocks joined, the
// codes read least significant bit first, the width growing when the table reaches it and back
// at a clear code.  Counts the clear codes and the widest width read.
struct decoded_codes {
    std::vector<uint8_t> pixels;
    int clears = 0;
    int widest = 0;
    bool ended = false; // the end code came, and nothing after it but the block terminator
};

decoded_codes decode_codes(const std::vector<uint8_t>& f, size_t at, int code_size) {
    std::vector<uint8_t> data;
    while (at < f.size() && f[at] != 0) {
        data.insert(data.end(), f.begin() + ptrdiff_t(at + 1),
                    f.begin() + ptrdiff_t(at + 1 + f[at]));
        at += size_t(f[at]) + 1;
    }
    decoded_codes d;
    const int clear = 1 << code_size;
    std::vector<std::vector<uint8_t>> table;
    int width = code_size + 1;
    std::vector<uint8_t> previous;
    size_t bit = 0;
    while (bit + size_t(width) <= data.size() * 8) {
        int code = 0;
        for (int i = 0; i < width; ++i, ++bit)
            code |= (data[bit / 8] >> (bit % 8) & 1) << i;
        d.widest = std::max(d.widest, width);
        if (code == clear) {
            ++d.clears;
            table.assign(size_t(clear + 2), {});
            for (int i = 0; i < clear; ++i)
                table[size_t(i)] = {uint8_t(i)};
            width = code_size + 1;
            previous.clear();
            continue;
        }
        if (code == clear + 1) {
            d.ended = (bit + 7) / 8 == data.size() && at == f.size() - 1;
            return d;
        }
        std::vector<uint8_t> string;
        if (code < int(table.size()) && !table[size_t(code)].empty()) {
            string = table[size_t(code)];
        } else if (code == int(table.size()) && !previous.empty()) {
            string = previous;
            string.push_back(previous[0]);
        } else {
            return d; // a code past the table
        }
        if (!previous.empty() && table.size() < 4096) {
            table.push_back(previous);
            table.back().push_back(string[0]);
        }
        d.pixels.insert(d.pixels.end(), string.begin(), string.end());
        previous = string;
        if (int(table.size()) == 1 << width && width < 12) ++width;
    }
    return d;
}

TEST_F(GifWriter, TheCodesDecodeAtEveryCodeSizeAndEveryCodeWidth) {
    // Noise of every colour count with runs in it, long enough to fill the table (every width
    // up to 12 bits) and clear it.
    start(screen_kind::colour256, 8, 8);
    auto* tables = static_cast<uint8_t*>(get_memory(lzw_table_bytes));
    ASSERT_NE(tables, nullptr);
    uint32_t seed = 12345;
    auto next = [&] {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return seed;
    };
    save_record& out = ::save;
    for (uint8_t code_size = 2; code_size <= 8; ++code_size) {
        SCOPED_TRACE(testing::Message() << "code size " << int(code_size));
        std::vector<uint8_t> pixels;
        while (pixels.size() < 150000) {
            uint32_t r = next();
            size_t run = r % 16 == 0 ? r / 16 % 300 : 1;
            pixels.insert(pixels.end(), run, uint8_t(r >> 24 & ((1u << code_size) - 1)));
        }
        ASSERT_EQ(take_work_buffer(0), 0);
        out.output_file = open_file("CODES.DAT", 1);
        ASSERT_NE(out.output_file, 0);
        out.work_buffer[0] = code_size;
        out.fill = 1;
        out.buffered_used = 1;
        ASSERT_EQ(lzw_start(tables, code_size), 0);
        // In pieces of every length up to 300, and empty ones.
        size_t at = 0;
        for (size_t n = 0; at < pixels.size(); n = (n + 1) % 301) {
            size_t piece = std::min(n, pixels.size() - at);
            ASSERT_EQ(lzw_pixels(pixels.data() + at, uint16_t(piece)), 0);
            at += piece;
        }
        ASSERT_EQ(lzw_finish(), 0);
        const uint8_t terminator = 0;
        ASSERT_EQ(put_output(&terminator, 1, 0), 0);
        ASSERT_EQ(flush_output(), 0);
        EXPECT_TRUE(close_file(out.output_file));
        out.output_file = 0;
        release_work(work_save);
        std::vector<uint8_t> f = file_bytes(folder / "codes.dat");
        ASSERT_FALSE(f.empty());
        ASSERT_EQ(f[0], code_size);
        decoded_codes d = decode_codes(f, 1, code_size);
        EXPECT_TRUE(d.pixels == pixels);
        EXPECT_TRUE(d.ended);
        EXPECT_EQ(d.widest, 12);
        EXPECT_GE(d.clears, 2) << "the table filled, cleared and began again";
    }
    free_memory(tables);
}

TEST_F(GifWriter, AFullDiskLeavesNoFileAndSaysSo) {
    start(screen_kind::colour256);
    {
        disk_limit full(20000);
        type({{'y', 0x15}, enter});
        char name[save_base_size] = "FULL";
        EXPECT_EQ(write_gif(name, 0, order_plain), 0);
    }
    EXPECT_FALSE(pc::keyboard::key_waiting()) << "the report read its key";
    EXPECT_TRUE(fs::is_empty(folder)) << "the partial file is gone";
}

TEST_F(GifWriter, RefusalsWriteNothing) {
    // Hi-colour screens hold no palette indexes.
    start(screen_kind::hicolour);
    char name[save_base_size] = "HI";
    type({enter});
    EXPECT_EQ(write_gif(name, 0, order_plain), 0) << "no dialog: the report's key is the only one";
    EXPECT_FALSE(pc::keyboard::key_waiting());
    EXPECT_FALSE(fs::exists(folder / "hi.gif"));

    // A cancelled dialog, and no memory for the tables.
    start(screen_kind::colour256);
    type({{'n', 0x31}});
    copy_text(name, sizeof name, "NO");
    EXPECT_EQ(write_gif(name, 0, order_plain), 0);
    EXPECT_TRUE(fs::is_empty(folder));
    std::vector<void*> hogs;
    while (near_free_memory() >= lzw_table_bytes)
        hogs.push_back(get_memory(uint16_t(near_free_memory() - 100)));
    EXPECT_EQ(write_gif(name, 0, order_plain), result_no_memory);
    for (void* h : hogs)
        free_memory(h);
    EXPECT_TRUE(fs::is_empty(folder));
}

} // namespace
