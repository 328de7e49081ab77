// The choice of a mode for a picture (normal, locked, automatic, explicit numbers, hi-colour),
// the display state an entry fills in, the scale that fits a picture to the screen, the clearing
// of picture frames and the mode selection keys of the file menu.
#include "picture_fixture.h"

namespace {

using namespace picture_test;

enum class lists { shipped, tall16, hi_colour };

// The lists of the test: the shipped ones, a 16-colour list that reaches 1024 x 1024, or a
// hi-colour list of 640 x 480 in 24, 16 and 15 bits and 640 x 400 in 16 bits.
void change_lists(lists which) {
    if (which == lists::tall16)
        mode_block.modes16[4] = mode(0, 1, 0x0039, 0, 1024, 1024, 16, 128, 0, 4);
    if (which == lists::hi_colour) {
        std::memset(static_cast<void*>(mode_block.modes_hi), 0, sizeof mode_block.modes_hi);
        mode_block.modes_hi[0] = mode(4, 1, 0x10F0, 0x2E, 640, 480, 123, 1920, 0, 1);
        mode_block.modes_hi[1] = mode(3, 1, 0x10F0, 0x2E, 640, 480, 0, 1280, 0, 1);
        mode_block.modes_hi[2] = mode(3, 1, 0x10F0, 0x2F, 640, 400, 0, 1280, 0, 1);
        mode_block.modes_hi[3] = mode(2, 1, 0x10F0, 0x2E, 640, 480, 0, 1280, 0, 1);
    }
}

struct choice_case {
    const char* name;
    lists board;
    int16_t rule; // 0 normal, 1 locked, 2 automatic
    int16_t color256;
    int16_t hicolor;
    uint16_t w, h;
    uint8_t bytes_pp; // of the picture's rows
    int16_t mode_number;
    // The entry chosen and what the choice leaves behind.
    uint16_t width, height;
    uint8_t kind;
    int16_t color256_after;
    int16_t auto16;
    uint16_t colour_mode;
};

constexpr int16_t normal = 0, locked = 1, automatic = 2;

const choice_case choice_cases[] = {
    {"normal_320x200", lists::shipped, normal, 1, 0, 320, 200, 1, 0, 320, 200, 1, 1, 0, 0},
    {"normal_640x400_takes_the_selection", lists::shipped, normal, 1, 0, 640, 400, 1, 0, 640, 480,
     1, 1, 0, 0},
    {"normal_16_colours", lists::shipped, normal, 0, 0, 320, 200, 1, 0, 640, 480, 0, 0, 0, 0},
    {"locked", lists::shipped, locked, 1, 0, 1024, 768, 1, 0, 640, 480, 1, 1, 0, 0},
    {"automatic_800x600", lists::shipped, automatic, 1, 0, 800, 600, 1, 0, 800, 600, 1, 1, 0, 0},
    {"automatic_801x600_next_size", lists::shipped, automatic, 1, 0, 801, 600, 1, 0, 1024, 768, 1,
     1, 0, 0},
    {"automatic_larger_than_all", lists::shipped, automatic, 1, 0, 2000, 1500, 1, 0, 1024, 768, 1,
     1, 0, 0},
    {"automatic_900_high_stays_256", lists::shipped, automatic, 1, 0, 640, 900, 1, 0, 1024, 768, 1,
     1, 0, 0},
    {"automatic_900_high_falls_back_to_16", lists::tall16, automatic, 1, 0, 640, 900, 1, 0, 1024,
     1024, 0, 0, 1, 0},
    {"automatic_16_colour_list", lists::shipped, automatic, 0, 0, 700, 500, 1, 0, 800, 600, 0, 0, 0,
     0},
    {"mode_5", lists::shipped, normal, 0, 0, 320, 200, 1, 5, 800, 600, 1, 1, 0, 0},
    {"mode_12", lists::shipped, normal, 1, 0, 320, 200, 1, 12, 640, 480, 0, 0, 0, 0},
    {"mode_33_64k_at_entry_2", lists::hi_colour, normal, 1, 0, 640, 400, 3, 33, 640, 400, 3, 3, 0,
     0},
    {"24_bit_hicolor_0_deepest", lists::hi_colour, normal, 1, 0, 640, 480, 3, 0, 640, 480, 4, 1, 0,
     0},
    {"24_bit_hicolor_3", lists::hi_colour, normal, 1, 3, 640, 480, 3, 0, 640, 480, 3, 1, 0, 0},
    {"24_bit_hicolor_1_reduced", lists::hi_colour, normal, 1, 1, 640, 480, 3, 0, 640, 480, 1, 1, 0,
     3},
    {"24_bit_16_colours_reduced", lists::hi_colour, normal, 0, 0, 640, 480, 3, 0, 640, 480, 0, 0, 0,
     3},
};

class Choose : public PictureTest, public testing::WithParamInterface<choice_case> {};

TEST_P(Choose, EntryForThePicture) {
    const choice_case& c = GetParam();
    change_lists(c.board);
    start_machine();
    ASSERT_EQ(options.index256, 3); // 640 x 480, the last entry of at most 480 lines
    ASSERT_EQ(options.index16, 1);
    options.lock_res = c.rule == locked;
    options.auto_res = c.rule == automatic;
    options.color256 = c.color256;
    options.hicolor = c.hicolor;
    picture_info.width = c.w;
    picture_info.height = c.h;
    picture_info.source_desc.bytes_pp = c.bytes_pp;
    picture_info.source_desc.colour_mode = 1;

    const mode_entry* e = choose_mode(c.mode_number);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->width, c.width);
    EXPECT_EQ(e->height, c.height);
    EXPECT_EQ(e->kind, c.kind);
    EXPECT_EQ(options.color256, c.color256_after);
    EXPECT_EQ(display.auto16, c.auto16);
    EXPECT_EQ(picture_info.source_desc.colour_mode, c.bytes_pp > 1 ? c.colour_mode : 1);
    EXPECT_EQ(display.packed16, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, Choose, testing::ValuesIn(choice_cases),
                         [](const auto& info) { return std::string(info.param.name); });

using ModeChoice = PictureTest;

TEST_F(ModeChoice, ExplicitNumbersSetTheSelection) {
    picture_info.width = 320;
    picture_info.height = 200;
    choose_mode(5);
    EXPECT_EQ(options.index256, 4);
    EXPECT_EQ(options.index16, 4);
    EXPECT_EQ(options.hicolor, 1);
    choose_mode(12);
    EXPECT_EQ(options.index16, 1);
    EXPECT_EQ(options.hicolor, 1); // 11-20 leave it
    choose_mode(41);
    EXPECT_EQ(options.hicolor, 4);
    EXPECT_EQ(options.color256, 4);
    EXPECT_EQ(options.index256, 0);
}

TEST_F(ModeChoice, SelectionsOutsideTheListsTakeTheNearestSlot) {
    // A state file can bring any index back, a slide script any mode number.
    picture_info.width = 320;
    picture_info.height = 200;
    options.lock_res = 1;
    options.color256 = 1;
    options.index256 = 300;
    EXPECT_EQ(choose_mode(0), &mode_block.modes256[9]);
    options.color256 = 0;
    options.index16 = -7;
    EXPECT_EQ(choose_mode(0), &mode_block.modes16[0]);
    EXPECT_EQ(&selected_mode(), &mode_block.modes16[0]);
    options.lock_res = 0;
    options.color256 = 1;
    options.index256 = 12;
    picture_info.width = 640;
    EXPECT_EQ(choose_mode(0), &mode_block.modes256[9]); // the normal choice of a large picture
    EXPECT_EQ(choose_mode(-25), &mode_block.modes256[0]);
}

TEST_F(ModeChoice, Packed16ColourEntry) {
    mode_block.modes16[4] = mode(0, 1, 0x0025, 0, 640, 480, 16, 320, 0, 1);
    start_machine();
    options.lock_res = 1;
    options.color256 = 0;
    options.index16 = 4;
    choose_mode(0);
    EXPECT_EQ(display.packed16, 1);
    options.index16 = 1;
    choose_mode(0);
    EXPECT_EQ(display.packed16, 0);
}

TEST_F(ModeChoice, ApplyFillsTheDisplayState) {
    picture_info.width = 1000;
    picture_info.height = 2000;
    apply_mode(mode_block.modes256[3]); // 640 x 480 x 256, rows from the 1 MB of memory
    EXPECT_EQ(display_state.kind, 1);
    EXPECT_EQ(display_state.bits_pp, 8);
    EXPECT_EQ(display_state.bytes_pp, 1);
    EXPECT_EQ(display_state.screen_w, 640);
    EXPECT_EQ(display_state.screen_h, 480);
    EXPECT_EQ(display_state.line_bytes, 640);
    EXPECT_EQ(display_state.shown_w, 640);
    EXPECT_EQ(display_state.row_limit, 16 * 65536 / 640);
    EXPECT_EQ(display_state.shown_h, 16 * 65536 / 640);
    EXPECT_EQ(display_state.rows_held, 16 * 65536 / 640);
    EXPECT_EQ(display_state.whole_bytes, 1);
    EXPECT_EQ(display_state.dac, 1);
    EXPECT_EQ(display_state.mem_units, 16);
    EXPECT_EQ(banks.bank_count, 16);
    EXPECT_EQ(banks.bank_factor, 1);
    EXPECT_EQ(display_state.bios_ax, 0x2E);
    EXPECT_EQ(display.colors, 256);

    picture_info.width = 200;
    picture_info.height = 100;
    apply_mode(mode_block.modes16[0]); // 640 x 350, 819 rows
    EXPECT_EQ(display_state.bits_pp, 4);
    EXPECT_EQ(display_state.row_limit, 819);
    EXPECT_EQ(display_state.shown_w, 200);
    EXPECT_EQ(display_state.shown_h, 100);
    EXPECT_EQ(display_state.dac, 0);
    EXPECT_EQ(display_state.planes, 4);
    EXPECT_EQ(display_state.whole_bytes, 1);
}

TEST_F(ModeChoice, ApplyHiColourAndPackedEntries) {
    display.palette_applicable = 1;
    mode_entry rgb = mode(4, 1, 0x4F02, 0x112, 640, 480, 321, 1920, 0, 1);
    rgb.granularity = 4;
    apply_mode(rgb);
    EXPECT_EQ(display_state.bits_pp, 24);
    EXPECT_EQ(display_state.bytes_pp, 3);
    EXPECT_EQ(display_state.rgb_order, 1);
    EXPECT_EQ(display_state.granularity, 4);
    EXPECT_EQ(banks.bank_factor, 16);
    EXPECT_EQ(display_state.bios_bx, 0x112);
    EXPECT_EQ(display.text_bright, 0xFF);
    EXPECT_EQ(display.text_dark, 0);
    EXPECT_EQ(display.palette_applicable, 0);

    apply_mode(mode(0, 1, 0x25, 0, 640, 480, 16, 320, 0, 1));
    EXPECT_EQ(display_state.whole_bytes, 0);
    EXPECT_EQ(display_state.rgb_order, 0);

    // A true-colour picture in a one-byte mode is reduced to a palette.
    picture_info.source_desc.bytes_pp = 3;
    picture_info.source_desc.colour_mode = 0;
    apply_mode(mode_block.modes256[3]);
    EXPECT_EQ(picture_info.source_desc.colour_mode, 3);
}

struct scale_case {
    uint16_t w, h;
    int16_t scaled;
    uint32_t s;
};

TEST_F(ModeChoice, ScaleToA640x480Screen) {
    const scale_case cases[] = {
        {640, 300, 0, 1000000},  // as wide as the screen and shorter
        {640, 480, 0, 1000000},  // the screen's size
        {300, 480, 0, 1000000},  // as high and narrower
        {320, 240, 1, 2000000},  // smaller in both: enlarged
        {1280, 1024, 1, 468750}, // the smaller of 500 000 and 468 750
        {800, 480, 1, 800000},   // wider, as high
        {700, 100, 1, 914285},   // wider only
        {100, 1000, 1, 480000},  // taller only
        {400, 100, 1, 1600000},  // the width limits the enlargement
    };
    apply_mode(mode_block.modes256[3]);
    for (const scale_case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        picture_info.width = c.w;
        picture_info.height = c.h;
        display.first_row = 0;
        EXPECT_EQ(compute_scale(), c.scaled);
        EXPECT_EQ(display.scaling, c.scaled);
        EXPECT_EQ(display.scale, c.s);
        EXPECT_EQ(display.first_row, c.scaled);
    }
}

TEST_F(ModeChoice, ZeroFrameIn32kPieces) {
    uint16_t segment = 0;
    ASSERT_EQ(dos_allocate(0x1100, segment), 0);
    uint32_t base = pc::linear(segment, 0);
    pc::fill_block(base, 0xAA, 0x11000);
    zero_frame(segment, 0x10010);
    for (uint32_t at : {0u, 0x7FFFu, 0x8000u, 0xFFFFu, 0x1000Fu})
        EXPECT_EQ(pc::peek8(base + at), 0) << at;
    EXPECT_EQ(pc::peek8(base + 0x10010), 0xAA);
}

TEST_F(ModeChoice, SelectionKeys) {
    picture_info.width = 640;
    picture_info.height = 480;
    // F4: off, then on again with the VGA.
    select_colour_list();
    EXPECT_EQ(options.color256, 0);
    EXPECT_EQ(display_state.kind, 0);
    EXPECT_EQ(display_state.screen_h, 480);
    select_colour_list();
    EXPECT_EQ(options.color256, 1);
    EXPECT_EQ(display_state.kind, 1);

    // F6 up to the tallest mode and no further; F5 down to the first entry.
    for (int i = 0; i < 4; ++i)
        select_higher_mode();
    EXPECT_EQ(options.index256, 5);
    EXPECT_EQ(display_state.screen_h, 768);
    for (int i = 0; i < 8; ++i)
        select_lower_mode();
    EXPECT_EQ(options.index256, 0);
    EXPECT_EQ(display_state.screen_w, 320);

    // F7: normal -> locked -> automatic -> normal.
    select_choice_rule();
    EXPECT_EQ(options.lock_res, 1);
    EXPECT_EQ(options.auto_res, 0);
    select_choice_rule();
    EXPECT_EQ(options.lock_res, 0);
    EXPECT_EQ(options.auto_res, 1);
    select_choice_rule();
    EXPECT_EQ(options.lock_res, 0);
    EXPECT_EQ(options.auto_res, 0);
}

TEST_F(ModeChoice, ColourListKeyWithoutAVga) {
    display.vga_present = 0;
    options.color256 = 0;
    select_colour_list();
    EXPECT_EQ(options.color256, 0);
}

} // namespace
