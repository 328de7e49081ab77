// The display's shared state: the 38-byte `display_state` record of the current screen mode and
// picture placement (stored byte for byte in the state file "picdata"), and the further display
// values kept beside it: what the adapter detection found, the mode last switched on, the font
// for text on graphics screens, and the placement and scaling of the picture being shown.
#pragma once

#include "platform/interrupts.h"

#include <cstddef>
#include <cstdint>

struct mode_entry;

struct display_state_record {
    uint16_t screen_h = 0;   // screen height in pixels
    uint16_t screen_w = 0;   // screen width in pixels
    uint16_t line_bytes = 0; // bytes per scan line
    uint16_t shown_w = 0;    // picture width on the screen (or the scaled width)
    uint16_t shown_h = 0;    // picture rows placed (or the scaled height)
    uint8_t bits_pp = 0;     // 4, 8, 15, 16, 24 or 32
    uint8_t bytes_pp = 0;    // 1, 2, 3 or 4
    uint8_t kind = 0;        // colour class of the mode
    uint8_t whole_bytes = 0; // 0 in the packed 16-colour modes
    uint8_t odd_bank = 0;    // copy of the odd-bank flag of the bank state
    uint8_t granularity = 0; // window granularity in KB
    uint8_t dac = 0;         // the mode's colours go through the DAC
    uint8_t planes = 0;
    uint8_t mem_units = 0; // video memory in 64 KB units
    uint8_t spare19 = 0;
    int16_t left = 0;       // left margin in pixels
    int16_t top = 0;        // top margin in pixels
    uint16_t row_limit = 0; // scan lines video memory holds for the mode
    uint16_t rows_held = 0; // picture rows held in video memory
    uint16_t rgb_order = 0; // 1: 24/32-bit pixels stored red, green, blue
    uint16_t bios_ax = 0;   // BIOS mode words of the mode
    uint16_t bios_bx = 0;
    uint8_t spare34[4] = {};
};

static_assert(sizeof(display_state_record) == 38);
static_assert(offsetof(display_state_record, screen_h) == 0);
static_assert(offsetof(display_state_record, screen_w) == 2);
static_assert(offsetof(display_state_record, line_bytes) == 4);
static_assert(offsetof(display_state_record, shown_w) == 6);
static_assert(offsetof(display_state_record, shown_h) == 8);
static_assert(offsetof(display_state_record, bits_pp) == 10);
static_assert(offsetof(display_state_record, bytes_pp) == 11);
static_assert(offsetof(display_state_record, kind) == 12);
static_assert(offsetof(display_state_record, whole_bytes) == 13);
static_assert(offsetof(display_state_record, odd_bank) == 14);
static_assert(offsetof(display_state_record, granularity) == 15);
static_assert(offsetof(display_state_record, dac) == 16);
static_assert(offsetof(display_state_record, planes) == 17);
static_assert(offsetof(display_state_record, mem_units) == 18);
static_assert(offsetof(display_state_record, spare19) == 19);
static_assert(offsetof(display_state_record, left) == 20);
static_assert(offsetof(display_state_record, top) == 22);
static_assert(offsetof(display_state_record, row_limit) == 24);
static_assert(offsetof(display_state_record, rows_held) == 26);
static_assert(offsetof(display_state_record, rgb_order) == 28);
static_assert(offsetof(display_state_record, bios_ax) == 30);
static_assert(offsetof(display_state_record, bios_bx) == 32);
static_assert(offsetof(display_state_record, spare34) == 34);

extern display_state_record display_state;

// The values the display keeps beside `display_state`.
struct display_values {
    // What the adapter detection found.
    int16_t vga_present = 0;
    uint8_t chipset = 0;       // chipset index 0-28 of the mode table's identifier list
    int16_t hi_list = 0;       // the hi-colour list of the mode table is in use
    int16_t mouse_present = 0; // the mouse driver's reset reported a driver (input subsystem)

    // The screen.
    int16_t graphics_active = 0; // non-zero while a graphics mode (or the 8514/A) is on
    int16_t active_8514 = 0;     // 0, or the adapter's mode number + 1 while it is open
    int16_t linear_layout = 0;   // picture frames are copied to the screen byte for byte
    uint16_t last_ax = 0;        // BIOS words AX and BX of the mode last switched on
    uint16_t last_bx = 0;
    uint16_t char_height = 16; // pixel rows of one text row on a graphics screen
    pc::far_ptr font;          // the BIOS font of the mode; null: the built-in 8 x 16 font

    // The current mode beside the record: its entry, BIOS words CX and DX, `colors`.
    const mode_entry* entry = nullptr;
    uint16_t bios_cx = 0;
    uint16_t bios_dx = 0;
    uint16_t colors = 0;
    int16_t packed16 = 0;           // a 16-colour mode with one plane: two pixels per byte
    int16_t auto16 = 0;             // the automatic choice fell back to 16 colours
    int16_t planar16 = 0;           // a planar picture turned the 256-colour list off for itself
    int16_t palette_applicable = 0; // the palette functions apply to the mode
    uint8_t text_bright = 15;       // text colours for graphics screens
    uint8_t text_dark = 0;

    // The picture being shown.
    uint16_t frame_segment = 0xA000; // the screen, or a picture frame in conventional memory
    int16_t double_size = 0;
    int16_t resize_toggle = 0; // the view's resize key
    int16_t scaling = 0;       // rows are scaled by `scale`
    uint32_t scale = 1000000;  // scale factor in millionths
    int16_t first_row = 0;     // no scaled row has been written since scaling was set up
    int16_t last_row = 0;      // the last target row a shrunk row went to
};

extern display_values display;

// Set by the readers of planar EGA data in their header pass: such a picture cannot be shown in
// a packed 16-colour mode, nor in any mode but a planar 16-colour one.
extern int16_t planar_source;
// The header pass of a picture of planar EGA data: `planar_source` set, and a 256-colour list
// turned off for this picture (the next showing turns it on again).
void want_planar_mode();
// Set while a second picture is drawn over the one on the screen: the mode, the palette and
// the screen stay as they are.
extern int16_t drawing_overlay;

// Both records and the two flags as at start-up; the picture frame's release registered.
void reset_display_state();
