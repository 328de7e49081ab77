// Messages and their places, the text primitives, the graphics text routine, the release of
// working resources, and the Ctrl-Break and critical-error ends.
#include "shell_fixture.h"

#include "display/graphics_text.h"
#include "display/screen_messages.h"
#include "platform/keyboard.h"
#include "platform/vga/font.h"
#include "platform/vga/vga.h"
#include "shell/messages.h"

namespace {

using namespace shell_test;

// The helpers read the machine's video memory directly, so a test compares what reached the screen
// and not what a display routine reports.
class Messages : public ShellTest {
  protected:
    // A text row is 80 cells of two bytes, the character first and then its attribute. Row 22,
    // column 18 is therefore at offset 22 * 160 + 36 = 3556.
    uint8_t text_char(int row, int column) {
        return pc::peek8(pc::linear(0xB800, uint16_t(row * 160 + column * 2)));
    }
    uint8_t text_attr(int row, int column) {
        return pc::peek8(pc::linear(0xB800, uint16_t(row * 160 + column * 2 + 1)));
    }
    // Reads from column 0, so a comparison with a message also proves that the message starts at
    // the left edge.
    std::string text_row(int row, int columns) {
        std::string s;
        for (int c = 0; c < columns; ++c)
            s += char(text_char(row, c));
        return s;
    }

    // Mode 13h switched on and made current as the picture-showing step makes it.
    void mode_13h() {
        // The display state is filled in by hand before the mode is set: one byte a pixel and 320
        // bytes a line, the layout that pixel() relies on.
        options.color256 = 1;
        display_state.screen_w = 320;
        display_state.screen_h = 200;
        display_state.line_bytes = 320;
        display_state.bits_pp = 8;
        display_state.bytes_pp = 1;
        display_state.kind = 1;
        display_state.row_limit = 200;
        banks.bank_count = banks.mem_units = 16;
        ASSERT_EQ(set_mode(0x13, 0, 0, 0), 0);
    }
    // Takes coordinates of the 320 x 200 screen; (10, 20) is byte 20 * 320 + 10 = 6410.
    uint8_t pixel(int x, int y) { return pc::vga::card().vram[size_t(y) * 320 + size_t(x)]; }
};

TEST_F(Messages, TheMessageOfEachCode) {
    // The same code can give different texts: -12 is "Bad code" with format 0 but has no message
    // with format 12. Codes 0 and 27 give an empty string.
    struct {
        int16_t code;
        int16_t format;
        const char* ext;
        const char* name;
        const char* message;
    } cases[] = {
        {-1, 0, "GIF", "CAT.GIF", "Can't open CAT.GIF"},
        {-2, 0, "XYZ", "PIC.XYZ", "PIC.XYZ is not a valid XYZ file"},
        {-3, 3, "PCX", "A.PCX", "File error in A.PCX"},
        {-4, 0, "", "A", "Can't open output file, disk may be full"},
        {-5, 0, "", "A", "Not enough memory"},
        {-6, 0, "GIF", "B.GIF", "Image and screen sizes conflict in B.GIF"},
        {-7, 0, "", "A", "This mode not supported."},
        {-8, 0, "", "A", "8514A interface not present."},
        {-9, 0, "GIF", "C.GIF", "Bad code in C.GIF"},
        {-12, 0, "GIF", "C.GIF", "Bad code in C.GIF"},
        {-12, 12, "TIF", "C.TIF", ""},
        {0, 0, "GIF", "C.GIF", ""},
        {27, 0, "GIF", "C.GIF", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // The format and the extension reach error_message through shared variables and not as
        // arguments, so both must be set before each call.
        format_index = c.format;
        std::strcpy(format_ext, c.ext);
        char message[message_size];
        EXPECT_STREQ(error_message(c.code, c.name, message), c.message);
    }
    char message[message_size];
    std::string long_name(100, 'N');
    // "Can't open " and the whole name would take 11 + 100 = 111 characters; the text must come
    // out cut to 83.
    EXPECT_EQ(std::strlen(error_message(-1, long_name.c_str(), message)), 83u);
}

TEST_F(Messages, InTextModeAnErrorGoesToRow22InTheInfoColour) {
    EXPECT_EQ(show_error(-1, "CAT.GIF"), 0);
    EXPECT_EQ(text_row(22, 18), "Can't open CAT.GIF");
    // The background bits come from the menu's attribute and the foreground is 12. A menu
    // attribute of 0x1F, for example, gives 0x1C.
    EXPECT_EQ(text_attr(22, 0), (mode_block.menu_attr & 0x70) + 12);
    EXPECT_EQ(console, "");
}

TEST_F(Messages, WithReturnModeAnErrorIsADosLine) {
    options.return_mode = 1;
    show_error(-7, "X");
    EXPECT_EQ(console, "This mode not supported.\r\n");
    EXPECT_EQ(text_char(22, 0), ' ');

    // The console text accumulates, so the first message must be cleared before an empty console
    // can prove anything.
    console.clear();
    show_error(3, "X");
    EXPECT_EQ(console, "") << "codes of 0 and above have no message";
}

TEST_F(Messages, OnAGraphicsScreenTheMessageIsDrawnOnTheLastTextRow) {
    mode_13h();
    options.return_mode = 1; // drawn even with /r, because a graphics mode is on
    // A limit of 100 lies above the rows where the message belongs (192 to 199), so the message
    // can appear only if the limit does not hold while it is drawn.
    display_state.row_limit = 100;
    banks.frame_mode = 1;
    pc::far_ptr font = display.font;
    ASSERT_FALSE(font.is_null()) << "mode 13h in 256 colours takes the BIOS font";
    uint16_t height = display.char_height;
    ASSERT_EQ(height, 8);

    show_error(-7, "X");
    EXPECT_EQ(console, "");
    const char* text = "This mode not supported.";
    // With 8-pixel characters this is (25 - 1) * 8 = 192, the top of the last whole text row.
    int top = (200 / height - 1) * height;
    for (int y = 0; y < int(height); ++y) {
        // The 24 characters end at x = 192; the columns from there to 199 must stay 0, which shows
        // that the rest of the row is not filled.
        for (int x = 0; x < 200; ++x) {
            uint8_t expected = 0;
            if (x < int(std::strlen(text)) * 8) {
                // A glyph takes `height` bytes, one a row, with the leftmost pixel in the high
                // bit. Row 0 of 'T' (84) is byte 84 * 8 = 672 of the font.
                uint8_t bits = pc::peek8(pc::linear(font.segment, font.offset) +
                                         uint32_t(uint8_t(text[x / 8])) * height + uint32_t(y));
                expected = bits & (0x80 >> (x % 8)) ? display.text_bright : display.text_dark;
            }
            ASSERT_EQ(pixel(x, top + y), expected) << x << "," << y;
        }
    }
    EXPECT_EQ(display_state.row_limit, 100) << "the row limit is put back";
    EXPECT_EQ(banks.frame_mode, 1) << "frame mode is put back";
}

TEST_F(Messages, GraphicsTextScalesCellsAndAddsTheRestOfTheCell) {
    mode_13h();
    // With a null font pointer the glyphs are expected from the built-in 8 x 16 font, which the
    // loop below reads for its comparison.
    display.font = {};
    display.char_height = 16;
    text_grid grid;
    grid.left = 10;
    grid.top = 20;
    grid.width = 40; // two cells of 16 and part of a third
    grid.cell_width = 16;
    grid.cell_height = 40; // each font row twice, then 8 rows of background
    grid.foreground = 9;
    grid.background = 3;
    const uint8_t text[] = {'A', 'B', 'C'};
    draw_text_line(grid, text, 3);
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 40; ++x) {
            uint8_t expected = 3;
            // Each font column is two pixels wide: x = 35 falls in cell 2 at font column 1. The
            // third cell has only 8 pixels left, so just the left four columns of 'C' show.
            int cell = x / 16, bit = (x % 16) / 2;
            if (y < 32 &&
                (pc::vga::font_8x16[size_t(text[cell]) * 16 + size_t(y / 2)] & (0x80 >> bit)))
                expected = 9;
            ASSERT_EQ(pixel(10 + x, 20 + y), expected) << x << "," << y;
        }
        // Columns 9 and 50 border the 40-pixel line that starts at 10; neither may be touched.
        EXPECT_EQ(pixel(9, 20 + y), 0);
        EXPECT_EQ(pixel(50, 20 + y), 0);
    }
    EXPECT_EQ(pixel(10, 60), 0) << "the line ends with its cell";
}

TEST_F(Messages, TransparentGraphicsTextPutsNoRowsBelowTheGlyphsAndTranslates) {
    mode_13h();
    display.font = {};
    display.char_height = 16;
    // A reversed map makes translation visible: foreground 1 is stored as 254 and background 2 as
    // 253.
    for (int i = 0; i < 256; ++i)
        pixel_map[i] = uint8_t(255 - i);
    text_grid grid;
    grid.width = 8;
    grid.cell_width = 8;
    grid.cell_height = 20;
    grid.foreground = 1;
    grid.background = 2;
    grid.transparent = 1;
    grid.translate = 1;
    const uint8_t text[] = {0xDB}; // the full block
    draw_text_line(grid, text, 1);
    // Column 3 of a glyph is bit 0x80 >> 3 = 0x10, which decides between the two translated
    // colours.
    for (int y = 0; y < 16; ++y)
        EXPECT_EQ(pixel(3, y), pc::vga::font_8x16[0xDB * 16 + size_t(y)] & 0x10 ? 254 : 253) << y;
    // Row 16 is inside the 20-row cell but below the 16 font rows, so in transparent mode it keeps
    // the screen's 0.
    EXPECT_EQ(pixel(3, 16), 0);
}

TEST_F(Messages, ABiosFontOfNoRowsDrawsNothing) {
    mode_13h();
    // The height must be changed before the font is selected, since the selection is where it is
    // picked up. The two assertions then make sure that the drawing meets a real font with a
    // height of 0.
    pc::poke8(pc::linear(0x40, 0x85), 0); // the character height the BIOS keeps
    select_graphics_font(true);
    ASSERT_FALSE(display.font.is_null());
    ASSERT_EQ(display.char_height, 0);
    text_grid grid;
    grid.width = 8;
    grid.foreground = 7;
    grid.background = 5;
    const uint8_t text[] = {'A'};
    draw_text_line(grid, text, 1);
    for (int y = 0; y < 16; ++y)
        ASSERT_EQ(pixel(0, y), 0) << y;
}

TEST_F(Messages, TextPrimitives) {
    clear_text(0x1E);
    // The first, a middle and the last of the 80 x 25 = 2000 cells.
    for (int cell : {0, 1000, 1999}) {
        EXPECT_EQ(text_char(cell / 80, cell % 80), ' ');
        EXPECT_EQ(text_attr(cell / 80, cell % 80), 0x1E);
    }
    cursor_place home = get_cursor();
    EXPECT_EQ(home.row, 0);
    EXPECT_EQ(home.column, 0);

    // Two characters at column 78 fill the row exactly to column 79.
    put_text(3, 78, 0x4F, "AB");
    EXPECT_EQ(text_char(3, 79), 'B');
    EXPECT_EQ(text_attr(3, 78), 0x4F);
    EXPECT_EQ(text_char(4, 0), ' ') << "no wrapping";

    set_cursor(23, 70);
    cursor_place at = get_cursor();
    EXPECT_EQ(at.row, 23);
    EXPECT_EQ(at.column, 70);

    // BIOS function 03h returns the cursor's start line in CH, where bit 0x20 hides the cursor.
    // The other bits hold its shape and must survive hiding and showing.
    auto start_line = [] {
        pc::regs r;
        r.set_ah(0x03);
        pc::int86(0x10, r);
        return r.ch();
    };
    uint8_t shown = start_line();
    cursor_visible(false);
    EXPECT_EQ(start_line(), shown | 0x20);
    cursor_visible(true);
    EXPECT_EQ(start_line(), shown & ~0x20);
}

TEST_F(Messages, LinesThroughDos) {
    print_line("ABC");
    EXPECT_EQ(console, "ABC\r\n");
    console.clear();
    std::string forty(40, 'x');
    // 40 + 1 + 38 makes the 79 characters; the line end comes on top of them.
    print_joined({forty.c_str(), "-", forty.c_str()});
    EXPECT_EQ(console, forty + "-" + std::string(38, 'x') + "\r\n") << "cut to 79 characters";

    char joined[32];
    EXPECT_STREQ(join_strings(joined, {"C:\\", "PICS\\", "CAT.GIF"}), "C:\\PICS\\CAT.GIF");
    EXPECT_STREQ(base_name("C:\\PICS\\CAT.GIF"), "CAT.GIF");
    EXPECT_STREQ(base_name("CAT.GIF"), "CAT.GIF");
}

// ---- release_work ------------------------------------------------------------------------------

std::vector<int> released; // bits in the order their routines ran
// A null pointer means that nothing is held. The release routines test it, free the block and
// reset it, so a repeated call neither frees twice nor adds to the log.
void* comment_block = nullptr;
void* list_block = nullptr;

void release_comment() {
    if (!comment_block) return;
    free_memory(comment_block);
    comment_block = nullptr;
    released.push_back(0x08);
}

void release_list() {
    if (!list_block) return;
    free_memory(list_block);
    list_block = nullptr;
    released.push_back(0x10);
}

TEST_F(Messages, ReleaseWorkWithNothingHeldDoesNothing) {
    register_release(work_gif_comment, release_comment);
    register_release(work_file_list, release_list);
    // The log is a global that outlives a test, so each test empties it before it counts.
    released.clear();
    // Free memory is measured before the release, so that a block freed or taken by mistake would
    // show as a difference.
    uint16_t largest = dos_largest_block();
    uint16_t near = near_free_memory();
    release_work(work_all);
    EXPECT_TRUE(released.empty());
    EXPECT_EQ(dos_largest_block(), largest);
    EXPECT_EQ(near_free_memory(), near);
    // 0xA000 is the screen's own segment and stands for having no separate frame.
    EXPECT_EQ(display.frame_segment, 0xA000);
}

TEST_F(Messages, ReleaseWorkFreesWhatTheMaskSelects) {
    register_release(work_gif_comment, release_comment);
    register_release(work_file_list, release_list);
    register_release(work_file_list, release_list); // once is enough
    released.clear();
    // Taken before the frame is allocated, so that the same figure afterwards proves that its
    // 0x100 paragraphs (4096 bytes) were returned.
    uint16_t largest = dos_largest_block();
    comment_block = get_memory(100);
    list_block = get_memory(100);
    write_host_file(folder / "cat.gif", {'G'});
    picture_file = open_file("CAT.GIF", 0);
    ASSERT_NE(picture_file, 0);
    uint16_t frame = 0;
    ASSERT_EQ(dos_allocate(0x100, frame), 0);
    display.frame_segment = frame;

    // Only the list's bit is given, so the comment block and the open file must still be held
    // afterwards.
    release_work(work_file_list);
    EXPECT_EQ(released, std::vector<int>({0x10}));
    EXPECT_NE(comment_block, nullptr);
    EXPECT_NE(picture_file, 0);

    release_work(work_picture_file_too);
    EXPECT_EQ(picture_file, 0) << "either file bit closes the file";

    // The list went in the first call, so releasing everything now logs only the comment's 0x08.
    released.clear();
    release_work(work_all);
    EXPECT_EQ(released, std::vector<int>({0x08}));
    EXPECT_EQ(display.frame_segment, 0xA000);
    EXPECT_EQ(dos_largest_block(), largest) << "the frame went back to DOS";

    display.frame_segment = 0xA000;
    release_work(work_frame);
    EXPECT_EQ(dos_largest_block(), largest) << "a frame of the screen is not freed";
}

// ---- the handlers ------------------------------------------------------------------------------

// Records vectors 23h and 24h when the program ends its process, then lets DOS end it.
struct exit_watch {
    // Static members, because the routine installed below captures nothing and can reach its data
    // only this way.
    static inline pc::far_ptr dos;
    static inline pc::far_ptr at_exit_break, at_exit_critical;
    static void install() {
        // The old vector is saved before it is replaced; the hook passes every call on to it.
        dos = pc::get_vector(0x21);
        pc::set_vector(0x21, pc::install_routine([](pc::regs& r) {
                           // Function 4Ch ends the process. The vectors are read before the call
                           // goes on, because DOS itself restores 23h and 24h at process end and
                           // would hide whether the program had done so.
                           if (r.ah() == 0x4C) {
                               at_exit_break = pc::get_vector(0x23);
                               at_exit_critical = pc::get_vector(0x24);
                           }
                           pc::call_far(dos, r);
                       }));
    }
};

class Handlers : public Messages {
  protected:
    // The order matters: the old vectors must be read before install_handlers replaces them, as
    // the tests compare against them at exit.
    void SetUp() override {
        Messages::SetUp();
        old_break = pc::get_vector(0x23);
        old_critical = pc::get_vector(0x24);
        install_handlers();
        exit_watch::install();
    }
    // The BIOS keeps the current video mode at 0040:0049; 3 is 80-column colour text.
    uint8_t bios_mode() { return pc::peek8(pc::linear(0x40, 0x49)); }

    pc::far_ptr old_break, old_critical;
};

TEST_F(Handlers, InstalledHandlersReplaceTheDosVectors) {
    EXPECT_EQ(handlers.old_break, old_break);
    EXPECT_EQ(handlers.old_critical, old_critical);
    EXPECT_NE(pc::get_vector(0x23), old_break);
    EXPECT_NE(pc::get_vector(0x24), old_critical);
    EXPECT_TRUE(pc::routine_at(pc::get_vector(0x23)));
    EXPECT_TRUE(pc::routine_at(pc::get_vector(0x24)));
}

TEST_F(Handlers, CtrlBreakEndsInTextModeWithTheVectorsBack) {
    // Graphics mode and a hidden cursor give the handler something to undo, so that the checks
    // after the exit mean something.
    mode_13h();
    cursor_visible(false);
    // The break is only pending here; the DOS key read below notices it and calls vector 23h.
    pc::keyboard::press_break();
    pc::regs r;
    r.set_ah(0x08); // read a key without echo, checking Ctrl-C
    // The end of the process arrives as a C++ exception, which lets the test go on and inspect the
    // machine afterwards.
    try {
        pc::int86(0x21, r);
        FAIL() << "the program went on after Ctrl-Break";
    } catch (const pc::process_exit& end) {
        EXPECT_EQ(end.status, status_break);
    }
    EXPECT_EQ(bios_mode(), 3);
    EXPECT_EQ(exit_watch::at_exit_break, old_break);
    EXPECT_EQ(exit_watch::at_exit_critical, old_critical);
    pc::regs c;
    c.set_ah(0x03);
    pc::int86(0x10, c);
    EXPECT_EQ(c.ch() & 0x20, 0) << "the cursor is shown";
}

TEST_F(Handlers, ACriticalErrorPrintsItsLineAndEndsWithStatus2) {
    mode_13h();
    try {
        // Searching drive A: raises the critical error inside DOS, so the handler runs in the
        // middle of this call and it must not return.
        find_first("A:\\*.*", 0, reinterpret_cast<find_record*>(line_buffer));
        FAIL() << "the program went on after the critical error";
    } catch (const pc::process_exit& end) {
        EXPECT_EQ(end.status, 2);
    }
    EXPECT_NE(console.find("File read/write error-drive may be open or disk unformatted"),
              std::string::npos)
        << console;
    // '$' ends a string for DOS function 09h and must not itself be printed.
    EXPECT_EQ(console.find('$'), std::string::npos);
    EXPECT_EQ(bios_mode(), 3);
    EXPECT_EQ(exit_watch::at_exit_break, old_break);
    EXPECT_EQ(exit_watch::at_exit_critical, old_critical);
}

} // namespace
