// The LZW decoder on its own, rows going into a picture frame: code widths growing to 12 bits,
// clear codes, a full table without a clear, the string that ends in its own first byte, long
// strings over several rows, the interlaced and plain row orders, the bad-code results, a
// stream cut short, ESC between rows; TIFF mode (high bits first, the width growing one entry
// earlier, packed and colour rows) against strips written by ImageMagick.
#include "gif_builder.h"
#include "reader_fixture.h"

#include "readers/tiff.h"

#include <cstdio>

namespace {

using namespace reader_test;
using namespace gif_test;

class LzwTest : public ReaderTest {
  protected:
    void SetUp() override {
        ReaderTest::SetUp();
        hold_buffers();
    }

    // Decodes GIF image data (starting at the size byte of its first sub-block) of a width x
    // height image at (x, y) of the frame; the bytes after the data are `after`.
    int16_t decode(const bytes& blocks, int root, uint16_t x, uint16_t y, uint16_t width,
                   uint16_t height, bool interlaced = false, const bytes& after = {}) {
        bytes file = blocks;
        file.insert(file.end(), after.begin(), after.end());
        open_picture(file);
        EXPECT_GT(fill_buffer(), 0);
        picture_info.code_size = uint16_t(root);
        picture_info.image_height = height;
        picture_info.interlaced = interlaced;
        return lzw_decode(x, y, width, 0);
    }

    // The frame's pixels of the rectangle (x, y, w, h).
    bytes area(int x, int y, int w, int h) const {
        bytes all = frame(), out;
        for (int r = y; r < y + h; ++r)
            out.insert(out.end(), all.begin() + long(r) * frame_w + x,
                       all.begin() + long(r) * frame_w + x + w);
        return out;
    }
};

TEST_F(LzwTest, RoundTripsOverRootSizesWithWidthsGrowingToTwelveBits) {
    struct size_case {
        int root;
        int width, height;
        int a, b; // 0: pseudo-random pixels
    };
    const size_case cases[] = {{2, 200, 150, 0, 0}, {3, 100, 80, 0, 0}, {4, 90, 70, 3, 5},
                               {5, 160, 100, 0, 0}, {6, 64, 64, 1, 0},  {7, 300, 40, 0, 0},
                               {8, 320, 200, 0, 0}, {8, 17, 3, 7, 1},   {2, 1, 1, 1, 1}};
    for (const size_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "root " << c.root << ", " << c.width << "x" << c.height);
        make_frame(uint16_t(c.width + 4), uint16_t(c.height + 2));
        bytes pixels = pattern(c.width, c.height, 1 << c.root, c.a, c.b, uint32_t(c.root));
        encoded e = lzw_encode(pixels, c.root);
        EXPECT_EQ(decode(sub_blocks(pack_lsb(e.codes)), c.root, 3, 1, uint16_t(c.width),
                         uint16_t(c.height)),
                  0);
        EXPECT_EQ(area(3, 1, c.width, c.height), pixels);
        // Nothing outside the image's rectangle was written.
        bytes all = frame();
        size_t written = 0;
        for (uint8_t v : all)
            written += v != 0xEE;
        size_t inside = 0;
        for (uint8_t v : pixels)
            inside += v != 0xEE;
        EXPECT_EQ(written, inside);
        if (c.width * c.height > 20000) {
            EXPECT_EQ(e.widest, 12);
            EXPECT_GT(e.clears, 1); // the table filled and was cleared
        }
    }
}

TEST_F(LzwTest, EverySubBlockAndInputBufferEdgeFallsBetweenCodesOrInsideThem) {
    // Long runs and noise, so that strings of every length meet row ends, sub-block ends and
    // the ends of the input buffer's pieces at every bit position.
    make_frame(301, 120);
    bytes pixels = pattern(301, 120, 256, 0, 0, 4);
    for (size_t i = 0; i < pixels.size(); i += 97)
        std::fill_n(pixels.begin() + long(i), std::min<size_t>(40, pixels.size() - i), 7);
    bytes codes = pack_lsb(lzw_encode(pixels, 8).codes);
    struct edge_case {
        size_t sub_block;
        uint16_t input_bytes;
    };
    const edge_case cases[] = {
        {255, input_buffer_limit}, {255, 1000}, {9, 37}, {2, 5}, {1, 3}, {254, 2}, {17, 1}};
    for (const edge_case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "sub-blocks of " << c.sub_block << ", input pieces of " << c.input_bytes);
        make_frame(301, 120);
        input_size = c.input_bytes;
        EXPECT_EQ(decode(sub_blocks(codes, c.sub_block), 8, 0, 0, 301, 120), 0);
        EXPECT_EQ(frame(), pixels);
    }
    input_size = input_buffer_limit;
}

TEST_F(LzwTest, AFullTableWithoutAClearKeepsTwelveBitCodes) {
    make_frame(256, 200);
    bytes pixels = pattern(256, 200, 256, 0, 0, 9);
    encoded e = lzw_encode(pixels, 8, false, when_full::keep);
    ASSERT_EQ(e.clears, 1);
    ASSERT_EQ(e.widest, 12);
    EXPECT_EQ(decode(sub_blocks(pack_lsb(e.codes)), 8, 0, 0, 256, 200), 0);
    EXPECT_EQ(frame(), pixels);
}

TEST_F(LzwTest, ClearCodesInARowAndNoClearAtTheStart) {
    make_frame(40, 30);
    bytes pixels = pattern(40, 30, 16, 1, 2, 3);
    // Three clears before the first code: the extra ones are skipped.
    encoded e = lzw_encode(pixels, 4, false, when_full::clear, 2);
    EXPECT_EQ(decode(sub_blocks(pack_lsb(e.codes)), 4, 0, 0, 40, 30), 0);
    EXPECT_EQ(frame(), pixels);
    // A stream without its leading clear decodes the same.
    make_frame(40, 30);
    encoded plain = lzw_encode(pixels, 4);
    plain.codes.erase(plain.codes.begin());
    EXPECT_EQ(decode(sub_blocks(pack_lsb(plain.codes)), 4, 0, 0, 40, 30), 0);
    EXPECT_EQ(frame(), pixels);
}

TEST_F(LzwTest, TheStringThatEndsInItsOwnFirstByte) {
    // One colour throughout: every code after the first is the code being defined (KwKwK),
    // also directly after each clear; each string runs over several rows of 3 pixels.
    make_frame(3, 300);
    bytes pixels(900, 2);
    encoded e = lzw_encode(pixels, 2);
    EXPECT_EQ(decode(sub_blocks(pack_lsb(e.codes)), 2, 0, 0, 3, 300), 0);
    EXPECT_EQ(frame(), pixels);
    // By hand: clear, 1, 6 (= next: "1 1"), 7 (= next: "1 1 1"), end: six pixels of 1.
    make_frame(6, 1);
    std::vector<code> codes = {{4, 3}, {1, 3}, {6, 3}, {7, 3}, {5, 4}};
    EXPECT_EQ(decode(sub_blocks(pack_lsb(codes)), 2, 0, 0, 6, 1), 0);
    EXPECT_EQ(frame(), bytes(6, 1));
}

TEST_F(LzwTest, InterlacedRowsGoToTheirPasses) {
    for (int height : {1, 2, 3, 4, 5, 8, 9, 17, 30}) {
        SCOPED_TRACE(testing::Message() << "height " << height);
        make_frame(12, uint16_t(height));
        bytes pixels = pattern(12, height, 8, 0, 0, uint32_t(height));
        bytes stored = interlace(pixels, 12, height);
        encoded e = lzw_encode(stored, 3);
        EXPECT_EQ(decode(sub_blocks(pack_lsb(e.codes)), 3, 0, 0, 12, uint16_t(height), true), 0);
        EXPECT_EQ(frame(), pixels);
    }
}

TEST_F(LzwTest, DataPastThePlainImageGoesOverItInTheLaterPasses) {
    // Twice the rows of an 8-row image: rows 4, then 2 and 6, then 1, 3, 5, 7 are drawn over,
    // and the decode ends after the fourth pass.
    make_frame(4, 8);
    bytes first(32, 1), more;
    for (int r = 0; r < 8; ++r)
        more.insert(more.end(), 4, uint8_t(10 + r));
    bytes all = more;
    all.insert(all.begin(), first.begin(), first.end());
    EXPECT_EQ(decode(sub_blocks(pack_lsb(lzw_encode(all, 5).codes)), 5, 0, 0, 4, 8), 0);
    // Row order of the extra data: 4, 2, 6, 1, 3, 5, 7 get the extra rows 10, 11, ... 16.
    const int order[] = {4, 2, 6, 1, 3, 5, 7};
    bytes expected(32, 1);
    for (int i = 0; i < 7; ++i)
        std::fill_n(expected.begin() + order[i] * 4, 4, uint8_t(10 + i));
    EXPECT_EQ(frame(), expected);
}

TEST_F(LzwTest, AfterANormalEndTheCallerGoesOnBehindTheImageData) {
    bytes tail = {0x21, 0xFE, 0x3B};
    // The end code, a zero-size sub-block before the end code, and the fourth pass done with
    // the end code still unread: each time the next byte is the one after the terminator.
    make_frame(8, 4);
    bytes pixels = pattern(8, 4, 4, 1, 1, 1);
    EXPECT_EQ(
        decode(sub_blocks(pack_lsb(lzw_encode(pixels, 2).codes), 5), 2, 0, 0, 8, 4, false, tail),
        0);
    EXPECT_EQ(read_byte(), 0x21);

    encoded e = lzw_encode(pixels, 2);
    e.codes.pop_back(); // no end code: the zero-size sub-block ends the image
    EXPECT_EQ(decode(sub_blocks(pack_lsb(e.codes)), 2, 0, 0, 8, 4, false, tail), 0);
    EXPECT_EQ(frame(), pixels);
    EXPECT_EQ(read_byte(), 0x21);

    bytes twice = pixels; // more pixels than the image holds, then more sub-blocks
    twice.insert(twice.end(), pixels.begin(), pixels.end());
    EXPECT_EQ(
        decode(sub_blocks(pack_lsb(lzw_encode(twice, 2).codes), 3), 2, 0, 0, 8, 4, false, tail), 0);
    EXPECT_EQ(read_byte(), 0x21);
}

TEST_F(LzwTest, ACodePastTheTableIsABadCodeAndTheRowsDrawnStay) {
    make_frame(4, 4);
    // Two rows of pixels, then code 30 while the next free entry is far below.
    bytes two_rows = {1, 2, 3, 0, 0, 1, 2, 3};
    encoded e = lzw_encode(two_rows, 2);
    std::vector<code> codes(e.codes.begin(), e.codes.end() - 1); // without the end code
    codes.push_back({30, 5});
    codes.push_back({5, 5});
    int16_t result = decode(sub_blocks(pack_lsb(codes)), 2, 0, 0, 4, 4);
    EXPECT_EQ(result, lzw_bad_code);
    EXPECT_LT(result, -8);
    bytes f = frame();
    EXPECT_TRUE(std::equal(two_rows.begin(), two_rows.end(), f.begin()));
    EXPECT_EQ(f[8], 0xEE);
}

TEST_F(LzwTest, BadStartsOfAStream) {
    struct bad_case {
        const char* what;
        int root;
        std::vector<code> codes;
        int16_t result;
    };
    const bad_case cases[] = {
        {"code size 1", 1, {{2, 2}, {1, 2}, {3, 2}}, lzw_bad_code_size},
        {"code size 10", 10, {{1024, 11}, {1, 11}, {1025, 11}}, lzw_bad_code_size},
        {"a table code right after a clear", 2, {{4, 3}, {6, 3}, {5, 3}}, lzw_bad_code},
        {"a table code as the first code", 2, {{7, 3}, {5, 3}}, lzw_bad_code},
        {"clear codes then a code past the end code", 3, {{8, 4}, {8, 4}, {12, 4}}, lzw_bad_code},
    };
    for (const bad_case& c : cases) {
        SCOPED_TRACE(c.what);
        make_frame(4, 4);
        EXPECT_EQ(decode(sub_blocks(pack_lsb(c.codes)), c.root, 0, 0, 4, 4), c.result);
        EXPECT_EQ(frame(), bytes(16, 0xEE)); // nothing was drawn
    }
}

TEST_F(LzwTest, AStreamCutShortGivesItsCodeAndUsesNoByteItDidNotRead) {
    make_frame(50, 50);
    bytes pixels = pattern(50, 50, 16, 0, 0, 5);
    bytes data = sub_blocks(pack_lsb(lzw_encode(pixels, 4).codes));
    for (size_t cut : {size_t(1), size_t(2), size_t(100), data.size() / 2, data.size() - 2}) {
        SCOPED_TRACE(testing::Message() << "cut at " << cut);
        make_frame(50, 50);
        bytes part(data.begin(), data.begin() + long(cut));
        int16_t result = decode(part, 4, 0, 0, 50, 50);
        EXPECT_EQ(result, lzw_data_ended);
        // The rows drawn before the end are the picture's.
        bytes f = frame();
        for (size_t i = 0; i < f.size() && f[i] != 0xEE; ++i)
            ASSERT_EQ(f[i], pixels[i]) << i;
    }
}

TEST_F(LzwTest, EscBetweenRowsReturns27WithTheRowsDrawn) {
    make_frame(30, 20);
    bytes pixels = pattern(30, 20, 4, 1, 3, 2);
    ASSERT_TRUE(pc::keyboard::push(27, 0x01));
    EXPECT_EQ(decode(sub_blocks(pack_lsb(lzw_encode(pixels, 2).codes)), 2, 0, 0, 30, 20), 27);
    bytes f = frame();
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.begin() + 30, f.begin()));
    EXPECT_EQ(f[30], 0xEE); // stopped after the first row
    // Other keys are taken and dropped.
    make_frame(30, 20);
    ASSERT_TRUE(pc::keyboard::push('x', 0x2D));
    EXPECT_EQ(decode(sub_blocks(pack_lsb(lzw_encode(pixels, 2).codes)), 2, 0, 0, 30, 20), 0);
    EXPECT_EQ(frame(), pixels);
    EXPECT_FALSE(pc::keyboard::key_waiting());
}

TEST_F(LzwTest, AnEndCodeBeforeTheFirstRowIsFinishedEmitsWhatCame) {
    make_frame(10, 2);
    bytes pixels = {3, 1, 2, 0};
    EXPECT_EQ(decode(sub_blocks(pack_lsb(lzw_encode(pixels, 2).codes)), 2, 0, 0, 10, 2), 0);
    bytes f = frame();
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), f.begin()));
    EXPECT_EQ(f[4], 0xEE);
}

TEST_F(LzwTest, RowsWiderThanTheLineBufferAreCutAtItsEnd) {
    // A 5000-pixel row: the first 4096 pixels are put, the rest decoded and dropped.
    make_frame(5000, 2);
    bytes pixels = pattern(5000, 2, 256, 0, 0, 4);
    EXPECT_EQ(decode(sub_blocks(pack_lsb(lzw_encode(pixels, 8).codes)), 8, 0, 0, 5000, 2), 0);
    bytes f = frame();
    for (int y = 0; y < 2; ++y) {
        EXPECT_TRUE(std::equal(pixels.begin() + y * 5000, pixels.begin() + y * 5000 + 4096,
                               f.begin() + y * 5000));
        EXPECT_EQ(f[size_t(y) * 5000 + 4096], 0xEE);
    }
}

// ---- TIFF mode --------------------------------------------------------------------------------

// The first strip of a little-endian TIFF file.
bytes first_strip(const bytes& tiff) {
    auto u16 = [&](size_t at) { return uint32_t(tiff[at] | tiff[at + 1] << 8); };
    auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    uint32_t ifd = u32(4);
    uint32_t offset = 0, count = 0;
    for (uint32_t i = 0, n = u16(ifd); i < n; ++i) {
        size_t e = ifd + 2 + i * 12;
        uint32_t tag = u16(e), type = u16(e + 2), value = type == 3 ? u16(e + 8) : u32(e + 8);
        if (tag == 273) offset = value;
        if (tag == 279) count = value;
    }
    return bytes(tiff.begin() + offset, tiff.begin() + offset + count);
}

TEST_F(LzwTest, TiffStripsWrittenByImageMagick) {
    struct tiff_case {
        const char* what;
        const char* options;
        int width, height;
        int bits, samples;
    };
    const tiff_case cases[] = {
        {"8-bit grey", "-seed 4 -size 300x120 plasma:fractal -colorspace gray -depth 8", 300, 120,
         8, 1},
        {"4-bit grey", "-size 77x40 gradient:black-white -colorspace gray -depth 4", 77, 40, 4, 1},
        {"1-bit", "-size 90x33 pattern:checkerboard -monochrome -depth 1", 90, 33, 1, 1},
        {"24-bit colour", "-seed 8 -size 200x60 plasma:fractal -depth 8 -type truecolor", 200, 60,
         8, 3},
    };
    for (const tiff_case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string tif = (folder / "t.tif").string(), raw = (folder / "t.raw").string();
        std::string make = std::string("convert-im6.q16 ") + c.options +
                           " -compress LZW -define tiff:predictor=1 -define tiff:rows-per-strip=" +
                           std::to_string(c.height) + " -define tiff:endian=lsb " + tif;
        ASSERT_EQ(std::system(make.c_str()), 0);
        std::string dump = "convert-im6.q16 " + tif + (c.samples == 3 ? " rgb:" : " gray:") + raw;
        if (c.bits < 8) dump = "convert-im6.q16 " + tif + " -depth 8 gray:" + raw;
        ASSERT_EQ(std::system(dump.c_str()), 0);
        bytes expected = read_host_file(raw);
        if (c.bits < 8) // grey levels back to the sample values
            for (uint8_t& v : expected)
                v = uint8_t(v >> (8 - c.bits));

        bytes strip = first_strip(read_host_file(tif));
        open_picture(strip);
        ASSERT_GT(fill_buffer(), 0);
        make_frame(uint16_t(c.width), uint16_t(c.height), 0xEE, c.samples == 3 ? 3 : 1);
        display_state.rgb_order = 1;
        picture_info.code_size = uint16_t(c.bits);
        picture_info.samples = uint16_t(c.samples);
        picture_info.image_height = uint16_t(c.height);
        picture_info.interlaced = 0;
        EXPECT_EQ(lzw_decode(0, 0, uint16_t(c.width), 1, tiff_rows()), 0);
        EXPECT_EQ(frame(), expected);
    }
}

} // namespace
