// The GIF reader on files built block by block: the header pass and its results, the block
// stream of GIF87a and GIF89a files (extensions skipped, garbage between blocks, a missing
// trailer), the graphic control extension (transparency, delay, user input, disposal), comments,
// plain text, several images with the wait between them, ESC, and hostile files that must give
// their code or be clipped (run in the sanitizer build too).
#include "gif_builder.h"
#include "gif_view_fixture.h"

#include "platform/clock.h"
#include "shell/messages.h"

#include <algorithm>
#include <stdexcept>

namespace {

using namespace gif_view;
using namespace gif_test;

class GifTest : public GifViewTest {
  protected:
    void SetUp() override { GifViewTest::SetUp(); }

    int16_t show(const bytes& file, std::vector<std::string> switches = {}) {
        shell_test::write_host_file(folder / "P.GIF", file);
        switches.insert(switches.begin(), {"/X0", "/Y0", "/Z"});
        return view(switches, "P.GIF");
    }

    // The header pass alone on the file.
    int16_t header(const bytes& file) {
        shell_test::write_host_file(folder / "H.GIF", file);
        picture_file = open_file("H.GIF", 0);
        EXPECT_NE(picture_file, 0);
        int16_t result = read_gif(0, 0, 0);
        release_work(work_picture_file);
        return result;
    }
};

// Pseudo-random pixels of `colours` values.
bytes pattern_pixels(int width, int height, int colours, uint32_t seed = 1) {
    bytes p(size_t(width) * height);
    for (uint8_t& v : p) {
        seed = seed * 1103515245u + 12345u;
        v = uint8_t((seed >> 16) % uint32_t(colours));
    }
    return p;
}

// The picture as the screen should show it: each pixel the colour of its palette entry.
rgb_image expected(int width, int height, const bytes& pixels, const bytes& palette) {
    rgb_image r;
    r.width = width;
    r.height = height;
    for (uint8_t p : pixels)
        r.pixels.insert(r.pixels.end(), palette.begin() + p * 3, palette.begin() + p * 3 + 3);
    return r;
}

// Paints a rectangle of an expected picture in one colour.
void paint(rgb_image& r, int left, int top, int width, int height, const uint8_t* colour) {
    for (int y = top; y < top + height; ++y)
        for (int x = left; x < left + width; ++x)
            std::copy(colour, colour + 3, r.pixels.begin() + (long(y) * r.width + x) * 3);
}

// An image drawn over an expected picture, leaving the pixels of index `skip` (-1: none).
void draw(rgb_image& r, int left, int top, int width, int height, const bytes& pixels,
          const bytes& palette, int skip = -1) {
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t p = pixels[size_t(y) * width + x];
            if (p != skip) paint(r, left + x, top + y, 1, 1, &palette[p * 3]);
        }
}

// ---- header pass ------------------------------------------------------------------------------

TEST_F(GifTest, TheHeaderPassAcceptsTheSignatureAndVersionsOnly) {
    bytes palette = test_palette(4);
    bytes good = gif_file("89a", 40, 30, palette).trailer().data;
    bytes mac = good;
    mac.insert(mac.begin(), 128, 0x55);
    struct header_case {
        const char* what;
        bytes file;
        int16_t result;
        const char* info;
        uint16_t macbinary;
    };
    const header_case cases[] = {
        {"89a with a global table", good, 1, "GIF89a file with a global color map", 0},
        {"87a without one", gif_file("87a", 40, 30, {}, 0, 3).trailer().data, 0,
         "GIF87a file with no global color map", 0},
        {"behind a MacBinary header", mac, 1, "GIF89a file with a global color map", 1},
        {"another version", gif_file("88a", 40, 30, palette).data, -2, "", 0},
        {"no signature", bytes(300, 'x'), -2, "", 0},
        {"a short header", bytes(good.begin(), good.begin() + 10), -3, "", 0},
        {"a colour table past the end of the file", bytes(good.begin(), good.begin() + 20), -3, "",
         0},
        {"no signature and shorter than a MacBinary header and a header", bytes(100, 'x'), -3, "",
         0},
    };
    for (const header_case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_picture_info();
        EXPECT_EQ(header(c.file), c.result);
        if (c.result < 0) continue;
        EXPECT_STREQ(picture_info.info_text, c.info);
        EXPECT_EQ(picture_info.macbinary, c.macbinary);
        EXPECT_EQ(picture_info.width, 40);
        EXPECT_EQ(picture_info.height, 30);
    }
    // The fields of a table of 4 colours.
    reset_picture_info();
    ASSERT_EQ(header(gif_file("89a", 40, 30, palette, 3).trailer().data), 1);
    EXPECT_EQ(picture_info.colours, 4);
    EXPECT_EQ(picture_info.source_desc.bits, 2);
    EXPECT_EQ(picture_info.palette_kind, 1);
    EXPECT_EQ(picture_info.load_palette, 1);
    EXPECT_TRUE(std::equal(palette.begin(), palette.end(), picture_info.palette));
    EXPECT_EQ(gif_background, 3);
    // Flags 0: no table, yet the palette is to be loaded.
    reset_picture_info();
    ASSERT_EQ(header(gif_file("89a", 8, 8, {}, 0, 1).trailer().data), 0);
    EXPECT_EQ(picture_info.colours, 2);
    EXPECT_EQ(picture_info.load_palette, 1);
}

// ---- the block stream ---------------------------------------------------------------------------

TEST_F(GifTest, Gif87aSkipsEveryExtensionAndGarbageBetweenBlocks) {
    bytes palette = test_palette(8);
    bytes pixels = pattern_pixels(60, 40, 8);
    // The graphic control extension would make index 2 transparent in a GIF89a file.
    gif_file f("87a", 60, 40, palette, 0);
    f.control(0x01, 0, 2).comment("not kept").application("NETSCAPE2.0", {1, 0, 0});
    f.raw({0x00, 0x17, 0x99});
    f.image(0, 0, 60, 40, pixels, 3);
    EXPECT_EQ(show(f.data, {"/P"}), 0); // no trailer: the end of the file ends it
    EXPECT_EQ(gif_comment, nullptr);
    std::string first;
    EXPECT_EQ(differences(expected(60, 40, pixels, palette), screen(), &first), 0u) << first;
}

TEST_F(GifTest, BadExtensionSizesAreFileErrors) {
    bytes palette = test_palette(4);
    struct bad_case {
        const char* what;
        bytes block;
    };
    const bad_case cases[] = {
        {"graphic control of 5 bytes", {0x21, 0xF9, 5, 0, 0, 0, 0, 0, 0}},
        {"graphic control without its terminator", {0x21, 0xF9, 4, 0, 0, 0, 0, 7}},
        {"plain text header of 11 bytes", {0x21, 0x01, 11, 0, 0, 0, 0, 0, 0, 0, 0, 8, 16, 1}},
    };
    for (const bad_case& c : cases) {
        SCOPED_TRACE(c.what);
        start_machine();
        reset_all();
        gif_file f("89a", 20, 10, palette);
        f.raw(c.block).image(0, 0, 20, 10, bytes(200, 1), 2).trailer();
        EXPECT_EQ(show(f.data), -3);
    }
}

TEST_F(GifTest, TransparentPixelsLeaveWhatIsUnder) {
    bytes palette = test_palette(8);
    bytes under = pattern_pixels(80, 50, 8, 3);
    bytes over = pattern_pixels(30, 20, 8, 5);
    gif_file f("89a", 80, 50, palette, 6);
    f.image(0, 0, 80, 50, under, 3);
    f.control(0x01, 0, 4).image(25, 15, 30, 20, over, 3);
    f.image(0, 0, 8, 4, bytes(32, 4), 3); // the flag lasted for one image only
    f.trailer();
    EXPECT_EQ(show(f.data), 0);
    rgb_image want = expected(80, 50, under, palette);
    draw(want, 25, 15, 30, 20, over, palette, 4);
    paint(want, 0, 0, 8, 4, &palette[4 * 3]);
    std::string first;
    EXPECT_EQ(differences(want, screen(), &first), 0u) << first;
}

TEST_F(GifTest, DisposalRestoresTheBackgroundOrTheScreenUnder) {
    bytes palette = test_palette(16);
    bytes base = pattern_pixels(120, 80, 16, 7);
    bytes block = pattern_pixels(40, 30, 16, 9);
    for (int disposal : {2, 3}) {
        SCOPED_TRACE(testing::Message() << "disposal " << disposal);
        start_machine();
        reset_all();
        gif_file f("89a", 120, 80, palette, 11);
        f.image(0, 0, 120, 80, base, 4);
        f.control(disposal << 2, 0, 0).image(30, 20, 40, 30, block, 4);
        f.trailer();
        EXPECT_EQ(show(f.data), 0);
        rgb_image want = expected(120, 80, base, palette);
        if (disposal == 2) paint(want, 30, 20, 40, 30, &palette[11 * 3]);
        std::string first;
        EXPECT_EQ(differences(want, screen(), &first), 0u) << first;
    }
}

TEST_F(GifTest, SixteenColoursInTheEgaModeShowTheirOwnColoursWhateverTheBackground) {
    // Entry 0 is far from black.  The EGA 640 x 350 mode has no DAC: each colour shows as the
    // EGA colour of its palette register, every component at one of four levels.
    bytes palette = test_palette(16);
    bytes ega = palette;
    for (uint8_t& v : ega)
        v = uint8_t((v >> 6) * 85);
    ASSERT_NE(ega[0] | ega[1] | ega[2], 0);
    bytes pixels = pattern_pixels(200, 120, 16, 11);
    for (int background : {0, 5, 15}) {
        SCOPED_TRACE(testing::Message() << "background index " << background);
        start_machine();
        reset_all();
        gif_file f("89a", 200, 120, palette, background);
        f.image(0, 0, 200, 120, pixels, 4).trailer();
        EXPECT_EQ(show(f.data, {"/M11"}), 0);
        pc::vga::screen_image s = screen();
        EXPECT_EQ(s.width, 640);
        EXPECT_EQ(s.height, 350);
        EXPECT_EQ(display_state.dac, 0);
        std::string first;
        EXPECT_EQ(differences(expected(200, 120, pixels, ega), s, &first), 0u) << first;
    }
}

TEST_F(GifTest, DelaysWaitTheirTicksAndUserInputWaitsForAKey) {
    bytes palette = test_palette(4);
    struct delay_case {
        int delay;
        uint32_t ticks; // at least
        uint32_t below;
    };
    // 100 hundredths: 18 ticks; 5 hundredths: 0 ticks (the division rounds down).
    for (delay_case c : {delay_case{100, 18, 21}, delay_case{5, 0, 2}}) {
        SCOPED_TRACE(testing::Message() << "delay " << c.delay);
        start_machine();
        reset_all();
        gif_file f("89a", 10, 10, palette);
        f.control(0, c.delay, 0).image(0, 0, 10, 10, bytes(100, 1), 2).trailer();
        uint32_t before = pc::bios_ticks();
        EXPECT_EQ(show(f.data), 0);
        uint32_t passed = pc::bios_ticks() - before;
        EXPECT_GE(passed, c.ticks);
        EXPECT_LT(passed, c.below);
    }
    // The user-input flag without a delay: the bell, then a wait for a key; ESC stops.
    for (uint8_t key : {uint8_t('x'), uint8_t(27)}) {
        start_machine();
        reset_all();
        gif_file f("89a", 10, 10, palette);
        f.control(0x02, 0, 0).image(0, 0, 10, 10, bytes(100, 1), 2);
        f.image(0, 0, 2, 2, bytes(4, 2), 2).trailer();
        int idles = 0;
        pc::set_idle_handler([&](pc::wait_kind) {
            if (++idles == 2) pc::keyboard::push(key, key == 27 ? 0x01 : 0x2D);
        });
        EXPECT_EQ(show(f.data), key == 27 ? 27 : 0);
        EXPECT_NE(console.find('\a'), std::string::npos);
        EXPECT_GE(idles, 2);
        pc::set_idle_handler({});
    }
    // With a delay as well a key ends the wait early.
    start_machine();
    reset_all();
    gif_file f("89a", 10, 10, palette);
    f.control(0x02, 1000, 0).image(0, 0, 10, 10, bytes(100, 1), 2).trailer();
    pc::set_idle_handler([](pc::wait_kind) {
        pc::clock_advance(pc::microseconds_per_tick);
        if (pc::bios_ticks() % 4 == 0) pc::keyboard::push(' ', 0x39);
    });
    uint32_t before = pc::bios_ticks();
    EXPECT_EQ(show(f.data), 0);
    EXPECT_LT(pc::bios_ticks() - before, 10u);
}

TEST_F(GifTest, CommentsAreKeptUpTo4000Bytes) {
    bytes palette = test_palette(4);
    struct comment_case {
        std::vector<std::string> comments;
        std::string kept;
    };
    std::string a(3000, 'a'), b(1000, 'b'), c(1001, 'c');
    const comment_case cases[] = {
        {{"first", " second"}, "first second"},
        {{a, b}, a + b},                          // exactly 4000
        {{a, c, "x"}, a + std::string(765, 'c')}, // 3765 kept; 236 more would pass 4000
        {{std::string(4001, 'd')}, std::string(3825, 'd')},
    };
    // The sub-blocks are of 255 bytes: the one that would pass 4000 and all later ones are
    // dropped.
    for (const comment_case& cc : cases) {
        start_machine();
        reset_all();
        gif_file f("89a", 10, 10, palette);
        for (const std::string& text : cc.comments)
            f.comment(text);
        f.image(0, 0, 10, 10, bytes(100, 1), 2).trailer();
        ASSERT_EQ(show(f.data), 0);
        ASSERT_NE(gif_comment, nullptr);
        std::string kept = gif_comment;
        EXPECT_EQ(kept.size(), cc.kept.size());
        EXPECT_EQ(kept, cc.kept);
        EXPECT_EQ(gif_comment_length, cc.kept.size());
    }
    // The store lives until the comment bit of release_work.
    release_work(work_gif_comment);
    EXPECT_EQ(gif_comment, nullptr);
}

TEST_F(GifTest, ACommentCutShortByTheEndOfTheFileKeepsOnlyWhatWasRead) {
    bytes palette = test_palette(4);
    gif_file f("89a", 10, 10, palette);
    f.image(0, 0, 10, 10, bytes(100, 1), 2).comment("hello world");
    const std::string text = "hello world";
    auto at = std::search(f.data.begin(), f.data.end(), text.begin(), text.end());
    ASSERT_NE(at, f.data.end());
    f.data.erase(at + 5, f.data.end()); // the file ends inside the sub-block
    EXPECT_EQ(show(f.data), 0);
    ASSERT_NE(gif_comment, nullptr);
    EXPECT_EQ(std::string(gif_comment), "hello");
    EXPECT_EQ(gif_comment_length, 5);
}

TEST_F(GifTest, PlainTextIsDrawnInTheGraphicsFont) {
    bytes palette = test_palette(8);
    // A grid of two characters per line, cells 8 x 16: "\xDB \xDB " over two sub-blocks and
    // two lines; the full block is all foreground, the blank all background.
    gif_file f("89a", 64, 48, palette, 0);
    f.image(0, 0, 64, 48, bytes(64 * 48, 1), 3);
    std::string text = "\xDB \xDB ";
    f.plain_text(8, 4, 16, 32, 8, 16, 5, 6, text, 3);
    f.trailer();
    EXPECT_EQ(show(f.data), 0);
    rgb_image want = expected(64, 48, bytes(64 * 48, 1), palette);
    for (int line = 0; line < 2; ++line) {
        paint(want, 8, 4 + line * 16, 8, 16, &palette[5 * 3]);
        paint(want, 16, 4 + line * 16, 8, 16, &palette[6 * 3]);
    }
    std::string first;
    EXPECT_EQ(differences(want, screen(), &first), 0u) << first;
    // A grid wider than the picture conflicts with it.
    start_machine();
    reset_all();
    gif_file wide("89a", 64, 48, palette, 0);
    wide.plain_text(0, 0, 65, 16, 8, 16, 5, 6, "x").trailer();
    EXPECT_EQ(show(wide.data), -6);
}

TEST_F(GifTest, SeveralImagesWithTheWaitBetweenThem) {
    bytes palette = test_palette(4);
    gif_file f("89a", 30, 20, palette);
    f.image(0, 0, 30, 20, bytes(600, 1), 2);
    f.image(5, 5, 10, 10, bytes(100, 2), 2);
    f.image(0, 0, 2, 2, bytes(4, 3), 2);
    f.trailer();
    using key = std::pair<uint8_t, uint8_t>;
    struct wait_case {
        std::vector<key> keys; // typed one at each wait for a key
        int16_t result;
        bool second_drawn;
        size_t waits;
    };
    const key enter{13, 0x1C}, esc{27, 0x01}, alt_enter{0, 0x1C}, space{' ', 0x39};
    const wait_case cases[] = {
        {{enter, enter}, 0, true, 2},
        {{enter, esc}, 13, true, 2}, // any answer but Enter stops the file with 13
        {{esc}, 13, false, 1},
        {{alt_enter}, 13, false, 1},         // the previous picture
        {{space, enter, enter}, 0, true, 3}, // keys the viewing commands pass over
    };
    for (const wait_case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.waits << " waits, result " << c.result);
        start_machine();
        reset_all();
        size_t waits = 0;
        pc::set_idle_handler([&](pc::wait_kind kind) {
            if (kind != pc::wait_kind::input) return;
            if (waits == c.keys.size()) throw std::runtime_error("waited for a key");
            pc::keyboard::push(c.keys[waits].first, c.keys[waits].second);
            ++waits;
        });
        EXPECT_EQ(show(f.data, {"/W"}), c.result);
        EXPECT_EQ(waits, c.waits);
        rgb_image want = expected(30, 20, bytes(600, 1), palette);
        if (c.second_drawn) paint(want, 5, 5, 10, 10, &palette[2 * 3]);
        if (c.result == 0) paint(want, 0, 0, 2, 2, &palette[3 * 3]);
        EXPECT_EQ(differences(want, screen()), 0u);
    }
    // Without the wait the viewing commands are not entered.
    start_machine();
    reset_all();
    pc::set_idle_handler([](pc::wait_kind kind) {
        if (kind == pc::wait_kind::input) throw std::runtime_error("waited for a key");
    });
    EXPECT_EQ(show(f.data), 0);
    pc::set_idle_handler({});
}

TEST_F(GifTest, ALocalTableThenNoneUsesTheGlobalMappingAgain) {
    // The local colours are the global ones in another order, so that the mapping onto the
    // screen's palette finds each of them exactly.
    bytes global = test_palette(4);
    bytes local;
    for (int i : {2, 0, 3, 1})
        local.insert(local.end(), global.begin() + i * 3, global.begin() + i * 3 + 3);
    gif_file f("89a", 40, 20, global);
    f.image(0, 0, 40, 20, pattern_pixels(40, 20, 4, 1), 2);
    f.image(0, 0, 20, 10, pattern_pixels(20, 10, 4, 2), 2, false, local);
    f.image(20, 10, 20, 10, pattern_pixels(20, 10, 4, 3), 2);
    f.trailer();
    EXPECT_EQ(show(f.data), 0);
    rgb_image want = expected(40, 20, pattern_pixels(40, 20, 4, 1), global);
    draw(want, 0, 0, 20, 10, pattern_pixels(20, 10, 4, 2), local);
    draw(want, 20, 10, 20, 10, pattern_pixels(20, 10, 4, 3), global);
    std::string first;
    EXPECT_EQ(differences(want, screen(), &first), 0u) << first;
}

TEST_F(GifTest, EscDuringDecodingStopsThePictureWithItsRowsDrawn) {
    bytes palette = test_palette(16);
    bytes pixels = pattern_pixels(100, 60, 16, 4);
    gif_file f("89a", 100, 60, palette);
    f.image(0, 0, 100, 60, pixels, 4).trailer();
    pc::keyboard::push(27, 0x01);
    EXPECT_EQ(show(f.data), 27);
    rgb_image first_row = expected(100, 1, bytes(pixels.begin(), pixels.begin() + 100), palette);
    EXPECT_EQ(differences(first_row, screen()), 0u);
    // The second row is not drawn: it shows the cleared screen (entry 0 of the palette).
    rgb_image second_row = expected(100, 2, bytes(200, 0), palette);
    std::copy(first_row.pixels.begin(), first_row.pixels.end(), second_row.pixels.begin());
    EXPECT_EQ(differences(second_row, screen()), 0u);
}

TEST_F(GifTest, ASlideShowPassesOverBlocksThatAreDisposedOf) {
    bytes palette = test_palette(4);
    gif_file f("89a", 30, 20, palette);
    f.image(0, 0, 30, 20, bytes(600, 1), 2);
    f.control(2 << 2, 0, 0).image(0, 0, 10, 10, bytes(100, 2), 2, false, test_palette(4));
    f.image(20, 10, 10, 10, bytes(100, 3), 2).trailer();
    options.slide_show = 1;
    EXPECT_EQ(show(f.data), 0);
    rgb_image want = expected(30, 20, bytes(600, 1), palette);
    paint(want, 20, 10, 10, 10, &palette[3 * 3]);
    EXPECT_EQ(differences(want, screen()), 0u);
}

// ---- hostile files ------------------------------------------------------------------------------

TEST_F(GifTest, AnImageWiderThanTheLineBufferIsCut) {
    bytes palette = test_palette(4);
    bytes pixels = pattern_pixels(5000, 3, 4, 8);
    gif_file f("89a", 5000, 3, palette);
    f.image(0, 0, 5000, 3, pixels, 2).trailer();
    EXPECT_EQ(show(f.data), 0);
}

TEST_F(GifTest, AnImageOutsideTheScreenIsReportedOrRefused) {
    bytes palette = test_palette(4);
    gif_file f("89a", 100, 50, palette);
    f.image(0, 0, 100, 50, bytes(5000, 1), 2);
    f.image(80, 40, 60, 30, bytes(1800, 2), 2).trailer();
    // On the screen the conflict is reported and the image drawn; into a frame it is refused.
    EXPECT_EQ(show(f.data), 0);
    EXPECT_EQ(pc::vga::scan_out().pixels[45 * 320 + 90] >> 18,
              uint32_t(palette[2 * 3] >> 2)); // red of entry 2 at (90, 45)
    start_machine();
    reset_all();
    shell_test::write_host_file(folder / "P.GIF", f.data);
    detect_adapter();
    parsed({"/X0", "/Y0", "/Z", "P.GIF"});
    scan_modes();
    EXPECT_EQ(show_picture(entry.current_path, show_prepare, 0), -6);
}

TEST_F(GifTest, CodeStreamsThatNeverEnd) {
    bytes palette = test_palette(4);
    // Data for ten times the image and no end code: the decode stops after its four passes
    // and the next block is found behind the image's sub-blocks.
    bytes endless = pattern_pixels(20, 100, 4, 6);
    encoded e = lzw_encode(endless, 2);
    e.codes.pop_back();
    gif_file f("89a", 20, 10, palette);
    f.image_data(0, 0, 20, 10, 2, sub_blocks(pack_lsb(e.codes)));
    f.image(0, 0, 4, 4, bytes(16, 3), 2).trailer();
    EXPECT_EQ(show(f.data), 0);
    rgb_image corner = expected(4, 4, bytes(16, 3), palette);
    EXPECT_EQ(differences(corner, screen()), 0u);
    // Clear codes up to the end of the file: a bad code.
    start_machine();
    reset_all();
    std::vector<code> clears(3000, code{4, 3});
    gif_file g("89a", 20, 10, palette);
    g.image_data(0, 0, 20, 10, 2, sub_blocks(pack_lsb(clears), 255, false));
    int16_t result = show(g.data);
    EXPECT_LT(result, -8);
    char message[message_size];
    EXPECT_STREQ(error_message(result, "P.GIF", message), "Bad code in P.GIF");
}

TEST_F(GifTest, ALocalTablePastTheEndOfTheFileIsAFileError) {
    bytes palette = test_palette(4);
    gif_file f("89a", 20, 10, palette);
    f.raw({0x2C, 0, 0, 0, 0, 20, 0, 10, 0, 0x87, 1, 2, 3});
    EXPECT_EQ(show(f.data), -3);
}

} // namespace
