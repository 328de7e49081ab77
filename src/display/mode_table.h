// The board's mode table: the 871-byte `mode_block` that describes the display board the viewer
// drives (description, chipset identifier, video memory, menu colour and three lists of ten
// 26-byte `mode_entry` records).  The block sits in the viewer's executable as one contiguous run
// of bytes that begins with its marker, so that the configurator can find it in the file and
// write another board over it; the viewer uses the copy loaded with the program, which the VESA
// scan of the adapter detection may rebuild in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// One screen mode: how the BIOS switches it on and how its video memory is laid out.
struct [[gnu::packed]] mode_entry {
    uint8_t kind;        // colour class: 0 16, 1 256, 2 32K, 3 64K, 4 24-bit, 5 32-bit colours
    uint8_t dac;         // 1: colours through the 256-entry DAC; 0: the 16 palette registers only
    uint16_t bios_ax;    // AX of the int 10h call that sets the mode; 2142h: the 8514/A adapter
    uint16_t bios_bx;    // BX of that call (with 2142h: the 8514/A mode number)
    uint16_t bios_cx;    // CX of that call
    uint16_t bios_dx;    // DX of that call
    uint16_t width;      // screen width in pixels; 0 marks an empty slot
    uint16_t height;     // screen height in pixels
    uint16_t colors;     // 16, 256; 0 for 32K/64K; byte order 123 or 321 for 24/32-bit
    uint16_t line_bytes; // bytes per scan line in video memory
    uint16_t max_rows;   // scan lines video memory holds; 0: video_mem * 65536 / line_bytes
    uint8_t granularity; // window granularity in KB
    uint8_t planes;      // 4: planar 16-colour mode; 1 otherwise (packed with 16 colours)
    uint8_t mem_banks;   // memory size in 64 KB units inferred by the VESA scan
    uint8_t win_a;       // window A attributes
    uint8_t win_b;       // window B attributes
    uint8_t ext_info;    // 1: built from the board's extended VESA mode information
};

static_assert(sizeof(mode_entry) == 26);
static_assert(offsetof(mode_entry, kind) == 0);
static_assert(offsetof(mode_entry, dac) == 1);
static_assert(offsetof(mode_entry, bios_ax) == 2);
static_assert(offsetof(mode_entry, bios_bx) == 4);
static_assert(offsetof(mode_entry, bios_cx) == 6);
static_assert(offsetof(mode_entry, bios_dx) == 8);
static_assert(offsetof(mode_entry, width) == 10);
static_assert(offsetof(mode_entry, height) == 12);
static_assert(offsetof(mode_entry, colors) == 14);
static_assert(offsetof(mode_entry, line_bytes) == 16);
static_assert(offsetof(mode_entry, max_rows) == 18);
static_assert(offsetof(mode_entry, granularity) == 20);
static_assert(offsetof(mode_entry, planes) == 21);
static_assert(offsetof(mode_entry, mem_banks) == 22);
static_assert(offsetof(mode_entry, win_a) == 23);
static_assert(offsetof(mode_entry, win_b) == 24);
static_assert(offsetof(mode_entry, ext_info) == 25);

constexpr size_t mode_list_slots = 10;      // entries in each of the three lists
constexpr size_t marker_size = 16;          // the marker text and its NUL
constexpr size_t description_size = 50;     // at most 49 characters and the NUL
constexpr size_t chipset_size = 20;         // at most 19 characters and the NUL
constexpr uint16_t mode_8514_call = 0x2142; // `bios_ax` that selects the 8514/A adapter

// The board description as it sits in the executable, little-endian.  Bytes after the NUL of the
// texts and the empty list slots are 0; a list ends at the first entry whose width is 0, or after
// ten entries.
struct [[gnu::packed]] mode_block {
    char marker[marker_size];           // the marker text and one NUL
    char description[description_size]; // board description shown by the menu
    char chipset[chipset_size];         // chipset identifier, upper case
    uint16_t video_mem;                 // video memory in 64 KB units (the low byte is used)
    mode_entry modes256[mode_list_slots];
    mode_entry modes16[mode_list_slots];
    mode_entry modes_hi[mode_list_slots]; // 32K, 64K, 24-bit and 32-bit colour modes
    uint8_t check_low;                    // integrity check of the executable
    uint8_t menu_attr;                    // text attribute of the menu and help screens
    uint8_t check_high;                   // integrity check of the executable
};

static_assert(sizeof(mode_block) == 871);
static_assert(offsetof(mode_block, marker) == 0);
static_assert(offsetof(mode_block, description) == 16);
static_assert(offsetof(mode_block, chipset) == 66);
static_assert(offsetof(mode_block, video_mem) == 86);
static_assert(offsetof(mode_block, modes256) == 88);
static_assert(offsetof(mode_block, modes16) == 348);
static_assert(offsetof(mode_block, modes_hi) == 608);
static_assert(offsetof(mode_block, check_low) == 868);
static_assert(offsetof(mode_block, menu_attr) == 869);
static_assert(offsetof(mode_block, check_high) == 870);

// The record's type under a name of its own: the global below hides the struct's name.
using mode_block_record = mode_block;

// The viewer's mode table, loaded with the program (writable: the VESA scan rebuilds its lists).
extern mode_block_record mode_block;

// The table's bytes as they sit in memory (the stand-in board is built from them).
std::span<const uint8_t> mode_block_bytes();

// Puts back the table as it was loaded with the program, undoing what the VESA scan rewrote.
void reset_mode_block();

constexpr int chipset_count = 29;

// The identifiers in the order of the bank-switching routines (the configurator accepts these).
inline constexpr const char* chipset_names[chipset_count] = {
    "GENERIC", "AHEADA",  "AHEADB",   "ATIOLD", "ATINEW",   "CIRRUS",  "CHIPSTECH", "EVEREX",
    "EVBIOS",  "GENOA",   "HEADLAND", "OAK",    "PARADISE", "TRI88BR", "TRI88CS",   "TRI89",
    "TS3000",  "TS4000",  "TS4000HI", "WD90C",  "VIDEO7",   "VESA",    "ZYMOS",     "S3",
    "NCR",     "REALTEK", "QVISION",  "PRIMUS", "ACUMOS",
};

// Position of a chipset identifier in the list of known chipsets (0-28), 0 when not in it.
// Reads at most the 20 bytes of the `chipset` field.
int chipset_index(const char* text);
