// Int 10h, the video BIOS of the stand-in board: the standard modes 3, 10h, 12h and 13h, the
// board's extended modes, the HiColor mode set AX=10F0h, palette and DAC functions, cursor and
// character output, the graphics font pointer (vector 43h), functionality and EGA information,
// and the board's own extensions through its chipset record.
#pragma once

#include "platform/interrupts.h"
#include "platform/machine_profile.h"
#include "platform/memory.h"
#include "platform/vga/vga.h"

#include <array>
#include <cstdint>

namespace pc::video_bios {

// Installs int 10h, the font pointers and the ROM bytes at C000h for the machine's adapter and
// board, and leaves the screen in text mode 3.
void reset(adapter_kind adapter, const board_description& board);
// Forgets the board (machine_stop).
void stop();

// The body of int 10h (what vector 10h reaches).
void service(regs& r);
// The board's VESA BIOS extension, which answers the AH=4Fh calls when the board has one
// (vesa.cpp installs it; nullptr: none).
void set_vesa_extension(bool (*extension)(regs&));

// ---- The video ROM at C000h ------------------------------------------------------------------

constexpr uint16_t rom_segment = 0xC000;
constexpr uint16_t rom_ati_port = 0x0010;      // word: extended register port of the ATI boards
constexpr uint16_t rom_functionality = 0x0100; // static functionality table (16 bytes)
constexpr uint16_t rom_font_8x8 = 0x0200;      // 256 glyphs x 8 rows
constexpr uint16_t rom_font_8x14 = 0x0A00;     // 256 glyphs x 14 rows
constexpr uint16_t rom_font_8x16 = 0x1800;     // 256 glyphs x 16 rows
constexpr uint16_t rom_vesa_area = 0x6000;     // the VESA BIOS's strings and mode list
constexpr uint16_t rom_end = 0x8000;           // 32 KB of ROM

// The board's ROM is read-only to the CPU; the BIOS builds it through this.
void write_rom(uint16_t offset, const void* data, size_t count);

// ---- The BIOS data area (segment 0040h) that the video services keep ---------------------

constexpr uint32_t bda(uint16_t offset) {
    return linear(0x40, offset);
}
constexpr uint16_t bda_mode = 0x49;
constexpr uint16_t bda_columns = 0x4A;
constexpr uint16_t bda_page_size = 0x4C;
constexpr uint16_t bda_page_start = 0x4E;
constexpr uint16_t bda_cursor = 0x50; // 8 words: column, row per page
constexpr uint16_t bda_cursor_shape = 0x60;
constexpr uint16_t bda_page = 0x62;
constexpr uint16_t bda_crtc_port = 0x63;
constexpr uint16_t bda_mode_control = 0x65;
constexpr uint16_t bda_cga_palette = 0x66;
constexpr uint16_t bda_rows = 0x84;
constexpr uint16_t bda_char_height = 0x85;
constexpr uint16_t bda_ega_control = 0x87;
constexpr uint16_t bda_ega_switches = 0x88;
constexpr uint16_t bda_vga_flags = 0x89;
constexpr uint16_t bda_dcc_index = 0x8A;

// The colour CRT controller's index port.
constexpr uint16_t crtc_port = 0x3D4;

// ---- Modes -----------------------------------------------------------------------------------

// Programs the card for a mode of the board (an extended mode, a HiColor mode, a VESA mode):
// registers, display timing, palettes, font pointer, BIOS data area; clears video memory unless
// `keep_memory`.  The mode's `ax` and `bx` are remembered as the current mode's call.
void set_mode(const board_mode& mode, bool keep_memory);

// The current mode as a board mode record: a standard mode has ax = its number and bx = 0.
const board_mode& current_mode();

// The BIOS's memory of the current mode (its call and layout, and the register set it
// programmed), as a snapshot of the adapter keeps it; restore_mode_memory puts it back without
// touching the hardware.
struct mode_memory;
mode_memory current_mode_memory();
void restore_mode_memory(const mode_memory& memory);

// ---- Tables of the ROM (video_bios_tables.cpp) ---------------------------------------------

// The register values a mode set writes: miscellaneous output, sequencer 00h-04h, CRT
// controller 00h-18h, graphics controller 00h-08h, attribute controller 00h-14h.
struct register_set {
    uint8_t misc;
    std::array<uint8_t, 5> seq;
    std::array<uint8_t, 25> crtc;
    std::array<uint8_t, 9> gc;
    std::array<uint8_t, 21> attr;
};

struct mode_memory {
    board_mode mode;
    register_set registers;
};

extern const register_set text_registers;      // mode 3: 80 x 25, 8 x 16 characters
extern const register_set planar350_registers; // mode 10h: 640 x 350 x 16
extern const register_set planar480_registers; // mode 12h: 640 x 480 x 16
extern const register_set chain4_registers;    // mode 13h: 320 x 200 x 256

// The DAC's default colours (6-bit red, green, blue): the 64 colours of the EGA's 6-bit
// attribute code (bits 0-2 blue, green, red at two thirds; bits 3-5 at one third), and the 256
// colours of the 256-colour modes (16 CGA colours, 16 greys, 216 hues, 8 black).
const std::array<uint8_t, 192>& ega_colours();
const std::array<uint8_t, 768>& default_256_colours();

// The 8 x 14 font of mode 10h, made from the 8 x 16 font.
const std::array<uint8_t, 256 * 14>& font_8x14();

// ---- Character services (video_bios_text.cpp) ------------------------------------------------

// AH=01h-03h, 05h-0Ah, 0Eh: cursor, page, scrolling, characters and teletype, in text and
// graphics modes, on the mode the BIOS data area describes.  False for other functions.
bool character_service(regs& r);
// Moves the cursor of the active page in the CRT controller to the BIOS data area's position.
void program_cursor();

} // namespace pc::video_bios
