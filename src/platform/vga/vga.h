// The VGA core of the stand-in board: its register files, its video memory and the decoding of
// the CPU's A0000h-BFFFFh window into that memory.
//
// Video memory is one linear array.  Planar modes see it as four planes interleaved byte by
// byte: byte i of plane p is vram[i * 4 + p], so the chain-4 address a of mode 13h and the
// packed-pixel address a of the SuperVGA 256-colour and hi-colour modes are both vram[a].
//
// The indexed register files keep all 256 indexes of the sequencer, graphics controller and
// CRT controller, so the SuperVGA extensions (sequencer 0Eh of the Trident boards, CRTC 35h of
// the S3 boards, ...) live in the same files as on the hardware.  The chipset of the board
// (svga/) decides which extended indexes exist and what they mean: a write to an index past
// the standard set (sequencer 04h, graphics controller 08h, CRTC 18h) is stored only when
// svga::accepts() agrees, and every write to 3C2h, to an extended index, or to sequencer 04h
// (chain-4) is followed by svga::registers_changed(), so the chipset re-decodes its bank
// registers; no chipset decodes its banks from the other standard registers.
//
// ---- CPU access -------------------------------------------------------------------------------
//
// Graphics controller 06h bits 2-3 choose the memory map: 0 = A0000h-BFFFFh (two 64 KB halves,
// window 0 at A000h and window 1 at B000h), 1 = A0000h-AFFFFh, 2 = B0000h-B7FFFh,
// 3 = B8000h-BFFFFh (maps 1-3 use window 0).  Outside the map, and while misc output bit 1
// (RAM enable) is clear, reads give FFh and writes are lost.  The offset within the window is
// added to read_base / write_base of that window (wrapping within video memory), then:
//   - chain-4 (sequencer 04h bit 3 set): the byte goes straight to vram[base + offset]; a write
//     needs the map mask bit of plane (address AND 3); a read also loads the latches from the
//     four bytes of that chain-4 group;
//   - otherwise planar: the address is a plane byte.  With odd/even (sequencer 04h bit 2 clear
//     for writes, graphics controller 05h bit 4 set for reads) address bit 0 picks planes 0/2
//     or 1/3 and is cleared, so the character of text cell k (CPU offset 2k) and its attribute
//     (2k + 1) both sit at plane byte 2k, in planes 0 and 1.  Writes go to the planes of the map
//     mask (sequencer 02h) through write modes 0-3 (GC 05h bits 0-1), set/reset (00h, 01h),
//     rotate and function (03h) and bit mask (08h); reads load the four latches and return
//     read map select (04h) in read mode 0 or the colour compare (02h, 07h) in read mode 1.
//
// ---- What a mode set writes, and what the scan-out reads -----------------------------------
//
// The video BIOS writes misc output (3C2h), sequencer 00h-04h, CRTC 00h-18h (after clearing the
// protect bit 7 of CRTC 11h, which makes 00h-07h read-only), graphics controller 00h-08h and
// attribute 00h-14h, then writes 20h to 3C0h (palette address source: without it the screen
// shows only the overscan colour, as on the hardware) and calls set_timing().  Misc output
// needs bit 0 (colour: CRTC at 3D4h, status at 3DAh) and bit 1 (RAM enable).  Per layout:
//
//   layout          seq 04h  GC 05h  GC 06h  CRTC 14h/17h      offset 13h (+ offset_high)
//   text            02h      10h     0Eh     1Fh/A3h (word)    line bytes / 4 = 28h
//   planar4         06h      00h     05h     00h/E3h (byte)    line bytes / 2
//   chain4          0Eh      40h     05h     40h/A3h (dword)   line bytes / 8 = 28h
//   packed4, linear8, hi15, hi16, rgb24, rgb32:
//                   0Eh      40h     05h(*)  40h/A3h (dword)   line bytes / (8 * address_factor)
//   (*) or 01h where the chipset uses the 128 KB map (TRI88BR).
//
// "line bytes" counts plane bytes in the text and planar layouts (80 for 640 pixels; in text
// mode the CPU bytes of a row, 160) and vram bytes in the others.  CRTC 14h bit 6 (doubleword)
// or else 17h bit 6 clear (word) make the CRTC count 4 or 2 bytes per address (else 1), times
// timing.address_factor:
//   display_start() = (CRTC 0Ch:0Dh | svga::display_start_high()) * unit
//   line_pitch()    = (timing.offset_high:CRTC 13h) * 2 * unit
// address_factor is 2 where the board counts 8-byte units: packed4 on every board, and the
// 256-colour and hi-colour layouts of ATIOLD, ATINEW and TS3000; else 1.
//
// The scan-out (scan_out.h) reads: timing (layout, width, height, red_first, char_height);
// display_start(), line_pitch(); sequencer 01h bit 5 (screen off: black), 03h (character maps,
// text); attribute 00h-0Fh, 10h (bit 3 blink, bit 7 palette bits 5-4 from 14h), 11h (overscan),
// 12h (colour plane enable), 14h (colour select) and the palette address source bit of the 3C0h
// index; the pel mask and the DAC.  16-colour pixels (text, planar4) go through the attribute
// palette to the DAC; packed4 nibbles, 256-colour bytes and overscan go to the DAC directly.
// Text mode takes the character from plane 0 and the attribute from plane 1 at plane byte
// start + row * pitch + column * 2, and the glyph rows from plane 2 at font map offset + code *
// 32 + scan line (map A of sequencer 03h for attributes with bit 3 set, else map B; map 0 is
// offset 0).  The BIOS loads the font there: through the ports (map mask 04h, sequencer 04h
// 06h, GC 05h 00h, GC 06h 04h) or straight into vram[(code * 32 + row) * 4 + 2].  The text
// cursor is not drawn, so that screenshots are deterministic.
#pragma once

#include "platform/memory.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pc::vga {

// How the visible screen is laid out in video memory; the BIOS mode set chooses it together
// with the display timing (the width and height the monitor shows).
enum class pixel_layout : uint8_t {
    text,    // 80 x 25 characters, odd/even planes 0 and 1, font in plane 2
    planar4, // 16 colours, four planes, 8 pixels per byte
    packed4, // 16 colours, two pixels per byte, left pixel in the low four bits
    chain4,  // mode 13h: 256 colours, chain-4
    linear8, // SuperVGA 256 colours, one byte per pixel through the bank window
    hi15,    // 15-bit colour 0RRRRRGGGGGBBBBB, two bytes per pixel, low byte first
    hi16,    // 16-bit colour RRRRRGGGGGGBBBBB
    rgb24,   // three bytes per pixel
    rgb32,   // four bytes per pixel
};

// The display timing that a mode set programs; the program never changes it, so the card keeps
// it as one record rather than as the horizontal and vertical timing registers.
struct display_timing {
    pixel_layout layout = pixel_layout::text;
    uint16_t width = 640;   // pixels (text: 640)
    uint16_t height = 400;  // scan lines (text: 400)
    bool red_first = false; // 24/32-bit: bytes stored red, green, blue (else blue, green, red)
    uint8_t char_height = 16;
    // Bits 8 and up of the offset register (CRTC 13h holds bits 0-7), where the chipset keeps
    // them in its own registers: the pitch of 1280 x 32-bit (5120 bytes) needs offset 280h.
    uint8_t offset_high = 0;
    // 2 where the CRT controller counts 8-byte units (see above), else 1.
    uint8_t address_factor = 1;
};

struct card_state {
    uint8_t misc_output = 0x67; // 3C2h write / 3CCh read
    uint8_t seq_index = 0;
    std::array<uint8_t, 256> seq{};
    uint8_t gc_index = 0;
    std::array<uint8_t, 256> gc{};
    uint8_t crtc_index = 0;
    std::array<uint8_t, 256> crtc{};
    uint8_t attr_index = 0;      // with bit 5, the palette-address-source bit
    bool attr_data_next = false; // the attribute controller's index/data flip-flop
    std::array<uint8_t, 32> attr{};
    // DAC: 256 entries of three 6-bit values and the pixel mask.  The RAMDAC has one address
    // register for reads and writes and a colour register between it and the CPU: a write
    // address starts filling the colour register, which goes to the entry with its blue value;
    // a read address loads the colour register from the entry and steps the address on, so
    // reading 3C8h after a read address gives the next entry.
    std::array<uint8_t, 768> dac{};
    uint8_t dac_address = 0;
    std::array<uint8_t, 3> dac_colour{}; // red, green, blue on their way to or from an entry
    uint8_t dac_component = 0;           // which of them the next 3C9h access takes
    uint8_t dac_pel_mask = 0xFF;
    uint8_t dac_state = 0; // 3C7h read: 0 after a write address, 3 after a read address
    alignas(4) std::array<uint8_t, 4> latch{};

    zeroed_bytes vram;

    // The bank windows the chipset decodes: for each of the two 64 KB halves of the CPU window
    // (A0000h and B0000h), the video-memory address its offset 0 reaches, for reads and for
    // writes.  In planar modes the address counts plane bytes, in the others bytes of vram.
    // Without bank switching the A000h half starts at 0 and the B000h half at 64 KB.
    std::array<uint32_t, 2> read_base{0, 0x10000};
    std::array<uint32_t, 2> write_base{0, 0x10000};

    display_timing timing;
};

// The card of the machine.  Whoever takes the record may write video memory through it, so all
// of video memory counts as written from then on (see clear_video_memory).  The stand-in PC's
// own devices reach the card through device_card() and record the bytes of video memory they
// write with video_memory_written().
card_state& card();
card_state& device_card();
void video_memory_written(uint32_t first, size_t count); // vram[first] to vram[first + count - 1]

// Zeroes video memory (as a mode set does): only the pages written since the last clear.
void clear_video_memory();

// Builds the card with `video_memory` bytes, registers its ports (3B4h/3B5h, 3BAh, 3C0h-3CFh,
// 3D4h/3D5h, 3DAh) and its memory aperture, and leaves it as after power-on: registers zero
// (misc output 67h, pel mask FFh), palette address source clear, so the screen is dark until
// a mode set.
void reset(uint32_t video_memory);

// Runs of bytes that the CPU reads or writes in one block (memory.h read_block, write_block)
// reach video memory in one copy where the registers let every byte of the run go the same way
// (see memory.cpp); off, every byte takes the register path, as single reads and writes do.  On
// after reset; the results are the same either way.
void set_block_paths(bool on);

// The DAC loaded as the port writes load it: the write address `first` to 3C8h, then the red,
// green and blue values of `entries` entries to 3C9h (past entry 255 the address wraps to 0),
// for the video BIOS, which loads its palettes so without a bus cycle a value.
void load_dac(uint8_t first, const uint8_t* rgb, size_t entries);

// Called by the video BIOS at a mode set after it has written the mode's registers.
void set_timing(const display_timing& timing);

// The CRT controller's start address with the chipset's extension bits (a byte address in the
// planar plane space or in vram, as the layout counts), and the line pitch in bytes that the
// offset register gives for the current layout.
uint32_t display_start();
uint32_t line_pitch();

// Video memory as the display reads it, wrapping within vram: byte `address` of a plane, and
// byte `address` of the chain-4 / packed-pixel view (vram[address]); and `count` bytes of them
// from `address` on.
uint8_t plane_byte(uint32_t address, int plane);
uint8_t packed_byte(uint32_t address);
void read_plane(uint32_t address, int plane, uint8_t* out, size_t count);
void read_packed(uint32_t address, uint8_t* out, size_t count);

} // namespace pc::vga
