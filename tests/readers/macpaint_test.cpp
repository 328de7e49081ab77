// The MacPaint reader: files written by Netpbm's pbmtomacp, with and without a MacBinary header,
// shown as a user starts the viewer (/x0 /y0 /z FILE.MAC) and compared with macptopbm's decode;
// files built byte by byte for a run that crosses a row's end, a MacBinary name length of 0, and
// short files.
#include "picture_reference.h"

#include "readers/macpaint.h"
#include "readers/macpaint_records.h"
#include "shell/messages.h"

#include <cstring>
#include <string>

namespace {

using namespace gif_view;
using picture_reference::mismatches;
using picture_reference::pnm_output;

class MacPaintTest : public GifViewTest {
  protected:
    int16_t show(const bytes& file) {
        start_machine();
        reset_all();
        shell_test::write_host_file(folder / "P.MAC", file);
        return view({"/X0", "/Y0", "/Z"}, "P.MAC");
    }

    // The header pass alone: its result, and where it left the file.
    int16_t header(const bytes& file, int32_t* data = nullptr) {
        shell_test::write_host_file(folder / "H.MAC", file);
        picture_file = open_file("H.MAC", 0);
        EXPECT_NE(picture_file, 0);
        int16_t result = read_macpaint(0, 0, 0);
        if (data) *data = seek_direct(0, 1);
        release_work(work_picture_file);
        return result;
    }
};

// A MacBinary header for a file of `data` bytes named "P".
bytes macbinary(size_t data) {
    bytes h(macbinary_size, 0);
    h[1] = 1;
    h[2] = 'P';
    std::memcpy(&h[65], "PNTGMPNT", 8);
    for (int b = 0; b < 4; ++b)
        h[83 + b] = uint8_t(data >> (24 - 8 * b));
    return h;
}

TEST_F(MacPaintTest, WithAndWithoutMacBinaryTheScreenShowsWhatMacptopbmDecodes) {
    make("convert-im6.q16 -seed 31 -size 576x720 plasma:fractal -monochrome pbm:- | pbmtomacp > "
         "A.MAC");
    bytes plain = shell_test::read_host_file(folder / "A.MAC");
    rgb_image ref = pnm_output(folder, "macptopbm A.MAC 2>/dev/null");
    ASSERT_EQ(ref.width, 576);
    ASSERT_EQ(ref.height, 720);
    bytes wrapped = macbinary(plain.size());
    wrapped.insert(wrapped.end(), plain.begin(), plain.end());
    for (const bytes* file : {&plain, &wrapped}) {
        SCOPED_TRACE(file == &plain ? "plain" : "MacBinary");
        EXPECT_EQ(show(*file), 0);
        pc::vga::screen_image s = screen();
        std::string first;
        EXPECT_EQ(
            mismatches(test_support::top_left(ref, int(s.width), int(s.height)), s, 6, 0, &first),
            0u)
            << first;
        EXPECT_STREQ(picture_info.info_text, "MacIntosh B&W file");
    }
}

TEST_F(MacPaintTest, TheHeaderPassFindsTheData) {
    int32_t data = 0;
    EXPECT_EQ(header(macbinary(600), &data), 0);
    EXPECT_EQ(data, macbinary_size + macpaint_header_size);
    bytes no_name = macbinary(600);
    no_name[1] = 0; // a name length of 0: no MacBinary header
    EXPECT_EQ(header(no_name, &data), 0);
    EXPECT_EQ(data, macpaint_header_size);
    EXPECT_EQ(picture_info.width, macpaint_width);
    EXPECT_EQ(picture_info.height, macpaint_height);
    EXPECT_EQ(picture_info.colours, 2);
    EXPECT_EQ(header(bytes(127, 0)), result_file_error);
}

TEST_F(MacPaintTest, ARunGoesOnIntoTheNextRowAndShortDataShowsItsRows) {
    // Row 0 and the first 56 bytes of row 1 black in one run of 128 bytes; then white runs.
    bytes file(macpaint_header_size, 0);
    file.insert(file.end(), {0x81, 0xFF});
    for (int i = 0; i < 8; ++i)
        file.insert(file.end(), {0x81, 0x00});
    EXPECT_EQ(show(file), 0);
    pc::vga::screen_image s = screen();
    auto pixel = [&](int x, int y) { return s.pixels[size_t(y) * s.width + x] & 0xFFFFFF; };
    EXPECT_EQ(pixel(0, 0), 0u);
    EXPECT_EQ(pixel(575, 0), 0u);
    EXPECT_EQ(pixel(447, 1), 0u);
    EXPECT_EQ(pixel(448, 1), 0xFFFFFFu);
    EXPECT_EQ(pixel(575, 13), 0xFFFFFFu);
    EXPECT_EQ(pixel(0, 16), 0u); // past the data: not drawn
}

} // namespace
