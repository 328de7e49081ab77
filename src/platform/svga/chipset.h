// The SuperVGA chipsets of the stand-in board.  Each chipset identifier has one record: the
// hardware's side of the program's bank routine for that chipset.  The record claims the
// chipset's own ports, says which extended register indexes the board accepts, decodes the
// bank registers into the card's read and write windows, and gives the extended bits 16-18 of
// the display start address.
//
// The windows count as vga.h says: vram bytes when the sequencer is in chain-4 (sequencer 04h
// bit 3: the 256-colour and hi-colour modes), plane bytes otherwise.  The B000h half of the CPU
// window continues 64 KB after the A000h half, except on the VESA board, where it is window B.
#pragma once

#include "platform/interrupts.h"
#include "platform/svga/register_unit.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace pc::svga {

constexpr int chipset_count = 29;

struct chipset_record {
    const char* id;
    // Claims the chipset's own ports and resets its extended registers (after vga::reset).
    void (*install)();
    // Recomputes the card's read_base / write_base from the registers: misc output, chain-4
    // (sequencer 04h bit 3), the extended indexes of the card's register files and the
    // chipset's own ports, never the other standard registers (the card re-decodes only after
    // writes to these).
    void (*decode_banks)();
    // Display start address bits 16 and up, already shifted into place.
    uint32_t (*start_high)();
    // May a value be written to this index of a standard unit?  nullptr: every index.
    bool (*accepts)(register_unit unit, uint8_t index);
    // The chipset's own BIOS functions (service 10h); true when handled.  nullptr: none.
    bool (*bios_service)(regs& r);
    // Returns the extended registers to their power-on values (bank 0, no display-start
    // extension, extensions locked); part of install.
    void (*reset_registers)();
    // The step of the bank registers in KB: 64 where a bank number counts 64 KB windows; 0 on
    // the VESA board, whose BIOS reports it (vesa_set_window).
    uint8_t granularity_kb;
};

const chipset_record& chipset(int index);
// Position of the identifier in the chipset list, 0 (GENERIC) when absent.
int chipset_index(std::string_view id);

// The board's chipset: installs its record.
void select_chipset(int index);
int selected_chipset();

// The bytes of the selected chipset's own registers (those outside the card's register files:
// the extended files and single registers its install claimed, and any it names with
// keep_register_bytes), for a snapshot of the board.  select_chipset starts the list afresh.
std::span<const std::span<uint8_t>> register_bytes();
void keep_register_bytes(std::span<uint8_t> bytes);

// Hooks of the VGA core into the selected record.
void registers_changed();
uint32_t display_start_high();
bool accepts(register_unit unit, uint8_t index);
bool bios_service(regs& r);

// The video BIOS calls this at every mode set, after it has programmed the standard registers:
// the board's BIOS leaves its extended registers as after power-on, so a new mode starts with
// bank 0 in both windows and no display-start extension.
void bios_mode_set();

// VESA window control (function 4F05h) on boards with a VESA BIOS: window 0 (A) or 1 (B),
// position in granularity units.  Window A decodes the A000h half of the CPU window, window B
// the B000h half; both read and write.
void vesa_set_window(uint8_t window, uint16_t position, uint8_t granularity_kb);
uint16_t vesa_window(uint8_t window);

// The extended register index/data ports of the ATI boards (index at 01CEh, data at 01CFh); the
// video BIOS of an ATI board keeps this address as the word at C000h:0010h.
constexpr uint16_t ati_extended_port = 0x01CE;

} // namespace pc::svga
