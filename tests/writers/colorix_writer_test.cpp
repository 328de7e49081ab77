// The ColoRIX writer on every kind of screen it writes: each file's header, palette and rows (or
// EGA Paint register values and planes) are those the field tables give for the screen's video
// memory, the extension is that of the screen's ColoRIX mode, and the file shows through our own
// ColoRIX / EGA Paint reader the pixels the screen shows.  No public tool reads these files.
// The EGA Paint question where it is asked, cancelled, refused and failed saves, and small
// pictures.  The viewing key "r" of the built viewer is in the writer runs' table.
#include "saved_picture.h"

#include "display/display_state.h"
#include "display/picture_info.h"
#include "platform/vga/font.h"

#include <optional>

namespace {

using namespace saved_picture;
using picture_runs::bytes;
using picture_runs::ega_colours;
using picture_runs::put16le;

// Register values of 16 different EGA colours.
const bytes registers = {0x3F, 1, 0x38, 3, 0x14, 5, 2, 7, 0x3A, 0, 0x3C, 0x3B, 4, 0x3D, 0x39, 6};

// The shipped board with two 256-colour modes more, 360 x 480 (the mode of ColoRIX's SCQ
// files) and 512 x 384, whose size is none of the ColoRIX modes, and a planar 16-colour mode
// of 320 x 200, narrower than an EGA Paint screen.
mode_fixture::mode_block colorix_block() {
    mode_fixture::mode_lists lists = mode_fixture::shipped_modes();
    lists.modes256.push_back({1, 1, 0x0026, 0, 360, 480, 256, 360, 0, 1, 0});
    lists.modes256.push_back({1, 1, 0x0027, 0, 512, 384, 256, 512, 0, 1, 0});
    lists.modes16.push_back({0, 1, 0x0028, 0, 320, 200, 16, 40, 0, 4, 1});
    return mode_fixture::build_mode_block("Tseng ET-4000 Hi Color", "TS4000", 16, lists);
}

// The palette indexes of the pixels of the area as the board holds them in video memory.
std::vector<uint8_t> indexes(const shown_area& a) {
    std::vector<uint8_t> frame = video();
    std::vector<uint8_t> out;
    uint32_t pitch = is_8514() ? 1024 : display_state.line_bytes;
    for (uint32_t y = a.top; y < uint32_t(a.top + a.rows); ++y)
        for (uint32_t x = a.left; x < uint32_t(a.left + a.width); ++x) {
            if (is_8514() || options.color256) {
                out.push_back(frame[y * pitch + x]);
            } else if (display.packed16) {
                uint8_t pair = frame[y * pitch + x / 2];
                out.push_back(x & 1 ? uint8_t(pair >> 4) : uint8_t(pair & 0x0F));
            } else {
                uint8_t index = 0;
                for (uint32_t p = 0; p < 4; ++p)
                    if (frame[(y * pitch + x / 8) * 4 + p] & (0x80 >> (x % 8)))
                        index = uint8_t(index | 1 << p);
                out.push_back(index);
            }
        }
    return out;
}

// The ColoRIX file of the area: the header, the 6-bit colours of the screen, the rows.
bytes colorix_file_of(const shown_area& a) {
    bool sixteen = !options.color256;
    bytes f{'R', 'I', 'X', '3'};
    put16le(f, a.width);
    put16le(f, a.rows);
    f.push_back(0xAF);
    f.push_back(0);
    bytes colours = display_state.dac || is_8514()
                        ? bytes(working_palette, working_palette + palette_bytes)
                        : ega_colours(bytes(ega_registers, ega_registers + 16));
    for (size_t i = 0; i < (sixteen ? 48u : 768u); ++i)
        f.push_back(uint8_t(colours[i] / 4));
    std::vector<uint8_t> pixels = indexes(a);
    for (size_t y = 0; y < a.rows; ++y) {
        const uint8_t* row = &pixels[y * a.width];
        if (!sixteen) {
            f.insert(f.end(), row, row + a.width);
            continue;
        }
        for (int p = 0; p < 4; ++p)
            for (size_t b = 0; b < a.width / 8u; ++b) {
                uint8_t byte = 0;
                for (size_t x = 0; x < 8; ++x)
                    if (row[b * 8 + x] >> p & 1) byte = uint8_t(byte | 0x80 >> x);
                f.push_back(byte);
            }
    }
    return f;
}

// The EGA Paint file of the 640-pixel screen: the register values, then `height` rows of
// each of the planes 0, 2, 1, 3 from video memory.
bytes ega_paint_file_of(uint16_t height) {
    bytes f = registers;
    const auto& v = pc::vga::card().vram;
    for (size_t p : {0, 2, 1, 3})
        for (size_t at = 0; at < size_t(height) * 80; ++at)
            f.push_back(v[at * 4 + p]);
    return f;
}

// "" when the bytes agree, else where they first differ.
std::string difference(const bytes& got, const bytes& want) {
    if (got.size() != want.size())
        return "length " + std::to_string(got.size()) + ", not " + std::to_string(want.size());
    auto at = std::mismatch(got.begin(), got.end(), want.begin());
    if (at.first == got.end()) return "";
    return "byte " + std::to_string(at.first - got.begin());
}

// The part of the screen a ColoRIX file holds: in the 16-colour modes whole bytes of each plane.
shown_area stored_area() {
    shown_area a = picture_area();
    if (!options.color256) {
        a.width = uint16_t((a.width + a.left % 8 + 7) & ~7);
        a.left = uint16_t(a.left & ~7);
    }
    return a;
}

struct colorix_case {
    const char* what;
    screen_kind kind;       // colour256, planar and ega are modes of colorix_block()
    uint16_t width, height; // of the screen
    uint16_t pw, ph;        // of the picture (0: the screen's size)
    uint16_t left, top;
    char answer; // to the EGA Paint question: 'y', 'n', or 0 where it is not asked
    const char* extension;
    size_t length; // of the file, from its fields
};

void PrintTo(const colorix_case& c, std::ostream* out) {
    *out << c.what;
}

class ColorixWriter : public SavedPicture {
  protected:
    // The ColoRIX files and unfinished outputs in the folder.
    int files_written() {
        int n = 0;
        for (const auto& entry : fs::directory_iterator(folder)) {
            std::string ext = entry.path().extension().string();
            n += ext == ".$$$" || (ext.size() == 4 && ext.compare(0, 3, ".sc") == 0);
        }
        return n;
    }

    // The screen of the case with noise and a palette of its own; the EGA screen's registers
    // are 16 different colours, and so are the first 16 colours of a DAC screen that is saved
    // as an EGA Paint file (which holds EGA colours only).
    void start_case(const colorix_case& c) {
        if (c.kind == screen_kind::packed || c.kind == screen_kind::adapter) {
            start(c.kind, c.pw, c.ph);
        } else {
            start_machine(colorix_block(), "shipped", folder.string());
            bool sixteen = c.kind != screen_kind::colour256;
            const mode_entry* e = find_entry(sixteen ? mode_block.modes16 : mode_block.modes256,
                                             c.width, c.height, sixteen ? 16 : 256);
            ASSERT_NE(e, nullptr);
            ASSERT_EQ(e->dac, c.kind == screen_kind::ega ? 0 : 1);
            show(*e, c.pw ? c.pw : c.width, c.ph ? c.ph : c.height);
            noise_and_palette(7);
        }
        ASSERT_EQ(display_state.screen_w, c.width);
        ASSERT_EQ(display_state.screen_h, c.height);
        std::copy(registers.begin(), registers.end(), ega_registers);
        if (c.answer == 'y' && display_state.dac) {
            bytes colours = ega_colours(registers);
            std::copy(colours.begin(), colours.end(), working_palette);
        }
        load_palette(working_palette);
        display_state.left = c.left;
        display_state.top = c.top;
    }
};

class ColorixEveryScreen : public ColorixWriter,
                           public testing::WithParamInterface<colorix_case> {};

TEST_P(ColorixEveryScreen, TheFileHoldsTheScreenInItsFields) {
    const colorix_case& c = GetParam();
    start_case(c);
    shown_area a = c.answer == 'y' ? shown_area{0, 0, 640, c.height} : stored_area();
    rgb_image screen = shown(a);
    bytes want = c.answer == 'y' ? ega_paint_file_of(a.rows) : colorix_file_of(a);
    fs::path file = c.answer
                        ? save(write_colorix, "PIC", c.extension, {yes, key{uint8_t(c.answer), 0}})
                        : save(write_colorix, "PIC", c.extension, {yes});
    ASSERT_TRUE(fs::exists(file)) << file;
    bytes f = file_bytes(file);
    EXPECT_EQ(difference(f, want), "");
    EXPECT_EQ(f.size(), c.length);
    if (c.answer != 'y') {
        EXPECT_EQ(le16_at(f, 4), a.width) << "the header's width is that of the stored rows";
    }
    EXPECT_EQ(display_state.screen_w, c.width) << "the screen keeps its size";
    EXPECT_EQ(display_state.screen_h, c.height);
    // Pictures larger than the viewer's usual 640 x 480 screen in a mode of their size (/a).
    std::vector<std::string> switches;
    if (a.width > 640 || a.rows > 480) switches.push_back("/A");
    EXPECT_TRUE(viewed(file, a.width, a.rows, switches) == screen) << "our reader shows the screen";
}

// A picture of 301 x 203 at (13, 29): an odd width, a left edge in the middle of a plane byte.
constexpr size_t colorix16(size_t width, size_t rows) {
    return 10 + 48 + 4 * width / 8 * rows;
}
constexpr size_t colorix256(size_t width, size_t rows) {
    return 10 + 768 + width * rows;
}

INSTANTIATE_TEST_SUITE_P(
    Screens, ColorixEveryScreen,
    testing::Values(colorix_case{"sci_320x200", screen_kind::colour256, 320, 200, 0, 0, 0, 0, 0,
                                 "sci", colorix256(320, 200)},
                    colorix_case{"scw_640x350", screen_kind::colour256, 640, 350, 301, 203, 13, 29,
                                 0, "scw", colorix256(301, 203)},
                    colorix_case{"scl_640x400", screen_kind::colour256, 640, 400, 301, 203, 13, 29,
                                 0, "scl", colorix256(301, 203)},
                    colorix_case{"scf_640x480", screen_kind::colour256, 640, 480, 0, 0, 0, 0, 0,
                                 "scf", colorix256(640, 480)},
                    colorix_case{"scq_360x480", screen_kind::colour256, 360, 480, 0, 0, 0, 0, 0,
                                 "scq", colorix256(360, 480)},
                    colorix_case{"scn_800x600", screen_kind::colour256, 800, 600, 301, 203, 13, 29,
                                 0, "scn", colorix256(301, 203)},
                    colorix_case{"sco_1024x768", screen_kind::colour256, 1024, 768, 0, 0, 0, 0, 0,
                                 "sco", colorix256(1024, 768)},
                    colorix_case{"scl_512x384", screen_kind::colour256, 512, 384, 301, 203, 13, 29,
                                 0, "scl", colorix256(301, 203)},
                    colorix_case{"scp_640x480", screen_kind::planar, 640, 480, 301, 203, 13, 29,
                                 'n', "scp", colorix16(312, 203)},
                    colorix_case{"scp_ega_paint", screen_kind::planar, 640, 480, 301, 203, 13, 29,
                                 'y', "scp", 153616},
                    colorix_case{"scg_800x600", screen_kind::planar, 800, 600, 0, 0, 0, 0, 0, "scg",
                                 colorix16(800, 600)},
                    colorix_case{"scu_1024x768", screen_kind::planar, 1024, 768, 301, 203, 13, 29,
                                 0, "scu", colorix16(312, 203)},
                    colorix_case{"scr_320x200", screen_kind::planar, 320, 200, 0, 0, 0, 0, 0, "scr",
                                 colorix16(320, 200)},
                    colorix_case{"scr_ega", screen_kind::ega, 640, 350, 301, 203, 13, 29, 'n',
                                 "scr", colorix16(312, 203)},
                    colorix_case{"scr_ega_paint", screen_kind::ega, 640, 350, 0, 0, 0, 0, 'y',
                                 "scr", 112016},
                    colorix_case{"scg_packed_800x600", screen_kind::packed, 800, 600, 301, 203, 13,
                                 29, 0, "scg", colorix16(312, 203)},
                    colorix_case{"sco_8514", screen_kind::adapter, 1024, 768, 301, 203, 13, 29, 0,
                                 "sco", colorix256(301, 203)}),
    [](const auto& info) { return std::string(info.param.what); });

// Whether text row `row` shows `text` from column 0 in the 8 x 16 font of the 16-colour modes,
// in two colours: the glyphs' pixels in one and the rest of their cells in the other.
bool shows_text(int row, const std::string& text) {
    pc::vga::screen_image s = pc::vga::scan_out();
    std::optional<uint32_t> ink, paper;
    for (size_t cell = 0; cell < text.size(); ++cell)
        for (size_t y = 0; y < 16; ++y) {
            uint8_t bits = pc::vga::font_8x16[size_t(uint8_t(text[cell])) * 16 + y];
            for (size_t x = 0; x < 8; ++x) {
                uint32_t p = s.pixels[(size_t(row) * 16 + y) * size_t(s.width) + cell * 8 + x];
                std::optional<uint32_t>& colour = bits & (0x80 >> x) ? ink : paper;
                if (!colour) colour = p;
                if (*colour != p) return false;
            }
        }
    return ink && paper && *ink != *paper;
}

TEST_F(ColorixWriter, TheEgaPaintQuestionIsAskedBelowTheNameQuestion) {
    start_case({"", screen_kind::planar, 640, 480, 0, 0, 0, 0, 'y', "scp", 0});
    ASSERT_TRUE(display.font.is_null() && display.char_height == 16) << "the built-in font";
    box_row = 4;
    const char* prompt = "Do you want an EGA Paint file?  ";
    std::vector<key> keys{yes, yes};
    size_t given = 0;
    bool asked = false;
    pc::set_idle_handler([&](pc::wait_kind kind) {
        if (kind != pc::wait_kind::input) return pc::clock_advance(10000);
        if (given == keys.size()) throw unscripted_wait{};
        if (given == 1) {
            const box_slot& b = boxes[open_boxes - 1];
            asked = shows_text(box_row + 3, prompt) &&
                    b.top == (box_row + 3) * display.char_height &&
                    b.right == (std::strlen(prompt) + 5) * 8;
        }
        key k = keys[given++];
        pc::keyboard::push(k.ascii, k.scan);
    });
    char name[save_base_size] = "ASK";
    EXPECT_EQ(write_colorix(name), 0);
    EXPECT_EQ(given, keys.size());
    EXPECT_TRUE(asked) << "the prompt at box_row + 3, with its two blanks";
    EXPECT_EQ(fs::file_size(folder / "ask.scp"), 153616u);
}

TEST_F(ColorixWriter, CancelledRefusedAndFailedSavesLeaveNoFile) {
    const colorix_case planar{"", screen_kind::planar, 640, 480, 0, 0, 0, 0, 'n', "scp", 0};
    start_case(planar);
    save(write_colorix, "NO", "scp", {no});
    save(write_colorix, "ESC", "scp", {yes, esc});
    EXPECT_EQ(open_boxes, 0);
    EXPECT_EQ(files_written(), 0) << "N at the first question, ESC at the second";

    start(screen_kind::hicolour);
    save(write_colorix, "HI", "scf", {enter}); // no questions: the report's key only
    EXPECT_EQ(files_written(), 0) << "a hi-colour screen is refused";

    struct full_case {
        const colorix_case screen;
        std::initializer_list<key> keys;
    };
    const full_case full_cases[] = {
        {{"", screen_kind::colour256, 640, 480, 0, 0, 0, 0, 0, "scf", 0}, {yes, enter}},
        {planar, {yes, no, enter}},
        {planar, {yes, yes, enter}},
    };
    for (const full_case& c : full_cases) {
        start_case(c.screen);
        {
            disk_limit full(20000);
            save(write_colorix, "FULL", c.screen.extension, c.keys);
        }
        EXPECT_STREQ(::save.message, "File error, disk probably full");
        EXPECT_EQ(files_written(), 0) << "no partial file";
    }
}

TEST_F(ColorixWriter, NarrowAndShortPicturesOpenInOurReader) {
    struct size_case {
        screen_kind kind;
        uint16_t width, height;
        uint16_t stored_width; // the header's
    };
    const size_case cases[] = {
        {screen_kind::colour256, 1, 30, 1},
        {screen_kind::colour256, 37, 1, 37},
        {screen_kind::planar, 1, 9, 8},
        {screen_kind::planar, 333, 1, 336},
    };
    for (const size_case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        start_case({"", c.kind, 640, 480, c.width, c.height, 0, 0, 0, "", 0});
        shown_area a = stored_area();
        rgb_image screen = shown(a);
        fs::path file = c.kind == screen_kind::planar
                            ? save(write_colorix, "SMALL", "scp", {yes, no})
                            : save(write_colorix, "SMALL", "scf", {yes});
        bytes f = file_bytes(file);
        ASSERT_GE(f.size(), 10u);
        EXPECT_EQ(le16_at(f, 4), c.stored_width);
        EXPECT_EQ(le16_at(f, 6), c.height);
        EXPECT_EQ(difference(f, colorix_file_of(a)), "");
        EXPECT_TRUE(viewed(file, a.width, a.rows) == screen);
        fs::remove(file);
    }
}

} // namespace
