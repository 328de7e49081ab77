// The row-source decode loop with a row fetch of the test: rows in order top-down and
// bottom-up, palette rows translated, 24-bit rows converted to the display's class, a
// quantized true-colour picture drawn through the lookup, ESC and a failing fetch.
#include "reader_fixture.h"

#include "display/screen_palette.h"
#include "readers/decode_loop.h"
#include "truecolour/convert.h"
#include "truecolour/quantize.h"

namespace {

using namespace reader_test;

// The rows the test's row fetch hands out: row i of the file is rows[i].
std::vector<bytes> rows;
int fetches = 0;
int fail_at = -1;         // the fetch of this row answers `fail_result`
int16_t fail_result = -3; // (and leaves the row buffer as it was)

int16_t test_fetch(source_desc_record& s) {
    int i = s.height - s.rows_left;
    ++fetches;
    if (i == fail_at) return fail_result;
    std::copy(rows[size_t(i)].begin(), rows[size_t(i)].end(), s.row_buffer);
    return int16_t(rows[size_t(i)].size());
}

class DecodeLoopTest : public ReaderTest {
  protected:
    void SetUp() override {
        ReaderTest::SetUp();
        register_row_fetch(source_bmp, test_fetch);
        rows.clear();
        fetches = 0;
        fail_at = -1;
        fail_result = -3;
    }
    void TearDown() override {
        register_row_fetch(source_bmp, nullptr);
        ReaderTest::TearDown();
    }

    // A picture of width x height whose rows have `bytes_pp` bytes per pixel.
    void describe(uint16_t width, uint16_t height, uint8_t bytes_pp) {
        picture_info.width = width;
        picture_info.height = height;
        source_desc_record& s = picture_info.source_desc;
        s = source_desc_record{};
        s.width = width;
        s.height = height;
        s.bytes_pp = bytes_pp;
        s.source_kind = source_bmp;
    }

    bytes frame_row(int y) const {
        bytes f = frame();
        size_t n = size_t(frame_w) * frame_b;
        return bytes(f.begin() + long(y * n), f.begin() + long((y + 1) * n));
    }
};

TEST_F(DecodeLoopTest, PaletteRowsTopDownAndBottomUpThroughThePixelMap) {
    for (int step : {1, -1}) {
        SCOPED_TRACE(testing::Message() << "row step " << step);
        rows.clear();
        for (int y = 0; y < 5; ++y)
            rows.push_back(bytes{uint8_t(y), uint8_t(10 + y), uint8_t(20 + y)});
        for (int i = 0; i < 256; ++i)
            pixel_map[i] = uint8_t(255 - i);
        make_frame(3, 5);
        describe(3, 5, 1);
        picture_info.source_desc.row_step = int8_t(step);
        picture_info.source_desc.current_row = step < 0 ? 4 : 0;
        EXPECT_EQ(decode_rows(frame_segment, 1, data_here, fetch_end::negative), 0);
        EXPECT_EQ(fetches, 5);
        for (int y = 0; y < 5; ++y) {
            int file_row = step < 0 ? 4 - y : y;
            bytes want = {uint8_t(255 - file_row), uint8_t(245 - file_row),
                          uint8_t(235 - file_row)};
            EXPECT_EQ(frame_row(y), want) << "screen row " << y;
        }
        fetches = 0;
    }
}

TEST_F(DecodeLoopTest, TrueColourRowsBecomeTheDisplaysClass) {
    // Blue-first 24-bit rows: onto a red-first 24-bit frame the bytes swap; onto a 256-colour
    // frame they become colour-cube indexes, untranslated.
    rows = {bytes{10, 20, 250, 0, 0, 255}, bytes{255, 255, 255, 1, 2, 3}};
    make_frame(2, 2, 0xEE, 3);
    display_state.rgb_order = 1;
    describe(2, 2, 3);
    EXPECT_EQ(decode_rows(frame_segment, 1, data_here, fetch_end::negative), 0);
    EXPECT_EQ(frame_row(0), (bytes{250, 20, 10, 255, 0, 0}));
    EXPECT_EQ(frame_row(1), (bytes{255, 255, 255, 3, 2, 1}));

    for (int i = 0; i < 256; ++i)
        pixel_map[i] = 7;
    make_frame(2, 2);
    describe(2, 2, 3);
    EXPECT_EQ(decode_rows(frame_segment, 1, data_here, fetch_end::negative), 0);
    // (250, 20, 10): levels 5, 0, 0 -> 180; (255, 0, 0) -> 180; white -> 215; (3, 2, 1) -> 0.
    EXPECT_EQ(frame_row(0), (bytes{180, 180}));
    EXPECT_EQ(frame_row(1), (bytes{215, 0}));
}

TEST_F(DecodeLoopTest, AQuantizedPictureIsDrawnThroughTheLookup) {
    // Ten colours whose low three bits are clear: each gets a palette entry of its own.
    const uint8_t colours[10][3] = {{0, 0, 0},     {248, 0, 0},    {0, 248, 0},    {0, 0, 248},
                                    {80, 80, 80},  {200, 8, 64},   {16, 128, 240}, {248, 248, 0},
                                    {96, 32, 160}, {248, 248, 248}};
    for (int y = 0; y < 4; ++y) {
        bytes row;
        for (int x = 0; x < 10; ++x) {
            const uint8_t* c = colours[(x + y) % 10];
            row.insert(row.end(), {c[2], c[1], c[0]}); // blue first
        }
        rows.push_back(row);
    }
    make_frame(10, 4);
    describe(10, 4, 3);
    picture_info.source_desc.colour_mode = 3;
    EXPECT_EQ(decode_rows(frame_segment, 1, data_here, fetch_end::negative), 0);
    EXPECT_EQ(fetches, 8); // once for the quantizer, once for the picture
    bytes f = frame();
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 10; ++x) {
            const uint8_t* c = colours[(x + y) % 10];
            const uint8_t* shown = working_palette + f[size_t(y) * 10 + x] * 3;
            EXPECT_TRUE(std::equal(c, c + 3, shown)) << x << ", " << y;
        }
    EXPECT_EQ(colour_lookup, nullptr); // released at the end
}

TEST_F(DecodeLoopTest, TheQuantizersPassEndsWhereTheDecodePassEnds) {
    // A picture of many rows whose data ends after the first one (a PCX file with 0 bytes a
    // line says so in its header): neither pass reads the rows past the end.
    for (int y = 0; y < 1000; ++y)
        rows.push_back(bytes{uint8_t(y), 0x80, 0x40});
    make_frame(1, 1000);
    describe(1, 1000, 3);
    picture_info.source_desc.colour_mode = 3;
    fail_at = 1;
    fail_result = 0;
    EXPECT_EQ(decode_rows(frame_segment, 1, data_here, fetch_end::not_positive), 0);
    EXPECT_EQ(fetches, 4); // rows 0 and 1, once for the quantizer and once for the picture
}

TEST_F(DecodeLoopTest, EscAndAFailingFetchEndTheLoop) {
    for (int y = 0; y < 6; ++y)
        rows.push_back(bytes(4, uint8_t(y + 1)));
    make_frame(4, 6);
    describe(4, 6, 1);
    pc::keyboard::push(27, 0x01);
    EXPECT_EQ(decode_rows(frame_segment, 1, data_here, fetch_end::negative), 27);
    EXPECT_EQ(fetches, 1);
    EXPECT_EQ(frame_row(0), bytes(4, 1));
    EXPECT_EQ(frame_row(1), bytes(4, 0xEE));

    fetches = 0;
    make_frame(4, 6);
    describe(4, 6, 1);
    fail_at = 3;
    EXPECT_EQ(decode_rows(frame_segment, 1, data_here, fetch_end::negative), -3);
    EXPECT_EQ(fetches, 4);
    EXPECT_EQ(frame_row(2), bytes(4, 3));
    EXPECT_EQ(frame_row(3), bytes(4, 0xEE));
}

TEST_F(DecodeLoopTest, EachReadersEndRuleDecidesWhichFetchResultsEndTheLoop) {
    struct rule_case {
        fetch_end end;
        int16_t fetched; // what the fetch of row 2 answers
        int16_t result;
        int fetches;
        bool row2_drawn; // the row buffer (still row 1) is put as row 2
    };
    const rule_case cases[] = {
        {fetch_end::negative, -3, -3, 3, false},     {fetch_end::negative, 0, 0, 4, true},
        {fetch_end::not_positive, -3, -3, 3, false}, {fetch_end::not_positive, 0, 0, 3, false},
        {fetch_end::not_positive, 1, 0, 4, true},    {fetch_end::never, -3, 0, 4, true},
        {fetch_end::never, 0, 0, 4, true},
    };
    for (const rule_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rule " << int(c.end) << ", fetch " << c.fetched);
        rows.clear();
        for (int y = 0; y < 4; ++y)
            rows.push_back(bytes(3, uint8_t(y + 1)));
        fetches = 0;
        fail_at = 2;
        fail_result = c.fetched;
        make_frame(3, 4);
        describe(3, 4, 1);
        EXPECT_EQ(decode_rows(frame_segment, 1, data_here, c.end), c.result);
        EXPECT_EQ(fetches, c.fetches);
        EXPECT_EQ(frame_row(1), bytes(3, 2));
        EXPECT_EQ(frame_row(2), c.row2_drawn ? bytes(3, 2) : bytes(3, 0xEE));
        EXPECT_EQ(frame_row(3), c.fetches == 4 ? bytes(3, 4) : bytes(3, 0xEE));
    }
}

TEST_F(DecodeLoopTest, TheFileIsPutAtTheDataFirst) {
    bytes data(300);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i);
    open_picture(data);
    rows.push_back(bytes(2, 9));
    make_frame(2, 1);
    describe(2, 1, 1);
    EXPECT_EQ(decode_rows(frame_segment, 1, 128, fetch_end::negative), 0);
    uint8_t b;
    EXPECT_EQ(read_direct(&b, 1), 1);
    EXPECT_EQ(b, 128);
}

} // namespace
