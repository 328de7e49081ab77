// The pointer the program draws itself, moved by the driver's movement event: the text cell's
// attribute exclusive-ORed with 7Fh, the graphics arrow drawn and removed exactly in the linear
// (across a bank boundary), hi-colour, packed and planar layouts, and the driver calls around it.
#include "display/video_window.h"
#include "input_fixture.h"

#include "display/put_line.h"
#include "shell/options.h"

#include <functional>
#include <vector>

namespace {

using namespace input_test;

// The arrow as the pointer draws it: 0 transparent, 1 outline, 2 fill.
constexpr char arrow[16][9] = {
    "10000000", "11000000", "12100000", "12210000", "12221000", "12222100", "12222210", "12221111",
    "12121000", "11012100", "10012100", "00001210", "00001210", "00000121", "00000121", "00000010",
};

class TextPointer : public InputTest {
  protected:
    void SetUp() override {
        InputTest::SetUp();
        text_screen();
        for (uint16_t row = 0; row < 25; ++row)
            for (uint16_t column = 0; column < 80; ++column)
                attribute(column, row) = 0x1E;
    }
    // The cells whose attribute is not the menu's.
    std::vector<std::pair<int, int>> marked() {
        std::vector<std::pair<int, int>> cells;
        for (uint16_t row = 0; row < 25; ++row)
            for (uint16_t column = 0; column < 80; ++column)
                if (attribute(column, row) != 0x1E) cells.push_back({column, row});
        return cells;
    }
};

using cells = std::vector<std::pair<int, int>>;

TEST_F(TextPointer, TheCellUnderThePointerIsHighlightedAndGivenBackWhenItLeaves) {
    // The file menu's first screen: the text pointer at the top right corner.
    mouse.text_x = 633;
    mouse.text_y = 0;
    mouse_place();
    pointer_show();
    EXPECT_EQ(marked(), cells{}) << "drawn at the next movement only";

    pc::mouse::move_to(100, 50);
    EXPECT_EQ(attribute(79, 0), 0x61) << "the first draw is at the remembered cell";
    EXPECT_EQ(marked(), (cells{{79, 0}}));
    EXPECT_EQ(mouse_status(), 0 << 8 | 79) << "the driver's pointer was put back there";

    pc::mouse::move_to(100, 50);
    EXPECT_EQ(attribute(79, 0), 0x1E);
    EXPECT_EQ(attribute(12, 3), 0x61);
    EXPECT_EQ(marked(), (cells{{12, 3}}));
    pc::mouse::move_to(103, 60); // the same cell
    EXPECT_EQ(marked(), (cells{{12, 3}}));

    pointer_hide();
    EXPECT_EQ(marked(), cells{});
    pc::mouse::move_to(300, 300);
    EXPECT_EQ(marked(), cells{}) << "a hidden pointer does not follow";

    // Shown again: back on the cell it was hidden on, wherever the mouse went meanwhile.
    pointer_show();
    pc::mouse::move_to(500, 20);
    EXPECT_EQ(marked(), (cells{{12, 3}}));
    pointer_hide();
    // Shown and hidden before any movement: nothing was drawn, nothing is left.
    pointer_show();
    pointer_hide();
    EXPECT_EQ(marked(), cells{});
}

TEST_F(TextPointer, WithoutADriverNothingIsDrawnOrReported) {
    start(mode_fixture::shipped_mode_block(), "nomouse");
    text_screen();
    attribute(0, 0) = 0x1E;
    ASSERT_EQ(display.mouse_present, 0);
    pointer_show();
    EXPECT_EQ(mouse.pointer_visible, 0);
    pointer_hide();
    pc::mouse::move_to(0, 0);
    mouse_place();
    EXPECT_EQ(attribute(0, 0), 0x1E);
    EXPECT_EQ(mouse_status(), 0);
}

TEST(Pointer8514, WhileTheAdapterHasTheDisplayMovementsReachANullHandler) {
    start(mode_fixture::shipped_mode_block(), "8514");
    display_state.screen_w = 1024;
    display_state.screen_h = 768;
    display_state.row_limit = 768;
    display_state.bytes_pp = 1;
    options.color256 = 1;
    ASSERT_EQ(set_mode(0x2142, 0, 0, 0), 0);
    pointer_show();
    pc::mouse::move_to(300, 200);
    EXPECT_EQ(mouse.event_x, 0) << "the movement went to the adapter's idle handler";
    EXPECT_EQ(mouse.first_draw, 1);
    pointer_hide();

    // Text mode again: the pointer handler is back, and moves the text pointer.
    ASSERT_EQ(set_mode(3, 0, 0, 0), 0);
    attribute(10, 5) = 0x1E;
    pointer_show();
    pc::mouse::move_to(80, 80);
    EXPECT_EQ(mouse.event_x, 80);
    pc::mouse::move_to(80, 80); // the first draw put the driver back on the remembered cell
    EXPECT_EQ(attribute(10, 5), 0x61);
}

// ---- graphics screens ----------------------------------------------------------------------

enum class layout { linear, packed, planar };

struct arrow_case {
    const char* name;
    bool packed_board; // the shipped lists with a packed 16-colour 800 x 600 mode added
    int list;          // 0 the 256-colour, 1 the 16-colour, 2 the hi-colour list
    int slot;
    layout kind;
    uint16_t x1, y1; // the first position
    uint16_t x2, y2; // the second
};

void PrintTo(const arrow_case& c, std::ostream* out) {
    *out << c.name << " at " << c.x1 << "," << c.y1 << " and " << c.x2 << "," << c.y2;
}

mode_fixture::mode_block packed_block() {
    mode_fixture::mode_lists lists = mode_fixture::shipped_modes();
    lists.modes16.push_back({0, 1, 0x0025, 0, 800, 600, 16, 400, 0, 1, 0});
    return mode_fixture::build_mode_block("Tseng packed", "TS4000", 16, lists);
}

// The value of pixel (x, y) in the layout: a colour byte (byte k of the pixel), or a 16-colour
// index.
uint8_t pixel(layout kind, uint16_t x, uint16_t y, uint16_t k = 0) {
    const auto& v = pc::vga::card().vram;
    uint32_t line = uint32_t(y) * display_state.line_bytes;
    switch (kind) {
    case layout::linear: return v[line + uint32_t(x) * display_state.bytes_pp + k];
    case layout::packed: {
        uint8_t b = v[line + x / 2];
        return x & 1 ? uint8_t(b >> 4) : uint8_t(b & 0x0F);
    }
    case layout::planar: {
        uint8_t value = 0;
        for (int p = 0; p < 4; ++p)
            if (pc::vga::plane_byte(line + x / 8, p) & (0x80 >> (x & 7)))
                value = uint8_t(value | 1 << p);
        return value;
    }
    }
    return 0;
}

// Every pixel in and around the arrow at (x, y): the arrow's colours on its shape (clipped at the
// screen's edges), the picture everywhere else.
void expect_arrow(layout kind, uint16_t x, uint16_t y, const pc::zeroed_bytes& picture) {
    pc::zeroed_bytes now = pc::vga::card().vram;
    pc::vga::card().vram = picture;
    std::vector<std::vector<uint8_t>> before(24, std::vector<uint8_t>(32 * 4));
    auto in_screen = [](int px, int py) {
        return px >= 0 && py >= 0 && px < display_state.screen_w && py < display_state.screen_h;
    };
    uint16_t b = kind == layout::linear ? display_state.bytes_pp : 1;
    for (int r = -4; r < 20; ++r)
        for (int i = -8; i < 24; ++i)
            if (in_screen(x + i, y + r))
                for (uint16_t k = 0; k < b; ++k)
                    before[size_t(r + 4)][size_t(i + 8) * 4 + k] =
                        pixel(kind, uint16_t(x + i), uint16_t(y + r), k);
    pc::vga::card().vram = now;
    for (int r = -4; r < 20; ++r)
        for (int i = -8; i < 24; ++i) {
            if (!in_screen(x + i, y + r)) continue;
            char shape = r >= 0 && r < 16 && i >= 0 && i < 8 ? arrow[r][i] : '0';
            for (uint16_t k = 0; k < b; ++k) {
                uint8_t expected = shape == '1'   ? display.text_dark
                                   : shape == '2' ? display.text_bright
                                                  : before[size_t(r + 4)][size_t(i + 8) * 4 + k];
                ASSERT_EQ(pixel(kind, uint16_t(x + i), uint16_t(y + r), k), expected)
                    << "pixel " << i << ", row " << r << ", byte " << k;
            }
        }
}

class GraphicsPointer : public testing::TestWithParam<arrow_case> {};

TEST_P(GraphicsPointer, TheArrowIsDrawnAndTheScreenUnderItGivenBackExactly) {
    const arrow_case& c = GetParam();
    start(c.packed_board ? packed_block() : mode_fixture::shipped_mode_block());
    const mode_entry* lists[] = {mode_block.modes256, mode_block.modes16, mode_block.modes_hi};
    const mode_entry& e = lists[c.list][c.slot];
    display_fixture::show(e, e.width, e.height);
    ASSERT_EQ(display.graphics_active, 1);
    if (display_state.bytes_pp > 1) {
        display.text_dark = 0x00;
        display.text_bright = 0xFF;
    } else {
        display.text_dark = e.kind == 0 ? 1 : 0x11;
        display.text_bright = e.kind == 0 ? 14 : 0xEE;
    }
    // A picture under the pointer: every byte of video memory differs from its neighbours.
    auto& vram = pc::vga::card().vram;
    for (size_t i = 0; i < vram.size(); ++i)
        vram[i] = uint8_t(i * 7 + i / 251);
    const pc::zeroed_bytes picture = vram;
    // The scan-line output's bank and planar state, as a row left it.
    banks.cur_bank = 2;
    set_bank();
    planar_state(0);

    pointer_show();
    pc::mouse::move_to(c.x1, c.y1);
    ASSERT_EQ(mouse.graphics_x, c.x1);
    expect_arrow(c.kind, c.x1, c.y1, picture);
    EXPECT_EQ(banks.cur_bank, 2);
    EXPECT_EQ(banks.last_bank, 2) << "the board is back on the output's bank";
    EXPECT_EQ(banks.planar, 0);

    pc::mouse::move_to(c.x2, c.y2);
    expect_arrow(c.kind, c.x2, c.y2, picture);
    pointer_hide();
    EXPECT_TRUE(vram == picture) << "the save-under area went back where it came from";
    pc::mouse::move_to(c.x1, c.y1);
    EXPECT_TRUE(vram == picture);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, GraphicsPointer,
    testing::Values(
        // 640 x 480 x 256: row 102 starts at 65 280, so x = 250 puts the bank boundary inside
        // the arrow's third row; the second position is clipped at the bottom right corner.
        arrow_case{"linear", false, 0, 3, layout::linear, 250, 100, 636, 470},
        // 640 x 480 x 32K: 1280 bytes a row, row 51 starts at 65 280: x = 125 crosses.
        arrow_case{"hicolour", false, 2, 2, layout::linear, 125, 50, 3, 471},
        // 800 x 600 packed, 400 bytes a row: row 163 starts at 65 200; an odd x.
        arrow_case{"packed", true, 1, 4, layout::packed, 671, 160, 795, 590},
        // 1024 x 768 planar, 128 bytes a row: row 512 starts at 65 536; an x inside a byte.
        arrow_case{"planar", false, 1, 3, layout::planar, 301, 505, 1020, 760}),
    [](const testing::TestParamInfo<arrow_case>& info) { return info.param.name; });

} // namespace
