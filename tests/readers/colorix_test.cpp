// The ColoRIX reader: ColoRIX "RIX3" pictures of 256 and 16 colours and EGA Paint screens.  No
// public tool writes or reads them: the tests build the files byte by byte (the 10-byte header,
// the 6-bit palette, the rows or plane rows; the 16 palette register values and four planes),
// the reference being the pixels and colours encoded.
#include "picture_runs.h"
#include "reader_fixture.h"

#include "display/palette.h"
#include "readers/colorix.h"
#include "shell/format.h"
#include "viewing/show_picture.h"

namespace {

namespace fs = std::filesystem;
using picture_runs::bytes;
using picture_runs::ega_colours;
using picture_runs::put16le;
using picture_runs::times4;
using test_support::rgb_image;

// Builds the 10 bytes in front of the palette: 4 of signature, 2 each of width and height (low
// byte first), then the two type bytes. The type bytes are the same for 16 and 256 colours, so a
// test must pick a file name whose extension matches the pixels that follow.
bytes colorix_header(int width, int height) {
    bytes file{'R', 'I', 'X', '3'};
    put16le(file, uint32_t(width));
    put16le(file, uint32_t(height));
    file.push_back(0xAF); // palette type
    file.push_back(0);    // storage type
    return file;
}

// The plane row of plane p of pixels [0, width) of a row: bit p of each pixel, most significant
// bit first, `bytes` bytes.
bytes plane_row(const uint8_t* row, int width, int p, size_t bytes_count) {
    // Bytes beyond the pixels stay 0, and pixels beyond bytes_count are dropped. With width 10 and
    // two bytes, pixel 9 lands in out[1] as 0x80 >> 1 = 0x40.
    bytes out(bytes_count, 0);
    for (int x = 0; x < width && size_t(x) / 8 < bytes_count; ++x)
        if (row[x] >> p & 1) out[size_t(x) / 8] |= uint8_t(0x80 >> (x % 8));
    return out;
}

// A ColoRIX file: 256 colours one byte a pixel, or 16 colours four plane rows a row.
bytes colorix_file(int width, int height, const bytes& palette, const bytes& pixels) {
    bytes file = colorix_header(width, height);
    picture_runs::append(file, palette);
    // The palette length alone chooses the layout: 768 bytes is 256 colours of three bytes, and
    // any other length falls through to plane rows. Callers pass 48 bytes for 16 colours.
    if (palette.size() == 768) {
        picture_runs::append(file, pixels);
        return file;
    }
    // The four plane rows of one picture row stand together, in plane order 0 to 3. width / 8
    // rounds down, so the width must be a multiple of 8 or the last pixels of each row are lost;
    // 40 pixels give 5 bytes a plane.
    for (int y = 0; y < height; ++y)
        for (int p = 0; p < 4; ++p)
            picture_runs::append(
                file, plane_row(&pixels[size_t(y) * size_t(width)], width, p, size_t(width) / 8));
    return file;
}

// An EGA Paint file of a 640-pixel screen: the register values, then planes 0, 2, 1, 3.
bytes ega_paint_file(int height, const bytes& registers, const bytes& pixels) {
    bytes file = registers;
    // Here a whole plane is written before the next one starts, unlike the row-by-row planes of
    // colorix_file. The size is 16 + 4 * 80 * height bytes, so 350 rows give 112016.
    for (int p : {0, 2, 1, 3})
        for (int y = 0; y < height; ++y)
            picture_runs::append(file, plane_row(&pixels[size_t(y) * 640], 640, p, 80));
    return file;
}

bytes sixteen_pixels(int width, int height, uint32_t seed) {
    // Starts from the 16-value pattern and overwrites every other cell of a 9 by 4 checkerboard
    // with runs of equal pixels. Pixel (9, 0) is in an odd cell and becomes (9 / 5 + 0) % 16 = 1.
    // Cells 9 wide and runs of 5 do not line up with the 8 pixels of a plane byte, so bit order
    // mistakes show.
    bytes p = reader_test::pattern(width, height, 16, 0, 0, seed);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if ((x / 9 + y / 4) % 2)
                p[size_t(y) * size_t(width) + size_t(x)] = uint8_t((x / 5 + y) % 16);
    return p;
}

// Sixteen different six-bit values, mostly unequal to their index, so a reader that skipped or
// reordered the registers would give other colours.
const bytes registers = {0x3F, 1, 0x38, 3, 0x14, 5, 2, 7, 0x3A, 0, 0x3C, 0x3B, 4, 0x3D, 0x39, 6};

class ColorixRuns : public picture_runs::PictureRuns {};

struct view_case {
    const char* what;
    const char* name;
    int width, height;
    bool ega_paint;
    int colours; // ColoRIX: 256 or 16
    std::vector<std::string> switches, host;
    // The size expected of the screenshot, which can exceed the picture: a 320 x 200 picture of 16
    // colours is expected on a 640 x 480 screen.
    int screen_w, screen_h;
};

TEST_F(ColorixRuns, TheScreenshotShowsThePixelsEncoded) {
    const view_case cases[] = {
        {"256 colours", "P.SCI", 320, 200, false, 256, {}, {}, 320, 200},
        {"256 colours, 800 x 600 with /a", "P.SCV", 800, 600, false, 256, {"/A"}, {}, 800, 600},
        {"16 colours (SCG) from the 256-colour list",
         "P.SCG",
         640,
         480,
         false,
         16,
         {},
         {},
         640,
         480},
        {"16 colours, SCR of another length than EGA Paint's",
         "P.SCR",
         320,
         200,
         false,
         16,
         {},
         {},
         640,
         480},
        {"16 colours, 1024 x 768: plane rows cross the 64 KB window",
         "P.SCU",
         1024,
         768,
         false,
         16,
         {"/A"},
         {},
         1024,
         768},
        {"EGA Paint 640 x 350 (SCR of 112016 bytes)",
         "P.SCR",
         640,
         350,
         true,
         16,
         {},
         {},
         640,
         480},
        {"EGA Paint 640 x 480 (SCP of 153616 bytes)",
         "P.SCP",
         640,
         480,
         true,
         16,
         {},
         {},
         640,
         480},
    };
    for (const view_case& c : cases) {
        SCOPED_TRACE(c.what);
        bytes pixels = c.colours == 256
                           ? reader_test::pattern(c.width, c.height, 256, 3, 1, uint32_t(c.width))
                           : sixteen_pixels(c.width, c.height, uint32_t(c.height));
        // One row of 3 * colours values below 64, hence 768 or 48 bytes, the length colorix_file
        // goes by. EGA Paint cases leave it unused and take their colours from the registers.
        bytes palette = reader_test::pattern(3 * c.colours, 1, 64, 0, 0, uint32_t(c.colours));
        bytes file = c.ega_paint ? ega_paint_file(c.height, registers, pixels)
                                 : colorix_file(c.width, c.height, palette, pixels);
        // The builder must hit these exact lengths, or the case would no longer exercise the EGA
        // Paint path that the length selects.
        if (c.ega_paint) {
            ASSERT_EQ(file.size(), c.height == 350 ? 112016u : 153616u);
        }
        write(c.name, file);
        // The reference is made from the encoded pixels, never from the reader's output. ColoRIX
        // palette bytes are widened by 4, while register values go through ega_colours.
        rgb_image ref = picture_runs::indexed(
            c.width, c.height, pixels, c.ega_paint ? ega_colours(registers) : times4(palette));
        rgb_image shot = view(c.name, c.switches, c.host);
        EXPECT_EQ(shot.width, c.screen_w);
        EXPECT_EQ(shot.height, c.screen_h);
        std::string first;
        EXPECT_EQ(picture_runs::differences(ref, shot, &first), 0u) << first;
    }
}

TEST_F(ColorixRuns, BadFilesGiveTheirCodeAndMessage) {
    bytes palette(768, 9);
    // A good file of 10 + 768 + 64 = 842 bytes, which the cases below cut short at different
    // points.
    bytes whole = colorix_file(16, 4, palette, bytes(64, 1));
    struct bad_case {
        const char* what;
        const char* name;
        bytes file;
        int status;
        const char* out;
    };
    // A wrong signature gives 254 and its own message; running out of bytes gives 253. The first
    // file is 900 bytes, longer than the good one, so only its signature can be at fault. The
    // 50-byte cut leaves 40 of the 48 palette bytes that the SCG name calls for, and the last case
    // lacks one byte of the fourth row.
    const bad_case cases[] = {
        {"no RIX3", "P.SCI", bytes(900, 'R'), 254, "P.SCI is not a valid SCI file\n"},
        {"a header of 9 bytes", "P.SCI", bytes(whole.begin(), whole.begin() + 9), 253,
         "File error in P.SCI\n"},
        {"a short 256-colour palette", "P.SCI", bytes(whole.begin(), whole.begin() + 700), 253,
         "File error in P.SCI\n"},
        {"a short 16-colour palette", "P.SCG", bytes(whole.begin(), whole.begin() + 50), 253,
         "File error in P.SCG\n"},
        {"a short 256-colour row", "P.SCI", bytes(whole.begin(), whole.end() - 1), 253,
         "File error in P.SCI\n"},
    };
    for (const bad_case& c : cases) {
        SCOPED_TRACE(c.what);
        write(c.name, c.file);
        failure f = failing(c.name);
        EXPECT_EQ(f.status, c.status);
        EXPECT_EQ(f.out, c.out);
        // Several cases share the name P.SCI, so each file is removed before the next case.
        fs::remove(folder / c.name);
    }
}

// ---- the reader's passes ---------------------------------------------------------------------

class ColorixReader : public reader_test::ReaderTest {
  protected:
    void open_colorix(const bytes& file, const char* name) {
        open_picture(file, name);
        pick_format(name);
    }
};

TEST_F(ColorixReader, TheKindFollowsTheWholeExtensionAndTheLength) {
    bytes ega350 = ega_paint_file(350, registers, bytes(640 * 350, 0));
    bytes ega480 = ega_paint_file(480, registers, bytes(640 * 480, 0));
    // 10 + 48 + 8 * 4 * 8 = 314 bytes, far from either EGA Paint length, so the same bytes can be
    // tried under P.SCR and P.SCP.
    bytes rix16 = colorix_file(64, 8, bytes(48, 2), bytes(64 * 8, 3));
    bytes rix256 = colorix_file(64, 8, bytes(768, 2), bytes(64 * 8, 3));
    struct kind_case {
        const char* name;
        const bytes* file;
        const char* info;
        uint16_t width, height, colours;
        int16_t planar;
    };
    // P.SCR and P.SCP appear twice, with only the file length to tell EGA Paint from ColoRIX.
    const kind_case cases[] = {
        {"P.SCR", &ega350, "EGA Paint", 640, 350, 16, 1},
        {"P.SCP", &ega480, "EGA Paint", 640, 480, 16, 1},
        {"P.SCR", &rix16, "ColoRIX", 64, 8, 16, 1},
        {"P.SCP", &rix16, "ColoRIX", 64, 8, 16, 1},
        {"P.SCG", &rix16, "ColoRIX", 64, 8, 16, 1},
        {"P.SCU", &rix16, "ColoRIX", 64, 8, 16, 1},
        {"P.SCI", &rix256, "ColoRIX", 64, 8, 256, 0},
        {"P.SCZ", &rix256, "ColoRIX", 64, 8, 256, 0},
    };
    for (const kind_case& c : cases) {
        SCOPED_TRACE(c.name);
        SCOPED_TRACE(c.info);
        reset_program();
        // Set after the reset and before the read, so that the last check can see a planar picture
        // clear it and a 256-colour one leave it at 1.
        options.color256 = 1;
        open_colorix(*c.file, c.name);
        EXPECT_EQ(read_colorix(0, 0, 0), 1);
        EXPECT_STREQ(picture_info.info_text, c.info);
        EXPECT_EQ(picture_info.width, c.width);
        EXPECT_EQ(picture_info.height, c.height);
        EXPECT_EQ(picture_info.colours, c.colours);
        EXPECT_EQ(picture_info.palette_kind, 1);
        EXPECT_EQ(picture_info.load_palette, 1);
        EXPECT_EQ(planar_source, c.planar);
        EXPECT_EQ(options.color256, !c.planar);
    }
}

TEST_F(ColorixReader, PaletteBytesAreWidenedAndRegisterValuesKept) {
    bytes palette(768, 0);
    palette[0] = 63;
    palette[1] = 1;
    open_colorix(colorix_file(8, 1, palette, bytes(8, 0)), "P.SCI");
    EXPECT_EQ(read_colorix(0, 0, 0), 1);
    // Widening is a plain multiplication by 4: 63 becomes 252, not 255, and 1 becomes 4.
    EXPECT_EQ(picture_info.palette[0], 252);
    EXPECT_EQ(picture_info.palette[1], 4);

    reset_program();
    open_colorix(ega_paint_file(350, registers, bytes(640 * 350, 0)), "P.SCR");
    EXPECT_EQ(read_colorix(0, 0, 0), 1);
    // The 16 raw values stay in ega_registers, while the palette gets the 48 bytes of colour
    // worked out from them.
    EXPECT_EQ(bytes(ega_registers, ega_registers + 16), registers);
    EXPECT_EQ(bytes(picture_info.palette, picture_info.palette + 48), ega_colours(registers));
}

TEST_F(ColorixReader, PlaneRowsMergeIntoAFrame) {
    bytes pixels = sixteen_pixels(40, 6, 1);
    open_colorix(colorix_file(40, 6, bytes(48, 1), pixels), "P.SCG");
    // The information pass must succeed before the picture pass below, so a failure here ends the
    // test. The picture pass returns 0 when it runs to the end.
    ASSERT_EQ(read_colorix(0, 0, 0), 1);
    hold_buffers();
    make_frame(40, 6);
    EXPECT_EQ(read_colorix(1, frame_segment, 1), 0);
    EXPECT_EQ(frame(), pixels);
}

TEST_F(ColorixReader, EgaPaintPlanesMergeInTheirStoredOrder) {
    // Colours using bits 1 and 2 matter here: merging the stored planes as 0, 1, 2, 3 would turn
    // colour 2 into 4.
    bytes pixels = sixteen_pixels(640, 350, 2);
    open_colorix(ega_paint_file(350, registers, pixels), "P.SCR");
    ASSERT_EQ(read_colorix(0, 0, 0), 1);
    hold_buffers();
    make_frame(640, 350);
    EXPECT_EQ(read_colorix(1, frame_segment, 1), 0);
    EXPECT_EQ(frame(), pixels);
}

TEST_F(ColorixReader, EscStopsThePicture) {
    bytes pixels = reader_test::pattern(16, 3, 256, 0, 0, 4);
    open_colorix(colorix_file(16, 3, bytes(768, 1), pixels), "P.SCI");
    ASSERT_EQ(read_colorix(0, 0, 0), 1);
    hold_buffers();
    make_frame(16, 3);
    // The key is waiting before the picture pass starts, yet the first row is still delivered; the
    // pass then returns 27, the code of Esc.
    pc::keyboard::push(27, 0x01);
    EXPECT_EQ(read_colorix(1, frame_segment, 1), 27);
    bytes got = frame();
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.begin() + 16, got.begin()));
    // Pixel 16 is the first of the second row, and 0xEE there shows that the reader stopped before
    // writing it.
    EXPECT_EQ(got[16], 0xEE);
}

} // namespace
