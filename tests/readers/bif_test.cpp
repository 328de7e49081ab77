// The BIF reader.  No public tool writes or reads BIF files: the tests build them byte by byte (a
// flag byte, then the rows of grey levels, the 640 x 480 size as all even rows before all odd
// ones), the reference being the grey levels encoded.
#include "picture_runs.h"
#include "reader_fixture.h"

#include "readers/bif.h"

namespace {

namespace fs = std::filesystem;
using picture_runs::bytes;
using test_support::rgb_image;

// Grey levels of a width x height picture: bands, a gradient and noise.
bytes grey_pixels(int width, int height, uint32_t seed) {
    bytes p = reader_test::pattern(width, height, 256, 0, 0, seed);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if ((x / 16 + y / 16) % 3)
                p[size_t(y) * size_t(width) + size_t(x)] = uint8_t(x + 3 * y);
    return p;
}

// The file: the flag byte, then the rows (for 480 rows the even ones first).
bytes bif_file(uint8_t flag, int width, int height, const bytes& pixels) {
    bytes file{flag};
    int step = height == 480 ? 2 : 1;
    for (int first = 0; first < step; ++first)
        for (int y = first; y < height; y += step)
            file.insert(file.end(), pixels.begin() + long(y) * width,
                        pixels.begin() + long(y + 1) * width);
    return file;
}

rgb_image grey_image(int width, int height, const bytes& pixels) {
    bytes ramp;
    for (int i = 0; i < 256; ++i)
        ramp.insert(ramp.end(), 3, uint8_t(i));
    return picture_runs::indexed(width, height, pixels, ramp);
}

class BifRuns : public picture_runs::PictureRuns {};

TEST_F(BifRuns, TheScreenshotShowsTheGreyLevelsEncoded) {
    struct view_case {
        const char* what;
        uint8_t flag;
        int width, height;
    };
    const view_case cases[] = {
        {"flag 0: 640 x 480, the even rows first", 0, 640, 480},
        {"flag 1: 320 x 240", 1, 320, 240},
        {"any flag but 0: 320 x 240", 0x80, 320, 240},
    };
    for (const view_case& c : cases) {
        SCOPED_TRACE(c.what);
        bytes pixels = grey_pixels(c.width, c.height, c.flag + 1u);
        write("P.BIF", bif_file(c.flag, c.width, c.height, pixels));
        rgb_image shot = view("P.BIF");
        EXPECT_EQ(shot.width, 640);
        EXPECT_EQ(shot.height, 480);
        std::string first;
        EXPECT_EQ(picture_runs::differences(grey_image(c.width, c.height, pixels), shot, &first),
                  0u)
            << first;
    }
}

TEST_F(BifRuns, AFileWithoutItsFlagByteIsAFileError) {
    write("P.BIF", {});
    failure f = failing("P.BIF");
    EXPECT_EQ(f.status, 253);
    EXPECT_EQ(f.out, "File error in P.BIF\n");
}

class BifReader : public reader_test::ReaderTest {};

TEST_F(BifReader, TheHeaderPassDescribesAGreyPicture) {
    open_picture({1, 2, 3}, "PIC.BIF");
    EXPECT_EQ(read_bif(0, 0, 0), 1);
    EXPECT_EQ(picture_info.width, 320);
    EXPECT_EQ(picture_info.height, 240);
    EXPECT_EQ(picture_info.colours, 256);
    EXPECT_EQ(picture_info.palette_kind, 1);
    EXPECT_EQ(picture_info.load_palette, 1);
    EXPECT_EQ(picture_info.source_desc.colour_mode, 1);
    EXPECT_EQ(picture_info.source_desc.palette_ref, picture_info.palette);
    EXPECT_STREQ(picture_info.info_text, "gray BIF image");
    for (int i : {0, 1, 128, 255})
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(picture_info.palette[3 * i + c], i);
}

TEST_F(BifReader, EscAfterTheFirstRowLeavesTheOthersUndrawn) {
    bytes pixels = grey_pixels(640, 480, 7);
    open_picture(bif_file(0, 640, 480, pixels), "PIC.BIF");
    ASSERT_EQ(read_bif(0, 0, 0), 1);
    hold_buffers();
    make_frame(640, 480);
    pc::keyboard::push(27, 0x01);
    EXPECT_EQ(read_bif(1, frame_segment, 1), 27);
    bytes got = frame();
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.begin() + 640, got.begin()));
    EXPECT_TRUE(std::all_of(got.begin() + 640, got.end(), [](uint8_t b) { return b == 0xEE; }));
}

} // namespace
