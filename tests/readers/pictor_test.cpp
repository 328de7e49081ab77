// The PIC reader: Pictor / PC Paint pictures in each of their forms, Viewpoint and "AV"
// pictures.  No public tool writes them: the tests build the files byte by byte (the 17-byte
// header, the palette, the packed blocks with their run marker; the raw headers), the reference
// being the pixels and colours encoded.  ffmpeg reads Pictor files: its decode must agree with
// the reference at the 6-bit precision of the palette (it widens 6-bit values as v << 2 | v >> 4).
#include "gif_view_fixture.h"
#include "picture_runs.h"
#include "reader_fixture.h"

#include "display/palette.h"
#include "readers/pictor.h"
#include "shell/entry.h"
#include "shell/messages.h"
#include "viewing/show_picture.h"

namespace {

namespace fs = std::filesystem;
using picture_runs::bytes;
using picture_runs::ega_colours;
using picture_runs::put16le;
using picture_runs::times4;
using test_support::rgb_image;

// The packed blocks of `data` (the count of blocks, then each block: its size, the unpacked
// size, the run marker, the packed bytes): runs of four or more and every byte equal to the
// marker as marker, count, value (a count above 255 as 0 and a 16-bit count), at most
// `block_limit` packed bytes a block.
bytes pictor_blocks(const bytes& data, uint8_t marker, size_t block_limit = 2000) {
    std::vector<bytes> blocks;
    bytes packed;
    size_t unpacked = 0;
    auto close_block = [&] {
        if (packed.empty()) return;
        bytes block;
        put16le(block, uint32_t(packed.size() + 5));
        put16le(block, uint32_t(unpacked));
        block.push_back(marker);
        picture_runs::append(block, packed);
        blocks.push_back(block);
        packed.clear();
        unpacked = 0;
    };
    for (size_t i = 0; i < data.size();) {
        size_t run = 1;
        while (i + run < data.size() && data[i + run] == data[i] && run < 65535)
            ++run;
        bytes code;
        if (run >= 4 || data[i] == marker) {
            code.push_back(marker);
            if (run > 255) {
                code.push_back(0);
                put16le(code, uint32_t(run));
            } else {
                code.push_back(uint8_t(run));
            }
            code.push_back(data[i]);
        } else {
            run = 1;
            code.push_back(data[i]);
        }
        if (packed.size() + code.size() > block_limit) close_block();
        picture_runs::append(packed, code);
        unpacked += run;
        i += run;
    }
    close_block();
    bytes out;
    put16le(out, uint32_t(blocks.size()));
    for (const bytes& b : blocks)
        picture_runs::append(out, b);
    return out;
}

bytes pictor_header(int width, int height, uint8_t plane_info, uint16_t type,
                    const bytes& palette) {
    bytes file;
    put16le(file, 0x1234);
    put16le(file, uint32_t(width));
    put16le(file, uint32_t(height));
    put16le(file, 0); // x offset
    put16le(file, 0); // y offset
    file.push_back(plane_info);
    put16le(file, 0);
    put16le(file, type);
    put16le(file, uint32_t(palette.size()));
    picture_runs::append(file, palette);
    return file;
}

// The rows as the file stores them: bottom row first; one byte a pixel, two pixels a byte (high
// nibble first), or for each of `planes` planes all its rows of ceil(width / 8) bytes.
enum class layout { bytes8, nibbles, planes };

bytes stored_rows(int width, int height, const bytes& pixels, layout how, int planes = 4) {
    bytes out;
    auto px = [&](int x, int y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; };
    if (how == layout::planes) {
        for (int p = 0; p < planes; ++p)
            for (int y = height - 1; y >= 0; --y) {
                bytes row(size_t(width + 7) / 8, 0);
                for (int x = 0; x < width; ++x)
                    if (px(x, y) >> p & 1) row[size_t(x) / 8] |= uint8_t(0x80 >> (x % 8));
                picture_runs::append(out, row);
            }
        return out;
    }
    for (int y = height - 1; y >= 0; --y)
        for (int x = 0; x < width; x += how == layout::nibbles ? 2 : 1)
            out.push_back(how == layout::nibbles
                              ? uint8_t(px(x, y) << 4 | (x + 1 < width ? px(x + 1, y) : 0))
                              : px(x, y));
    return out;
}

// Pixels below `colours`: noise, bands, and whole rows of one colour (runs across row ends and
// runs longer than 255).
bytes pic_pixels(int width, int height, int colours, uint32_t seed) {
    bytes p = reader_test::pattern(width, height, colours, 0, 0, seed);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t& v = p[size_t(y) * size_t(width) + size_t(x)];
            if (y % 5 == 0 || y % 5 == 1)
                v = uint8_t(y % colours);
            else if ((x / 13) % 2)
                v = uint8_t((x / 7 + y) % colours);
        }
    return p;
}

bytes six_bit_colours(int count, uint32_t seed) {
    bytes c = reader_test::pattern(3 * count, 1, 64, 0, 0, seed);
    return c;
}

const bytes shuffled_registers = {0x3F, 1, 0x38, 3,    0x14, 5,    2,    7,
                                  0x3A, 0, 0x3C, 0x3B, 4,    0x3D, 0x39, 6};
const bytes standard_registers = {0,    1,    2,    3,    4,    5,    6,    7,
                                  0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};

class PictorRuns : public picture_runs::PictureRuns {};

struct pictor_case {
    const char* what;
    int width, height, colours;
    uint8_t plane_info;
    uint16_t type;
    bytes palette; // as the file holds it
    bytes shown;   // the colours the picture's indexes stand for, 8 bits each
    layout how;
    // ffmpeg reads the padded plane rows of a width that is no multiple of 8 as one stream of
    // bits: there the format's own rows decide.
    bool ffmpeg_agrees;
    size_t block_limit;
    int screen_w, screen_h;
};

TEST_F(PictorRuns, TheScreenshotShowsThePixelsEncoded) {
    bytes rgb256 = six_bit_colours(256, 3), rgb16 = six_bit_colours(16, 4);
    const pictor_case cases[] = {
        {"Pictor VGA: 256 colours, an RGB palette", 640, 100, 256, 0x08, 4, rgb256, times4(rgb256),
         layout::bytes8, true, 2000, 640, 480},
        {"Pictor VGA in small blocks", 300, 180, 200, 0x08, 5,
         bytes(rgb256.begin(), rgb256.begin() + 600), times4(rgb256), layout::bytes8, true, 97, 320,
         200},
        {"PC Paint EGA: 16 colours two a byte, a 48-byte RGB palette", 320, 97, 16, 0x04, 4, rgb16,
         times4(rgb16), layout::nibbles, true, 2000, 320, 200},
        {"Pictor EGA: four planes, EGA register values", 200, 97, 16, 0x31, 3, shuffled_registers,
         ega_colours(shuffled_registers), layout::planes, true, 2000, 640, 480},
        {"Pictor EGA 203 pixels wide", 203, 120, 16, 0x31, 3, shuffled_registers,
         ega_colours(shuffled_registers), layout::planes, false, 500, 640, 480},
        // ffmpeg gives a picture without a palette the CGA colours (brown as colour 6); the
        // viewer's default colours are the standard EGA palette register values.
        {"Pictor EGA without a palette: the standard EGA colours",
         640,
         350,
         16,
         0x31,
         0,
         {},
         ega_colours(standard_registers),
         layout::planes,
         false,
         2000,
         640,
         480},
    };
    for (const pictor_case& c : cases) {
        SCOPED_TRACE(c.what);
        bytes pixels = pic_pixels(c.width, c.height, c.colours, uint32_t(c.width));
        bytes file = pictor_header(c.width, c.height, c.plane_info, c.type, c.palette);
        picture_runs::append(file, pictor_blocks(stored_rows(c.width, c.height, pixels, c.how),
                                                 uint8_t(c.colours - 3), c.block_limit));
        write("P.PIC", file);
        rgb_image ref = picture_runs::indexed(c.width, c.height, pixels, c.shown);
        if (c.ffmpeg_agrees) {
            rgb_image ff = ffmpeg("P.PIC");
            std::string first;
            EXPECT_EQ(picture_runs::differences(ref, ff, &first), 0u) << "ffmpeg: " << first;
        }
        rgb_image shot = view("P.PIC");
        EXPECT_EQ(shot.width, c.screen_w);
        EXPECT_EQ(shot.height, c.screen_h);
        std::string first;
        EXPECT_EQ(picture_runs::differences(ref, shot, &first), 0u) << first;
    }
}

TEST_F(PictorRuns, ViewpointAndAvPicturesShowTheirRawRows) {
    // Viewpoint: the 3-3-2 colour cube, entry i (36 (i mod 8), 36 (i / 8 mod 8), 84 (i / 64)).
    bytes cube;
    for (int i = 0; i < 256; ++i)
        for (int v : {36 * (i % 8), 36 * (i / 8 % 8), 84 * (i / 64)})
            cube.push_back(uint8_t(v));
    EXPECT_EQ(cube[765], 252);
    EXPECT_EQ(cube[767], 252);
    for (int width : {640, 800, 1024}) {
        SCOPED_TRACE(width);
        int height = width * 3 / 4;
        bytes pixels = pic_pixels(width, height, 256, uint32_t(width));
        bytes file;
        put16le(file, uint32_t(width));
        put16le(file, uint32_t(height));
        file.resize(16, 0x77);
        picture_runs::append(file, pixels);
        write("V.PIC", file);
        rgb_image shot = view("V.PIC", {"/A"});
        EXPECT_EQ(shot.width, width);
        std::string first;
        EXPECT_EQ(picture_runs::differences(picture_runs::indexed(width, height, pixels, cube),
                                            shot, &first),
                  0u)
            << first;
    }

    // "AV": its palette of 8-bit values at 128, the rows from 896.
    bytes palette = reader_test::pattern(768, 1, 256, 0, 0, 11);
    bytes pixels = pic_pixels(320, 200, 256, 12);
    bytes file{'A', 'V'};
    file.resize(128, 0x55);
    picture_runs::append(file, palette);
    picture_runs::append(file, pixels);
    write("A.PIC", file);
    rgb_image shot = view("A.PIC");
    EXPECT_EQ(shot.width, 320);
    std::string first;
    EXPECT_EQ(
        picture_runs::differences(picture_runs::indexed(320, 200, pixels, palette), shot, &first),
        0u)
        << first;
}

TEST_F(PictorRuns, BadHeadersGiveTheirCodeAndMessage) {
    auto with = [](uint16_t type, size_t length, size_t held) {
        bytes file = pictor_header(16, 2, 0x08, type, bytes(length, 1));
        file.resize(file.size() - (length - held));
        if (length == 1 && held == 0) file.resize(16);
        return file;
    };
    struct bad_case {
        const char* what;
        bytes file;
        int status;
        const char* out;
    };
    const bad_case cases[] = {
        {"a header of 16 bytes", with(4, 1, 0), 253, "File error in P.PIC\n"},
        {"another signature", bytes(40, 0x12), 254, "P.PIC is not a valid PIC file\n"},
        {"palette type 0 with a length", with(0, 3, 3), 253, "File error in P.PIC\n"},
        {"17 EGA register values", with(3, 17, 17), 253, "File error in P.PIC\n"},
        {"an RGB palette of 769 bytes", with(4, 769, 769), 253, "File error in P.PIC\n"},
        {"a palette shorter than its length", with(4, 48, 20), 253, "File error in P.PIC\n"},
    };
    for (const bad_case& c : cases) {
        SCOPED_TRACE(c.what);
        write("P.PIC", c.file);
        failure f = failing("P.PIC");
        EXPECT_EQ(f.status, c.status);
        EXPECT_EQ(f.out, c.out);
    }
}

// ---- the reader's passes ---------------------------------------------------------------------

class PictorReader : public reader_test::ReaderTest {
  protected:
    int16_t decode(const bytes& file, uint16_t width, uint16_t height) {
        open_picture(file, "PIC.PIC");
        EXPECT_GE(read_pictor(0, 0, 0), 0);
        hold_buffers();
        make_frame(width, height);
        return read_pictor(1, frame_segment, 1);
    }
};

TEST_F(PictorReader, TheHeaderPassNamesTheForm) {
    struct form_case {
        uint8_t plane_info;
        uint16_t type;
        size_t length;
        int16_t result;
        uint16_t colours;
        uint8_t bits;
        const char* info;
        int16_t planar;
    };
    const form_case cases[] = {
        {0x08, 4, 768, 1, 256, 8, "Pictor VGA", 0}, {0x04, 4, 48, 1, 16, 4, "PC Paint EGA", 0},
        {0x02, 3, 16, 1, 4, 2, "PC Paint EGA", 0},  {0x31, 3, 16, 1, 16, 4, "Pictor EGA", 1},
        {0x08, 0, 0, 0, 256, 8, "Pictor EGA", 1},   {0x08, 1, 30, 0, 256, 8, "Pictor VGA", 0},
    };
    for (const form_case& c : cases) {
        SCOPED_TRACE(c.info);
        reset_program();
        options.color256 = 1;
        open_picture(pictor_header(10, 4, c.plane_info, c.type, bytes(c.length, 9)), "PIC.PIC");
        EXPECT_EQ(read_pictor(0, 0, 0), c.result);
        EXPECT_EQ(picture_info.palette_kind, c.result);
        EXPECT_EQ(picture_info.colours, c.colours);
        EXPECT_EQ(picture_info.source_desc.bits, c.bits);
        EXPECT_STREQ(picture_info.info_text, c.info);
        EXPECT_EQ(planar_source, c.planar);
        EXPECT_EQ(options.color256, !c.planar) << "a planar picture turns 256 colours off";
        EXPECT_EQ(seek_file(picture_file, 0, 1), int32_t(17 + c.length))
            << "the decode pass finds the block count behind the palette";
    }
}

TEST_F(PictorReader, PaletteBytesAreTakenAsTheFileGivesThem) {
    open_picture(pictor_header(2, 2, 0x04, 4, {63, 0, 32, 1, 2, 3}), "PIC.PIC");
    EXPECT_EQ(read_pictor(0, 0, 0), 1);
    EXPECT_EQ(bytes(picture_info.palette, picture_info.palette + 6),
              bytes({252, 0, 128, 4, 8, 12}));

    reset_program();
    open_picture(pictor_header(2, 2, 0x31, 3, {0x3F, 0x01, 0x38}), "PIC.PIC");
    EXPECT_EQ(read_pictor(0, 0, 0), 1);
    EXPECT_EQ(bytes(ega_registers, ega_registers + 3), bytes({0x3F, 0x01, 0x38}));
    EXPECT_EQ(bytes(picture_info.palette, picture_info.palette + 9),
              bytes({255, 255, 255, 0, 0, 170, 85, 85, 85}));
}

TEST_F(PictorReader, RunsTakeASixteenBitCountAfterACountOfZeroAndCrossRows) {
    // Three rows of 300 from the bottom up: a run of 700 (count byte 0, then 700), then 200
    // literal bytes.
    bytes block = {0xFF, 0, 0xBC, 0x02, 42};
    for (int i = 0; i < 200; ++i)
        block.push_back(uint8_t(i));
    bytes file = pictor_header(300, 3, 0x08, 4, bytes(768, 1));
    put16le(file, 1);
    put16le(file, uint32_t(block.size() + 5));
    put16le(file, 900);
    file.push_back(0xFF);
    picture_runs::append(file, block);
    EXPECT_EQ(decode(file, 300, 3), 0);
    bytes want(900, 42);
    for (int i = 0; i < 200; ++i)
        want[size_t(100 + i)] = uint8_t(i);
    EXPECT_EQ(frame(), want);
}

TEST_F(PictorReader, RowsStopWhereTheBlocksEnd) {
    bytes pixels = pic_pixels(50, 6, 256, 8);
    bytes file = pictor_header(50, 6, 0x08, 4, bytes(768, 1));
    bytes blocks = pictor_blocks(stored_rows(50, 6, pixels, layout::bytes8), 0xFE, 60);
    ASSERT_GT(blocks[0], 2);
    blocks[0] = 2; // the count says two blocks
    blocks[1] = 0;
    size_t second = 2 + blocks[2] + size_t(blocks[3]) * 256;
    size_t held =
        blocks[4] + size_t(blocks[5]) * 256 + blocks[second + 2] + blocks[second + 3] * 256u;
    picture_runs::append(file, blocks);
    EXPECT_EQ(decode(file, 50, 6), 0);
    bytes got = frame();
    for (size_t k = 0; k < 300; ++k) { // k: the k-th pixel as stored, from the bottom row up
        size_t at = (5 - k / 50) * 50 + k % 50;
        EXPECT_EQ(got[at], k < held ? pixels[at] : 0xEE) << k;
    }
}

TEST_F(PictorReader, RawRowsPastTheFilesEndShowTheBufferAsItStands) {
    // A Viewpoint picture of 640 x 6 whose file ends inside its third row; every row is
    // translated in the buffer as it is put (each colour + 1 here), so the rows past the end
    // show the last one read translated once more each time.
    for (size_t held : {size_t(1280), size_t(1280 + 300), size_t(100)}) {
        SCOPED_TRACE(held);
        bytes pixels = pic_pixels(640, 3, 256, 640);
        bytes file;
        put16le(file, 640);
        put16le(file, 6);
        file.resize(16, 0x77);
        file.insert(file.end(), pixels.begin(), pixels.begin() + long(held));
        open_picture(file, "V.PIC");
        ASSERT_EQ(read_pictor(0, 0, 0), 256);
        hold_buffers();
        make_frame(640, 6);
        for (int i = 0; i < 256; ++i)
            pixel_map[i] = uint8_t(i + 1);
        std::fill_n(line_buffer, 640, uint8_t(0x40)); // what the buffer holds before the rows
        EXPECT_EQ(read_pictor(1, frame_segment, 1), 0);
        bytes buffer(640, 0x40);
        bytes want;
        for (size_t row = 0; row < 6; ++row) {
            for (size_t i = 0; i < 640; ++i) {
                if (row * 640 + i < held) buffer[i] = pixels[row * 640 + i];
                buffer[i] = uint8_t(buffer[i] + 1);
            }
            want.insert(want.end(), buffer.begin(), buffer.end());
        }
        bytes got = frame();
        for (size_t at = 0; at < want.size(); ++at)
            ASSERT_EQ(got[at], want[at]) << "row " << at / 640 << " pixel " << at % 640;
    }
}

TEST_F(PictorReader, PlanarRowsMergeIntoTheFrameFromTheBottomUp) {
    bytes pixels = pic_pixels(21, 5, 16, 2);
    bytes file = pictor_header(21, 5, 0x31, 3, standard_registers);
    picture_runs::append(file, pictor_blocks(stored_rows(21, 5, pixels, layout::planes), 0xFF, 7));
    EXPECT_EQ(decode(file, 21, 5), 0);
    EXPECT_EQ(frame(), pixels);
}

TEST_F(PictorReader, EscStopsThePictureAfterTheCurrentRow) {
    bytes pixels = pic_pixels(8, 3, 256, 5);
    bytes file = pictor_header(8, 3, 0x08, 4, bytes(768, 1));
    picture_runs::append(file, pictor_blocks(stored_rows(8, 3, pixels, layout::bytes8), 0x33));
    pc::keyboard::push(27, 0x01);
    EXPECT_EQ(decode(file, 8, 3), 27);
    bytes got = frame();
    EXPECT_TRUE(std::equal(got.begin() + 16, got.end(), pixels.begin() + 16)) << "the bottom row";
    EXPECT_EQ(got[0], 0xEE);
}

class PictorShowing : public gif_view::GifViewTest {};

TEST_F(PictorShowing, TheNextPictureAfterAPlanarOneHas256ColoursAgain) {
    bytes planar = pictor_header(16, 2, 0x31, 3, standard_registers);
    picture_runs::append(planar, pictor_blocks(bytes(16, 0x5A), 0xFF));
    shell_test::write_host_file(folder / "E.PIC", planar);
    bytes vga = pictor_header(16, 2, 0x08, 4, bytes(768, 7));
    picture_runs::append(vga, pictor_blocks(bytes(32, 3), 0xFF));
    shell_test::write_host_file(folder / "V.PIC", vga);

    start_viewer({"/X0", "/Y0", "/Z"}, "E.PIC");
    ASSERT_EQ(options.color256, 1);
    EXPECT_EQ(show_picture("E.PIC", show_screen, 0), 0);
    EXPECT_EQ(display_state.kind, 0) << "a 16-colour mode";
    EXPECT_EQ(options.color256, 0);
    EXPECT_EQ(show_picture("V.PIC", show_screen, 0), 0);
    EXPECT_EQ(options.color256, 1);
    EXPECT_EQ(display_state.kind, 1) << "a 256-colour mode again";
}

TEST_F(PictorShowing, AModeOfAnotherColourClassCannotShowPlanarData) {
    bytes planar = pictor_header(16, 2, 0x31, 3, standard_registers);
    picture_runs::append(planar, pictor_blocks(bytes(16, 0x5A), 0xFF));
    shell_test::write_host_file(folder / "E.PIC", planar);
    start_viewer({"/X0", "/Y0", "/Z"}, "E.PIC");
    // A slide script's mode number 1 asks for the first 256-colour mode.
    EXPECT_EQ(show_picture("E.PIC", show_screen, 1), result_not_supported);
}

} // namespace
