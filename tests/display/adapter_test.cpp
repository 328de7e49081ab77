// Adapter detection on the machine profiles (CGA, EGA, VGA, VESA 1.2 and 1.0, and a VESA BIOS
// of the test's own for the odd cases), the mode switch with its chipset fixes, the mouse range,
// and the 8514/A adapter interface.
#include "display_fixture.h"

#include "platform/adapter_8514.h"
#include "platform/dos.h"
#include "platform/interrupts.h"
#include "platform/memory.h"
#include "platform/svga/chipset.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace display_fixture;

// What DOS printed while `body` ran, and the status the program ended with (-1: it did not end).
template <typename F>
std::pair<std::string, int> run_to_exit(F body) {
    std::string printed;
    // The hook appends through a reference to the local `printed`, so nothing may print through it
    // once this function has returned; the reset below the try block sees to that.
    pc::dos::set_console_echo([&printed](char c) { printed += c; });
    int status = -1;
    try {
        body();
    } catch (const pc::process_exit& e) {
        // A body that returns normally skips this, so -1 still means "did not end" even when
        // something was printed.
        status = e.status;
    }
    pc::dos::set_console_echo(nullptr);
    return {printed, status};
}

// Returns a copy, so a later scan that rewrites the mode block leaves the snapshot as it was.
std::vector<uint8_t> block_bytes() {
    auto bytes = mode_block_bytes();
    return {bytes.begin(), bytes.end()};
}

size_t list_length(const mode_entry* list) {
    size_t n = 0;
    // A list ends at its first entry of width 0. A full list has no such entry, so the slot count
    // is tested first and stops the read at the last slot.
    while (n < mode_list_slots && list[n].width)
        ++n;
    return n;
}

// ---- a VESA BIOS of the test's own ------------------------------------------------------------

struct fake_mode {
    uint16_t number;
    uint16_t width, height;
    uint8_t bits;
    // The VESA memory models: 3 is planar, 4 packed pixels, 6 direct colour. A row that leaves the
    // model out is a packed-pixel mode.
    uint8_t model = 4;
    uint8_t red_position = 0;
    uint16_t attributes = 0x1B; // supported, extended information, colour, graphics
};

struct fake_vesa {
    const char* signature = "VESA";
    uint16_t version = 0x0102;
    // Counted in 64 KB units, as function 4F00h reports memory: 16 is 1 MB.
    uint16_t memory_units = 16;
    std::vector<fake_mode> modes;
};

// Answers 4F00h and 4F01h from `f`; everything else goes on to the board's BIOS.  The mode list
// sits in a DOS block of its own.
void install_fake_vesa(const fake_vesa& f) {
    // The interrupt routine runs long after this function has returned, so it shares ownership of
    // a copy instead of pointing at the caller's `f`.
    auto bios = std::make_shared<fake_vesa>(f);
    // Has to be read before set_vector replaces it: fetched afterwards, the routine would pass
    // unknown calls to itself without end.
    pc::far_ptr board_bios = pc::get_vector(0x10);
    // The size is in paragraphs of 16 bytes, two bytes a mode plus two for the end mark. Ten modes
    // need 22 bytes and get 20 / 16 + 1 = 2 paragraphs; seven need 16 and fit in one exactly.
    pc::arena_answer list = pc::arena_allocate(uint16_t(f.modes.size() * 2 / 16 + 1));
    // A failed assertion leaves only this helper, before the vector is changed; the calling test
    // goes on with the board's own BIOS.
    ASSERT_EQ(list.error, 0);
    for (size_t i = 0; i < f.modes.size(); ++i)
        pc::poke16(pc::linear(list.segment, uint16_t(i * 2)), f.modes[i].number);
    // FFFFh ends a VESA mode list. Without it the scan would read on into whatever follows the
    // block.
    pc::poke16(pc::linear(list.segment, uint16_t(f.modes.size() * 2)), 0xFFFF);
    uint16_t list_segment = list.segment;
    pc::set_vector(0x10, pc::install_routine([bios, board_bios, list_segment](pc::regs& r) {
                       uint32_t at = pc::linear(r.es, r.di);
                       if (r.ax == 0x4F00) {
                           // Clearing the whole 256-byte answer first makes every field not
                           // written below read as 0.
                           pc::fill_block(at, 0, 256);
                           pc::write_block(at, bios->signature, 4);
                           pc::poke16(at + 4, bios->version);
                           // Offsets 0Eh and 10h are the two halves of the far pointer to the mode
                           // list, offset first. The block starts on a paragraph, so the offset is
                           // 0.
                           pc::poke16(at + 0x0E, 0);
                           pc::poke16(at + 0x10, list_segment);
                           pc::poke16(at + 0x12, bios->memory_units);
                           // AL = 4Fh says the function exists, AH = 0 that it succeeded.
                           r.ax = 0x004F;
                           return;
                       }
                       if (r.ax == 0x4F01) {
                           // Starts out as "failed" (AH = 1) and turns into success only when a
                           // mode with the number in CX is found.
                           r.ax = 0x014F;
                           for (const fake_mode& m : bios->modes) {
                               // The loop does not stop at a match, so of two rows with the same
                               // number the later one gives the answer.
                               if (m.number != r.cx) continue;
                               pc::fill_block(at, 0, 256);
                               pc::poke16(at, m.attributes);
                               // Window A exists and can be read and written. The attributes of
                               // window B stay 0 from the fill, so the board offers a single
                               // window.
                               pc::poke8(at + 2, 7);
                               pc::poke16(at + 4, 64);
                               // Bits are rounded up to whole bytes per pixel: 640 pixels of 24
                               // bits give 1920 bytes a line, 800 pixels of 12 bits give 1600.
                               pc::poke16(at + 0x10, uint16_t(m.width * ((m.bits + 7) / 8)));
                               pc::poke16(at + 0x12, m.width);
                               pc::poke16(at + 0x14, m.height);
                               pc::poke8(at + 0x18, 1);
                               pc::poke8(at + 0x19, m.bits);
                               pc::poke8(at + 0x1B, m.model);
                               pc::poke8(at + 0x20, m.red_position);
                               r.ax = 0x004F;
                           }
                           return;
                       }
                       // Setting a mode (4F02h) and the ordinary video calls still reach the
                       // board, so the machine behaves normally apart from its mode list.
                       pc::call_far(board_bios, r);
                   }));
}

// ---- detection ------------------------------------------------------------------------------

TEST(DetectAdapter, WithoutAnEgaTheProgramEnds) {
    start_shipped("cga");
    auto [printed, status] = run_to_exit([] { detect_adapter(); });
    EXPECT_EQ(status, 255);
    EXPECT_EQ(printed, "You need an EGA with 128K or more video memory to run this program\r\n");
}

TEST(DetectAdapter, VgaByTestOrByTheModeTable) {
    struct detect_case {
        const char* profile;
        int16_t check;
        bool modes256; // the table has 256-colour modes
        int16_t vga_present;
        int16_t color256_after; // color256 set before detection
    };
    // With the check off, the machine is not asked: an EGA counts as a VGA because the table has
    // 256-colour modes, and a VGA without such modes in its table does not. An empty 256-colour
    // list also clears color256 on a VGA that the check did find.
    const detect_case cases[] = {
        {"shipped", 1, true, 1, 1},  {"ega", 1, true, 0, 1},      {"ega", 0, true, 1, 1},
        {"shipped", 0, false, 0, 0}, {"shipped", 1, false, 1, 0},
    };
    for (const detect_case& c : cases) {
        SCOPED_TRACE(std::string(c.profile) + (c.check ? " checked" : " /o") +
                     (c.modes256 ? "" : " no 256-colour modes"));
        mode_fixture::mode_lists lists = mode_fixture::shipped_modes();
        if (!c.modes256) lists.modes256.clear();
        start(mode_fixture::build_mode_block("Board", "TS4000", 16, lists), c.profile);
        options.check_adapter = c.check;
        // Set again for every case, so a 0 afterwards can only come from detection.
        options.color256 = 1;
        auto [printed, status] = run_to_exit([] { detect_adapter(); });
        EXPECT_EQ(status, -1);
        EXPECT_EQ(display.vga_present, c.vga_present);
        EXPECT_EQ(options.color256, c.color256_after);
    }
}

TEST(DetectAdapter, ReadsChipsetMemoryAndListsFromTheTable) {
    mode_fixture::mode_lists lists = mode_fixture::shipped_modes();
    lists.modes_hi.clear();
    // 0x0108 is 264 units. Its high byte is lost on the way to mem_units, which leaves 8.
    start(mode_fixture::build_mode_block("Trident", "TRI88BR", 0x0108, lists));
    detect_adapter();
    EXPECT_EQ(display.chipset, 13);
    EXPECT_EQ(banks.odd_bank, 1);
    EXPECT_EQ(banks.mem_units, 8); // the low byte of video_mem
    EXPECT_EQ(display.hi_list, 0);

    start_shipped();
    detect_adapter();
    EXPECT_EQ(display.chipset, 17);
    EXPECT_EQ(banks.odd_bank, 0);
    EXPECT_EQ(banks.mem_units, 16);
    EXPECT_EQ(display.hi_list, 1);

    start(mode_fixture::build_mode_block("ATI", "ATINEW", 8, lists));
    detect_adapter();
    // The port is known after detection alone, before any mode has been set.
    EXPECT_EQ(banks.ati_port, 0x01CE);
}

TEST(VesaScan, AVesaBoardRebuildsTheLists) {
    start_shipped("vesa");
    detect_adapter();
    EXPECT_STREQ(mode_block.description, "VESA");
    EXPECT_STREQ(mode_block.chipset, "VESA");
    EXPECT_EQ(display.chipset, 21);
    EXPECT_EQ(mode_block.video_mem, 64); // 4 MB, from the controller information
    EXPECT_EQ(banks.mem_units, 64);

    // No 320 x 200 x 256 VESA mode: mode 13h takes slot 0.
    const mode_entry* m = mode_block.modes256;
    ASSERT_EQ(list_length(m), 6u);
    EXPECT_EQ(m[0].bios_ax, 0x0013);
    EXPECT_EQ(m[0].max_rows, 200);
    const uint16_t widths256[] = {320, 640, 640, 800, 1024, 1280};
    // The first number is a filler: slot 0 holds mode 13h, checked above, and the loop starts at
    // 1.
    const uint16_t numbers256[] = {0, 0x100, 0x101, 0x103, 0x105, 0x107};
    for (size_t i = 1; i < 6; ++i) {
        EXPECT_EQ(m[i].width, widths256[i]) << i;
        EXPECT_EQ(m[i].bios_ax, 0x4F02) << i;
        EXPECT_EQ(m[i].bios_bx, numbers256[i]) << i;
        EXPECT_EQ(m[i].ext_info, 1) << i;
        // In steps of 4 KB, a 64 KB bank is 16 steps.
        EXPECT_EQ(m[i].granularity, 4) << i;
    }
    EXPECT_EQ(m[3].line_bytes, 800);

    // The configured 640 x 350 stays in slot 0, mode 12h follows, then the planar VESA modes.
    const mode_entry* s = mode_block.modes16;
    ASSERT_EQ(list_length(s), 5u);
    EXPECT_EQ(s[0].bios_ax, 0x0010);
    EXPECT_EQ(s[1].bios_ax, 0x0012);
    EXPECT_EQ(s[2].bios_bx, 0x102);
    EXPECT_EQ(s[2].planes, 4);
    EXPECT_EQ(s[4].width, 1280);

    // Hi-colour modes deepest first, each depth from small to large; the ten slots fill with
    // the deepest modes the 4 MB hold.
    const mode_entry* h = mode_block.modes_hi;
    ASSERT_EQ(list_length(h), 10u);
    EXPECT_EQ(h[0].kind, 5);
    EXPECT_EQ(h[0].width, 320);
    for (size_t i = 1; i < 10; ++i) {
        // Equal kinds may follow each other, but within a kind the width must grow strictly, so a
        // mode listed twice would fail here as well.
        EXPECT_GE(h[i - 1].kind, h[i].kind) << i;
        if (h[i - 1].kind == h[i].kind) {
            EXPECT_LT(h[i - 1].width, h[i].width) << i;
        }
        if (h[i].kind >= 4) {
            EXPECT_EQ(h[i].colors, 123) << i; // red at bit 16 on VBE 1.2
        }
    }
}

TEST(VesaScan, IgnoreVesaKeepsTheConfiguredBoard) {
    start_shipped("vesa");
    // Taken after the start, which fills in the configured table, and before detection, which
    // could rewrite it.
    std::vector<uint8_t> before = block_bytes();
    options.ignore_vesa = 1;
    detect_adapter();
    EXPECT_EQ(block_bytes(), before);
    EXPECT_EQ(display.chipset, 17);
}

TEST(VesaScan, AVesa10BoardGetsItsMemoryFromItsLargestMode) {
    // The table claims 4 units (256 KB), so the 16 expected below cannot be the configured value
    // left in place.
    start(mode_fixture::build_mode_block("Board", "TS4000", 4, mode_fixture::shipped_modes()),
          "vesa10");
    detect_adapter();
    // A 1024 x 768 mode at a byte a pixel fills 12 units of 64 KB; the expected answer is 16, not
    // the bare need of that mode.
    EXPECT_EQ(mode_block.video_mem, 16);
    EXPECT_EQ(banks.mem_units, 16);
    const mode_entry* m = mode_block.modes256;
    ASSERT_GE(list_length(m), 5u);
    EXPECT_EQ(m[list_length(m) - 1].width, 1024);
    for (const mode_entry* list : {mode_block.modes256, mode_block.modes16})
        for (size_t i = 0; i < list_length(list); ++i) {
            // The VESA 1.2 board has 1 here for its VESA modes. On this one the standard modes and
            // the VESA modes alike have 0, and all carry the new memory size.
            EXPECT_EQ(list[i].ext_info, 0);
            EXPECT_EQ(list[i].mem_banks, 16) << list[i].width << "x" << list[i].height;
        }
    EXPECT_EQ(m[1].granularity, 64);
    EXPECT_EQ(m[1].win_a, 1);
}

TEST(VesaScan, DuplicatesAndUnusableModesAreDropped) {
    start_shipped();
    fake_vesa f;
    f.modes = {
        {0x101, 640, 480, 8},
        {0x101, 640, 480, 8},             // the same mode again
        {0x06A, 800, 600, 4, 3},          // never asked for
        {0x110, 640, 350, 4, 3},          // 640 x 350 x 16: slot 0 of the 16-colour list
        {0x120, 800, 600, 8, 4, 0, 0x0B}, // not a graphics mode
        {0x121, 800, 600, 8, 5},          // memory model 5
        {0x122, 800, 600, 12, 6},         // 12 bits per pixel
        {0x112, 640, 480, 24, 6, 16},     // red at bit 16
        {0x113, 640, 480, 32, 6, 0},      // red at bit 0
        {0x130, 320, 200, 8},             // the 320 x 200 x 256 mode of the board
    };
    // Must follow the start, since it chains to the interrupt vector it finds in place.
    install_fake_vesa(f);
    detect_adapter();
    const mode_entry* m = mode_block.modes256;
    // Of the 8-bit rows only 0x101, once, and 0x130 are left. 0x130 comes last in the BIOS list
    // and still lands in slot 0.
    ASSERT_EQ(list_length(m), 2u);
    EXPECT_EQ(m[0].bios_bx, 0x130); // takes the place of mode 13h
    EXPECT_EQ(m[1].bios_bx, 0x101);
    ASSERT_EQ(list_length(mode_block.modes16), 2u); // 640 x 350 and mode 12h
    EXPECT_EQ(mode_block.modes16[1].bios_ax, 0x0012);
    const mode_entry* h = mode_block.modes_hi;
    ASSERT_EQ(list_length(h), 2u);
    // The 32-bit mode leads although the BIOS lists it after the 24-bit one. The `colors` value
    // follows the position of red: 321 with red at bit 0, 123 with red at bit 16.
    EXPECT_EQ(h[0].kind, 5);
    EXPECT_EQ(h[0].colors, 321);
    EXPECT_EQ(h[1].kind, 4);
    EXPECT_EQ(h[1].colors, 123);
}

TEST(VesaScan, ByteOrderOf24BitModesByVersion) {
    for (uint16_t version : {0x0102, 0x0101}) {
        SCOPED_TRACE(version);
        start_shipped();
        fake_vesa f;
        f.version = version;
        f.memory_units = 32;
        f.modes = {{0x112, 640, 480, 24, 6, 16}};
        install_fake_vesa(f);
        detect_adapter();
        // The fake reports red at bit 16 under both versions, so the version alone makes the
        // difference: below 1.2 the reported position is not used and the order is 321.
        EXPECT_EQ(mode_block.modes_hi[0].colors, version == 0x0102 ? 123 : 321);
        EXPECT_EQ(mode_block.video_mem, 32);
    }
}

TEST(VesaScan, ABoardWithoutTheSignatureEndsTheProgram) {
    start_shipped();
    fake_vesa f;
    // The call itself still answers 004Fh, so the four signature bytes are what has to stop the
    // program, not a failed call.
    f.signature = "VBE2";
    install_fake_vesa(f);
    auto [printed, status] = run_to_exit([] { detect_adapter(); });
    EXPECT_EQ(status, 255);
    EXPECT_EQ(printed, "Not a VESA board\r\n");
}

TEST(VesaScan, NoRoomForTheWorkList) {
    start_shipped("vesa");
    // Each turn takes half of what is left, but at least 700 bytes, until less than 780 remain:
    // from 1000 bytes it takes 700 and stops with 300. The request stays below the amount
    // available, so the loop moves on every time.
    while (pc::near_heap_available() >= 780)
        ASSERT_NE(pc::near_alloc(std::max<size_t>(pc::near_heap_available() / 2, 700)), nullptr);
    std::vector<uint8_t> lists(mode_block_bytes().begin() + 88, mode_block_bytes().begin() + 868);
    EXPECT_EQ(vesa_scan(), -5);
    // The names and the memory size are already written when the work list cannot be had; only the
    // mode lists, bytes 88 to 867 of the block, must be untouched.
    EXPECT_STREQ(mode_block.description, "VESA");
    EXPECT_STREQ(mode_block.chipset, "VESA");
    EXPECT_EQ(mode_block.video_mem, 64);
    EXPECT_TRUE(std::equal(lists.begin(), lists.end(), mode_block_bytes().begin() + 88));
}

// ---- set_mode ---------------------------------------------------------------------------------

TEST(SetMode, ChipsetFixesAfterTheBiosCall) {
    struct fix_case {
        const char* chipset;
        uint16_t ax;
        pc::svga::register_unit unit;
        uint8_t index, mask, value;
    };
    using unit = pc::svga::register_unit;
    // The mask picks out the bits a fix is responsible for, so whatever else the BIOS left in the
    // register does not matter. Mode 0x30 is the 800 x 600 entry given to the table below.
    const fix_case cases[] = {
        {"S3", 0x30, unit::crtc, 0x38, 0xFF, 0x48},
        {"S3", 0x30, unit::crtc, 0x32, 0x40, 0x40},
        {"S3", 0x30, unit::crtc, 0x31, 0x01, 0x01},
        {"NCR", 0x30, unit::sequencer, 0x05, 0x01, 0x01},
        {"NCR", 0x30, unit::sequencer, 0x1E, 0x18, 0x18},
        {"QVISION", 0x30, unit::graphics, 0x0F, 0x07, 0x05},
        {"QVISION", 0x30, unit::graphics, 0x06, 0x0C, 0x00},
        {"QVISION", 0x03, unit::graphics, 0x0F, 0x07, 0x00}, // not in text mode
    };
    for (const fix_case& c : cases) {
        SCOPED_TRACE(std::string(c.chipset) + " index " + std::to_string(c.index));
        mode_fixture::mode_lists lists;
        lists.modes256 = {{1, 1, 0x30, 0, 800, 600, 256, 800, 0, 1, 0}};
        start(mode_fixture::build_mode_block("Board", c.chipset, 16, lists));
        detect_adapter();
        ASSERT_EQ(set_mode(c.ax, 0, 0, 0), 0);
        const auto& card = pc::vga::card();
        // An index means something different in each register unit, so the unit chooses which of
        // the card's register files is read.
        const auto& file = c.unit == unit::crtc        ? card.crtc
                           : c.unit == unit::sequencer ? card.seq
                                                       : card.gc;
        EXPECT_EQ(file[c.index] & c.mask, c.value);
    }
}

TEST(SetMode, TextAndGraphicsModes) {
    start_shipped();
    detect_adapter();
    options.color256 = 1;
    ASSERT_EQ(set_mode(0x13, 0, 0, 0), 0);
    EXPECT_EQ(display.graphics_active, 1);
    // Interrupt vector 43h points at the font the BIOS uses in graphics modes; the height of its
    // characters is the byte at 40:85h.
    EXPECT_EQ(display.font, pc::get_vector(0x43));
    EXPECT_FALSE(display.font.is_null());
    EXPECT_EQ(display.char_height, pc::peek8(pc::linear(0x40, 0x85)));
    EXPECT_EQ(display.char_height, 8);
    EXPECT_EQ(display.linear_layout, 1);
    EXPECT_EQ(banks.last_bank, 0);
    EXPECT_EQ(display.last_ax, 0x13);

    options.color256 = 0;
    options.index16 = 2;
    // A stale bank, so that the 0 expected after the mode switch proves a reset.
    banks.cur_bank = 5;
    ASSERT_EQ(set_mode(0x29, 0, 0, 0), 0);
    EXPECT_TRUE(display.font.is_null());
    EXPECT_EQ(display.char_height, 16);
    EXPECT_EQ(display.linear_layout, 0);
    EXPECT_EQ(banks.cur_bank, 0);
    // set_bank leaves the board alone when cur_bank equals last_bank. With 99 there, bank 0 does
    // not pass for already selected.
    EXPECT_EQ(banks.last_bank, 99);

    options.color256 = 1;
    ASSERT_EQ(set_mode(0x10F0, 0x2E, 0, 0), 0);
    // This call carries its mode number in BX, so AX alone would not be enough to tell which mode
    // is set.
    EXPECT_EQ(display.last_ax, 0x10F0);
    EXPECT_EQ(display.last_bx, 0x2E);
    EXPECT_EQ(pc::vga::card().timing.width, 640);

    ASSERT_EQ(set_mode(3, 0, 0, 0), 0);
    EXPECT_EQ(display.graphics_active, 0);
    // Text mode is measured in pixels too: 80 columns of 8 by 25 rows of 16.
    EXPECT_EQ(display_state.screen_w, 640);
    EXPECT_EQ(display_state.screen_h, 400);
    EXPECT_EQ(display_state.line_bytes, 640);
    EXPECT_EQ(pc::vga::card().timing.layout, pc::vga::pixel_layout::text);
}

TEST(MouseRange, FollowsTheScreen) {
    start_shipped();
    detect_adapter();
    pc::regs reset;
    // AX is 0 in fresh registers, which is the mouse reset; FFFFh in reply means a driver is
    // there.
    pc::int86(0x33, reset);
    ASSERT_EQ(reset.ax, 0xFFFF);
    display.mouse_present = 1;
    show(mode_block.modes256[4], 800, 600);
    pc::regs r;
    // Function 4 moves the pointer and the driver holds it inside the current range. Asking for
    // 5000, 5000 and reading the position back with function 3 therefore shows the range's far
    // corner.
    r.ax = 4;
    r.cx = 5000;
    r.dx = 5000;
    pc::int86(0x33, r);
    r = pc::regs{};
    r.ax = 3;
    pc::int86(0x33, r);
    EXPECT_EQ(r.cx, 799);
    EXPECT_EQ(r.dx, 599);
}

// ---- the 8514/A -------------------------------------------------------------------------------

pc::far_ptr current_mouse_handler() {
    pc::regs r;
    // Function 14h hands back the old handler in ES:DX and its event mask in CX. Both are needed
    // to restore it; a handler put back with an empty mask would not be called.
    r.ax = 0x14; // swap with nothing, then put it back
    pc::int86(0x33, r);
    pc::far_ptr handler{r.es, r.dx};
    pc::regs back;
    back.ax = 0x0C;
    back.cx = r.cx;
    back.es = handler.segment;
    back.dx = handler.offset;
    pc::int86(0x33, back);
    return handler;
}

TEST(Adapter8514, MissingInterfaceOrRefusedOpen) {
    start_shipped();
    EXPECT_EQ(set_mode(0x2142, 0, 0, 0), -8);
    EXPECT_EQ(display.active_8514, 0);

    start_shipped("8514");
    EXPECT_EQ(set_mode(0x2142, 7, 0, 0), -8); // no such adapter mode
    // A refused open must leave the adapter closed as well as return the error.
    EXPECT_FALSE(pc::adapter_8514::is_open());
    EXPECT_EQ(display.active_8514, 0);
}

TEST(Adapter8514, OpenPaletteAndClose) {
    start_shipped("8514");
    pc::regs reset;
    // The reset comes before the handler is installed, because a mouse reset also removes the
    // handler.
    pc::int86(0x33, reset);
    display.mouse_present = 1;
    pc::far_ptr pointer = pc::install_routine([](pc::regs&) {}, true);
    pc::regs install;
    install.ax = 0x0C;
    install.cx = 1;
    install.es = pointer.segment;
    install.dx = pointer.offset;
    pc::int86(0x33, install);
    // Measured before the adapter opens, so that the same figure after closing shows the memory
    // was given back.
    uint16_t free_before = pc::arena_largest_free();

    ASSERT_EQ(set_mode(0x2142, 1, 0, 0), 0);
    EXPECT_TRUE(pc::adapter_8514::is_open());
    EXPECT_EQ(pc::adapter_8514::display_width(), 640);
    EXPECT_EQ(display.active_8514, 2);
    EXPECT_EQ(display.graphics_active, 2);
    EXPECT_EQ(display.linear_layout, 2);
    EXPECT_NE(current_mouse_handler(), pointer);
    EXPECT_LT(pc::arena_largest_free(), free_before); // the task state

    uint8_t palette[768];
    for (int i = 0; i < 768; ++i)
        palette[i] = uint8_t(i * 5);
    ai_palette(palette);
    const auto& shown = pc::adapter_8514::palette();
    EXPECT_TRUE(std::equal(shown.begin(), shown.end(), palette));

    // Going back to text mode is all the caller does: that one call has to close the adapter,
    // reinstate the earlier mouse handler and free the task state.
    ASSERT_EQ(set_mode(3, 0, 0, 0), 0);
    EXPECT_FALSE(pc::adapter_8514::is_open());
    EXPECT_EQ(display.active_8514, 0);
    EXPECT_EQ(current_mouse_handler(), pointer);
    EXPECT_EQ(pc::arena_largest_free(), free_before);
}

} // namespace
