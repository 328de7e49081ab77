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

#include <array>
#include <cstring>

namespace pc {

namespace {

constexpr uint16_t arena_start_segment = 0x2A00; // DOS, its buffers and the program below
constexpr uint16_t pc_640k = 0xA000;

// name, summary, adapter, chipset, video KB, modes from table, VESA, granularity, 8514, mouse, top
constexpr std::array<machine_profile, 7> profiles{{
    {"shipped",
     "the board the program's mode table describes (with the VESA BIOS of a VESA board), mouse, "
     "no 8514/A",
     adapter_kind::vga, nullptr, 0, true, 0, 0, false, true, pc_640k},
    {"vesa", "a VESA 1.2 board: 8-, 15-, 16-, 24- and 32-bit modes up to 1280x1024",
     adapter_kind::vga, "VESA", 4096, false, 0x0102, 4, false, true, pc_640k},
    {"vesa10", "a VESA 1.0 board without extended mode information", adapter_kind::vga, "VESA",
     1024, false, 0x0100, 64, false, true, pc_640k},
    {"ega", "an EGA with 256 KB and no VGA", adapter_kind::ega, "GENERIC", 256, false, 0, 0, false,
     true, pc_640k},
    {"8514", "the shipped board with an 8514/A adapter interface", adapter_kind::vga, nullptr, 0,
     true, 0, 0, true, true, pc_640k},
    {"nomouse", "the shipped board without a mouse driver", adapter_kind::vga, nullptr, 0, true, 0,
     0, false, false, pc_640k},
    // The CGA's 16 KB of display memory, and room in plane 2 for its character generator (a ROM
    // on the real card), which the scan-out reads there as on the other boards.
    {"cga", "a colour graphics adapter: no EGA at all", adapter_kind::cga, "GENERIC", 32, false, 0,
     0, false, true, pc_640k},
}};

const machine_profile* active_profile = &profiles[0];
board_description active_board;
screen_subject active_title;

uint16_t word_at(std::span<const uint8_t> b, size_t at) {
    return uint16_t(b[at] | b[at + 1] << 8);
}

std::string text_at(std::span<const uint8_t> b, size_t at, size_t size) {
    std::string text;
    for (size_t i = 0; i < size && b[at + i] != 0; ++i)
        text += char(b[at + i]);
    return text;
}

constexpr size_t chipset_field = 66;
constexpr size_t chipset_field_size = 20;
constexpr size_t video_mem_field = 86;
constexpr size_t first_list = 88;
constexpr size_t list_entries = 10;
constexpr size_t entry_size = 26;
constexpr uint16_t adapter_8514_call = 0x2142;

board_mode mode_from_entry(std::span<const uint8_t> e) {
    board_mode m;
    m.kind = e[0];
    m.ax = word_at(e, 2);
    m.bx = word_at(e, 4);
    m.width = word_at(e, 10);
    m.height = word_at(e, 12);
    m.colors = word_at(e, 14);
    m.line_bytes = word_at(e, 16);
    if (e[20] != 0) m.granularity_kb = e[20];
    m.planes = e[21] ? e[21] : 1;
    return m;
}

// The BDA's equipment word and memory size, as the POST leaves them.
void write_bios_data_area(const machine_profile& profile) {
    // Two floppy drives; initial video 00 (EGA/VGA BIOS) or 10 (80 x 25 colour).
    uint16_t equipment = profile.adapter == adapter_kind::cga ? 0x0061 : 0x0041;
    poke16(linear(0x40, 0x10), equipment);
    poke16(linear(0x40, 0x13), 640);
}

} // namespace

std::span<const machine_profile> machine_profiles() {
    return profiles;
}

const machine_profile* find_profile(std::string_view name) {
    for (const machine_profile& p : profiles)
        if (name == p.name) return &p;
    return nullptr;
}

board_description board_from_mode_block(std::span<const uint8_t> block) {
    board_description board;
    board.video_memory = 256 * 1024;
    if (block.size() < mode_block_size) return board;
    board.chipset = text_at(block, chipset_field, chipset_field_size);
    board.chipset_index = svga::chipset_index(board.chipset);
    if (uint16_t units = word_at(block, video_mem_field); units != 0)
        board.video_memory = uint32_t(units) * 0x10000;
    for (size_t list = 0; list < 3; ++list) {
        for (size_t slot = 0; slot < list_entries; ++slot) {
            auto entry =
                block.subspan(first_list + (list * list_entries + slot) * entry_size, entry_size);
            board_mode mode = mode_from_entry(entry);
            if (mode.width == 0) break;
            if (mode.ax != adapter_8514_call) board.modes.push_back(mode);
        }
    }
    return board;
}

void machine_start(const machine_setup& setup) {
    const machine_profile& profile = setup.profile ? *setup.profile : profiles[0];
    active_profile = &profile;
    active_title = {};

    active_board =
        profile.modes_from_table ? board_from_mode_block(setup.mode_block) : board_description{};
    if (profile.chipset) {
        active_board.chipset = profile.chipset;
        active_board.chipset_index = svga::chipset_index(profile.chipset);
    }
    if (profile.video_memory_kb) active_board.video_memory = profile.video_memory_kb * 1024;

    reset_memory();
    reset_routines();
    release_all_ports();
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
    active_title.host_path = dos::host_path_for_dos(dos_path, active_title.folder);
    active_title.text = std::move(dos_path);
}
const screen_subject& screen_title() {
    return active_title;
}

const machine_profile& current_profile() {
    return *active_profile;
}

} // namespace pc
