// The command keys over a picture shown as the viewer shows it: what the screen, the DAC and
// the result of the loop must be after each, as the picture and the rules of the keys give them.
#include "view_fixture.h"

#include "display/palette.h"
#include "display/put_line.h"
#include "readers/format_table.h"
#include "shell/format.h"
#include "viewing/show_picture.h"

namespace {

using namespace view_test;

// The 6-bit DAC value of an 8-bit component, widened back as the monitor shows it.
uint8_t shown(uint8_t component) {
    uint8_t v = uint8_t(component >> 2);
    return uint8_t(v << 2 | v >> 4);
}

uint32_t rgb_of(const uint8_t* c) {
    return uint32_t(shown(c[0])) << 16 | uint32_t(shown(c[1])) << 8 | shown(c[2]);
}

class ViewCommands : public ViewTest {
  protected:
    // A 320 x 200 picture of 64 colours, shown in mode 13h.
    void show_plasma(std::vector<std::string> switches = {"/z"}) {
        make("convert-im6.q16 -seed 5 -size 320x200 plasma:fractal +dither -colors 64 P.GIF");
        ASSERT_GE(view(std::move(switches), "P.GIF"), 0);
    }

    // Rows of the screen that changed between two screenshots, by text row of `height` lines.
    static std::vector<int> changed_text_rows(const pc::vga::screen_image& a,
                                              const pc::vga::screen_image& b, int height) {
        std::vector<int> rows;
        for (int row = 0; row * height < a.height; ++row) {
            bool changed = false;
            for (int y = row * height; y < (row + 1) * height && y < a.height && !changed; ++y)
                for (int x = 0; x < a.width && !changed; ++x)
                    changed =
                        a.pixels[size_t(y) * a.width + x] != b.pixels[size_t(y) * b.width + x];
            if (changed) rows.push_back(row);
        }
        return rows;
    }
};

TEST_F(ViewCommands, TheResultOfTheLoopFollowsTheLastCommand) {
    struct result_case {
        const char* what;
        std::vector<step> script;
        int16_t result;
    };
    const result_case cases[] = {
        {"Enter at once", {enter}, 13},
        {"ESC", {esc}, 27},
        {"Alt+Enter: the previous picture", {extended(scan_alt_enter)}, 28},
        {"a key without a command", {key('Q'), enter}, 13},
        {"V changes no result", {key('V'), enter}, 13},
        {"B: the grey palette", {key('B'), enter}, 0},
        {"A ended with ESC", {key('A'), esc}, 10},
        {"A ended with Enter goes on", {key('A'), enter, enter}, 13},
        {"a save that reports and is done", {key('T'), key('Y'), key('N'), key('N'), enter}, 0},
        {"a save cancelled at its first question gives 0, not 27", {key('G'), key('N'), enter}, 0},
        {"ESC in the help closes only the help", {key('?'), esc, enter}, 13},
        {"Alt+X answered N deletes nothing", {extended(scan_alt_x), key('N'), enter}, 13},
        {"Alt+X answered with ESC", {extended(scan_alt_x), esc, enter}, 13},
    };
    for (const result_case& c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        show_plasma();
        EXPECT_EQ(commands(c.script), c.result);
        EXPECT_TRUE(fs::exists(folder / "P.GIF"));
        EXPECT_EQ(open_boxes, 0);
    }
}

// "G": the GIF writer gets the output base name and writes what the screen shows.
TEST_F(ViewCommands, GWritesTheScreenAsAGifFileUnderTheNameGiven) {
    show_plasma();
    pc::vga::screen_image before = screen();
    std::vector<step> script{key('G'), key('Y'), key('Y')}; // convert; P.GIF exists: a new name
    for (char c : std::string("OUT"))
        script.push_back(key(c));
    script.push_back(enter);
    script.push_back(enter);
    EXPECT_EQ(commands(script), 0);
    EXPECT_TRUE(menu_flags.dir_changed);
    ASSERT_TRUE(fs::exists(folder / "out.gif")) << "new files are made in lower case";
    rgb_image written = reference("out.gif");
    EXPECT_EQ(written.width, 320);
    EXPECT_EQ(gif_view::GifViewTest::differences(written, before), 0u);
    EXPECT_STREQ(save_base, (std::string(entry.picture_dir) + "OUT.GIF").c_str())
        << "the name stays for the next save";
}

// The GIF keys each hand the writer their row order: the files equal ImageMagick's turns of the
// plain one.
TEST_F(ViewCommands, EachGifKeyWritesItsRowOrder) {
    show_plasma();
    struct order_case {
        char key;
        const char* name;
        const char* turn; // ImageMagick's operation on the plain file
    };
    const order_case cases[] = {
        {'G', "PLAIN", ""},       {'I', "LACED", ""},          {'M', "MIRROR", "-flop"},
        {'U', "UPSIDE", "-flip"}, {'<', "CCW", "-rotate -90"}, {'>', "CW", "-rotate 90"},
    };
    for (const order_case& c : cases) {
        SCOPED_TRACE(c.key);
        // Convert: yes; the name left by the last save (or P.GIF) exists: a new one.
        std::vector<step> script{key(c.key), key('Y'), key('Y')};
        for (char ch : std::string(c.name))
            script.push_back(key(ch));
        script.push_back(enter);
        script.push_back(enter);
        ASSERT_EQ(commands(script), 0);
        std::string file = std::string(c.name) + ".gif";
        for (char& ch : file)
            ch = char(std::tolower(uint8_t(ch)));
        make(std::string("convert-im6.q16 plain.gif ") + c.turn + " TURNED.GIF");
        rgb_image want = reference("TURNED.GIF");
        rgb_image got = reference(file);
        EXPECT_EQ(got.width, want.width);
        EXPECT_EQ(got.height, want.height);
        EXPECT_EQ(got.pixels, want.pixels);
    }
}

TEST_F(ViewCommands, ASlideShowReturnsTwoWithoutReadingAKey) {
    show_plasma();
    options.slide_show = 1;
    EXPECT_EQ(commands({}), 2);
}

TEST_F(ViewCommands, AltXWithYDeletesTheFileAndTellsTheMenu) {
    show_plasma();
    menu_flags.file_count = 5;
    pc::vga::screen_image before = screen();
    EXPECT_EQ(commands({extended(scan_alt_x), key('Y'), enter}), 0);
    EXPECT_FALSE(fs::exists(folder / "P.GIF"));
    EXPECT_TRUE(menu_flags.dir_changed);
    EXPECT_TRUE(menu_flags.file_deleted);
    EXPECT_EQ(menu_flags.file_count, 4);
    EXPECT_GE(timed_waits, 18) << "\"Deleted\" stays a second";
    EXPECT_EQ(screen().pixels, before.pixels) << "the boxes are gone";
}

TEST_F(ViewCommands, TheOutputBaseNameLosesOnlyAShortExtension) {
    struct name_case {
        const char* path;
        int16_t default_dir;
        const char* base;
    };
    const name_case cases[] = {
        {"C:\\PICS\\P.GIF", 0, "C:\\PICS\\P"},
        {"C:\\PICS\\PIC.JPEG", 0, "C:\\PICS\\PIC.JPEG"},
        {"C:\\PICS\\NOEXT", 0, "C:\\PICS\\NOEXT"},
        {"C:\\PIC.S\\NOEXT", 0, "C:\\PIC.S\\NOEXT"},
        {"C:\\PICS\\P.GIF", 1, "P"},
        {"C:P.GIF", 1, "P"},
    };
    show_plasma();
    for (const name_case& c : cases) {
        SCOPED_TRACE(c.path);
        options.default_dir = c.default_dir;
        ASSERT_EQ(commands({enter}, c.path), 13);
        EXPECT_STREQ(save_base, c.base);
    }
}

TEST_F(ViewCommands, ScrollingMovesTheDisplayStartWithinTheLimit) {
    // 640 x 487 in the 640 x 480 mode: seven rows below the screen.
    make("convert-im6.q16 -size 640x487 gradient:red-blue +dither -colors 200 T.GIF");
    ASSERT_GE(view({"/z", "/m4"}, "T.GIF"), 0);
    ASSERT_EQ(display_state.screen_h, 480);
    rgb_image ref = reference("T.GIF");
    struct scroll_case {
        const char* what;
        std::vector<step> keys;
        int row; // the picture row at the top of the screen
    };
    const scroll_case cases[] = {
        {"Up moves the picture up one row", {extended(scan_up)}, 1},
        {"Up three times", {extended(scan_up), extended(scan_up), extended(scan_up)}, 3},
        {"PgUp stops at the limit", {extended(scan_pgup)}, 7},
        {"Up past the limit does nothing", {extended(scan_pgup), extended(scan_up)}, 7},
        {"Down at the top does nothing", {extended(scan_down)}, 0},
        {"PgDn from 4 goes to 0",
         {extended(scan_up), extended(scan_up), extended(scan_up), extended(scan_up),
          extended(scan_pgdn)},
         0},
    };
    for (const scroll_case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<step> script = c.keys;
        script.push_back(check_step([&] {
            EXPECT_EQ(pc::vga::display_start(), uint32_t(c.row) * 640);
            pc::vga::screen_image s = screen();
            EXPECT_EQ(s.pixels[0], rgb_of(ref.pixel(0, c.row)));
            EXPECT_EQ(s.pixels[479 * 640], rgb_of(ref.pixel(0, c.row + 479)));
        }));
        script.push_back(enter);
        EXPECT_EQ(commands(script), 13);
        set_display_start(0);
    }
}

TEST_F(ViewCommands, ShowingAgainStartsAtTheTopOfThePicture) {
    // 640 x 800 in the last 256-colour mode, 1024 x 768: "+" finds no next entry, so nothing
    // is decoded again and the mode stays.
    make("convert-im6.q16 -size 640x800 gradient:red-blue +dither -colors 200 T.GIF");
    ASSERT_GE(view({"/z", "/m6"}, "T.GIF"), 0);
    ASSERT_EQ(display_state.screen_h, 768);
    EXPECT_GE(*commands({extended(scan_pgup),
                         check_step([] { EXPECT_EQ(pc::vga::display_start(), 10u * 1024); }),
                         key('+'), check_step([] {
                             EXPECT_EQ(display_state.screen_h, 768);
                             EXPECT_EQ(pc::vga::display_start(), 0u);
                         }),
                         enter}),
              0);
}

TEST_F(ViewCommands, APictureNoTallerThanTheScreenDoesNotScroll) {
    show_plasma();
    EXPECT_EQ(commands({extended(scan_up), extended(scan_pgup),
                        check_step([] { EXPECT_EQ(pc::vga::display_start(), 0u); }), enter}),
              13);
}

} // namespace

namespace {

// A stand-in for the Targa reader's side of the expansion: the header pass describes a packed
// 64 x 64 picture, the decode pass records whether the copy was asked for.
int16_t expand_requests_seen = 0;
int16_t fake_targa(int16_t pass, uint16_t, int16_t) {
    if (pass == 0) {
        picture_info.width = picture_info.height = 64;
        picture_info.colours = 256;
        targa_expand.packed = 1;
        return 0;
    }
    if (targa_expand.request) ++expand_requests_seen;
    return 0;
}

TEST_F(ViewCommands, EAsksThePackedTargaFileForItsCopyAndShowsItAgain) {
    make("printf 'TGA' > X.TGA");
    format_table[format_targa].reader = fake_targa;
    start_viewer({"/z"}, "X.TGA");
    ASSERT_EQ(show_picture(entry.current_path, 0, 0), 0);
    ASSERT_EQ(format_index, format_targa);
    expand_requests_seen = 0;
    EXPECT_EQ(commands({key('E'), check_step([] {
                            EXPECT_EQ(expand_requests_seen, 1);
                            EXPECT_EQ(targa_expand.request, 0);
                            EXPECT_EQ(targa_expand.packed, 0);
                            EXPECT_TRUE(menu_flags.dir_changed);
                        }),
                        key('E'), enter}),
              0)
        << "the showing's result";
    EXPECT_EQ(expand_requests_seen, 1) << "a copy made is no longer packed";
    EXPECT_STREQ(targa_expand.name, save_base) << "the output base name for the dialog";
    EXPECT_STREQ(save_base, "X");

    // A GIF file: E does nothing.
    restart();
    show_plasma();
    targa_expand.packed = 1;
    EXPECT_EQ(commands({key('E'), enter}), 13);
    EXPECT_EQ(targa_expand.request, 0);
}

} // namespace
