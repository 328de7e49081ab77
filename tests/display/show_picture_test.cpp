// The picture-showing entry with a reader of the test in the format table: the mode set only
// when the BIOS words change, placement (centring, given margins, planar rounding, double size,
// scaling), the modes of showing (information, frames, next and previous entry), the start of
// the output, and what is released on every end.
#include "picture_fixture.h"

#include "display/graphics_text.h"
#include "platform/vga/vga.h"
#include "readers/input.h"
#include "readers/lzw.h"
#include "shell/dos_calls.h"

#include <vector>

namespace {

using namespace picture_test;

// Rows of format_table. The name's extension leads show_picture to them, so they must match the
// order of that table.
constexpr size_t bmp_row = 11;
constexpr size_t gif_row = 0;

// The picture the test reader describes, and what the reader saw.
struct test_picture {
    // The fields down to dirty are set by a test before it calls show_picture; the rest are filled
    // in by test_reader for the checks afterwards.
    uint16_t width = 400; // normal choice: 640 x 480
    uint16_t height = 300;
    uint16_t colours = 256;
    uint8_t bytes_pp = 1;
    // With 1 the showing goes on to the decode pass; a negative value ends it and becomes the
    // result.
    int16_t header_result = 1;
    int16_t decode_result = 0;
    int16_t planar = 0;
    uint8_t seed = 0;  // shifts the pixel values
    int16_t dirty = 0; // writes a byte into video memory before the output starts
    int header_calls = 0;
    int decode_calls = 0;
    uint16_t destination = 0;
    int16_t to_memory = 0;
    int16_t left = 0; // the placement as the decode pass finds it
    int16_t top = 0;
    uint16_t shown_w = 0, shown_h = 0;
    uint16_t picture_w = 0;
    uint8_t first_bytes[4] = {};
    bool input_buffer_held = false;
};

// Global because the format table holds a plain function, which has no other way to reach the
// test's settings. prepare() puts it back to the defaults.
test_picture pic;

uint8_t value(uint16_t x, uint16_t y) {
    uint16_t range = pic.colours <= 16 ? 15 : 200;
    // The result runs from 1 to 15 or from 1 to 200 and is never 0, so a 0 on the screen means
    // cleared background and not picture. Pixel (5, 7) with seed 0 is 13.
    return uint8_t(1 + (x + y + pic.seed) % range);
}

int16_t test_reader(int16_t pass, uint16_t destination, int16_t to_memory) {
    // Pass 0 describes the picture and any other pass decodes it. show_picture chooses the mode
    // and the placement between the two, from what is set here.
    if (pass == 0) {
        ++pic.header_calls;
        read_file(picture_file, line_buffer, 4);
        std::memcpy(pic.first_bytes, line_buffer, 4);
        picture_info.width = pic.width;
        picture_info.height = pic.height;
        picture_info.colours = pic.colours;
        for (int i = 0; i < 256; ++i) {
            picture_info.palette[i * 3 + 0] = uint8_t(i);
            picture_info.palette[i * 3 + 1] = uint8_t(255 - i);
            picture_info.palette[i * 3 + 2] = uint8_t(i / 2);
        }
        picture_info.palette_kind = 1;
        picture_info.load_palette = 1;
        picture_info.source_desc.bytes_pp = pic.bytes_pp;
        planar_source = pic.planar;
        return pic.header_result;
    }
    ++pic.decode_calls;
    pic.destination = destination;
    pic.to_memory = to_memory;
    // Noted at the start of the decode pass, because the tests are after the values that hold
    // while the rows are drawn.
    pic.left = display_state.left;
    pic.top = display_state.top;
    pic.shown_w = display_state.shown_w;
    pic.shown_h = display_state.shown_h;
    pic.picture_w = picture_info.width;
    pic.input_buffer_held = input_buffer != nullptr;
    // Written before start_output, so the byte is gone at the end only if the start of the output
    // clears it.
    if (pic.dirty) pc::vga::card().vram[600 * 640 + 5] = 0xEE;
    start_output(to_memory);
    for (uint16_t y = 0; y < pic.height; ++y) {
        for (uint16_t x = 0; x < pic.width; ++x)
            line_buffer[x] = value(x, y);
        // Rows and columns count from the picture's own corner; put_line adds the margins. A row
        // has to be in line_buffer before the call.
        put_line(destination, 0, y, to_memory, pic.width, 1);
    }
    return pic.decode_result;
}

uint8_t planar_pixel(uint16_t x, uint16_t y) {
    uint8_t v = 0;
    // Counts on 80 bytes a line, so it suits planar modes 640 pixels wide.
    for (int p = 0; p < 4; ++p)
        if (pc::vga::plane_byte(uint32_t(y) * 80 + x / 8, p) & (0x80 >> (x % 8)))
            v = uint8_t(v | 1 << p);
    return v;
}

uint8_t screen_pixel(uint16_t x, uint16_t y) {
    // Reads video memory by its full address without the bank window, so checking a pixel leaves
    // the bank state alone. It holds for modes with one byte a pixel.
    return vram()[uint32_t(y) * display_state.line_bytes + x];
}

class Show : public PictureTest {
  protected:
    void SetUp() override {
        // The base class has to run first: prepare() writes files and hooks an interrupt of the
        // machine it sets up.
        PictureTest::SetUp();
        prepare();
    }

    // The test reader for BMP names, the file, and the count of BIOS mode sets.
    void prepare() {
        pic = test_picture{};
        format_table[bmp_row].reader = test_reader;
        format_table[gif_row].reader = test_reader;
        write_file("PIC.BMP");
        write_file("PIC.GIF");
        mode_sets = 0;
        // The old vector is kept so that the hook can pass every call on. The BIOS still does its
        // work, and calls that set a mode are merely counted.
        pc::far_ptr bios = pc::get_vector(0x10);
        // The hook holds a pointer to this fixture's counter, so it must not be called once the
        // fixture is gone.
        int* count = &mode_sets;
        pc::set_vector(0x10, pc::install_routine([bios, count](pc::regs& r) {
                           if (r.ah() == 0x00 || r.ax == 0x10F0) ++*count;
                           pc::call_far(bios, r);
                       }));
    }

    void restart() {
        // A test that changes mode_block does so before this call, so that the machine starts with
        // the new entry. Settings in pic belong after it, since prepare() resets them.
        start_machine();
        prepare();
    }

    // Nothing of the showing is held any more.
    void expect_released() {
        // Checked after failures as well as successes: the file is closed, both buffers are freed
        // and drawing points at the screen segment again.
        EXPECT_EQ(picture_file, 0);
        EXPECT_EQ(input_buffer, nullptr);
        EXPECT_EQ(lzw_tables, nullptr);
        EXPECT_EQ(display.frame_segment, 0xA000);
    }

    int mode_sets = 0;
};

TEST_F(Show, HeaderThenDecodeOnTheScreen) {
    pic.width = 640;
    pic.height = 480;
    // The second argument chooses the kind of showing: 0 shows, 1 prepares a frame, 2 shows that
    // frame, 3 gives information, 4 and 5 take the next and the previous entry.
    EXPECT_EQ(show_picture("PIC.BMP", 0, 0), 0);
    EXPECT_EQ(pic.header_calls, 1);
    EXPECT_EQ(pic.decode_calls, 1);
    EXPECT_EQ(pic.first_bytes[3], 3); // the file was open at offset 0
    EXPECT_EQ(pic.destination, 0xA000);
    EXPECT_EQ(pic.to_memory, 0);
    EXPECT_TRUE(pic.input_buffer_held);
    EXPECT_EQ(format_index, 11);
    EXPECT_STREQ(entry.current_path, "PIC.BMP");
    EXPECT_EQ(display.entry, &mode_block.modes256[3]);
    EXPECT_EQ(display.last_ax, 0x2E);
    // The corners and a pixel further in lie in different banks: (639, 479) is byte 307199.
    for (auto [x, y] : {std::pair{0, 0}, {639, 0}, {17, 300}, {639, 479}})
        EXPECT_EQ(screen_pixel(uint16_t(x), uint16_t(y)), value(uint16_t(x), uint16_t(y)));
    expect_released();
}

TEST_F(Show, ModeSetOnlyWhenTheBiosWordsChange) {
    pic.width = 640;
    pic.height = 480;
    ASSERT_EQ(show_picture("PIC.BMP", 0, 0), 0);
    EXPECT_EQ(mode_sets, 1);

    // The same mode: only the screen is cleared.
    pic.width = 400;
    pic.height = 300;
    // The new seed tells the pictures apart: the first one left 11 at (120, 90), and the second
    // puts 8 there.
    pic.seed = 7;
    ASSERT_EQ(show_picture("PIC.BMP", 0, 0), 0);
    EXPECT_EQ(mode_sets, 1);
    // The first picture had a 1 here, so a 0 proves that the screen was cleared without a mode
    // set.
    EXPECT_EQ(screen_pixel(0, 0), 0);
    EXPECT_EQ(screen_pixel(120, 90), value(0, 0));

    // A 320 x 200 picture takes mode 13h.
    pic.width = 320;
    pic.height = 200;
    ASSERT_EQ(show_picture("PIC.BMP", 0, 0), 0);
    EXPECT_EQ(mode_sets, 2);
    EXPECT_EQ(display.last_ax, 0x13);
    EXPECT_EQ(screen_pixel(5, 9), value(5, 9));
}

TEST_F(Show, CentredAndGivenMargins) {
    ASSERT_EQ(show_picture("PIC.BMP", 0, 0), 0);
    // (640 - 400) / 2 is 120 and (480 - 300) / 2 is 90. Column 520 below is the first one to the
    // right of the picture.
    EXPECT_EQ(pic.left, 120);
    EXPECT_EQ(pic.top, 90);
    EXPECT_EQ(screen_pixel(125, 97), value(5, 7));
    EXPECT_EQ(screen_pixel(119, 90), 0);
    EXPECT_EQ(screen_pixel(520, 90), 0);
    EXPECT_EQ(screen_pixel(120, 89), 0);

    options.x_margin_set = options.y_margin_set = 1;
    options.x_margin = 10;
    options.y_margin = 20;
    ASSERT_EQ(show_picture("PIC.BMP", 0, 0), 0);
    EXPECT_EQ(pic.left, 10);
    EXPECT_EQ(pic.top, 20);
    EXPECT_EQ(screen_pixel(10, 20), value(0, 0));
    EXPECT_EQ(screen_pixel(9, 20), 0);
    EXPECT_EQ(options.x_margin, 10); // the given margins are put back
    EXPECT_EQ(options.y_margin, 20);
}

TEST_F(Show, PlanarMarginsRoundDownToAByte) {
    options.color256 = 0; // 640 x 480 x 16, planar
    pic.colours = 16;
    pic.width = 404;
    ASSERT_EQ(show_picture("PIC.BMP", 0, 0), 0);
    EXPECT_EQ(display_state.kind, 0);
    EXPECT_EQ(pic.left, 112); // 118 rounded down
    EXPECT_EQ(pic.top, 90);

    options.x_margin_set = options.y_margin_set = 1;
    options.x_margin = 13;
    options.y_margin = 4;
    ASSERT_EQ(show_picture("PIC.BMP", 0, 0), 0);
    // 13 goes down to 8, the start of a byte, so picture pixel 0 falls on a byte's top bit.
    EXPECT_EQ(pic.left, 8);
    EXPECT_EQ(planar_pixel(8, 4), value(0, 0));
    EXPECT_EQ(planar_pixel(7, 4), 0);
    EXPECT_EQ(planar_pixel(8 + 403, 4 + 299), value(403, 299));
}

TEST_F(Show, DoubleSize) {
    display.double_size = 1;
    pic.width = 330; // more than half of 640: cleared
    ASSERT_EQ(show_picture("PIC.BMP", 0, 0), 0);
    EXPECT_EQ(display.double_size, 0);
    EXPECT_EQ(pic.picture_w, 330);

    // Set again because the showing before it turned it off.
    display.double_size = 1;
    pic.width = 300;
    ASSERT_EQ(show_picture("PIC.BMP", 0, 0), 0);
    EXPECT_EQ(display.double_size, 1);
    EXPECT_EQ(pic.picture_w, 600);
    EXPECT_EQ(pic.shown_w, 600);
    EXPECT_EQ(pic.left, 10); // (640 - 600) / 2, halved
}

TEST_F(Show, ScaledToTheScreen) {
    options.resize = 1;
    pic.width = 1280;
    pic.height = 960;
    ASSERT_EQ(show_picture("PIC.BMP", 0, 0), 0);
    EXPECT_EQ(pic.shown_w, 640);
    EXPECT_EQ(pic.shown_h, 480);
    EXPECT_EQ(display_state.rows_held, 480);
    EXPECT_EQ(pic.left, 0);
    EXPECT_EQ(pic.top, 0);
    EXPECT_EQ(display.scaling, 0); // off again at the end
    // At half size the columns kept are those where the running sum reaches a whole, 1, 3, 5 and
    // so on, so column 10 comes from 21. The rows kept are the even ones, so row 100 comes from
    // 200.
    EXPECT_EQ(screen_pixel(0, 0), value(1, 0));
    EXPECT_EQ(screen_pixel(10, 100), value(21, 200));
}

TEST_F(Show, InformationOnly) {
    pic.width = 640;
    pic.height = 480;
    EXPECT_EQ(show_picture("PIC.BMP", 3, 0), 256); // the colour mapping's result
    EXPECT_EQ(pic.decode_calls, 0);
    EXPECT_EQ(mode_sets, 0);
    // The entry is chosen although no mode is set.
    EXPECT_EQ(display.entry, &mode_block.modes256[3]);
    expect_released();
}

TEST_F(Show, NextAndPreviousEntry) {
    pic.width = 640;
    pic.height = 480;
    ASSERT_EQ(show_picture("PIC.BMP", 0, 0), 0);
    EXPECT_EQ(show_picture("PIC.BMP", 4, 0), 0);
    EXPECT_EQ(display.entry, &mode_block.modes256[4]);
    EXPECT_EQ(display.last_ax, 0x30);
    EXPECT_EQ(pic.decode_calls, 2);
    EXPECT_EQ(show_picture("PIC.BMP", 5, 0), 0);
    // The first step back goes from entry 4 to 3, the second to 2. With the two showings before
    // them that makes four mode sets.
    EXPECT_EQ(show_picture("PIC.BMP", 5, 0), 0);
    EXPECT_EQ(display.entry, &mode_block.modes256[2]);
    EXPECT_EQ(display.last_ax, 0x2F);
    EXPECT_EQ(pic.decode_calls, 4);
    EXPECT_EQ(mode_sets, 4);
}

TEST_F(Show, NextEntryPastTheLastKeepsTheScreen) {
    options.auto_res = 1;
    pic.width = 1024;
    pic.height = 768;
    ASSERT_EQ(show_picture("PIC.BMP", 0, 0), 0);
    ASSERT_EQ(display.entry, &mode_block.modes256[5]);
    pc::zeroed_bytes screen = vram();
    // With another seed a redraw would change the pixels, so the comparison of the screen below
    // cannot pass by chance.
    pic.seed = 3;
    EXPECT_EQ(show_picture("PIC.BMP", 4, 0), 256); // the colour mapping's result
    EXPECT_EQ(pic.decode_calls, 1);
    EXPECT_EQ(mode_sets, 1);
    EXPECT_EQ(display.entry, &mode_block.modes256[5]);
    EXPECT_TRUE(vram() == screen);
    expect_released();
}

TEST_F(Show, PreparedFrameThenShown) {
    ASSERT_EQ(show_picture("PIC.BMP", 1, 0), 0);
    EXPECT_EQ(pic.to_memory, 1);
    // A segment below A000h is ordinary memory and not the video window.
    EXPECT_LT(pic.destination, 0xA000);
    EXPECT_EQ(display.frame_segment, pic.destination);
    EXPECT_EQ(mode_sets, 0);
    // The frame holds the bare picture, 400 bytes a row without margins. They come in when mode 2
    // copies it to the screen.
    EXPECT_EQ(pc::peek8(pc::linear(pic.destination, 0) + 400 * 3 + 4), value(4, 3));
    EXPECT_EQ(pc::peek8(pc::linear(pic.destination, 0) + 400 * 300 - 1), value(399, 299));

    ASSERT_EQ(show_picture("PIC.BMP", 2, 0), 0);
    // The count is still 1: the frame is shown without decoding the file again.
    EXPECT_EQ(pic.decode_calls, 1);
    EXPECT_EQ(mode_sets, 1);
    EXPECT_EQ(screen_pixel(120 + 4, 90 + 3), value(4, 3));
    EXPECT_EQ(screen_pixel(120 + 399, 90 + 299), value(399, 299));
    EXPECT_EQ(screen_pixel(119, 90), 0);
    EXPECT_EQ(pc::vga::card().dac[5 * 3 + 1], (255 - 5) / 4); // the working palette is loaded
    expect_released();
}

TEST_F(Show, Automatic16ColoursForOnePicture) {
    // A 16-colour entry 1024 rows high gives the 900-row picture a mode that holds it.
    mode_block.modes16[4] = mode(0, 1, 0x0039, 0, 1024, 1024, 16, 128, 0, 4);
    restart();
    options.auto_res = 1;
    pic.width = 640;
    pic.height = 900;
    ASSERT_EQ(show_picture("PIC.BMP", 0, 0), 0);
    EXPECT_EQ(display_state.kind, 0);
    EXPECT_EQ(display_state.screen_h, 1024);
    EXPECT_EQ(options.color256, 0);

    // The switch to 16 colours lasts for one picture: this one fits a 256-colour mode, and the
    // option has to be back at 1.
    pic.height = 480;
    ASSERT_EQ(show_picture("PIC.BMP", 0, 0), 0);
    EXPECT_EQ(options.color256, 1);
    EXPECT_EQ(display.auto16, 0);
    EXPECT_EQ(display_state.kind, 1);
    EXPECT_EQ(display_state.screen_h, 480);
}

TEST_F(Show, OutputStartSavesLoadsAndClearsBesideATallPicture) {
    pic.width = 100;
    pic.height = 1000;
    pic.dirty = 1;
    ASSERT_EQ(show_picture("PIC.BMP", 0, 0), 0);
    // The picture covers columns 270 to 369, so column 5 is not overwritten by it and can only
    // have been cleared.
    EXPECT_EQ(vram()[600 * 640 + 5], 0);
    EXPECT_EQ(screen_pixel(270, 600), value(0, 600));
    EXPECT_EQ(0, std::memcmp(saved_palette, working_palette, sizeof saved_palette));
    // The DAC holds six bits a colour, so the 8-bit palette values arrive divided by 4: 200
    // becomes 50 and 55 becomes 13.
    EXPECT_EQ(pc::vga::card().dac[200 * 3 + 0], 200 / 4);
    EXPECT_EQ(pc::vga::card().dac[200 * 3 + 1], 55 / 4);
}

int count_in_name_row(uint8_t colour) {
    int n = 0;
    // The last 16 rows of a 480-row screen. The 400 x 300 picture ends at row 389 and its colours
    // stop at 200, so a bright pixel here belongs to the name.
    for (uint16_t y = 464; y < 480; ++y)
        for (uint16_t x = 0; x < 640; ++x)
            n += screen_pixel(x, y) == colour;
    return n;
}

TEST_F(Show, NameOnTheBottomRow) {
    ASSERT_EQ(show_picture("PIC.BMP", 0, 0), 0);
    uint8_t bright = display.text_bright;
    EXPECT_EQ(bright, 255); // the brightest entry of the picture's palette
    int drawn = count_in_name_row(bright);
    EXPECT_GT(drawn, 0);
    // Only within the cells of "PIC.BMP": columns 36-42 of row 29.
    for (uint16_t y = 464; y < 480; ++y) {
        // Seven characters centred in 80 columns start at column 36, pixel 288, and end before
        // pixel 344. These are the pixels just outside on both sides.
        EXPECT_NE(screen_pixel(287, y), bright);
        EXPECT_NE(screen_pixel(344, y), bright);
    }

    options.hide_name = 1;
    ASSERT_EQ(show_picture("PIC.BMP", 0, 0), 0);
    EXPECT_EQ(count_in_name_row(bright), 0);
}

// ---- ends with an error ---------------------------------------------------------------------

TEST_F(Show, FileThatCannotBeOpened) {
    EXPECT_EQ(show_picture("NONE.BMP", 0, 0), -1);
    EXPECT_EQ(pic.header_calls, 0);
    expect_released();
}

TEST_F(Show, ReaderErrorsReleaseEverything) {
    // Measured before the first failure and compared after the last, so a block leaked by one of
    // the three ends is noticed.
    size_t heap = pc::near_heap_available();
    pic.header_result = -3;
    EXPECT_EQ(show_picture("PIC.BMP", 0, 0), -3);
    EXPECT_EQ(pic.decode_calls, 0);
    expect_released();

    pic.header_result = 1;
    pic.decode_result = -3;
    EXPECT_EQ(show_picture("PIC.BMP", 1, 0), -3); // the frame goes too
    EXPECT_EQ(pic.decode_calls, 1);
    expect_released();

    // A positive decode result is handed back as it is, and everything is released just as after
    // an error.
    pic.decode_result = 27;
    EXPECT_EQ(show_picture("PIC.BMP", 0, 0), 27);
    expect_released();
    EXPECT_EQ(pc::near_heap_available(), heap);
}

TEST_F(Show, PlanarDataInAPackedMode) {
    // A packed 16-colour entry with 320 bytes a line, two pixels to a byte. The options below lock
    // the choice to it, and the reader's planar flag then has to end the showing before a mode is
    // set.
    mode_block.modes16[4] = mode(0, 1, 0x0025, 0, 640, 480, 16, 320, 0, 1);
    restart();
    options.lock_res = 1;
    options.color256 = 0;
    options.index16 = 4;
    pic.planar = 1;
    EXPECT_EQ(show_picture("PIC.BMP", 0, 0), -7);
    EXPECT_EQ(pic.decode_calls, 0);
    EXPECT_EQ(mode_sets, 0);
    expect_released();
}

TEST_F(Show, NotEnoughMemory) {
    // Leave about 10000 bytes of the near heap: the input buffer gets 5000 of them, the LZW
    // tables of a GIF do not fit.
    std::vector<void*> fillers;
    // Takes blocks of at most 4096 bytes, the last one smaller so that it stops near 10000. The
    // blocks stay allocated through the next showings.
    while (near_free_memory() > 10000)
        fillers.push_back(
            get_memory(uint16_t(std::min<uint16_t>(near_free_memory() - 10000, 4096))));
    EXPECT_EQ(show_picture("PIC.GIF", 0, 0), -5);
    EXPECT_EQ(pic.decode_calls, 0);
    expect_released();

    // The same memory is enough for a BMP, which needs no LZW tables.
    ASSERT_EQ(show_picture("PIC.BMP", 0, 0), 0);
    EXPECT_TRUE(pic.input_buffer_held);
    expect_released();

    while (near_free_memory() > 4000)
        fillers.push_back(
            get_memory(uint16_t(std::min<uint16_t>(near_free_memory() - 4000, 4096))));
    EXPECT_EQ(show_picture("PIC.BMP", 0, 0), -5);
    expect_released();
    for (void* block : fillers)
        free_memory(block);

    // No DOS memory for a picture frame.
    uint16_t hog = 0;
    // Sizes are in paragraphs of 16 bytes. About 100 are left, while a 640 x 480 frame needs
    // 19200.
    ASSERT_EQ(dos_allocate(uint16_t(dos_largest_block() - 100), hog), 0);
    pic.width = 640;
    pic.height = 480;
    EXPECT_EQ(show_picture("PIC.BMP", 1, 0), -5);
    // The one decode is that of the BMP that succeeded above; no pass was started without a frame.
    EXPECT_EQ(pic.decode_calls, 1);
    expect_released();
    dos_free(hog);
}

TEST_F(Show, SelectionPutBackAfterAnExplicitMode) {
    // The third argument asks for a mode explicitly. It counts for this showing, and the indices
    // in options must read as before.
    ASSERT_EQ(show_picture("PIC.BMP", 0, 5), 0);
    EXPECT_EQ(display_state.screen_w, 800);
    EXPECT_EQ(options.index256, 3);
    EXPECT_EQ(options.index16, 1);
}

} // namespace
