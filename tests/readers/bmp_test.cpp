// The BMP reader: files built byte by byte from the records (run-length rows with deltas and
// the end codes, padding, sizes that do not fit) decoded into a picture frame; files written by
// Netpbm and ImageMagick shown as a user starts the viewer, compared with the picture the tool
// was given; run-length files that no tool here writes shown and compared with the pixels they
// encode, which ffmpeg's and Netpbm's decoders agree with.
#include "picture_view.h"
#include "reader_fixture.h"

#include "readers/bmp.h"
#include "readers/bmp_records.h"
#include "readers/format_table.h"
#include "readers/refusal.h"

#include <cstring>

namespace {

using picture_view::rgb_image;
using reader_test::bytes;

// ---- A bitmap built from its records -----------------------------------------------------------

struct bmp_spec {
    uint16_t width = 0;
    uint16_t height = 0;
    uint16_t bits = 8;
    uint16_t compression = 0;
    std::vector<uint32_t> palette; // 0xRRGGBB
    bytes data;                    // the pixel rows as they stand in the file
    bool os2 = false;
    int64_t colours_used = -1;                 // the field's value; -1: the palette's size
    uint32_t header_size = bmp_windows_header; // of a Windows information header
    bool top_down = false;                     // a negative height: the top row first
    std::vector<uint32_t> masks = {};          // red, green, blue (alpha): in a header of 52
                                               // bytes or more, else after the 40 bytes
};

void put16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

void put32(uint8_t* p, uint32_t v) {
    put16(p, v);
    put16(p + 2, v >> 16);
}

bytes bmp_file(const bmp_spec& b) {
    uint32_t header = b.os2 ? bmp_os2_header : b.header_size;
    uint32_t entry = b.os2 ? bmp_os2_entry : bmp_windows_entry;
    // A Windows header's bytes past its first 40, or the masks after a header of 40 bytes.
    bytes extra(b.os2 ? 0 : header - bmp_windows_header, 0);
    if (!b.os2 && header == bmp_windows_header) extra.resize(b.masks.size() * 4);
    for (size_t i = 0; i < b.masks.size() && i * 4 < extra.size(); ++i)
        put32(&extra[i * 4], b.masks[i]);
    uint32_t offset = bmp_file_header_size + (b.os2 ? bmp_os2_header : bmp_windows_header) +
                      uint32_t(extra.size()) + uint32_t(b.palette.size()) * entry;
    bmp_file_record f{};
    std::memcpy(f.signature, "BM", 2);
    put32(f.file_size, offset + uint32_t(b.data.size()));
    put32(f.data_offset, offset);
    put32(f.header_size, header);
    bytes out(reinterpret_cast<uint8_t*>(&f), reinterpret_cast<uint8_t*>(&f) + sizeof f);
    if (b.os2) {
        bmp_core_record c{};
        put16(c.width, b.width);
        put16(c.height, b.height);
        put16(c.planes, 1);
        put16(c.bits, b.bits);
        out.insert(out.end(), reinterpret_cast<uint8_t*>(&c),
                   reinterpret_cast<uint8_t*>(&c) + sizeof c);
    } else {
        bmp_info_record i{};
        put32(i.width, b.width);
        put32(i.height, b.top_down ? 0u - b.height : b.height);
        put16(i.planes, 1);
        put16(i.bits, b.bits);
        put32(i.compression, b.compression);
        put32(i.image_size, uint32_t(b.data.size()));
        put32(i.colours_used,
              uint32_t(b.colours_used < 0 ? int64_t(b.palette.size()) : b.colours_used));
        out.insert(out.end(), reinterpret_cast<uint8_t*>(&i),
                   reinterpret_cast<uint8_t*>(&i) + sizeof i);
        out.insert(out.end(), extra.begin(), extra.end());
    }
    for (uint32_t c : b.palette) {
        out.insert(out.end(), {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)});
        if (!b.os2) out.push_back(0);
    }
    out.insert(out.end(), b.data.begin(), b.data.end());
    return out;
}

// Plain rows of palette indexes (top row first in `pixels`), packed at `bits` a pixel, bottom
// row first, each padded to a multiple of 4 bytes.
bytes plain_rows(const bytes& pixels, int width, int height, int bits) {
    bytes out;
    for (int y = height; y-- > 0;) {
        bytes row((size_t(width) * bits + 7) / 8, 0);
        for (int x = 0; x < width; ++x) {
            size_t bit = size_t(x) * bits;
            row[bit / 8] =
                uint8_t(row[bit / 8] | pixels[size_t(y) * width + x] << (8 - bits - bit % 8));
        }
        row.resize((row.size() + 3) / 4 * 4, 0);
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

std::vector<uint32_t> ramp(int n) {
    std::vector<uint32_t> p;
    for (int i = 0; i < n; ++i)
        p.push_back(uint32_t(255 - i * 16 % 256) << 16 | uint32_t(i * 8 % 256) << 8 |
                    uint32_t(i * 16 % 256));
    return p;
}

// ---- Decoded into a picture frame -------------------------------------------------------------

class BmpTest : public reader_test::ReaderPassTest {
  protected:
    BmpTest() : ReaderPassTest(read_bmp, "PIC.BMP") {}
};

constexpr uint8_t U = 0xEE; // a frame pixel no row was put over

TEST_F(BmpTest, RunLengthRowsKeepTheirDeltasEndCodesAndUndrawnPixels) {
    struct rle_case {
        const char* what;
        uint16_t width, height, bits;
        bytes data;
        bytes frame; // top row first
    };
    const rle_case cases[] = {
        {"RLE8: runs, an even literal, a delta up a row, a delta along a row, the end code",
         8,
         4,
         8,
         {3, 5, 0, 4, 1, 2, 3, 4, 0, 0, // bottom row, then end of line
          2, 7, 0, 2, 2, 1,             // 7 7, then 2 right and 1 up
          0, 3, 9, 8, 7, 0, 0, 0,       // a literal of 3 and its padding byte, end of line
          0, 2, 1, 0, 2, 6, 0, 1},      // 1 right, 6 6, end of picture
         {U, 6, 6, 0, 0, 0, 0, 0, U, U, U, U, 9, 8, 7, 0,
          7, 7, U, U, U, U, U, U, 5, 5, 5, 1, 2, 3, 4, 0}},
        {"RLE4: runs of odd length end on a high nibble, odd literals skip their padding, the "
         "end of the picture leaves the rows above it",
         7,
         3,
         4,
         {5, 0x12, 0, 3, 0x56, 0x70, 0, 0,       // 1 2 1 2 1, 5 6 (7 dropped), end of line
          3, 0xCD, 0, 5, 0x12, 0x34, 0x50, 0xFF, // C D C, 1 2 3 4 (5 dropped), padding
          0, 1},
         {U, U, U, U, U, U, U, 12, 13, 12, 1, 2, 3, 4, 1, 2, 1, 2, 1, 5, 6}},
        {"a run past the width is cut; a delta past the top row draws the row so far and ends "
         "the picture",
         4,
         2,
         8,
         {255, 3, 0, 0, 1, 4, 0, 2, 0, 5, 0, 1},
         {4, U, U, U, 3, 3, 3, 3}},
    };
    for (const rle_case& c : cases) {
        SCOPED_TRACE(c.what);
        bmp_spec spec{c.width,  c.height, c.bits, uint16_t(c.bits == 8 ? bmp_rle8 : bmp_rle4),
                      ramp(16), c.data};
        ASSERT_EQ(header(bmp_file(spec)), 1);
        EXPECT_EQ(picture_info.source_desc.packing, 1);
        EXPECT_EQ(decode(), 0);
        // A row that stops before its end gets index 0, not the frame's filler: the whole row
        // from its first drawn pixel is put.
        EXPECT_EQ(frame(), c.frame);
    }
}

TEST_F(BmpTest, PlainRowsOfEveryDepthReadTheirPaddingAndTheirColourTable) {
    struct plain_case {
        const char* what;
        int width, height, bits;
        bool os2;
        const char* info;
    };
    const plain_case cases[] = {
        {"1 bit, 77 wide", 77, 5, 1, false, "Windows 3.0 1 plane(s) Bitmap"},
        {"4 bits, 13 wide", 13, 4, 4, false, "Windows 3.0 1 plane(s) Bitmap"},
        {"8 bits, 5 wide", 5, 3, 8, false, "Windows 3.0 1 plane(s) Bitmap"},
        {"OS/2, 4 bits: 16 three-byte entries", 9, 3, 4, true, "OS/2 PM 1 plane(s) Bitmap"},
        {"OS/2, 8 bits", 6, 2, 8, true, "OS/2 PM 1 plane(s) Bitmap"},
    };
    for (const plain_case& c : cases) {
        SCOPED_TRACE(c.what);
        int colours = 1 << c.bits;
        bytes pixels = reader_test::pattern(c.width, c.height, colours, 0, 0, uint32_t(c.width));
        bmp_spec spec{uint16_t(c.width),
                      uint16_t(c.height),
                      uint16_t(c.bits),
                      0,
                      ramp(colours),
                      plain_rows(pixels, c.width, c.height, c.bits),
                      c.os2};
        ASSERT_EQ(header(bmp_file(spec)), 1);
        EXPECT_STREQ(picture_info.info_text, c.info);
        EXPECT_EQ(picture_info.colours, colours);
        for (int i = 0; i < colours; ++i) {
            uint32_t want = spec.palette[size_t(i)];
            const uint8_t* p = picture_info.palette + i * 3;
            ASSERT_EQ(uint32_t(p[0] << 16 | p[1] << 8 | p[2]), want) << "entry " << i;
        }
        EXPECT_EQ(decode(), 0);
        EXPECT_EQ(frame(), pixels);
    }
}

TEST_F(BmpTest, TwentyFourBitsBringNoPaletteAndKeepBlueGreenRed) {
    bmp_spec spec{3, 2, 24, 0, {}, {}};
    // Bottom row first: blue, green, red per pixel, padded to 12 bytes.
    spec.data = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0, 11, 12, 13, 14, 15, 16, 17, 18, 19, 0, 0, 0};
    ASSERT_EQ(header(bmp_file(spec)), 0);
    EXPECT_EQ(picture_info.colours, 0);
    EXPECT_STREQ(picture_info.info_text, "Windows 3.0 24 bit 1 plane(s) Bitmap");
    const source_desc_record& s = picture_info.source_desc;
    EXPECT_EQ(s.bytes_pp, 3);
    EXPECT_EQ(s.row_bytes, 9);
    EXPECT_EQ(s.rgb_order, 0);
    // Into a frame of 24-bit pixels the rows go as they are, top row first.
    make_frame(3, 2, 0xEE, 3);
    display_state.rgb_order = 0;
    EXPECT_EQ(read_bmp(1, frame_segment, 1), 0);
    EXPECT_EQ(frame(), (bytes{11, 12, 13, 14, 15, 16, 17, 18, 19, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

// Rows of 16- or 32-bit pixel values (top row first in `pixels`), bottom row first unless
// `top_down`, each padded to a multiple of 4 bytes.
bytes masked_rows(const std::vector<uint32_t>& pixels, int width, int height, int size,
                  bool top_down) {
    bytes out;
    for (int i = 0; i < height; ++i) {
        int y = top_down ? i : height - 1 - i;
        for (int x = 0; x < width; ++x)
            for (int k = 0; k < size; ++k)
                out.push_back(uint8_t(pixels[size_t(y) * width + x] >> (8 * k)));
        while (out.size() % 4)
            out.push_back(0);
    }
    return out;
}

TEST_F(BmpTest, LaterHeadersAndMaskedPixelsGiveTheirColours) {
    struct masked_case {
        const char* what;
        uint32_t header_size;
        uint16_t bits, compression;
        std::vector<uint32_t> masks;
        std::vector<uint32_t> pixels; // 3 x 2, top row first
        bytes shown;                  // blue, green, red per pixel, top row first
        const char* info;
    };
    const masked_case cases[] = {
        {"16 bits without bit fields: 5 bits each, replicated",
         40,
         16,
         0,
         {},
         {0x7FFF, 0x0000, 0x7C00, 0x03E0, 0x001F, 0x8421},
         {255, 255, 255, 0, 0, 0, 0, 0, 255, 0, 255, 0, 255, 0, 0, 8, 8, 8},
         "Windows 3.0 16 bit 1 plane(s) Bitmap"},
        {"16 bits, 5-6-5 masks after a 40-byte header",
         40,
         16,
         bmp_bitfields,
         {0xF800, 0x07E0, 0x001F},
         {0xFFFF, 0x0820, 0xF800, 0x07E0, 0x001F, 0x1082},
         {255, 255, 255, 0, 4, 8, 0, 0, 255, 0, 255, 0, 255, 0, 0, 16, 16, 16},
         "Windows 3.0 16 bit 1 plane(s) Bitmap"},
        {"16 bits, 5-6-5 masks in a 52-byte header",
         52,
         16,
         bmp_bitfields,
         {0xF800, 0x07E0, 0x001F},
         {0x0841, 0x0000, 0xF800, 0x07E0, 0x001F, 0xFFFF},
         {8, 8, 8, 0, 0, 0, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255},
         "Windows V2 16 bit 1 plane(s) Bitmap"},
        {"16 bits, 4-4-4-4 with alpha in a 56-byte header: the alpha is passed over",
         56,
         16,
         bmp_bitfields,
         {0x0F00, 0x00F0, 0x000F, 0xF000},
         {0xF123, 0x0FFF, 0x8F00, 0x00F0, 0x000F, 0x0000},
         {0x33, 0x22, 0x11, 255, 255, 255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0, 0},
         "Windows V3 16 bit 1 plane(s) Bitmap"},
        {"32 bits without bit fields: blue, green, red and a byte passed over",
         40,
         32,
         0,
         {},
         {0xFF102030, 0x00FFFFFF, 0x12FF0000, 0x0000FF00, 0x000000FF, 0x00010203},
         {0x30, 0x20, 0x10, 255, 255, 255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 3, 2, 1},
         "Windows 3.0 32 bit 1 plane(s) Bitmap"},
        {"32 bits, red in the low byte, in a 108-byte header",
         108,
         32,
         bmp_bitfields,
         {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000},
         {0x00302010, 0xFFFFFFFF, 0x000000FF, 0x0000FF00, 0x00FF0000, 0x80030201},
         {0x30, 0x20, 0x10, 255, 255, 255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 3, 2, 1},
         "Windows V4 32 bit 1 plane(s) Bitmap"},
        {"32 bits, 10 bits a component in a 124-byte header: their top 8 bits",
         124,
         32,
         bmp_bitfields,
         {0x3FF00000, 0x000FFC00, 0x000003FF},
         {0x3FFFFFFF, 0x00000000, 0x3FF00000, 0x000FFC00, 0x000003FF, 0x04010040},
         {255, 255, 255, 0, 0, 0, 0, 0, 255, 0, 255, 0, 255, 0, 0, 0x10, 0x10, 0x10},
         "Windows V5 32 bit 1 plane(s) Bitmap"},
    };
    for (const masked_case& c : cases) {
        for (bool top_down : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (top_down ? ", top row first" : ""));
            bmp_spec spec{3, 2, c.bits, c.compression, {}, {}};
            spec.header_size = c.header_size;
            spec.masks = c.masks;
            spec.top_down = top_down;
            spec.data = masked_rows(c.pixels, 3, 2, c.bits / 8, top_down);
            ASSERT_EQ(header(bmp_file(spec)), 0);
            EXPECT_EQ(picture_info.colours, 0);
            EXPECT_EQ(picture_info.height, 2);
            EXPECT_STREQ(picture_info.info_text, c.info);
            make_frame(3, 2, 0xEE, 3);
            display_state.rgb_order = 0;
            EXPECT_EQ(read_bmp(1, frame_segment, 1), 0);
            EXPECT_EQ(frame(), c.shown);
        }
    }
}

TEST_F(BmpTest, LaterHeadersKeepTheirColourTableAndTopDownRows) {
    // An 8-bit picture behind each header size, bottom row first and top row first: the colour
    // table follows the header, the pixels start at the data offset.
    bytes pixels = reader_test::pattern(5, 3, 256, 0, 0, 5);
    for (uint32_t size : {40u, 52u, 56u, 108u, 124u})
        for (bool top_down : {false, true}) {
            SCOPED_TRACE(std::to_string(size) + (top_down ? ", top row first" : ""));
            bmp_spec spec{5, 3, 8, 0, ramp(256), {}};
            spec.header_size = size;
            spec.top_down = top_down;
            bytes rows = plain_rows(pixels, 5, 3, 8);
            if (top_down) {
                // The same rows in the other order.
                bytes flipped;
                for (int y = 3; y-- > 0;)
                    flipped.insert(flipped.end(), rows.begin() + y * 8, rows.begin() + y * 8 + 8);
                rows = flipped;
            }
            spec.data = rows;
            ASSERT_EQ(header(bmp_file(spec)), 1);
            EXPECT_EQ(picture_info.colours, 256);
            EXPECT_EQ(picture_info.palette[200 * 3 + 1], uint8_t(200 * 8 % 256));
            EXPECT_EQ(decode(), 0);
            EXPECT_EQ(frame(), pixels);
        }
}

TEST_F(BmpTest, DamagedFilesGiveTheirCodes) {
    bmp_spec good{8, 4, 8, 0, ramp(256), bytes(32, 1)};
    bytes file = bmp_file(good);
    auto with = [](bmp_spec b, auto change) {
        change(b);
        return bmp_file(b);
    };
    auto depth = [&](uint16_t bits, uint16_t compression) {
        bmp_spec b = good;
        b.bits = bits;
        b.compression = compression;
        b.palette.clear();
        return bmp_file(b);
    };
    auto cut = [](bytes b, size_t size) {
        b.resize(size);
        return b;
    };
    auto poke = [](bytes b, size_t at, std::initializer_list<uint8_t> values) {
        std::copy(values.begin(), values.end(), b.begin() + long(at));
        return b;
    };
    const damage_case cases[] = {
        {"empty", {}, -3, 0},
        {"cut inside the file header", cut(file, 10), -3, 0},
        {"no BM", poke(file, 0, {'B', 'A'}), -2, 0},
        {"an information header of 64 bytes (OS/2 2.x)", poke(file, 14, {64}), -3, 0},
        {"an information header of 124 bytes cut short", poke(cut(file, 100), 14, {124}), -3, 0},
        {"cut inside the information header", cut(file, 30), -3, 0},
        {"cut inside the colour table", cut(file, 54 + 500), -3, 0},
        {"2 bits a pixel", depth(2, 0), -7, 0},
        {"64 bits a pixel", depth(64, 0), -7, 0},
        {"16 bits a pixel holding a JPEG picture", depth(16, bmp_jpeg), -7, 0},
        {"32 bits a pixel holding a PNG picture", depth(32, bmp_png), -7, 0},
        {"bit fields cut short after a 40-byte header", cut(depth(16, bmp_bitfields), 60), -3, 0},
        {"run-length rows top row first",
         with(good,
              [](bmp_spec& b) {
                  b.compression = bmp_rle8;
                  b.top_down = true;
              }),
         -7, 0},
        {"16-bit rows cut short", depth(16, 0), 0, -3},
        {"run-length packed 24-bit rows", depth(24, bmp_rle8), -7, 0},
        {"rows cut short", cut(file, file.size() - 20), 1, -3},
        {"a data offset past the end of the file", poke(file, 10, {0, 0, 0, 0x40}), 1, -3},
        {"run-length rows without their end code",
         with(good,
              [](bmp_spec& b) {
                  b.compression = bmp_rle8;
                  b.data = {8, 1, 0, 0, 8, 2};
              }),
         1, -3},
        {"a last row without its padding is whole",
         with(good,
              [](bmp_spec& b) {
                  b.width = 6;
                  b.data.resize(8 * 3 + 6);
              }),
         1, 0},
    };
    for (const damage_case& c : cases)
        expect_codes(c);
}

TEST_F(BmpTest, TheReasonOfARefusalIsReadUntilTheNextFileIsPicked) {
    bmp_spec two_bits{8, 4, 2, 0, ramp(4), bytes(16, 0)};
    pick_format("PIC.BMP");
    ASSERT_EQ(header(bmp_file(two_bits)), -7);
    EXPECT_STREQ(refusal_reason(), "BMP with 2 bits a pixel is not read");
    pick_format("NEXT.BMP");
    EXPECT_STREQ(refusal_reason(), "");
    bmp_spec good{8, 4, 8, 0, ramp(256), bytes(32, 1)};
    ASSERT_EQ(header(bmp_file(good)), 1);
    EXPECT_STREQ(refusal_reason(), "");
}

TEST_F(BmpTest, FieldsPastTheBuffersAreClipped) {
    // More colours than the palette holds: the first 256 are kept, the others read and dropped.
    bmp_spec many{4, 1, 8, 0, ramp(300), bytes(4, 255)};
    ASSERT_EQ(header(bmp_file(many)), 1);
    EXPECT_EQ(picture_info.colours, 256);
    EXPECT_EQ(picture_info.palette[255 * 3 + 2], uint8_t(255 * 16 % 256));
    EXPECT_EQ(decode(), 0);
    EXPECT_EQ(frame(), bytes(4, 255));

    // A row wider than the row buffer: its first 4096 pixels are put, the rest passed over.
    bmp_spec wide{6000, 2, 8, 0, ramp(256), {}};
    bytes pixels = reader_test::pattern(6000, 2, 256, 0, 0, 9);
    wide.data = plain_rows(pixels, 6000, 2, 8);
    ASSERT_EQ(header(bmp_file(wide)), 1);
    EXPECT_EQ(decode(), 0);
    bytes shown = frame();
    for (int y = 0; y < 2; ++y)
        EXPECT_TRUE(std::equal(shown.begin() + y * 4096, shown.begin() + y * 4096 + 4096,
                               pixels.begin() + y * 6000));

    // 24-bit rows of more than 65535 bytes and run-length rows wider than the buffer.
    bmp_spec deep{30000, 1, 24, 0, {}, bytes(90000, 7)};
    ASSERT_EQ(header(bmp_file(deep)), 0);
    EXPECT_EQ(decode(), 0);
    bytes runs;
    for (int i = 0; i < 40; ++i)
        runs.insert(runs.end(), {255, uint8_t(i)});
    runs.insert(runs.end(), {0, 1});
    bmp_spec packed{9000, 1, 8, bmp_rle8, ramp(256), runs};
    ASSERT_EQ(header(bmp_file(packed)), 1);
    EXPECT_EQ(decode(), 0);
    EXPECT_EQ(frame()[4095], 16); // pixel 4095 is in the 17th run of 255
}

TEST_F(BmpTest, EscBetweenRowsStopsThePicture) {
    bmp_spec spec{4, 3, 8, 0, ramp(256), bytes(12, 9)};
    ASSERT_EQ(header(bmp_file(spec)), 1);
    pc::keyboard::push(27, 0x01);
    EXPECT_EQ(decode(), 27);
    // The bottom row is drawn, the rows above it are not.
    EXPECT_EQ(frame(), (bytes{U, U, U, U, U, U, U, U, 9, 9, 9, 9}));
}

// ---- Shown as a user starts the viewer ---------------------------------------------------------

class BmpViewTest : public picture_view::PictureViewTest {};

using picture_view::view_case;

const view_case view_cases[] = {
    {"Windows, 8 bits", 300, 190, 200, 1, false,
     "ppmtobmp -windows -bpp 8 P.PPM > P.BMP 2>/dev/null", "", 320, 200},
    {"Windows, 4 bits", 203, 77, 16, 1, false, "ppmtobmp -windows -bpp 4 P.PPM > P.BMP 2>/dev/null",
     "", 320, 200},
    {"Windows, 1 bit, 77 wide", 77, 50, 2, 1, false,
     "ppmtobmp -windows -bpp 1 P.PPM > P.BMP 2>/dev/null", "", 320, 200},
    {"OS/2, 8 bits", 250, 150, 100, 1, false, "ppmtobmp -os2 -bpp 8 P.PPM > P.BMP 2>/dev/null", "",
     320, 200},
    {"OS/2, 4 bits", 101, 99, 16, 1, false, "ppmtobmp -os2 -bpp 4 P.PPM > P.BMP 2>/dev/null", "",
     320, 200},
    {"OS/2, 1 bit", 33, 20, 2, 1, false, "ppmtobmp -os2 -bpp 1 P.PPM > P.BMP 2>/dev/null", "", 320,
     200},
    {"Windows, 24 bits, 256 colours through the quantizer", 250, 150, 180, 8, false,
     "ppmtobmp -windows -bpp 24 P.PPM > P.BMP 2>/dev/null", "", 320, 200},
    {"OS/2, 24 bits, 16 colours through the quantizer", 300, 200, 12, 8, false,
     "ppmtobmp -os2 -bpp 24 P.PPM > P.BMP 2>/dev/null", "/E", 640, 480},
    {"Windows, 24 bits in the 32K-colour mode", 600, 300, 5000, 8, false,
     "ppmtobmp -windows -bpp 24 P.PPM > P.BMP 2>/dev/null", "", 640, 480, "shipped", 5},
    {"Windows, 24 bits on a VESA board: a 24-bit mode, exactly", 600, 300, 5000, 1, false,
     "ppmtobmp -windows -bpp 24 P.PPM > P.BMP 2>/dev/null", "", 640, 480, "vesa", 8},
    {"RLE8 by ImageMagick", 310, 190, 150, 1, false,
     "convert-im6.q16 P.PPM -type palette -compress RLE BMP3:P.BMP", "", 320, 200},
    {"taller than the screen: its top part drawn last is what shows", 640, 600, 64, 1, false,
     "ppmtobmp -windows -bpp 8 P.PPM > P.BMP 2>/dev/null", "", 640, 480},
};

TEST_F(BmpViewTest, TheScreenShowsThePictureTheToolWasGiven) {
    for (const view_case& c : view_cases)
        show_case(c, "P.BMP");
}

// Files as ImageMagick and Pillow write them today (the 124-byte header, bit-field masks, 32-bit
// rows without them), shown on a VESA board's 24-bit mode: the screen is ImageMagick's decode of
// the file, exactly (a palette picture at the DAC's 6 bits).  The 108-byte header is ImageMagick's
// file with the header cut to it, and the rows top row first its file turned over.
const char* const v4_from_v5 =
    " && /usr/bin/python3 -c \"import struct; b = open('P.BMP', 'rb').read(); "
    "h = b[18:122] + b[138:]; o = struct.unpack('<I', b[10:14])[0] - 16; "
    "open('P.BMP', 'wb').write(b'BM' + struct.pack('<IIII', len(h) + 18, 0, o, 108) + h)\"";
const char* const turned_over =
    " && /usr/bin/python3 -c \"import struct; b = open('P.BMP', 'rb').read(); "
    "o = struct.unpack('<I', b[10:14])[0]; w, h = struct.unpack('<ii', b[18:26]); "
    "n = (w * struct.unpack('<H', b[28:30])[0] // 8 + 3) // 4 * 4; "
    "rows = [b[o + i * n:o + i * n + n] for i in range(h)]; "
    "open('P.BMP', 'wb').write(b[:22] + struct.pack('<i', -h) + b[26:o] + "
    "b''.join(reversed(rows)))\"";

TEST_F(BmpViewTest, TodaysFilesShowWhatImageMagickDecodes) {
    struct today_case {
        const char* what;
        std::string command; // writes P.BMP from P.PPM
        int bits = 8;        // the precision shown: a palette goes through the 6-bit DAC
    };
    const std::string im = "convert-im6.q16 P.PPM ";
    const today_case cases[] = {
        {"the 124-byte header, 24 bits", im + "P.BMP"},
        {"the 108-byte header, 24 bits", im + "P.BMP" + v4_from_v5},
        {"16 bits, 5-6-5", im + "-define bmp:subtype=RGB565 P.BMP"},
        {"16 bits, 5-5-5", im + "-define bmp:subtype=RGB555 P.BMP"},
        {"16 bits, 1-5-5-5 with alpha", im + "-alpha on -define bmp:subtype=ARGB1555 P.BMP"},
        {"32 bits with alpha", im + "-alpha on -define bmp:subtype=ARGB32 P.BMP"},
        {"32 bits, the alpha byte unused", im + "-alpha on -define bmp:subtype=XRGB32 P.BMP"},
        {"32 bits without bit fields, by Pillow",
         "/usr/bin/python3 -c \"from PIL import Image; "
         "Image.open('P.PPM').convert('RGBA').save('P.BMP')\""},
        {"rows top row first, 16 bits", im + "-define bmp:subtype=RGB565 P.BMP" + turned_over},
        {"rows top row first, 8 bits", im + "-type palette -compress none BMP3:P.BMP" + turned_over,
         6},
    };
    for (const today_case& c : cases) {
        SCOPED_TRACE(c.what);
        rgb_image picture = picture_view::run_picture(203, 97, picture_view::colour_set(150), 9);
        picture_view::write_ppm(folder / "P.PPM", picture);
        make(c.command);
        rgb_image ref = tool_decode("convert-im6.q16 P.BMP -alpha off ppm:-");
        ASSERT_EQ(ref.width, 203);
        expect_shown(ref, {}, "P.BMP", 320, 200, "vesa", c.bits);
    }
}

// Run-length files as the reader's tests build them, with the pixels they encode: RLE4 with
// odd runs and literals, RLE8 with deltas over pixels left at index 0 (a fresh screen shows
// them in colour 0).
struct built_case {
    const char* what;
    bmp_spec spec;
    bytes pixels;        // top row first
    const char* checker; // a decoder that agrees: "ffmpeg" or "bmptopnm"
};

bytes rle_rows(const bytes& pixels, int width, int height, int bits) {
    // Each row: literals of up to 20 pixels and runs, so that both kinds and odd lengths occur.
    bytes out;
    for (int y = height; y-- > 0;) {
        const uint8_t* row = &pixels[size_t(y) * width];
        int x = 0;
        while (x < width) {
            int run = 1;
            while (x + run < width && run < 255 && row[x + run] == row[x])
                ++run;
            if (run >= 3 || width - x < 3) {
                out.push_back(uint8_t(run));
                out.push_back(bits == 8 ? row[x] : uint8_t(row[x] << 4 | row[x]));
                x += run;
                continue;
            }
            int n = std::min(width - x, 3 + (x + y) % 18);
            out.insert(out.end(), {0, uint8_t(n)});
            int taken = 0;
            for (int i = 0; i < n; ++i) {
                if (bits == 8) {
                    out.push_back(row[x + i]);
                    ++taken;
                } else if (i % 2 == 0) {
                    out.push_back(uint8_t(row[x + i] << 4 | (i + 1 < n ? row[x + i + 1] : 0)));
                    ++taken;
                }
            }
            if (taken % 2) out.push_back(0);
            x += n;
        }
        out.insert(out.end(), {0, 0});
    }
    out.insert(out.end(), {0, 1});
    return out;
}

TEST_F(BmpViewTest, BuiltRunLengthFilesShowTheirPixelsAndADecoderAgrees) {
    std::vector<uint32_t> palette = picture_view::colour_set(256, 1, 11);
    bytes pixels4 = reader_test::pattern(211, 97, 16, 0, 0, 5);
    for (size_t i = 0; i < pixels4.size(); i += 7)
        pixels4[i] = pixels4[i > 0 ? i - 1 : 0]; // some runs among the noise
    bytes runs8(size_t(260) * 150);
    for (size_t i = 0; i < runs8.size(); ++i)
        runs8[i] = uint8_t((i / 9 + i / 260 * 3) % 200 + 1);
    // A hole of 30 pixels on row 40 (a delta along the row) and the rows 60 to 69 passed over
    // (a delta of 10 rows up from the start of row 69, and one of nothing after it).
    bytes holes = runs8;
    bytes delta_data;
    for (int y = 150; y-- > 0;) {
        if (y == 69) delta_data.insert(delta_data.end(), {0, 2, 0, 10, 0, 2, 0, 0});
        if (y >= 60 && y < 70) continue;
        const uint8_t* row = &holes[size_t(y) * 260];
        for (int x = 0; x < 260;) {
            if (y == 40 && x == 100) {
                delta_data.insert(delta_data.end(), {0, 2, 30, 0});
                x += 30;
                continue;
            }
            int run = 1;
            while (x + run < 260 && run < 255 && row[x + run] == row[x] &&
                   !(y == 40 && x + run == 100))
                ++run;
            delta_data.insert(delta_data.end(), {uint8_t(run), row[x]});
            x += run;
        }
        delta_data.insert(delta_data.end(), {0, 0});
    }
    delta_data.insert(delta_data.end(), {0, 1});
    for (int y = 60; y < 70; ++y)
        std::fill_n(holes.begin() + y * 260, 260, 0);
    std::fill_n(holes.begin() + 40 * 260 + 100, 30, 0);

    std::vector<uint32_t> pal16(palette.begin(), palette.begin() + 16);
    built_case cases[] = {
        {"RLE4, odd runs and literals",
         {211, 97, 4, bmp_rle4, pal16, rle_rows(pixels4, 211, 97, 4)},
         pixels4,
         "bmptopnm P.BMP"},
        {"RLE8, runs and literals",
         {260, 150, 8, bmp_rle8, palette, rle_rows(runs8, 260, 150, 8)},
         runs8,
         "bmptopnm P.BMP"},
        {"RLE8 with deltas",
         {260, 150, 8, bmp_rle8, palette, delta_data},
         holes,
         "ffmpeg -v quiet -i P.BMP -f image2pipe -vcodec ppm -"},
    };
    for (built_case& c : cases) {
        SCOPED_TRACE(c.what);
        write_file("P.BMP", bmp_file(c.spec));
        rgb_image ref;
        ref.width = c.spec.width;
        ref.height = c.spec.height;
        for (uint8_t p : c.pixels) {
            uint32_t colour = c.spec.palette[p];
            ref.pixels.insert(ref.pixels.end(),
                              {uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour)});
        }
        expect_shown(ref, {}, "P.BMP", 320, 200);
        rgb_image tool = tool_decode(c.checker);
        EXPECT_EQ(tool.width, ref.width);
        EXPECT_EQ(tool.pixels, ref.pixels) << c.checker;
    }
}

TEST(BmpZelkRun, TheScreenshotShowsThePicture) {
    picture_view::expect_screenshots(
        picture_view::run_picture(300, 180, picture_view::colour_set(120, 1, 3), 4),
        "ppmtobmp -windows -bpp 8 P.PPM > P8.BMP 2>/dev/null && convert-im6.q16 P.PPM "
        "-type palette -compress RLE BMP3:R8.BMP",
        {"P8.BMP", "R8.BMP"});
}

} // namespace
