/*
 * Holds the fixed list of machine profiles and a pointer to the current one, and decodes a binary
 * mode block into a board description. The decoder reads the chipset name and memory size at fixed
 * offsets, then walks three lists of ten entries, turning each entry it keeps into a board mode. A
 * zero in an optional field leaves a default in force.
 */
#include "platform/machine_profile.h"

#include "platform/byte_order.h"
#include "platform/svga/chipset.h"

#include <array>

namespace pc {

namespace {

// As a segment, A000h is linear A0000h, or 655360 bytes.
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

// The first profile is current until another is set, and machine_start also falls back to it when
// the setup names none.
const machine_profile* active_profile = &profiles[0];

// Does no bounds check; callers pass spans already known to be long enough.
uint16_t word_at(std::span<const uint8_t> b, size_t at) {
    return le16(b.data() + at);
}

// Stops at a zero byte or at the field's end, so a name filling the whole field needs no
// terminator.
std::string text_at(std::span<const uint8_t> b, size_t at, size_t size) {
    std::string text;
    for (size_t i = 0; i < size && b[at + i] != 0; ++i)
        text += char(b[at + i]);
    return text;
}

constexpr size_t chipset_field = 66;
constexpr size_t chipset_field_size = 20;
constexpr size_t video_mem_field = 86;
// The fields adjoin: 66 + 20 = 86, and the memory word ends at 88. Three lists of 10 entries of 26
// bytes then run up to offset 868.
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
    // Zero keeps the granularity board_mode starts with; a zero plane count below becomes 1.
    if (e[20] != 0) m.granularity_kb = e[20];
    m.planes = e[21] ? e[21] : 1;
    return m;
}

} // namespace

std::span<const machine_profile> machine_profiles() {
    return profiles;
}

// The match is exact, and an unknown name gives nullptr.
const machine_profile* find_profile(std::string_view name) {
    for (const machine_profile& p : profiles)
        if (name == p.name) return &p;
    return nullptr;
}

board_description board_from_mode_block(std::span<const uint8_t> block) {
    board_description board;
    board.video_memory = 256 * 1024;
    // A short or empty block yields 256 KB and no modes.
    if (block.size() < mode_block_size) return board;
    board.chipset = text_at(block, chipset_field, chipset_field_size);
    board.chipset_index = svga::chipset_index(board.chipset);
    // Counted in 64 KB units: 16 gives 1 MB, while 0 keeps the 256 KB.
    if (uint16_t units = word_at(block, video_mem_field); units != 0)
        board.video_memory = uint32_t(units) * 0x10000;
    for (size_t list = 0; list < 3; ++list) {
        for (size_t slot = 0; slot < list_entries; ++slot) {
            // List 1, slot 2 starts at 88 + 12 * 26 = 400.
            auto entry =
                block.subspan(first_list + (list * list_entries + slot) * entry_size, entry_size);
            board_mode mode = mode_from_entry(entry);
            // Zero width ends this list only; the next still starts at its own fixed offset.
            if (mode.width == 0) break;
            // Entries with this call value are left out, but the list goes on after them.
            if (mode.ax != adapter_8514_call) board.modes.push_back(mode);
        }
    }
    return board;
}

const machine_profile& current_profile() {
    return *active_profile;
}

// Only the address is kept, so the profile must outlive its use as the current one.
void set_current_profile(const machine_profile& profile) {
    active_profile = &profile;
}

} // namespace pc
