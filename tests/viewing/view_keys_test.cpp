// The palette keys, the size and mode keys, the help screen and the mouse over a picture: the
// DAC and the screen after each as the rules of the keys give them.
#include "view_fixture.h"

#include "../display/display_fixture.h"
#include "display/palette.h"
#include "display/put_line.h"

namespace {

using namespace view_test;

// Spreads a 6-bit level over 0 to 255 by repeating its top two bits at the bottom: 63 gives 252 |
// 3 = 255 and 32 gives 128 | 2 = 130. A plain shift would stop at 252.
uint8_t widened(uint8_t six_bit) {
    return uint8_t(six_bit << 2 | six_bit >> 4);
}

// Cuts each 8-bit component to the 6 bits the DAC holds, widens it again and packs the three as
// 0xRRGGBB, the form of a screen pixel. A component of 200 becomes 50 and then 203, so the raw
// picture value would not match the screen.
uint32_t shown(uint8_t r, uint8_t g, uint8_t b) {
    return uint32_t(widened(r >> 2)) << 16 | uint32_t(widened(g >> 2)) << 8 | widened(b >> 2);
}

// Puts a generated picture on the screen and keeps its decoded form in ref. The tests then send
// keys through commands(), whose check steps run between the keys.
class ViewKeys : public ViewTest {
  protected:
    // 640 x 480 plasma of 64 colours in the 640 x 480 256-colour mode, or with other switches.
    void show_plasma(std::vector<std::string> switches = {"/z", "/m4"}, int w = 640, int h = 480) {
        // The fixed seed gives the same picture in each run, and the limit of 64 colours is why
        // the palette loops below stop at entry 63.
        make("convert-im6.q16 -seed 5 -size " + std::to_string(w) + "x" + std::to_string(h) +
             " plasma:fractal +dither -colors 64 P.GIF");
        // A failed ASSERT leaves just this helper, not the test that called it; ref would then
        // keep its former content.
        ASSERT_GE(view(std::move(switches), "P.GIF"), 0);
        ref = reference("P.GIF");
    }

    // Text rows (of the mode's character height) whose pixels differ between two screens.
    static std::vector<int> changed_rows(const pc::vga::screen_image& a,
                                         const pc::vga::screen_image& b) {
        // The cell height comes from the mode in use at the time of the call, so both screens must
        // belong to that mode and have the same size.
        int height = display.char_height;
        std::vector<int> rows;
        // A strip at the bottom lower than a whole text row is left out. With 480 lines and cells
        // of 16 the rows are 0 to 29.
        for (int row = 0; (row + 1) * height <= a.height; ++row) {
            bool changed = false;
            for (int y = row * height; y < (row + 1) * height && !changed; ++y)
                for (int x = 0; x < a.width && !changed; ++x)
                    changed =
                        a.pixels[size_t(y) * a.width + x] != b.pixels[size_t(y) * b.width + x];
            if (changed) rows.push_back(row);
        }
        return rows;
    }

    // The 640 x 480 32K-colour screen with a gradient on it (no reader of this program gives
    // a picture of more than one byte per pixel yet).
    void show_hicolour() {
        // This starts the viewer and gives it a picture before the mode is replaced. Afterwards
        // ref still holds the plasma, not the gradient, so it can't be compared with this screen.
        show_plasma();
        display_fixture::show(mode_block.modes_hi[2], 640, 480);
        display.palette_applicable = 0;
        display.text_bright = 0xFF;
        display.text_dark = 0;
        for (uint16_t y = 0; y < 480; ++y) {
            for (uint16_t x = 0; x < 640; ++x) {
                // Three fields of 5 bits: x / 20 reaches 31 and y / 16 reaches 29, so neither
                // spills into its neighbour. At (100, 32) they are 5, 2 and 3, which makes 1443h,
                // stored low byte first as 43h, 14h.
                uint16_t colour = uint16_t((x / 20) << 10 | (y / 16) << 5 | ((x + y) / 40 & 31));
                line_buffer[x * 2] = uint8_t(colour);
                line_buffer[x * 2 + 1] = uint8_t(colour >> 8);
            }
            // The one line buffer serves all rows, so each row must be drawn before the next one
            // overwrites it.
            put_line(0xA000, 0, y, 0, 640, 0);
        }
    }

    // The picture last made by show_plasma, as decoded apart from the viewer; expected colours are
    // worked out from it.
    rgb_image ref;
};

// The F keys on the 256 colours of the working palette, component by component.
TEST_F(ViewKeys, TheFunctionKeysAdjustTheDacAndAltF10PutsThePaletteBack) {
    show_plasma();
    // 256 entries of three 8-bit components. The expected values come from this copy, so they
    // don't follow what a key does to working_palette.
    uint8_t original[768];
    std::memcpy(original, working_palette, sizeof original);
    struct key_case {
        uint8_t scan;
        int (*change)(int component, int which); // which: 0 red, 1 green, 2 blue
    };
    // The functions work on 8-bit values, and the check divides by 4 for the DAC. The bounds stop
    // a step of 4 from leaving 0 to 255: F1 leaves 3 alone, F2 takes 251 to 255 and leaves 252. F7
    // pulls towards 128, and its shift rounds down: 200 gives 200 - 2 = 198, 60 gives 60 + 3 = 63.
    // F8 pushes away from 128: 200 gives 203, 60 gives 58, and values outside 16 to 239 stay.
    const key_case cases[] = {
        {scan_f1, [](int c, int w) { return w == 0 && c > 3 ? c - 4 : c; }},
        {scan_f2, [](int c, int w) { return w == 0 && c < 252 ? c + 4 : c; }},
        {scan_f3, [](int c, int w) { return w == 1 && c > 3 ? c - 4 : c; }},
        {scan_f4, [](int c, int w) { return w == 1 && c < 252 ? c + 4 : c; }},
        {scan_f5, [](int c, int w) { return w == 2 && c > 3 ? c - 4 : c; }},
        {scan_f6, [](int c, int w) { return w == 2 && c < 252 ? c + 4 : c; }},
        {scan_f7, [](int c, int) { return c - ((c - 128) >> 5); }},
        {scan_f8, [](int c, int) { return c > 15 && c < 240 ? c - ((128 - c) >> 5) : c; }},
        {scan_f9, [](int c, int) { return c > 3 ? c - 4 : c; }},
        {scan_f10, [](int c, int) { return c < 252 ? c + 4 : c; }},
    };
    // All cases share one showing of the picture, so Alt+F10 at the end of each must restore the
    // palette or the next case would start from changed colours.
    for (const key_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scan " << std::hex << int(c.scan));
        EXPECT_EQ(
            commands({extended(c.scan), check_step([&] {
                          for (int i = 0; i < 64; ++i)
                              for (int w = 0; w < 3; ++w)
                                  ASSERT_EQ(dac(i)[size_t(w)], c.change(original[i * 3 + w], w) / 4)
                                      << "entry " << i << " component " << w;
                      }),
                      extended(scan_alt_f10), check_step([&] {
                          for (int i = 0; i < 64; ++i)
                              for (int w = 0; w < 3; ++w)
                                  ASSERT_EQ(dac(i)[size_t(w)], original[i * 3 + w] / 4);
                      }),
                      enter}),
            13);
    }
}

// Grey levels: each colour's level is the rough square root of its mean square, over 4.
TEST_F(ViewKeys, BTurnsEveryPixelIntoItsGreyLevelAndGivesZero) {
    show_plasma();
    // Newton's method from 100, ended by the first step of at most 3 either way, so the root is
    // approximate and the expected grey depends on this start and this limit. For 40000 it goes
    // 100, 250, 205, 200. For 0 it halves down to 6 and returns 3, so x never becomes a zero
    // divisor.
    auto rough_sqrt = [](int32_t n) {
        int32_t x = 100;
        for (;;) {
            int32_t d = (n / x - x) >> 1;
            x += d;
            if (d >= -3 && d <= 3) return x;
        }
    };
    EXPECT_EQ(commands({key('B'), check_step([&] {
                            pc::vga::screen_image s = screen();
                            size_t wrong = 0;
                            // A sample of 69 rows by 128 columns. Mismatches are counted and
                            // checked once, so a failure gives one message and not thousands.
                            for (int y = 0; y < 480; y += 7)
                                for (int x = 0; x < 640; x += 5) {
                                    const uint8_t* c = ref.pixel(x, y);
                                    // Colour (200, 100, 0) has the mean square 16666 and the rough
                                    // root 129; the level 32 stands for grey 128, which the screen
                                    // shows as 130.
                                    int32_t m = (c[0] * c[0] + c[1] * c[1] + c[2] * c[2]) / 3;
                                    uint8_t grey = uint8_t((rough_sqrt(m) >> 2) * 4);
                                    wrong +=
                                        s.pixels[size_t(y) * 640 + x] != shown(grey, grey, grey);
                                }
                            EXPECT_EQ(wrong, 0u);
                        }),
                        enter}),
              0);
}

TEST_F(ViewKeys, BInASixteenColourModeChangesNothingButGivesZero) {
    show_plasma({"/z", "/m12"});
    // Taken before the key, since the rule here is that no pixel changes although the result is
    // still 0 and not Enter's 13.
    pc::vga::screen_image before = screen();
    EXPECT_EQ(
        commands({key('B'), check_step([&] { EXPECT_EQ(screen().pixels, before.pixels); }), enter}),
        0);
}

TEST_F(ViewKeys, VInvertsTheEgaRegistersOrTheFirstSixteenColours) {
    // The EGA mode (16-colour entry 0, no DAC): the attribute registers get 63 - v.
    show_plasma({"/z", "/m11"}, 640, 350);
    // The check below reads the attribute registers, which is the right place to look only when
    // the mode has no DAC.
    ASSERT_EQ(display_state.dac, 0);
    std::array<uint8_t, 16> ega{};
    for (int i = 0; i < 16; ++i)
        ega[size_t(i)] = pc::vga::card().attr[size_t(i)];
    EXPECT_EQ(commands({key('V'), check_step([&] {
                            for (int i = 0; i < 16; ++i)
                                EXPECT_EQ(pc::vga::card().attr[size_t(i)], 63 - ega[size_t(i)]);
                        }),
                        enter}),
              13);

    restart();
    show_plasma();
    uint8_t original[768];
    std::memcpy(original, working_palette, sizeof original);
    EXPECT_EQ(commands({key('V'), check_step([&] {
                            // Entries 0 to 15 are inverted and 16 to 63 must stay: a component of
                            // 200 becomes 55, DAC level 13, which is 63 less its former level 50.
                            for (int i = 0; i < 64; ++i)
                                for (int w = 0; w < 3; ++w)
                                    ASSERT_EQ(dac(i)[size_t(w)], (i < 16 ? 255 - original[i * 3 + w]
                                                                         : original[i * 3 + w]) /
                                                                     4);
                        }),
                        enter}),
              13);
}

TEST_F(ViewKeys, TheHelpShowsItsRowsForTheModeAndLeavesNoTrace) {
    struct help_case {
        const char* what;
        std::vector<std::string> switches; // empty: the 32K-colour screen
        std::vector<int> rows;
    };
    std::vector<int> all;
    for (int r = 0; r < 26; ++r)
        all.push_back(r);
    const help_case cases[] = {
        {"256 colours: every row", {"/z", "/m4"}, all},
        {"16 colours: every row", {"/z", "/m12"}, all},
        {"32K colours: the rows of the writers that take hi-colour",
         {},
         {0, 2, 14, 15, 18, 19, 23, 24}},
    };
    for (const help_case& c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        // Empty switches choose the gradient screen. The restart above keeps one case's mode out
        // of the next.
        if (c.switches.empty())
            show_hicolour();
        else
            show_plasma(c.switches);
        pc::vga::screen_image before = screen();
        // The first check runs while the help is open. Esc closes the help alone: the viewing goes
        // on to the second check and ends at Enter with 13.
        EXPECT_EQ(
            commands({key('/'),
                      check_step([&] { EXPECT_EQ(changed_rows(before, screen()), c.rows); }), esc,
                      check_step([&] { EXPECT_EQ(screen().pixels, before.pixels); }), enter}),
            13);
    }
}

TEST_F(ViewKeys, AKeyTypedInTheHelpIsCarriedOut) {
    show_plasma();
    uint8_t original[768];
    std::memcpy(original, working_palette, sizeof original);
    // No Esc stands between the two keys: V itself must both close the help and invert the
    // colours. Entry 0 is among the sixteen that V changes.
    EXPECT_EQ(commands({key('?'), key('V'), check_step([&] {
                            EXPECT_EQ(dac(0)[0], (255 - original[0]) / 4) << "V ran";
                            EXPECT_EQ(open_boxes, 0) << "the help is closed";
                        }),
                        enter}),
              13);
}

TEST_F(ViewKeys, AltFShowsTheNameForASecond) {
    show_plasma();
    pc::vga::screen_image before = screen();
    EXPECT_EQ(commands({extended(scan_alt_f),
                        check_step([&] { EXPECT_EQ(screen().pixels, before.pixels); }), enter}),
              13);
    // The screen check runs when the name is already gone, so it would also pass if nothing had
    // been shown; the count of waits rules that out.
    EXPECT_GE(timed_waits, 18);
}

TEST_F(ViewKeys, OneAndTwoShowTheNormalAndTheDoubleSize) {
    // 300 x 200 in 640 x 480: double size fits.
    show_plasma({"/z", "/m4"}, 300, 200);
    pc::vga::screen_image normal = screen();
    // The check step below captures both by reference. left is replaced there by the doubled
    // picture's edge, while top stays valid because only the width doubles.
    int left = display_state.left, top = display_state.top;
    ASSERT_EQ(left, 170);
    ASSERT_EQ(top, 140);
    EXPECT_EQ(commands({key('2'), check_step([&] {
                            ASSERT_EQ(display.double_size, 1);
                            pc::vga::screen_image s = screen();
                            // Each pixel twice along its row, the doubled width centred.
                            EXPECT_EQ(display_state.left, (640 - 600) / 2);
                            left = display_state.left;
                            size_t wrong = 0;
                            for (int y = 0; y < 200; y += 3)
                                for (int x = 0; x < 300; x += 3) {
                                    const uint8_t* c = ref.pixel(x, y);
                                    uint32_t want = shown(c[0], c[1], c[2]);
                                    // Picture pixel (3, 3) belongs at row 143, columns 26 and 27,
                                    // with the doubled left edge at 20. A pixel with either half
                                    // wrong counts once.
                                    size_t at = size_t(y + top) * 640 + size_t(left + 2 * x);
                                    wrong += s.pixels[at] != want || s.pixels[at + 1] != want;
                                }
                            EXPECT_EQ(wrong, 0u);
                        }),
                        key('1'), check_step([&] {
                            EXPECT_EQ(display.double_size, 0);
                            // Comparing the whole screen also shows that nothing of the wider
                            // picture remains beside the normal one.
                            EXPECT_EQ(screen().pixels, normal.pixels);
                        }),
                        enter}),
              0)
        << "the result of the last showing";

    // 400 wide: more than half the screen, so 2 acts as 1 and nothing is shown again.
    restart();
    show_plasma({"/z", "/m4"}, 400, 200);
    // Cleared by hand so that the check after the key doesn't rest on a value left from before.
    display.double_size = 0;
    EXPECT_EQ(commands({key('2'), check_step([] { EXPECT_EQ(display.double_size, 0); }), enter}),
              13);
}

TEST_F(ViewKeys, PlusAndMinusShowThePictureInTheNextAndThePreviousMode) {
    // No mode switch is given here, so the viewer picks the mode itself; the next line makes sure
    // the keys start from the 320-wide one.
    show_plasma({"/z"}, 320, 200);
    ASSERT_EQ(display_state.screen_w, 320);
    EXPECT_EQ(commands({key('+'), check_step([] {
                            EXPECT_EQ(display_state.screen_w, 640);
                            EXPECT_EQ(display_state.screen_h, 350);
                            EXPECT_EQ(screen().width, 640);
                        }),
                        key('-'), check_step([] { EXPECT_EQ(screen().width, 320); }), enter}),
              0);
}

TEST_F(ViewKeys, TabFitsThePictureToTheScreenAsTheResizeSwitchDoes) {
    make("convert-im6.q16 -seed 9 -size 800x600 plasma:fractal +dither -colors 64 B.GIF");
    ASSERT_GE(view({"/z", "/m4", "/g"}, "B.GIF"), 0);
    pc::vga::screen_image fitted = screen();
    restart();
    ASSERT_GE(view({"/z", "/m4"}, "B.GIF"), 0);
    // Without this the Tab check could pass with a key that does nothing, if both showings looked
    // alike.
    ASSERT_NE(screen().pixels, fitted.pixels);
    EXPECT_EQ(commands({key('\t'), check_step([&] { EXPECT_EQ(screen().pixels, fitted.pixels); }),
                        enter}),
              0);
}

// The mouse: a right click gives the help, a left click on one of its rows that command.
TEST_F(ViewKeys, ClicksOpenTheHelpAndRunItsRows) {
    show_plasma();
    start_mouse();
    uint8_t original[768];
    std::memcpy(original, working_palette, sizeof original);
    pc::vga::screen_image before = screen();
    auto row_pixel = [](int row) { return uint16_t(row * 16 + 4); };
    // The third number of a click is the button, 2 for right and 1 for left. The order matters:
    // the last left click ends the viewing because the help has been closed by then.
    EXPECT_EQ(commands({click_step{300, 300, 2},
                        check_step([&] { EXPECT_EQ(changed_rows(before, screen()).size(), 26u); }),
                        click_step{40, row_pixel(17), 1}, // "v = Invert video if EGA"
                        check_step([&] {
                            // Entry 1, component 1 is byte 1 * 3 + 1 = 4 of the copy.
                            EXPECT_EQ(dac(1)[1], (255 - original[4]) / 4);
                            EXPECT_EQ(open_boxes, 0);
                        }),
                        click_step{300, 300, 2}, click_step{400, row_pixel(17), 1}, // too far right
                        click_step{40, row_pixel(1), 1}, // a row without a command: Enter
                        check_step([&] { EXPECT_EQ(open_boxes, 0); }), click_step{20, 20, 1}}),
              13)
        << "a left click over the picture ends like Enter";
}

TEST_F(ViewKeys, WithoutAMouseDriverNoPointerIsDrawn) {
    restart("nomouse");
    show_plasma();
    start_mouse();
    // The premise of the test: start_mouse() was called as in the test above, yet must have found
    // no driver.
    ASSERT_EQ(display.mouse_present, 0);
    pc::vga::screen_image before = screen();
    EXPECT_EQ(commands({move_step{200, 100},
                        check_step([&] { EXPECT_EQ(screen().pixels, before.pixels); }), enter}),
              13);
}

} // namespace
