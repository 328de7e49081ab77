// The SSTV reader.  No public tool writes or reads SSTV frames: the tests build them byte by byte
// (240 rows of 256 pixels, red, green, blue of 0-63 each, no header), the reference being the
// colours encoded, widened to 8 bits (times 4).
#include "picture_runs.h"
#include "reader_fixture.h"

#include "readers/sstv.h"

namespace {

namespace fs = std::filesystem;
using picture_runs::bytes;
using test_support::rgb_image;

// A frame of `colours` different colours, each component an even 6-bit value (so that its
// 8-bit form is a multiple of 8, which the quantizer's 15-bit colours keep exactly).
bytes sstv_frame(int colours, uint32_t seed) {
    // One row of 3 * colours pseudo-random values below 32, read as red, green, blue triples.
    // Doubling gives even values from 0 to 62, so 31 becomes 62 in the file and 248 once widened.
    // The same count and seed give the same frame.
    bytes palette = reader_test::pattern(3 * colours, 1, 32, 0, 0, seed);
    for (uint8_t& v : palette)
        v = uint8_t(2 * v);
    bytes pixels = reader_test::pattern(256, 240, colours, 1, 2, seed);
    bytes frame;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 256; ++x) {
            // Tiles of 32 x 24 pixels alternate between two diagonal ramps, (x + 2y + seed) and
            // (7x + y), both modulo the colour count. With 200 colours and seed 200, x = 33 in row
            // 0 lies in an odd tile and takes entry 233 % 200 = 33, while x = 10 lies in an even
            // one and takes entry 70.
            uint8_t p = (x / 32 + y / 24) % 2 ? pixels[size_t(y) * 256 + size_t(x)]
                                              : uint8_t((x * 7 + y) % colours);
            frame.insert(frame.end(), palette.begin() + 3 * p, palette.begin() + 3 * p + 3);
        }
    return frame;
}

rgb_image sstv_image(const bytes& frame) {
    rgb_image img{256, 240, {}};
    // The bound leaves out a trailing partial triple, so a frame cut inside a pixel is not read
    // past its end.
    for (size_t i = 0; i + 2 < frame.size(); i += 3)
        img.push(picture_runs::rgb(uint8_t(frame[i] * 4), uint8_t(frame[i + 1] * 4),
                                   uint8_t(frame[i + 2] * 4)));
    return img;
}

class SstvRuns : public picture_runs::PictureRuns {};

TEST_F(SstvRuns, TheScreenshotShowsTheColoursEncoded) {
    struct view_case {
        const char* what;
        int colours;
        std::vector<std::string> switches, host;
        uint32_t precision;
        int screen_h;
    };
    const view_case cases[] = {
        {"a 256-colour mode (/m3) through the quantizer",
         200,
         {"/M3"},
         {},
         picture_runs::dac_precision,
         400},
        {"the shipped board's 15-bit hi-colour mode",
         4000,
         {},
         {},
         picture_runs::hi15_precision,
         480},
        {"VESA: a 24-bit mode", 4000, {}, {"--machine", "vesa"}, 0xFFFFFF, 480},
    };
    for (const view_case& c : cases) {
        SCOPED_TRACE(c.what);
        bytes file = sstv_frame(c.colours, uint32_t(c.colours));
        write("P.HRZ", file);
        // A failed run gives an empty image, which the width check below reports.
        rgb_image shot = view("P.HRZ", c.switches, c.host);
        EXPECT_EQ(shot.width, 640);
        EXPECT_EQ(shot.height, c.screen_h);
        std::string first;
        EXPECT_EQ(picture_runs::differences(sstv_image(file), shot, &first, c.precision), 0u)
            << first;
    }
}

class SstvReader : public reader_test::ReaderTest {};

TEST_F(SstvReader, SixBitSamplesBecomeEightBitOnes) {
    bytes file(256 * 240 * 3, 0);
    file[0] = 63;
    file[1] = 0;
    file[2] = 32;
    open_picture(file, "PIC.HRZ");
    // The header pass runs before the buffers are held; here they are taken just for the decode
    // pass.
    EXPECT_EQ(read_sstv(0, 0, 0), 0);
    EXPECT_STREQ(picture_info.info_text, "SSTV 24");
    EXPECT_EQ(picture_info.width, 256);
    EXPECT_EQ(picture_info.height, 240);
    EXPECT_EQ(picture_info.source_desc.bytes_pp, 3);
    hold_buffers();
    // Three bytes a pixel let the test read the widened samples back directly: 63 gives 252 and 32
    // gives 128.
    make_frame(256, 240, 0xEE, 3);
    display_state.rgb_order = 1; // the frame keeps red, green, blue
    EXPECT_EQ(read_sstv(1, frame_segment, 1), 0);
    bytes got = frame();
    EXPECT_EQ(bytes(got.begin(), got.begin() + 6), bytes({252, 0, 128, 0, 0, 0}));
}

TEST_F(SstvReader, EscStopsTheFrameAfterTheCurrentRow) {
    bytes file = sstv_frame(50, 3);
    open_picture(file, "PIC.HRZ");
    ASSERT_EQ(read_sstv(0, 0, 0), 0);
    hold_buffers();
    make_frame(256, 240, 0xEE, 3);
    display_state.rgb_order = 1;
    // The key is queued before decoding starts, so it is already waiting during the first row.
    pc::keyboard::push(27, 0x01);
    EXPECT_EQ(read_sstv(1, frame_segment, 1), 27);
    bytes got = frame();
    EXPECT_EQ(got[0], uint8_t(file[0] * 4));
    // Row 0 fills 256 * 3 = 768 bytes. The fill EE (238) is no multiple of 8, so no sample of this
    // frame could pass for an untouched byte.
    EXPECT_TRUE(std::all_of(got.begin() + 768, got.end(), [](uint8_t b) { return b == 0xEE; }));
}

TEST_F(SstvReader, AShortFileEndsWithoutHarm) {
    bytes file = sstv_frame(50, 4);
    // Two whole rows and 100 bytes of the third; the test compares just the whole rows and expects
    // status 0 from both passes.
    file.resize(768 * 2 + 100);
    open_picture(file, "PIC.HRZ");
    ASSERT_EQ(read_sstv(0, 0, 0), 0);
    hold_buffers();
    make_frame(256, 240, 0xEE, 3);
    display_state.rgb_order = 1;
    EXPECT_EQ(read_sstv(1, frame_segment, 1), 0);
    bytes got = frame();
    for (size_t i = 0; i < 768 * 2; ++i)
        ASSERT_EQ(got[i], uint8_t(file[i] * 4)) << i;
}

} // namespace
