// The PCX reader: files built byte by byte from the header record (planes, packed pixels, the
// palette choice, runs at row ends, damaged and oversized fields) decoded into a picture frame;
// files written by Netpbm and ImageMagick shown as a user starts the viewer, compared with the
// picture the tool was given; variants no tool writes built and compared with their pixels,
// which Netpbm's decoder agrees with.
#include "picture_view.h"
#include "reader_fixture.h"

#include "readers/pcx.h"
#include "readers/pcx_records.h"

#include <cstring>

namespace {

using picture_view::rgb_image;
using reader_test::bytes;

// ---- A PCX file built from its records --------------------------------------------------------

struct pcx_spec {
    uint16_t width = 0, height = 0;
    uint8_t bits = 8, planes = 1;
    uint16_t bytes_per_line = 0; // 0: the least that holds a row of one plane
    uint8_t version = 5;
    // An empty list leaves the palette bytes of the header zero, since pcx_file starts from a
    // zeroed record.
    bytes header_palette;          // up to 48 bytes
    bytes end_palette;             // 768 bytes with the marker before them, or none
    std::vector<bytes> plane_rows; // rows of each plane, unpacked: row 0 plane 0, plane 1...
};

// Sets the header fields only. The end palette and the plane rows stay empty for the caller to
// add; a test that leaves the rows empty gets a bare header from pcx_file and appends its own code
// bytes. With 0 for bytes_per_line, line_bytes works out the length.
pcx_spec spec_of(uint16_t width, uint16_t height, uint8_t bits, uint8_t planes,
                 uint16_t bytes_per_line, uint8_t version, bytes header_palette = {}) {
    pcx_spec p;
    p.width = width;
    p.height = height;
    p.bits = bits;
    p.planes = planes;
    p.bytes_per_line = bytes_per_line;
    p.version = version;
    p.header_palette = std::move(header_palette);
    return p;
}

// Stores the low byte first whatever the host's byte order: 300 becomes 2Ch, 01h.
void put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// A plane row packed: runs of equal bytes, single bytes below C0h as they are.
void pack_row(bytes& out, const bytes& row) {
    // The index moves on by whole runs at the end of the body. As each call packs one row of one
    // plane, no run made here crosses the end of a row.
    for (size_t i = 0; i < row.size();) {
        size_t run = 1;
        // The count has to fit in the bits below the run mark, so a longer stretch of equal bytes
        // is split into several codes.
        while (i + run < row.size() && run < pcx_count_mask && row[i + run] == row[i])
            ++run;
        // A lone byte of C0h or more would be read back as a run code, so it goes out as a run of
        // one: C8h becomes C1h C8h. A lone byte below that needs no count.
        if (run > 1 || row[i] >= pcx_run) out.push_back(uint8_t(pcx_run | run));
        out.push_back(row[i]);
        i += run;
    }
}

// A length given in the spec is used as it stands, odd or even. Otherwise the row's bits are
// rounded up to whole bytes and then to an even count: 17 pixels of 1 bit take 3 bytes and give 4,
// and 3 pixels of 8 bits give 4.
uint16_t line_bytes(const pcx_spec& p) {
    if (p.bytes_per_line) return p.bytes_per_line;
    uint16_t b = uint16_t((uint32_t(p.width) * p.bits + 7) / 8);
    return uint16_t(b + b % 2);
}

// Builds the whole file in memory: the header record, the packed plane rows in the order the spec
// lists them, then the optional palette. Fields not set here stay zero.
bytes pcx_file(const pcx_spec& p) {
    pcx_header_record h{};
    h.manufacturer = pcx_manufacturer;
    h.version = p.version;
    h.encoding = 1;
    h.bits = p.bits;
    // The header holds the last column and row, not the size: a width of 13 is stored as 12. Width
    // and height must therefore be at least 1, or the value wraps to 65535.
    put16(h.xmax, uint16_t(p.width - 1));
    put16(h.ymax, uint16_t(p.height - 1));
    std::copy(p.header_palette.begin(), p.header_palette.end(), h.palette);
    h.planes = p.planes;
    put16(h.bytes_per_line, line_bytes(p));
    bytes out(reinterpret_cast<uint8_t*>(&h), reinterpret_cast<uint8_t*>(&h) + sizeof h);
    for (const bytes& row : p.plane_rows)
        pack_row(out, row);
    // The palette has to be the last thing in the file. With its 768 bytes, the marker before it
    // stands 769 bytes from the end.
    if (!p.end_palette.empty()) {
        out.push_back(pcx_palette_marker);
        out.insert(out.end(), p.end_palette.begin(), p.end_palette.end());
    }
    return out;
}

// The plane rows of palette indexes (top row first): 1-bit planes, or `bits` packed in one
// plane; `line` bytes a plane row.
std::vector<bytes> index_planes(const bytes& pixels, int width, int height, int bits, int planes,
                                uint16_t line) {
    std::vector<bytes> rows;
    for (int y = 0; y < height; ++y)
        for (int p = 0; p < planes; ++p) {
            // The row starts out zero because pixels are merged in with OR; bits and bytes past
            // the last pixel remain zero as padding.
            bytes row(line, 0);
            for (int x = 0; x < width; ++x) {
                uint8_t v = pixels[size_t(y) * width + x];
                // With several planes, plane p takes bit p of the index, so plane 0 holds the
                // lowest bit: index 5 sets planes 0 and 2. This branch expects 1 bit a pixel.
                uint8_t value = planes > 1 ? uint8_t(v >> p & 1) : v;
                size_t bit = size_t(x) * bits;
                // Pixels fill a byte from its high end. With 4 bits, pixel 0 is shifted left by 4
                // and pixel 1 by 0; with 1 bit, pixel 0 lands in bit 7.
                row[bit / 8] = uint8_t(row[bit / 8] | value << (8 - bits - bit % 8));
            }
            rows.push_back(row);
        }
    return rows;
}

// Turns colours written as RRGGBB numbers into palette bytes, red first; sixteen colours give the
// 48 bytes of a header palette.
bytes rgb_bytes(const std::vector<uint32_t>& colours) {
    bytes out;
    for (uint32_t c : colours)
        out.insert(out.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
    return out;
}

// ---- Decoded into a picture frame -------------------------------------------------------------

class PcxTest : public reader_test::ReaderPassTest {
  protected:
    // Hands the fixture the reader to call and the name its file gets. The tests then run header()
    // on a file's bytes first and decode() after it, on that same file.
    PcxTest() : ReaderPassTest(read_pcx, "PIC.PCX") {}
};

// For each layout the header pass must return the palette kind, set the info text and fill the
// palette; the decode must then give back the palette indexes the file was built from, whether
// they were stored in planes or packed.
TEST_F(PcxTest, EveryLayoutDecodesItsPixelsAndChoosesItsPalette) {
    struct layout_case {
        const char* what;
        int width, height, bits, planes;
        bytes header_palette;
        bool end_palette;
        uint8_t version;
        // The value the header pass must return.
        int16_t kind;
        const char* info;
        std::vector<uint32_t> palette; // the first entries the palette must hold
    };
    std::vector<uint32_t> colours = picture_view::colour_set(256, 1, 5);
    // The end palette is made of all 256 colours and so begins with these sixteen. The case that
    // carries both palettes puts the next sixteen in its header, so the entries checked show which
    // of the two the reader took.
    bytes sixteen = rgb_bytes({colours.begin(), colours.begin() + 16});
    bytes next_sixteen = rgb_bytes({colours.begin() + 16, colours.begin() + 32});
    const layout_case cases[] = {
        {"4 planes with a header palette",
         13,
         5,
         1,
         4,
         sixteen,
         false,
         2,
         1,
         "ZSoft  with 4 plane(s)",
         {colours.begin(), colours.begin() + 16}},
        {"4 planes of version 5, the marker 769 bytes before the end: the header palette",
         13,
         5,
         1,
         4,
         next_sixteen,
         true,
         5,
         1,
         "ZSoft  with 4 plane(s)",
         {colours.begin() + 16, colours.begin() + 32}},
        {"4 planes without one: the 16 standard colours",
         21,
         3,
         1,
         4,
         {},
         false,
         2,
         1,
         "ZSoft EGA with 4 plane(s)",
         {0x000000, 0x0000A8, 0x00A800, 0x00A8A8, 0xA80000}},
        {"2 planes without a palette",
         17,
         4,
         1,
         2,
         {},
         false,
         2,
         1,
         "ZSoft EGA with 2 plane(s)",
         {0x000000, 0x00AAAA, 0xAA0000, 0xAAAAAA}},
        {"3 planes without a palette",
         9,
         2,
         1,
         3,
         {},
         false,
         2,
         1,
         "ZSoft EGA with 3 plane(s)",
         {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA}},
        {"monochrome: palette kind 0, black and light grey",
         35,
         3,
         1,
         1,
         {},
         false,
         2,
         0,
         "ZSoft EGA with 1 plane(s)",
         {0x000000, 0xAAAAAA}},
        {"8 bits, the palette at the end",
         30,
         6,
         8,
         1,
         {},
         true,
         5,
         1,
         "ZSoft VGA with 1 plane(s)",
         colours},
        {"8 bits of a version 5 file without the end palette: the grey ramp",
         7,
         3,
         8,
         1,
         {},
         false,
         5,
         1,
         "ZSoft grey with 1 plane(s)",
         {0x000000, 0x01FF01, 0x020202, 0x030303}},
        {"4 bits in one plane",
         11,
         4,
         4,
         1,
         sixteen,
         false,
         2,
         1,
         "ZSoft  with 1 plane(s)",
         {colours.begin(), colours.begin() + 16}},
        {"2 bits in one plane",
         10,
         3,
         2,
         1,
         {},
         false,
         2,
         1,
         "ZSoft EGA with 1 plane(s)",
         {0x000000, 0x00AAAA, 0xAA0000, 0xAAAAAA}},
    };
    for (const layout_case& c : cases) {
        SCOPED_TRACE(c.what);
        // Bits times planes is the depth of an index: 4 planes of 1 bit give 16 colours, 1 plane
        // of 8 bits gives 256.
        int colour_count = 1 << (c.bits * c.planes);
        bytes pixels = reader_test::pattern(c.width, c.height, colour_count, 0, 0, 3);
        pcx_spec spec = spec_of(uint16_t(c.width), uint16_t(c.height), uint8_t(c.bits),
                                uint8_t(c.planes), 0, c.version, c.header_palette);
        if (c.end_palette) spec.end_palette = rgb_bytes(colours);
        // Built after the spec's other fields, because line_bytes needs the width and the bits to
        // know how long a plane row is.
        spec.plane_rows =
            index_planes(pixels, c.width, c.height, c.bits, c.planes, line_bytes(spec));
        // Stops the test at a wrong result, since the palette and the decode below depend on a
        // header that was accepted.
        ASSERT_EQ(header(pcx_file(spec)), c.kind);
        EXPECT_STREQ(picture_info.info_text, c.info);
        for (size_t i = 0; i < c.palette.size(); ++i) {
            const uint8_t* p = picture_info.palette + i * 3;
            ASSERT_EQ(uint32_t(p[0] << 16 | p[1] << 8 | p[2]), c.palette[i]) << "entry " << i;
        }
        EXPECT_EQ(decode(), 0);
        EXPECT_EQ(frame(), pixels);
    }
}

TEST_F(PcxTest, TwentyFourBitsComeAsThreePlanesRedFirst) {
    // Three pixels of 8 bits are padded to a line of 4 bytes, so the last byte of every plane row
    // below is filler that must not reach the frame.
    pcx_spec spec = spec_of(3, 2, 8, 3, 0, 5);
    // One picture row is three plane rows: red, green, blue. The first pixel takes the first byte
    // of each, 1, 4, 7.
    spec.plane_rows = {{1, 2, 3, 0},       {4, 5, 6, 0},       {7, 8, 9, 0},
                       {200, 201, 202, 0}, {203, 204, 205, 0}, {206, 207, 208, 0}};
    // The monochrome layout returns 0 as well, so the info text and the 3 bytes a pixel are what
    // tell this one apart.
    ASSERT_EQ(header(pcx_file(spec)), 0);
    EXPECT_STREQ(picture_info.info_text, "ZSoft 24 bits with 3 planes");
    EXPECT_EQ(picture_info.source_desc.bytes_pp, 3);
    EXPECT_EQ(picture_info.source_desc.rgb_order, 1);
    EXPECT_EQ(decode(3), 0);
    EXPECT_EQ(frame(),
              (bytes{1, 4, 7, 2, 5, 8, 3, 6, 9, 200, 203, 206, 201, 204, 207, 202, 205, 208}));
}

TEST_F(PcxTest, RunsStopAtTheEndOfTheirRowOrPlane) {
    pcx_spec spec = spec_of(4, 2, 8, 1, 4, 2);
    // The spec has no rows, so this is the header alone and the codes are added by hand.
    bytes file = pcx_file(spec);
    // Row 0: a run of 9 fives over a row of 4; row 1 starts with a fresh code byte.
    file.insert(file.end(), {0xC9, 5, 1, 2, 3, 4});
    ASSERT_EQ(header(file), 1);
    EXPECT_EQ(decode(), 0);
    EXPECT_EQ(frame(), (bytes{5, 5, 5, 5, 1, 2, 3, 4}));

    // 24 bits: the run of the red plane ends with it.
    pcx_spec deep = spec_of(2, 1, 8, 3, 2, 5);
    file = pcx_file(deep);
    // C5h asks for five nines where the red plane has room for two; the other three are dropped.
    // Green then starts at C2h with two eights and blue follows with two sevens.
    file.insert(file.end(), {0xC5, 9, 0xC2, 8, 0xC2, 7});
    ASSERT_EQ(header(file), 0);
    EXPECT_EQ(decode(3), 0);
    EXPECT_EQ(frame(), (bytes{9, 8, 7, 9, 8, 7}));

    // A run of count 0 (C0h and its value byte) gives nothing: the next byte is a code again.
    file = pcx_file(spec);
    // After the empty run, C3h 06h gives three sixes and the plain 9 fills row 0; 1 to 4 are row
    // 1. Had the 7 been taken as data, every pixel would be shifted.
    file.insert(file.end(), {0xC0, 7, 0xC3, 6, 9, 1, 2, 3, 4});
    ASSERT_EQ(header(file), 1);
    EXPECT_EQ(decode(), 0);
    EXPECT_EQ(frame(), (bytes{6, 6, 6, 9, 1, 2, 3, 4}));
}

// A code and the bytes it stands for.
struct coded_bytes {
    bytes data;
    bytes want;
};

// Runs of every count (0 to 63), their values below and from C0h on, and stretches of data
// bytes of every length from 1 to 70.
std::vector<coded_bytes> every_code_length() {
    std::vector<coded_bytes> codes;
    for (int n = 0; n <= int(pcx_count_mask); ++n) {
        // Odd counts get a value from C1h to FFh, which looks like a run code itself and must
        // still be taken as the run's value. Even counts get at most 186 (BAh), below C0h.
        auto value = uint8_t(n * 13 % 2 ? 0xC0 + n : n * 3);
        codes.push_back({{uint8_t(pcx_run | n), value}, bytes(size_t(n), value)});
    }
    for (int n = 1; n <= 70; ++n) {
        coded_bytes data;
        for (int i = 0; i < n; ++i)
            data.data.push_back(uint8_t((n * 7 + i) % pcx_run));
        data.want = data.data;
        codes.push_back(data);
    }
    return codes;
}

TEST_F(PcxTest, EveryRunAndDataLengthUnpacksWhereverRowsEndAndPiecesArrive) {
    const std::vector<coded_bytes> codes = every_code_length();
    // One plane gives palette indexes, three planes of 8 bits give 24-bit pixels.
    for (uint8_t planes : {1, 3})
        for (uint16_t piece : {uint16_t(61), uint16_t(1000), input_buffer_limit})
            for (uint16_t width : {1, 2, 7, 8, 9, 63, 64, 65, 200}) {
                SCOPED_TRACE(testing::Message() << int(planes) << " plane(s), pieces of " << piece
                                                << ", rows of " << width);
                // Each plane row takes the codes from a different one on until they cover it,
                // the last run ending in the row or past it (the rest dropped), the last data
                // bytes those the row has room for (each data byte is a code of its own).
                constexpr uint16_t rows = 12;
                // The line length is given as the width itself, odd ones included, so the rows
                // carry no padding byte.
                bytes file = pcx_file(spec_of(width, rows, 8, planes, width, 2));
                bytes want(size_t(width) * rows * planes);
                for (size_t r = 0; r < size_t(rows) * planes; ++r) {
                    bytes plane_row;
                    // The list has 134 codes and the start moves on by 37 for each plane row: 0,
                    // 37, 74, 111, then 148 wraps to 14. The rows thus begin and end at different
                    // codes.
                    for (size_t i = r * 37 % codes.size(); plane_row.size() < width; ++i) {
                        const coded_bytes& c = codes[i % codes.size()];
                        // The size alone does not tell a run, because the stretch of two data
                        // bytes is as long; its first byte, though, is below C0h.
                        bool run = c.data.size() == 2 && c.data[0] >= pcx_run;
                        // A run is written whole even when it overshoots the row, as the reader
                        // drops its rest. Data bytes must be cut to the room left, since a surplus
                        // one would be read as the first code of the next row.
                        size_t n = run ? 2 : std::min(c.data.size(), width - plane_row.size());
                        file.insert(file.end(), c.data.begin(), c.data.begin() + long(n));
                        plane_row.insert(plane_row.end(), c.want.begin(),
                                         run ? c.want.end() : c.want.begin() + long(n));
                    }
                    // Puts the plane row into its place among the interleaved pixels. With 3
                    // planes, plane row 4 is row 1, plane 1, so its byte x goes to (width + x) * 3
                    // + 1.
                    for (size_t x = 0; x < width; ++x)
                        want[(r / planes * width + x) * planes + r % planes] = plane_row[x];
                }
                ASSERT_EQ(header(file), planes == 1 ? 1 : 0);
                input_size = piece; // the input buffer is filled this many bytes at a time
                EXPECT_EQ(decode(planes), 0);
                EXPECT_EQ(frame(), want);
            }
}

TEST_F(PcxTest, DamagedFilesGiveTheirCodes) {
    pcx_spec good = spec_of(8, 4, 8, 1, 0, 5);
    // Every row is eight threes, packed as C8h 03h, which makes the cut positions below easy to
    // count.
    good.plane_rows.assign(4, bytes(8, 3));
    bytes file = pcx_file(good);
    // Both helpers take the file by value, so each case damages a fresh copy and the good file
    // stays as it was.
    auto cut = [](bytes b, size_t size) {
        b.resize(size);
        return b;
    };
    auto poke = [](bytes b, size_t at, uint8_t value) {
        b[at] = value;
        return b;
    };
    bytes ends_in_run = cut(file, 128 + 4); // two rows of C8h 03h, then a count alone
    ends_in_run.push_back(0xC8);
    // The two numbers are the header pass's result and the decode's. The header gives -3 for a
    // file too short to hold it, -2 for a wrong manufacturer byte and -7 for bits and planes that
    // do not go together. A file that ends within its rows passes the header and fails in the
    // decode with -3.
    const damage_case cases[] = {
        {"empty", {}, -3, 0},
        {"cut inside the header", cut(file, 60), -3, 0},
        {"manufacturer 9", poke(file, 0, 9), -2, 0},
        {"8 bits in 4 planes", poke(file, 65, 4), -7, 0},
        {"1 bit in 8 planes", poke(poke(file, 3, 1), 65, 8), -7, 0},
        {"16 bits a pixel", poke(file, 3, 16), -7, 0},
        {"no planes: one", poke(file, 65, 0), 1, 0},
        {"rows cut short", cut(file, file.size() - 3), 1, -3},
        {"a run count at the end of the file", ends_in_run, 1, -3},
    };
    for (const damage_case& c : cases)
        expect_codes(c);
}

// The header pass must accept these widths and the decode must run to its normal end, with the
// codes of the wide rows read in full.
TEST_F(PcxTest, RowsWiderThanTheBufferAreClipped) {
    struct wide_case {
        const char* what;
        uint16_t width;
        uint8_t bits, planes;
        uint8_t bytes_pp;
    };
    // The plane rows come to 6000, 5000 and 3000 bytes; at 24 bits the three planes make 9000
    // bytes a picture row.
    const wide_case cases[] = {
        {"8 bits", 6000, 8, 1, 1},
        {"1-bit planes", 40000, 1, 4, 1},
        {"24 bits", 3000, 8, 3, 3},
    };
    for (const wide_case& c : cases) {
        SCOPED_TRACE(c.what);
        pcx_spec spec = spec_of(c.width, 2, c.bits, c.planes, 0, 2);
        uint16_t line = line_bytes(spec);
        for (int i = 0; i < 2 * c.planes; ++i) {
            bytes row(line);
            // Values change every 5 bytes, so the rows pack into short runs, and i shifts the
            // pattern so that neighbouring plane rows differ.
            for (size_t k = 0; k < row.size(); ++k)
                row[k] = uint8_t((k / 5 + size_t(i)) % 150);
            spec.plane_rows.push_back(row);
        }
        ASSERT_GE(header(pcx_file(spec)), 0);
        EXPECT_EQ(decode(c.bytes_pp), 0);
        bytes shown = frame();
        // Only in this layout are the frame's bytes the stored row bytes themselves, so they can
        // be compared directly. The first 4096 are the part that is kept.
        if (c.bits == 8 && c.planes == 1) {
            EXPECT_TRUE(
                std::equal(shown.begin(), shown.begin() + 4096, spec.plane_rows[0].begin()));
        }
    }
}

TEST_F(PcxTest, EscBetweenRowsStopsThePicture) {
    pcx_spec spec = spec_of(4, 3, 8, 1, 0, 2);
    spec.plane_rows.assign(3, bytes(4, 9));
    ASSERT_EQ(header(pcx_file(spec)), 1);
    // The key is waiting before the decode begins, yet the first row is still drawn, because the
    // keyboard is looked at after a row. The other two rows keep the frame's fill value EEh.
    pc::keyboard::push(27, 0x01);
    EXPECT_EQ(decode(), 27);
    EXPECT_EQ(frame(), (bytes{9, 9, 9, 9, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}));
}

// ---- Shown as a user starts the viewer ---------------------------------------------------------

class PcxViewTest : public picture_view::PictureViewTest {};

using picture_view::view_case;

// Each command turns P.PPM, the picture that is also the reference, into P.PCX. Widths such as 203
// do not fill whole bytes in 1-bit planes: 26 bytes hold 208 bits, so the reader has to skip the 5
// at the end of the line.
const view_case view_cases[] = {
    {"16 colours, 4 planes with padded lines", 203, 111, 16, 1, false,
     "ppmtopcx P.PPM > P.PCX 2>/dev/null", "", 320, 200},
    {"16 colours, 4 planes in the EGA mode", 401, 250, 16, 1, false,
     "ppmtopcx P.PPM > P.PCX 2>/dev/null", "/E", 640, 480},
    {"4 colours, 2 planes", 150, 90, 4, 1, false, "ppmtopcx -planes 2 P.PPM > P.PCX 2>/dev/null",
     "", 320, 200},
    {"8 bits with the palette at the end, by Netpbm", 300, 190, 200, 1, false,
     "ppmtopcx -8bit P.PPM > P.PCX 2>/dev/null", "", 320, 200},
    {"8 bits with the palette at the end, by ImageMagick", 250, 180, 130, 1, false,
     "convert-im6.q16 P.PPM -type palette PCX:P.PCX", "", 320, 200},
    {"24 bits, 256 colours through the quantizer", 280, 170, 200, 8, false,
     "ppmtopcx -24bit P.PPM > P.PCX 2>/dev/null", "", 320, 200},
    {"24 bits in the 32K-colour mode", 600, 300, 3000, 8, false,
     "ppmtopcx -24bit P.PPM > P.PCX 2>/dev/null", "", 640, 480, "shipped", 5},
    {"24 bits on a VESA board: a 24-bit mode, exactly", 500, 400, 3000, 1, false,
     "convert-im6.q16 P.PPM -type truecolor PCX:P.PCX", "", 640, 480, "vesa", 8},
};

TEST_F(PcxViewTest, TheScreenShowsThePictureTheToolWasGiven) {
    for (const view_case& c : view_cases)
        show_case(c, "P.PCX");
}

TEST_F(PcxViewTest, AMonochromeFileShowsBlackAndWhite) {
    rgb_image picture = picture_view::run_picture(230, 120, {0x000000, 0xFFFFFF}, 2);
    picture_view::write_ppm(folder / "P.PPM", picture);
    // The threshold makes each pixel black or white by its own value, without dithering, so the
    // file keeps the exact picture that is expected on the screen.
    make("ppmtopgm P.PPM | pgmtopbm -threshold | ppmtopcx > P.PCX 2>/dev/null");
    expect_shown(picture, {}, "P.PCX", 320, 200);
}

TEST_F(PcxViewTest, BuiltFilesShowTheirPixelsAndNetpbmAgrees) {
    std::vector<uint32_t> palette = picture_view::colour_set(16, 1, 13);
    struct built_case {
        const char* what;
        int width, height, bits;
        // Left empty when the file has no palette; the expected colours are then computed as the
        // grey ramp.
        std::vector<uint32_t> colours; // what the pixels show
        uint8_t version;
        bool header_palette;
    };
    const built_case cases[] = {
        {"8 bits without a palette: grey, entry 1 green", 190, 70, 8, {}, 2, false},
        {"4 bits packed in one plane", 171, 60, 4, palette, 2, true},
    };
    for (const built_case& c : cases) {
        SCOPED_TRACE(c.what);
        int count = 1 << c.bits;
        bytes pixels = reader_test::pattern(c.width, c.height, count, 0, 0, 8);
        // Every fourth pixel repeats the one before it, so the noise also holds pairs of equal
        // bytes that pack_row turns into runs in the 8-bit case.
        for (size_t i = 3; i < pixels.size(); i += 4)
            pixels[i] = pixels[i - 1];
        pcx_spec spec =
            spec_of(uint16_t(c.width), uint16_t(c.height), uint8_t(c.bits), 1, 0, c.version);
        if (c.header_palette) spec.header_palette = rgb_bytes(c.colours);
        // At 4 bits, 171 pixels take 85 and a half bytes, so a line is 86 bytes with an unused
        // half byte at its end.
        spec.plane_rows = index_planes(pixels, c.width, c.height, c.bits, 1, line_bytes(spec));
        write_file("P.PCX", pcx_file(spec));
        rgb_image ref;
        ref.width = c.width;
        ref.height = c.height;
        for (uint8_t p : pixels) {
            // Index p is the grey with all three parts equal to p, so 128 gives 808080h; entry 1
            // is the exception and shows as green.
            uint32_t colour =
                c.colours.empty() ? (p == 1 ? 0x01FF01u : p * 0x010101u) : c.colours[p];
            ref.pixels.insert(ref.pixels.end(),
                              {uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour)});
        }
        expect_shown(ref, {}, "P.PCX", 320, 200);
        // Only the file with a palette is also decoded by the tool. That checks the file built
        // here as well as the viewer; for the other file the ramp above is the reference.
        if (!c.colours.empty()) {
            rgb_image tool = tool_decode("pcxtoppm P.PCX");
            EXPECT_EQ(tool.width, ref.width);
            EXPECT_EQ(tool.pixels, ref.pixels) << "pcxtoppm";
        }
    }
}

TEST_F(PcxViewTest, TwentyFourBitRowsWiderThanTheRowBufferGoThroughTheQuantizer) {
    // A picture row is 60000 bytes over its three planes, while the screen shows 320 pixels of it.
    pcx_spec wide = spec_of(20000, 3, 8, 3, 20000, 5);
    rgb_image ref;
    ref.width = 20000;
    ref.height = 3;
    for (int y = 0; y < 3; ++y) {
        for (int p = 0; p < 3; ++p) {
            bytes row(20000);
            // The parts are multiples of 8 and all three follow from x / 7 + y * 3 modulo 32, so
            // the picture has just 32 colours, which a 256-colour mode has room for. For x 14, y
            // 1, p 1 the sum is 2 + 3 + 40 = 45, giving 13 * 8 = 104.
            for (int x = 0; x < 20000; ++x)
                row[size_t(x)] = uint8_t((x / 7 + y * 3 + p * 40) % 32 * 8);
            wide.plane_rows.push_back(row);
        }
        // The reference wants red, green and blue side by side, so each pixel gathers its byte
        // from the three plane rows of its line, which start at y * 3.
        for (int x = 0; x < 20000; ++x)
            for (int p = 0; p < 3; ++p)
                ref.pixels.push_back(wide.plane_rows[size_t(y * 3 + p)][size_t(x)]);
    }
    write_file("P.PCX", pcx_file(wide));
    expect_shown(ref, {"/M1"}, "P.PCX", 320, 200); // a 256-colour mode
    EXPECT_EQ(picture_info.source_desc.colour_mode, 3);
}

TEST(PcxZelkRun, TheScreenshotShowsThePicture) {
    // One picture of 16 colours is written in two layouts, as the tool's default and with 8 bits a
    // pixel, and both files are held against that same picture.
    picture_view::expect_screenshots(
        picture_view::run_picture(260, 150, picture_view::colour_set(16, 1, 4), 5),
        "ppmtopcx P.PPM > P4.PCX 2>/dev/null && ppmtopcx -8bit P.PPM > P8.PCX 2>/dev/null",
        {"P4.PCX", "P8.PCX"});
}

} // namespace
