/*
 * Builds the machine from a profile in one fixed sequence and takes it down again. The profile and
 * the mode block are first merged into one board description, which the video resets then take
 * their memory size, chipset and modes from. Memory and routines are cleared before any device
 * installs its services. The board and the screen title live here between start and stop.
 */
#include "platform/machine.h"

#include "platform/adapter_8514.h"
#include "platform/dos.h"
#include "platform/interrupts.h"
#include "platform/keyboard.h"
#include "platform/memory.h"
#include "platform/mouse.h"
#include "platform/ports.h"
#include "platform/svga/chipset.h"
#include "platform/vesa.h"
#include "platform/vga/vga.h"
#include "platform/video_bios.h"

#include <cstring>

namespace pc {

namespace {

constexpr uint16_t arena_start_segment = 0x2A00; // DOS, its buffers and the program below

board_description active_board;
screen_subject active_title;

// The BDA's equipment word and memory size, as the POST leaves them.
void write_bios_data_area(const machine_profile& profile) {
    // Two floppy drives; initial video 00 (EGA/VGA BIOS) or 10 (80 x 25 colour).
    uint16_t equipment = profile.adapter == adapter_kind::cga ? 0x0061 : 0x0041;
    poke16(linear(0x40, 0x10), equipment);
    poke16(linear(0x40, 0x13), 640);
}

} // namespace

void machine_start(const machine_setup& setup) {
    const machine_profile& profile = setup.profile ? *setup.profile : machine_profiles()[0];
    set_current_profile(profile);
    active_title = {};

    active_board =
        profile.modes_from_table ? board_from_mode_block(setup.mode_block) : board_description{};
    // A chipset or memory size named by the profile wins over the mode block; "vesa" with 4096 KB
    // gives 4194304 bytes.
    if (profile.chipset) {
        active_board.chipset = profile.chipset;
        active_board.chipset_index = svga::chipset_index(profile.chipset);
    }
    if (profile.video_memory_kb) active_board.video_memory = profile.video_memory_kb * 1024;

    reset_memory();
    reset_routines();
    release_all_ports();
    // Every vector first points to this one empty routine, so an interrupt nobody serves returns
    // quietly instead of raising machine_fault. The device resets must come later, or this loop
    // would overwrite their vectors, such as the keyboard's 16h.
    far_ptr no_service = install_routine([](regs&) {});
    for (int n = 0; n < 256; ++n)
        set_vector(uint8_t(n), no_service);
    write_bios_data_area(profile);
    clock_reset(setup.time);

    vga::reset(active_board.video_memory);
    svga::select_chipset(active_board.chipset_index);
    video_bios::reset(profile.adapter, active_board);
    vesa::reset(profile, active_board);
    adapter_8514::reset(profile.has_8514);
    keyboard::reset();
    mouse::reset(profile.has_mouse);

    // From 2A00h to A000h there are 7600h paragraphs, 472 KB.
    arena_reset(arena_start_segment, profile.arena_end_segment);
    near_heap_reset(near_heap_limit);
    dos::reset(setup);
}

void machine_stop() {
    reset_routines();
    release_all_ports();
    video_bios::stop();
    vesa::stop();
    dos::stop();
    active_board = {};
    active_title = {};
}

void set_screen_title(std::string dos_path) {
    // The lookup needs dos_path intact, so it comes before the move.
    active_title.host_path = dos::host_path_for_dos(dos_path, active_title.folder);
    active_title.text = std::move(dos_path);
}
const screen_subject& screen_title() {
    return active_title;
}

} // namespace pc
