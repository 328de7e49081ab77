// The state file: what a /r run records, and what /c, /l and /s restore from it.
#include "shell_fixture.h"

#include "../writers/screen_fixture.h"

#include "platform/ports.h"
#include "run/state_file.h"
#include "shell/messages.h"

namespace {

using namespace shell_test;

// Words in the record are stored low byte first: bytes 0xF0, 0x10 at offset 30 read as 0x10F0. The
// index is unchecked, so callers assert the size of 102 before reading.
uint16_t word_at(const std::vector<uint8_t>& b, size_t at) {
    return uint16_t(b[at] | b[at + 1] << 8);
}

// The tests set the program's globals, let `write_state` record them in `picdata`, then call
// `start_machine` so that the globals are back at their start-up values. What the parse leaves in
// them afterwards can then be traced to the file. The folder outlives a restart, so `picdata` does
// too.
class StateFile : public ShellTest {
  protected:
    // The screen of a 640 x 480 32K-colour picture of 600 x 400 on a Tseng board, as a /r run
    // leaves it.
    void picture_on_screen() {
        display_state_record& d = display_state;
        d.screen_h = 480;
        d.screen_w = 640;
        // 640 pixels of 2 bytes each.
        d.line_bytes = 1280;
        d.shown_w = 600;
        d.shown_h = 400;
        d.bits_pp = 15;
        d.bytes_pp = 2;
        d.kind = 2;
        d.whole_bytes = 1;
        d.odd_bank = 1;
        d.granularity = 16;
        d.dac = 1;
        d.planes = 1;
        // Differs from `banks.mem_units` (12) below, so a mix-up of the two in the record, at
        // offsets 18 and 47, would show.
        d.mem_units = 16;
        // Not 0 on purpose, like the two `spare34` bytes below: the record must hold 0 in these
        // places whatever the state holds.
        d.spare19 = 0x55;
        // The margins centre the picture: (640 - 600) / 2 = 20 and (480 - 400) / 2 = 40.
        d.left = 20;
        d.top = 40;
        d.row_limit = 819;
        d.rows_held = 400;
        d.rgb_order = 1;
        d.bios_ax = 0x10F0;
        d.bios_bx = 0x002E;
        d.spare34[0] = 1;
        d.spare34[3] = 4;
        picture_info.colours = 256;
        display.text_bright = 0xAB;
        options.index256 = 3;
        options.index16 = 1;
        display.chipset = 17;
        banks.mem_units = 12;
        banks.vesa_win_a = 0;
        banks.vesa_win_b = 1;
        banks.ati_port = 0x01CE;
        std::strcpy(entry.current_path, "C:\\PICS\\CAT.GIF");
    }

    // DAC entry i = (i, 63 - i, i / 2) in 6 bits, as another program left it.
    void load_dac() {
        // The write index is set once; the DAC moves to the next entry by itself after three
        // writes to 0x3C9.
        pc::outp(0x3C8, 0);
        for (int i = 0; i < 256; ++i) {
            // The mask keeps the value within 6 bits, so the ramp repeats every 64 entries: entry
            // 70 is loaded as (6, 57, 3).
            pc::outp(0x3C9, uint8_t(i & 63));
            pc::outp(0x3C9, uint8_t(63 - (i & 63)));
            pc::outp(0x3C9, uint8_t((i & 63) / 2));
        }
    }

    // A file that can't be opened gives an empty vector, not an error, so a size check has to come
    // before indexing.
    std::vector<uint8_t> state_bytes() { return read_host_file(folder / "picdata"); }
};

TEST_F(StateFile, TheRecordLaysOutEveryField) {
    picture_on_screen();
    write_state();
    std::vector<uint8_t> b = state_bytes();
    ASSERT_EQ(b.size(), 102u);
    const std::pair<size_t, uint16_t> words[] = {
        {0, 480},  {2, 640},   {4, 1280}, {6, 600}, {8, 400},     {20, 20},
        {22, 40},  {24, 819},  {26, 400}, {28, 1},  {30, 0x10F0}, {32, 0x2E},
        {38, 256}, {40, 0xAB}, {42, 3},   {44, 1},  {50, 0x01CE},
    };
    for (auto [at, value] : words)
        EXPECT_EQ(word_at(b, at), value) << "offset " << at;
    // Offsets 19 and 34 to 37 are the spares, expected as 0 although the state held 0x55, 1 and 4
    // there.
    const std::pair<size_t, uint8_t> bytes[] = {
        {10, 15}, {11, 2}, {12, 2}, {13, 1}, {14, 1}, {15, 16}, {16, 1},  {17, 1}, {18, 16},
        {19, 0},  {34, 0}, {35, 0}, {36, 0}, {37, 0}, {46, 17}, {47, 12}, {48, 0}, {49, 1},
    };
    for (auto [at, value] : bytes)
        EXPECT_EQ(b[at], value) << "offset " << at;
    // The path field runs from offset 52 to 101, 50 bytes with its NUL; the check of the last byte
    // keeps a reader from running past the record.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data() + 52)), "C:\\PICS\\CAT.GIF");
    EXPECT_EQ(b[101], 0);
}

TEST_F(StateFile, AShortWriteLeavesTheOldStateFile) {
    picture_on_screen();
    write_state();
    std::vector<uint8_t> old = state_bytes();
    // Another name, so that a record that did get through would differ from the old one.
    std::strcpy(entry.current_path, "C:\\PICS\\DOG.GIF");
    {
        // 50 is less than the 102 bytes of a record, so the write can't complete. The inner block
        // ends the limit's life before the file is read back.
        screen_fixture::disk_limit full(50);
        write_state();
    }
    EXPECT_EQ(state_bytes(), old);
    for (const auto& e : fs::directory_iterator(folder))
        EXPECT_NE(e.path().filename().string()[0], '.') << "a temporary left: " << e.path();
}

TEST_F(StateFile, FullFrameRecordsTheWholeScreen) {
    picture_on_screen();
    options.full_frame = 1;
    write_state();
    std::vector<uint8_t> b = state_bytes();
    ASSERT_EQ(b.size(), 102u);
    // The shown size grows from 600 x 400 to 640 x 480, the rows held at offset 26 go from 400 to
    // 480, and the margins at 20 and 22 drop to 0.
    EXPECT_EQ(word_at(b, 6), 640);
    EXPECT_EQ(word_at(b, 8), 480);
    EXPECT_EQ(word_at(b, 26), 480);
    EXPECT_EQ(word_at(b, 20), 0);
    EXPECT_EQ(word_at(b, 22), 0);
    EXPECT_EQ(display_state.shown_w, 600) << "the screen state itself is not changed";
}

TEST_F(StateFile, SlashCRestoresEveryFieldAndReadsTheDacBack) {
    picture_on_screen();
    write_state();
    // Copied before `start_machine`, which puts the global back to its start-up state.
    display_state_record recorded = display_state;

    start_machine();
    // The DAC belongs to the new machine, so it is loaded after the restart and before the parse
    // that reads it back.
    load_dac();
    EXPECT_EQ(parsed({"/c", "/r", "dog"}), 3);
    EXPECT_EQ(entry.run_mode, mode_from_state) << "the run mode start-up dispatches on";
    EXPECT_EQ(options.return_mode, 0) << "/R after /C is never parsed";
    EXPECT_EQ(std::string(entry.current_path), "*.*") << "nor is the file after it";

    // The spares were recorded as 0, so the expected copy needs them cleared before the whole
    // structs are compared.
    recorded.spare19 = 0;
    std::memset(recorded.spare34, 0, 4);
    // The margins too: they place the picture on the screen the view reads back.
    EXPECT_EQ(std::memcmp(&display_state, &recorded, sizeof recorded), 0);
    EXPECT_EQ(options.color256, 2);
    EXPECT_EQ(picture_info.width, 600);
    EXPECT_EQ(picture_info.height, 400);
    EXPECT_EQ(banks.odd_bank, 1);
    EXPECT_EQ(display.last_ax, 0x10F0);
    EXPECT_EQ(banks.bank_count, 16);
    // 64 divided by the recorded granularity of 16.
    EXPECT_EQ(banks.bank_factor, 4);
    EXPECT_EQ(picture_info.colours, 256);
    EXPECT_EQ(display.text_bright, 0xAB);
    EXPECT_EQ(display.text_dark, 0);
    EXPECT_EQ(options.index256, 3);
    EXPECT_EQ(options.index16, 1);
    EXPECT_EQ(display.chipset, 17);
    EXPECT_EQ(banks.mem_units, 12);
    EXPECT_EQ(banks.vesa_win_a, 0);
    EXPECT_EQ(banks.vesa_win_b, 1);
    EXPECT_EQ(banks.ati_port, 0x01CE);
    EXPECT_EQ(std::string(entry.state_path), "C:\\PICS\\CAT.GIF");

    EXPECT_EQ(options.keep_screen, 1);
    EXPECT_EQ(options.lock_res, 1);
    EXPECT_NE(picture_info.load_palette, 0);
    EXPECT_EQ(display.frame_segment, 0xA000);
    EXPECT_NE(display.graphics_active, 0);
    EXPECT_EQ(banks.last_bank, 99);
    EXPECT_TRUE(display.font.is_null()) << "not mode 13h: the built-in font";
    EXPECT_EQ(display.char_height, 16);

    for (int i = 0; i < 256; ++i) {
        SCOPED_TRACE(i);
        // The 6-bit DAC values come back multiplied by 4, so 63 becomes 252, not 255. Entry 70
        // reads as (24, 228, 12).
        EXPECT_EQ(working_palette[i * 3], (i & 63) * 4);
        EXPECT_EQ(working_palette[i * 3 + 1], (63 - (i & 63)) * 4);
        // The halving comes first and drops the remainder: for entry 5 it is 5 / 2 = 2, then 8,
        // not 10.
        EXPECT_EQ(working_palette[i * 3 + 2], (i & 63) / 2 * 4);
    }
    EXPECT_EQ(std::memcmp(saved_palette, working_palette, palette_bytes), 0);
}

// The mode on the screen is the entry of the table a picture shown again starts from: the
// entry of its list with its BIOS words and size (and, in the 16- and 256-colour lists, the
// selected one); a mode the table does not hold leaves the recorded selection.
TEST_F(StateFile, TheScreensModeIsTheCurrentEntry) {
    struct screen_mode {
        uint8_t kind;
        uint16_t ax, bx, width, height;
        const mode_entry* expected;
        int16_t index256, index16;
    };
    // The recorded selection is 3 and 1 in each case. Mode 0x13 is found at entry 0 and moves
    // `index256` there; the high-colour list has no index to move; 0x77 is in no entry, so entry 3
    // stays current.
    const screen_mode modes[] = {
        {2, 0x10F0, 0x2E, 640, 480, &mode_block.modes_hi[2], 3, 1},
        {1, 0x13, 0, 320, 200, &mode_block.modes256[0], 0, 1},
        {0, 0x12, 0, 640, 480, &mode_block.modes16[1], 3, 1},
        {1, 0x77, 0, 640, 480, &mode_block.modes256[3], 3, 1},
    };
    for (const screen_mode& m : modes) {
        SCOPED_TRACE(m.ax);
        // Repeated for each case because the restart and the parse of the case before changed the
        // globals, the indexes among them.
        picture_on_screen();
        display_state.kind = m.kind;
        display_state.bios_ax = m.ax;
        display_state.bios_bx = m.bx;
        display_state.screen_w = m.width;
        display_state.screen_h = m.height;
        write_state();
        start_machine();
        EXPECT_EQ(parsed({"/c"}), 3);
        // Compared by address: `start_machine` refills `mode_block` in place, so the pointers
        // taken above stay valid.
        EXPECT_EQ(display.entry, m.expected);
        EXPECT_EQ(options.index256, m.index256);
        EXPECT_EQ(options.index16, m.index16);
    }
}

TEST_F(StateFile, SlashRBeforeSlashCAlsoEndsWithoutReturn) {
    picture_on_screen();
    write_state();
    start_machine();
    // Here /r is parsed before /c, so the 0 below can't come from /r having been skipped.
    EXPECT_EQ(parsed({"/r", "/c"}), 3);
    EXPECT_EQ(options.return_mode, 0);
}

TEST_F(StateFile, SlashLKeepsTheRecordedMarginsAndShowsTheNamedFile) {
    picture_on_screen();
    write_state();
    write_host_file(folder / "dog.gif", {'G'});
    start_machine();
    // The 5 of /x5 gives way to the recorded left margin of 20, and "dog" becomes the name of the
    // file just written, for which one byte of content is enough.
    EXPECT_EQ(parsed({"/x5", "/l", "dog"}), mode_file);
    EXPECT_EQ(display_state.left, 20);
    EXPECT_EQ(display_state.top, 40);
    EXPECT_EQ(std::string(entry.current_path), "DOG.GIF");
    EXPECT_EQ(options.keep_screen, 1);
}

// The font follows the mode on the screen, as its mode set chose it: mode 13h takes the BIOS
// font whichever entry was selected (a small picture is shown in the first entry), another mode
// the built-in one even with the first entry selected.
TEST_F(StateFile, Mode13hTakesTheBiosFont) {
    for (uint16_t ax : {0x0013, 0x002E}) {
        SCOPED_TRACE(ax);
        picture_on_screen();
        display_state.kind = 1;
        display_state.bios_ax = ax;
        display_state.bios_bx = 0;
        // The selection is set against the mode: entry 3 with mode 13h, entry 0 with the other. A
        // font chosen by the index would fail both rounds.
        options.index256 = ax == 0x13 ? 3 : 0;
        write_state();
        start_machine();
        pc::regs r;
        r.ax = ax;
        // AH is 0 in both values, so this is the BIOS mode set. It puts the new machine in the
        // recorded mode before /c looks at it.
        pc::int86(0x10, r);
        EXPECT_EQ(parsed({"/c"}), 3);
        if (ax == 0x13) {
            // Interrupt vector 0x43 points to the BIOS graphics font, and the word at 0040:0085
            // holds its character height.
            EXPECT_EQ(display.font, pc::get_vector(0x43));
            EXPECT_FALSE(display.font.is_null());
            EXPECT_EQ(display.char_height, pc::peek8(pc::linear(0x40, 0x85)));
        } else {
            EXPECT_TRUE(display.font.is_null());
            EXPECT_EQ(display.char_height, 16);
        }
    }
}

TEST_F(StateFile, SlashSTakesTheNextArgumentAsTheOutputName) {
    picture_on_screen();
    write_state();
    start_machine();
    EXPECT_EQ(parsed({"/s", "out.pcx", "/b"}), mode_from_state);
    EXPECT_EQ(options.save_pcx, 1);
    EXPECT_EQ(std::string(options.pcx_name), "OUT.PCX");
    EXPECT_EQ(options.beep, 1) << "parsing goes on after the name";

    start_machine();
    // `picdata` is still in the folder, so it is the absent name, not an absent file, that leads
    // to the menu.
    EXPECT_EQ(parsed({"/s"}), mode_menu) << "/s with no name after it is ignored";
    EXPECT_EQ(options.save_pcx, 0);
}

TEST_F(StateFile, AMissingOrShortFileIsReportedByItsName) {
    char message[message_size];
    // Nothing has been written to the folder's `picdata` yet, so the read fails on opening.
    EXPECT_EQ(parsed({"/r", "/l"}), -1);
    EXPECT_EQ(options.return_mode, 0);
    EXPECT_STREQ(error_message(-1, entry.current_path, message), "Can't open picdata");

    start_machine();
    EXPECT_EQ(parsed({"/c"}), -1);

    picture_on_screen();
    write_state();
    std::vector<uint8_t> b = state_bytes();
    // 101 bytes, one short of a record: the file opens, so the result is -3 and not -1.
    b.pop_back();
    write_host_file(folder / "picdata", b);
    start_machine();
    EXPECT_EQ(parsed({"/c"}), -3);
    EXPECT_STREQ(error_message(-3, entry.current_path, message), "File error in picdata");

    // The shortened file is still in place after the restart.
    start_machine();
    EXPECT_EQ(parsed({"/s", "out.pcx"}), -3) << "/s takes the result of the read as the run mode";
}

} // namespace
