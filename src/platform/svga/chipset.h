// The SuperVGA chipsets of the stand-in board.  Each chipset identifier has one record: the
// hardware's side of the program's bank routine for that chipset.  The record claims the
// chipset's own ports, says which extended register indexes the board accepts, decodes the
// bank registers into the card's read and write windows, and gives the extended bits 16-18 of
// the display start address.
#pragma once

#include "platform/interrupts.h"

#include <cstdint>
#include <string_view>

namespace pc::svga {

constexpr int chipset_count = 29;

enum class register_unit : uint8_t { sequencer, graphics, crtc };

struct chipset_record {
    const char* id;
    // Claims the chipset's own ports and resets its extended registers (after vga::reset).
    void (*install)();
    // Recomputes the card's read_base / write_base from the registers.
    void (*decode_banks)();
    // Display start address bits 16 and up, already shifted into place.
    uint32_t (*start_high)();
    // May a value be written to this index of a standard unit?  nullptr: every index.
    bool (*accepts)(register_unit unit, uint8_t index);
    // The chipset's own BIOS functions (service 10h); true when handled.  nullptr: none.
    bool (*bios_service)(regs& r);
};

const chipset_record& chipset(int index);
// Position of the identifier in the chipset list, 0 (GENERIC) when absent.
int chipset_index(std::string_view id);

// The board's chipset: installs its record.
void select_chipset(int index);
int selected_chipset();

// Hooks of the VGA core into the selected record.
void registers_changed();
uint32_t display_start_high();
bool accepts(register_unit unit, uint8_t index);
bool bios_service(regs& r);

// VESA window control (function 4F05h) on boards with a VESA BIOS: window 0 (A) or 1 (B),
// position in granularity units.
void vesa_set_window(uint8_t window, uint16_t position, uint8_t granularity_kb);
uint16_t vesa_window(uint8_t window);

} // namespace pc::svga
