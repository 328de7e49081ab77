// The 8514/A adapter interface (int 7Fh, AX=0105h gives its entry table) with its own
// 1024 x 768 x 8 frame buffer, which the scan-out shows while the adapter is open.
//
// Finding the interface: int 7Fh with AX=0105h returns the entry table's far address in CX:DX
// with carry clear (any other AX: carry set).  Without the adapter vector 7Fh is null.
//
// Calling a function: the entry table holds one four-byte far pointer (offset, segment) per
// function number, entry n at table + 4 n, for the numbers 00h-3Fh; the entries of functions
// this adapter does not offer are null.  Function n is entered with a far call through entry n
// with ES:BX holding the far address of its parameter block; the other registers are left as
// they were, and the function's results are written into the block.  The layouts below are
// byte offsets into the block; words are little-endian.
//
// The order of use: 1Fh (task-state size) and 08h (open) at any time; 30h (initialise the task
// state) after the open; the palette and block functions only after both; 22h (close) ends it.
// A function called out of this order, or with a parameter it cannot take, does nothing.
#pragma once

#include "platform/memory.h"

#include <array>
#include <cstdint>
#include <vector>

namespace pc::adapter_8514 {

constexpr int frame_width = 1024;
constexpr int frame_height = 768;

constexpr uint16_t interface_query = 0x0105; // AX for int 7Fh
constexpr int entry_count = 0x40;

constexpr uint8_t function_open = 0x08;
constexpr uint8_t function_load_palette = 0x13;
constexpr uint8_t function_block_write = 0x15;
constexpr uint8_t function_block_read = 0x17;
constexpr uint8_t function_transfer = 0x18;
constexpr uint8_t function_state_size = 0x1F;
constexpr uint8_t function_close = 0x22;
constexpr uint8_t function_init_state = 0x30;

// 08h open: the adapter takes over the display in a mode; the frame is cleared to 0 unless
// flag bit 6 is set.
namespace open_block {
constexpr uint16_t flags = 0;  // byte: bit 6 keeps the frame's contents; the others must be 0
constexpr uint16_t mode = 1;   // byte: 0 1024 x 768, 1 640 x 480
constexpr uint16_t status = 2; // byte, returned: one of the open_* values below
constexpr uint16_t size = 3;
} // namespace open_block
constexpr uint8_t open_done = 0;
constexpr uint8_t open_bad_mode = 1;
constexpr uint8_t open_bad_flags = 2;

// 13h load palette: `count` entries from index `first` (clipped at 255), from four bytes each
// red, blue, green, 0 (8-bit values).
namespace palette_block {
constexpr uint16_t first = 0;           // word
constexpr uint16_t count = 2;           // word
constexpr uint16_t entries_offset = 4;  // word } far address of the entries
constexpr uint16_t entries_segment = 6; // word }
constexpr uint16_t size = 8;
} // namespace palette_block

// 15h block write set-up and 17h block read set-up: a rectangle of the frame that the following
// transfers (18h) fill or read.  Pixels of the rectangle outside the display are skipped:
// a transfer passes over their bytes without moving them.
namespace block_setup {
constexpr uint16_t bits_per_pixel = 0; // word: must be 8
constexpr uint16_t width = 2;          // word, not 0
constexpr uint16_t height = 4;         // word, not 0
constexpr uint16_t x = 6;              // word, signed
constexpr uint16_t y = 8;              // word, signed
constexpr uint16_t size = 10;
} // namespace block_setup

// 18h transfer: moves `bytes` bytes between memory and the rectangle of the last set-up,
// continuing where the previous transfer stopped, left to right and top to bottom.  A transfer
// stops at the end of the rectangle and at the end of the 1 MB address space.
namespace transfer_block {
constexpr uint16_t data_offset = 0;  // word } far address of the pixel bytes
constexpr uint16_t data_segment = 2; // word }
constexpr uint16_t bytes = 4;        // word
constexpr uint16_t size = 6;
} // namespace transfer_block

// 1Fh task-state size: the bytes of memory the caller provides for function 30h.
namespace state_size_block {
constexpr uint16_t bytes = 0; // word, returned
constexpr uint16_t size = 2;
} // namespace state_size_block
constexpr uint16_t task_state_bytes = 0x0200;

// 30h initialise the task state in conventional memory at segment:0 (task_state_bytes bytes,
// cleared here).
namespace init_state_block {
constexpr uint16_t segment = 0; // word
constexpr uint16_t size = 2;
} // namespace init_state_block

// 22h close: the display goes back to the VGA; the block has no fields.

// Installs the interface (vector 7Fh and the entry table) when the machine has the adapter;
// otherwise vector 7Fh is null.  The adapter is closed, its frame and palette zeroed.
void reset(bool present);
bool is_open();
// The frame buffer: frame_height rows of frame_width bytes.  The part shown is the top left
// display_width() x display_height() pixels, as the open's mode chose.
const zeroed_bytes& frame();
int display_width();
int display_height();
// The adapter's palette as 8-bit red, green, blue.
const std::array<uint8_t, 768>& palette();

// What survives the end of a program on the adapter: whether it is open (and its task state
// initialised), the display size the open chose, the frame and the palette.
struct kept_state {
    bool open = false;
    bool task_ready = false;
    int width = frame_width;
    int height = frame_height;
    std::vector<uint8_t> frame;
    std::array<uint8_t, 768> palette{};
};
kept_state keep();
// Puts a kept state back; a block transfer in progress is ended.  The frame is taken only when
// it has the adapter's size, a display size only when the open could choose it.
void put_back(const kept_state& kept);

} // namespace pc::adapter_8514
