// The machine profiles of the stand-in PC and what a machine is built from: the display board,
// the drives, the program's files.
//
// A profile is data: which display adapter the PC has, which BIOS extensions, whether a mouse
// driver is loaded, how much conventional memory DOS leaves to the program.  The display board
// of the default profile is built from the program's own mode table (its 871-byte `mode_block`),
// so a program whose table was rewritten for another board runs on that board.
#pragma once

#include "platform/clock.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

enum class adapter_kind { cga, ega, vga };

struct machine_profile {
    const char* name;
    const char* summary;
    adapter_kind adapter;
    // The board's chipset identifier; nullptr: the one the mode table names.
    const char* chipset;
    // Video memory in KB; 0: what the mode table says.
    uint32_t video_memory_kb;
    // Extended BIOS modes from the program's mode table (else only the standard modes, or the
    // VESA modes of the profile).
    bool modes_from_table;
    uint16_t vesa_version;           // 0: no VESA BIOS; 0100h, 0102h
    uint8_t vesa_window_granularity; // KB
    bool has_8514;
    bool has_mouse;
    uint16_t arena_end_segment; // DOS memory top (A000h on a 640 KB PC)
};

std::span<const machine_profile> machine_profiles();
const machine_profile* find_profile(std::string_view name); // nullptr when unknown

// The size of a mode table, and where its fields sit (the board reads it as bytes).
constexpr size_t mode_block_size = 871;

// One mode the board's BIOS can set, as the board itself sees it.
struct board_mode {
    uint16_t ax = 0, bx = 0; // the call that sets it (AH=00h with AL, 10F0h with BL, 4F02h)
    uint8_t kind = 0;        // colour class: 0 16, 1 256, 2 15-bit, 3 16-bit, 4 24-bit, 5 32-bit
    uint16_t width = 0, height = 0;
    uint16_t colors = 0; // 16, 256, 0, or 123 / 321 byte order for 24 and 32 bits
    uint16_t line_bytes = 0;
    uint8_t planes = 1;
    uint8_t granularity_kb = 64; // of the bank window, as the mode table gives it
};

// The board in the machine: chipset, memory and the extended modes of its BIOS.  A board built
// from a mode table that names the VESA chipset has a VESA BIOS of its own (vesa.h).
struct board_description {
    std::string chipset = "GENERIC";
    int chipset_index = 0;
    uint32_t video_memory = 0; // bytes
    std::vector<board_mode> modes;
};

// Reads a mode table the way the board is built from it.
board_description board_from_mode_block(std::span<const uint8_t> block);

// Mapping of DOS drive letters to host folders.
struct drive_mapping {
    char letter;
    std::string folder;
};

struct machine_setup {
    const machine_profile* profile = nullptr; // nullptr: the default (`shipped`)
    std::span<const uint8_t> mode_block;      // the program's own table (may be empty)
    std::vector<drive_mapping> drives;        // added to or replacing the defaults
    std::string current_folder;               // host folder the current directory starts in
    std::string program_file;                 // host path of the program file
    // The files the program keeps of each drive: the name `drive_file_base` with a drive letter
    // after it (no extension) in the program's own directory is a file of the host folder that
    // letter maps, kept in the host folder `drive_file_folder` and never on a drive; with no
    // such folder the name can be neither created nor opened.  An empty base: none.
    std::string drive_file_base;
    std::string drive_file_folder;
    time_source time = time_source::virtual_time;
};

// The profile of the machine started last (machine.h), the default one before any.
const machine_profile& current_profile();
void set_current_profile(const machine_profile& profile);

} // namespace pc
