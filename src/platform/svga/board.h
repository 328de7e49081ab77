// Pieces the chipset records of the stand-in board share: the card's registers as a chipset
// decodes them, the setting of the bank windows, extended register files on the chipset's own
// ports, and the functions of each chipset family that the record table names.
#pragma once

#include "platform/interrupts.h"
#include "platform/svga/register_unit.h"
#include "platform/vga/vga.h"

#include <array>
#include <cstdint>

namespace pc::svga {

// ---- The card's registers -----------------------------------------------------------------

inline uint8_t& seq(uint8_t index) {
    return vga::device_card().seq[index];
}
inline uint8_t& gc(uint8_t index) {
    return vga::device_card().gc[index];
}
inline uint8_t& crtc(uint8_t index) {
    return vga::device_card().crtc[index];
}
inline uint8_t misc_output() {
    return vga::device_card().misc_output;
}
inline bool bit(uint8_t value, int n) {
    return (value >> n & 1) != 0;
}

// Sequencer 04h bit 3: in chain-4 the windows count vram bytes, otherwise plane bytes.
bool chain4();

// The registers of a plain VGA: sequencer 00h-04h, graphics controller 00h-08h, CRT controller
// 00h-18h.  The accepts() of a chipset without extensions.
bool standard_index(register_unit unit, uint8_t index);

// An address of the window's unit brought inside video memory (vram bytes in chain-4, else
// plane bytes), wrapping at its end.
uint32_t in_video_memory(uint32_t address);

// The A000h half of the CPU window reads from `read` and writes to `write` (addresses in the unit
// the card counts), the B000h half 64 KB further on; both wrap at the end of video memory.
void set_windows(uint32_t read, uint32_t write);
// The same with 64 KB bank numbers.
void set_banks(uint32_t read_bank, uint32_t write_bank);

// An indexed register as a BIOS routine reaches it: index to `port`, data at port + 1.
uint8_t read_indexed(uint16_t port, uint8_t index);
void write_indexed(uint16_t port, uint8_t index, uint8_t value);

// ---- Extended register files on the chipset's own ports ------------------------------------

struct extended_registers {
    uint8_t index = 0;
    std::array<uint8_t, 256> value{};
};

// Claims `index_port` and index_port + 1 for `file`: the index port reads back the index, the
// data port reads and writes the selected register.  While `enabled` says no, both ports are
// off the bus (reads FFh, writes lost).  Every write calls registers_changed.
void claim_index_data(uint16_t index_port, extended_registers& file, bool (*enabled)() = nullptr);
// Claims `port` for a single read/write register; every write calls registers_changed.
void claim_register(uint16_t port, uint8_t& value);

// ---- The chipset families ------------------------------------------------------------------

// generic.cpp: boards without bank registers (GENERIC, CIRRUS).
void no_registers();
void fixed_windows();
uint32_t no_start_high();

// ahead.cpp: Ahead A and B.
void ahead_reset();
void ahead_a_decode();
void ahead_b_decode();
bool ahead_accepts(register_unit unit, uint8_t index);

// ati.cpp: ATI 18800 (ATIOLD) and 28800 (ATINEW), extended registers at 01CEh/01CFh.
void ati_install();
void ati_reset();
void ati_decode();
uint32_t ati_old_start_high();
uint32_t ati_new_start_high();

// chips.cpp: Chips & Technologies, set-up through 46E8h/103h, extended registers at 3D6h/3D7h.
void chips_install();
void chips_reset();
void chips_decode();

// everex.cpp: Everex (EVEREX, and EVBIOS with the BIOS bank routine).
void everex_reset();
void everex_decode();
bool everex_accepts(register_unit unit, uint8_t index);
void evbios_install();
bool evbios_service(regs& r);

// genoa.cpp
void genoa_reset();
void genoa_decode();
bool genoa_accepts(register_unit unit, uint8_t index);

// headland.cpp: Headland / Video Seven extended sequencer registers (HEADLAND, VIDEO7).
void headland_reset();
void headland_decode();
bool headland_accepts(register_unit unit, uint8_t index);

// oak.cpp: Oak, extended registers at 3DEh/3DFh.
void oak_install();
void oak_reset();
void oak_decode();

// paradise.cpp: Paradise / Western Digital (PARADISE, WD90C).
void paradise_reset();
void paradise_decode();
bool paradise_accepts(register_unit unit, uint8_t index);
// Graphics controller 0Fh bits 0-2 = 5: the lock of the Paradise registers (also on QVision).
bool paradise_unlocked();

// trident.cpp: TRI88BR (old-mode registers, odd banks at B000h), TRI88CS and TRI89 (new-mode
// registers; also the ZYMOS boards).
void tri88br_reset();
void tri88br_decode();
void trident_reset();
void trident_decode();
bool trident_accepts(register_unit unit, uint8_t index);

// tseng.cpp: Tseng ET3000 and ET4000, segment select at 3CDh.
void tseng_install();
void tseng_reset();
void ts3000_decode();
void ts4000_decode();
bool ts3000_accepts(register_unit unit, uint8_t index);
bool ts4000_accepts(register_unit unit, uint8_t index);
uint32_t crtc23_start_high(); // ET3000 CRTC 23h (also EVEREX, GENOA)
uint32_t ts4000_start_high();

// video7.cpp: the Video Seven BIOS bank function.
bool video7_service(regs& r);

// vesa_window.cpp: the windows of the VESA board.
void vesa_reset();
void vesa_decode();

// zymos.cpp
uint32_t zymos_start_high();

// s3.cpp
void s3_reset();
void s3_decode();
uint32_t s3_start_high();
bool s3_accepts(register_unit unit, uint8_t index);

// ncr.cpp
void ncr_reset();
void ncr_decode();
uint32_t ncr_start_high();
bool ncr_accepts(register_unit unit, uint8_t index);

// realtek.cpp: bank registers at 3D6h/3D7h.
void realtek_install();
void realtek_reset();
void realtek_decode();

// qvision.cpp: Compaq QVision.
void qvision_reset();
void qvision_decode();
bool qvision_accepts(register_unit unit, uint8_t index);

// primus.cpp: bank registers at 3D6h/3D7h.
void primus_install();
void primus_reset();
void primus_decode();
uint32_t primus_start_high();
bool primus_accepts(register_unit unit, uint8_t index);

// acumos.cpp
void acumos_reset();
void acumos_decode();
bool acumos_accepts(register_unit unit, uint8_t index);

} // namespace pc::svga
