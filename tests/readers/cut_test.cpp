// The Dr. Halo CUT reader.  No public tool writes CUT files: the tests build them byte by byte
// (a 6-byte header, then per row a byte count and run/literal packets) with their palette files
// ("AH" header of 40 bytes, 6-byte entries in 512-byte blocks), the reference being the pixels
// and colours encoded.  ImageMagick reads CUT files (and their palette files): its decode must
// agree with the reference, so that fixture and reader cannot share a misreading.
#include "picture_runs.h"
#include "reader_fixture.h"

#include "readers/cut.h"
#include "shell/entry.h"
#include "shell/messages.h"

#include <cstring>

namespace {

namespace fs = std::filesystem;
using picture_runs::bytes;
using picture_runs::put16le;
using test_support::rgb_image;

// One row: runs of three or more equal bytes as run packets (bit 7 and the count, then the
// byte), the rest as literal packets (the count, then the bytes), at most 127 bytes a packet,
// then the end-of-row byte (0, or 80h: a run of no bytes).
bytes cut_row(const uint8_t* px, size_t n, uint8_t end = 0) {
    bytes packets;
    size_t i = 0;
    while (i < n) {
        size_t run = 1;
        while (i + run < n && px[i + run] == px[i] && run < 127)
            ++run;
        if (run >= 3) {
            packets.push_back(uint8_t(0x80 | run));
            packets.push_back(px[i]);
            i += run;
            continue;
        }
        size_t start = i;
        while (i < n && i - start < 127) {
            if (i + 2 < n && px[i] == px[i + 1] && px[i] == px[i + 2]) break;
            ++i;
        }
        packets.push_back(uint8_t(i - start));
        packets.insert(packets.end(), px + start, px + i);
    }
    packets.push_back(end);
    bytes row;
    put16le(row, uint32_t(packets.size()));
    row.insert(row.end(), packets.begin(), packets.end());
    return row;
}

// Every odd row ends with the byte 80h instead of 0.
bytes cut_file(int width, int height, const bytes& pixels) {
    bytes file;
    put16le(file, uint32_t(width));
    put16le(file, uint32_t(height));
    put16le(file, 0);
    for (int y = 0; y < height; ++y)
        picture_runs::append(
            file, cut_row(&pixels[size_t(y) * size_t(width)], size_t(width), y % 2 ? 0x80 : 0));
    return file;
}

// A palette file of the colours (8-bit red, green, blue) with `highest` as its highest index.
bytes halo_palette(const bytes& colours, uint32_t highest, const char* signature = "AH") {
    bytes file(signature, signature + 2);
    put16le(file, 0);       // version
    put16le(file, 0);       // size
    file.push_back(0x0A);   // file type
    file.push_back(0);      // sub-type
    put16le(file, 0);       // board
    put16le(file, 0);       // graphics mode
    put16le(file, highest); // highest index
    for (int c = 0; c < 3; ++c)
        put16le(file, 255); // the largest value of red, green, blue
    file.resize(40, 0);     // palette identifier
    for (size_t i = 0; i + 2 < colours.size(); i += 3) {
        if (file.size() % 512 + 6 > 512) file.resize((file.size() / 512 + 1) * 512, 0xEE);
        for (int c = 0; c < 3; ++c)
            put16le(file, colours[i + size_t(c)]);
    }
    return file;
}

bytes colours_of(int count, uint32_t seed) {
    bytes c;
    uint32_t s = seed;
    for (int i = 0; i < 3 * count; ++i) {
        s = s * 1103515245u + 12345u;
        c.push_back(uint8_t(s >> 16));
    }
    return c;
}

// Rows of runs (long and short) and noise, in colours below `colours`.
bytes cut_pixels(int width, int height, int colours, uint32_t seed) {
    bytes p = reader_test::pattern(width, height, colours, 0, 0, seed);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if ((y / 3) % 2 == 0 && (x / (5 + y % 200)) % 2 == 0)
                p[size_t(y) * size_t(width) + size_t(x)] = uint8_t((y * 7 + x / 150) % colours);
    return p;
}

// The default colours of a picture without a palette in a 256-colour mode: the 6 x 6 x 6 cube.
bytes colour_cube() {
    bytes c;
    for (int i = 0; i < 216; ++i)
        for (int level : {i / 36, i / 6 % 6, i % 6})
            c.push_back(uint8_t(42 * level + 21));
    c.resize(768, 0);
    return c;
}

class CutRuns : public picture_runs::PictureRuns {};

struct view_case {
    const char* what;
    int width, height, colours;
    bool palette_file;
    const char* switches;
    int screen_w, screen_h;
};

const view_case view_cases[] = {
    {"256 colours with a palette file", 640, 480, 256, true, "", 640, 480},
    {"100 colours: the palette file's entries cross into its second block", 301, 187, 100, true, "",
     320, 200},
    {"16 colours with a palette file", 200, 150, 16, true, "", 320, 200},
    {"without a palette file: the default colours", 320, 200, 216, false, "", 320, 200},
    {"800 x 600 with /a", 800, 600, 256, true, "/A", 800, 600},
};

TEST_F(CutRuns, TheScreenshotShowsThePixelsEncoded) {
    for (const view_case& c : view_cases) {
        SCOPED_TRACE(c.what);
        bytes pixels = cut_pixels(c.width, c.height, c.colours, uint32_t(c.width));
        write("P.CUT", cut_file(c.width, c.height, pixels));
        fs::remove(folder / "P.PAL");
        bytes colours = colours_of(c.colours, uint32_t(c.colours));
        if (c.palette_file) write("P.PAL", halo_palette(colours, uint32_t(c.colours - 1)));
        rgb_image ref = picture_runs::indexed(c.width, c.height, pixels,
                                              c.palette_file ? colours : colour_cube());

        // ImageMagick reads the file as the fixture meant it: the palette file's colours, or
        // without one each index as its grey level.
        rgb_image im = imagemagick("P.CUT");
        if (c.palette_file) {
            EXPECT_EQ(picture_runs::exact_differences(ref, im), 0u);
        } else {
            bytes grey;
            for (int i = 0; i < 256; ++i)
                grey.insert(grey.end(), 3, uint8_t(i));
            EXPECT_EQ(picture_runs::exact_differences(
                          picture_runs::indexed(c.width, c.height, pixels, grey), im),
                      0u);
        }

        std::vector<std::string> switches;
        if (*c.switches) switches.push_back(c.switches);
        rgb_image shot = view("P.CUT", switches);
        EXPECT_EQ(shot.width, c.screen_w);
        EXPECT_EQ(shot.height, c.screen_h);
        std::string first;
        EXPECT_EQ(picture_runs::differences(ref, shot, &first), 0u) << first;
    }
}

TEST_F(CutRuns, AShortHeaderIsAFileError) {
    for (size_t size : {0, 5}) {
        SCOPED_TRACE(size);
        bytes file = cut_file(4, 2, bytes(8, 1));
        file.resize(size);
        write("P.CUT", file);
        failure f = failing("P.CUT");
        EXPECT_EQ(f.status, 253);
        EXPECT_EQ(f.out, "File error in P.CUT\n");
    }
}

// ---- the reader's passes ---------------------------------------------------------------------

class CutReader : public reader_test::ReaderTest {
  protected:
    void open_cut(const bytes& file) {
        open_picture(file, "PIC.CUT");
        copy_text(entry.current_path, path_size, "PIC.CUT");
    }
    void palette(const bytes& file) { reader_test::write_host_file(folder / "PIC.PAL", file); }

    // The header pass, then the decode pass into a frame of the picture's size.
    int16_t decode(uint16_t width, uint16_t height) {
        EXPECT_GE(read_cut(0, 0, 0), 0);
        hold_buffers();
        make_frame(width, height);
        return read_cut(1, frame_segment, 1);
    }
};

struct palette_case {
    const char* what;
    bytes file;
    uint16_t kind;    // the header pass's result
    uint16_t colours; // in picture_info
    size_t entries;   // palette entries taken from the file
    const char* info;
};

TEST_F(CutReader, ThePaletteFileGivesTheColoursWhenItIsWhole) {
    bytes colours = colours_of(256, 5);
    bytes short_file = halo_palette(colours, 99);
    short_file.resize(512 + 6 * 10 + 3); // 78 entries in the first block, 10 in the second
    bytes cut_header = halo_palette(colours, 1);
    cut_header.resize(39);
    const palette_case cases[] = {
        {"256 colours", halo_palette(colours, 255), 1, 256, 256,
         "Dr. Halo CUT file with a palette file"},
        {"a highest index past the palette's 256 entries", halo_palette(colours, 999), 1, 256, 256,
         "Dr. Halo CUT file with a palette file"},
        {"another signature", halo_palette(colours, 255, "HA"), 0, 256, 0, "Dr. Halo CUT file"},
        {"a header of 39 bytes", cut_header, 0, 256, 0, "Dr. Halo CUT file"},
        {"ending inside its second block", short_file, 0, 100, 88, "Dr. Halo CUT file"},
    };
    for (const palette_case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_program();
        std::memset(picture_info.palette, 0x55, sizeof picture_info.palette);
        palette(c.file);
        open_cut(cut_file(3, 1, {1, 2, 3}));
        EXPECT_EQ(read_cut(0, 0, 0), c.kind);
        EXPECT_EQ(picture_info.palette_kind, c.kind);
        EXPECT_EQ(picture_info.load_palette, 1) << "the default colours are shown too";
        EXPECT_EQ(picture_info.colours, c.colours);
        EXPECT_STREQ(picture_info.info_text, c.info);
        EXPECT_EQ(picture_info.width, 3);
        EXPECT_EQ(picture_info.height, 1);
        EXPECT_EQ(std::memcmp(picture_info.palette, colours.data(), 3 * c.entries), 0);
        if (c.entries < 256) {
            EXPECT_EQ(picture_info.palette[3 * c.entries], 0x55);
        }
    }
}

TEST_F(CutReader, BitsFollowThePaletteFilesColours) {
    const std::pair<uint32_t, uint8_t> cases[] = {{2, 1}, {16, 4}, {128, 7}, {100, 8}, {256, 8}};
    for (auto [colours, bits] : cases) {
        SCOPED_TRACE(colours);
        reset_program();
        palette(halo_palette(colours_of(int(colours), 1), colours - 1));
        open_cut(cut_file(1, 1, {0}));
        EXPECT_EQ(read_cut(0, 0, 0), 1);
        EXPECT_EQ(picture_info.source_desc.bits, bits);
    }
}

TEST_F(CutReader, RowsStopWhereTheFileEnds) {
    bytes pixels = cut_pixels(40, 6, 200, 3);
    bytes file = cut_file(40, 6, pixels);
    bytes two_rows = cut_file(40, 2, bytes(pixels.begin(), pixels.begin() + 80));
    file.resize(two_rows.size());
    open_cut(file);
    EXPECT_EQ(decode(40, 6), 0);
    bytes got = frame();
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.begin() + 80, got.begin()));
    EXPECT_TRUE(std::all_of(got.begin() + 80, got.end(), [](uint8_t b) { return b == 0xEE; }))
        << "no row is drawn after the file's end";
}

TEST_F(CutReader, BytesPastTheRowBufferAreDropped) {
    // 5000 pixels a row: the row buffer keeps 4096 of them, and the next row starts right.
    bytes pixels = cut_pixels(5000, 2, 250, 9);
    open_cut(cut_file(5000, 2, pixels));
    EXPECT_EQ(decode(5000, 2), 0);
    bytes got = frame();
    for (size_t y = 0; y < 2; ++y) {
        EXPECT_TRUE(std::equal(got.begin() + long(y * 5000), got.begin() + long(y * 5000 + 4096),
                               pixels.begin() + long(y * 5000)));
        EXPECT_EQ(got[y * 5000 + 4096], 0xEE);
    }
}

TEST_F(CutReader, EscStopsThePictureAfterTheCurrentRow) {
    bytes pixels = cut_pixels(10, 4, 20, 4);
    open_cut(cut_file(10, 4, pixels));
    pc::keyboard::push(27, 0x01);
    EXPECT_EQ(decode(10, 4), 27);
    bytes got = frame();
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.begin() + 10, got.begin()));
    EXPECT_EQ(got[10], 0xEE);
}

TEST(HaloPaletteName, TheLastNamesExtensionBecomesPal) {
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\PICS\\SHIP.CUT", "C:\\PICS\\SHIP.PAL"},
        {"SHIP.CU", "SHIP.PAL"},
        {"C:\\OLD.DIR\\SHIP", "C:\\OLD.DIR\\SHIP.PAL"},
        {"A:SHIP", "A:SHIP.PAL"},
    };
    for (auto [path, name] : cases) {
        char out[path_size];
        halo_palette_name(out, sizeof out, path);
        EXPECT_STREQ(out, name);
    }
    char small[12];
    halo_palette_name(small, sizeof small, "C:\\ABCDEFGH.CUT");
    EXPECT_STREQ(small, "C:\\ABCD.PAL") << "a name cut short to fit keeps its extension";
}

} // namespace
