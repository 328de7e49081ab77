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
// (svga/) decides which extended indexes exist and what they mean.
#pragma once

#include <array>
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
    // DAC: 256 entries of three 6-bit values, the read and write address with their
    // component counters, the pixel mask.
    std::array<uint8_t, 768> dac{};
    uint8_t dac_write_index = 0, dac_read_index = 0, dac_component = 0, dac_read_component = 0;
    uint8_t dac_pel_mask = 0xFF;
    uint8_t dac_state = 0; // 3C7h read: 0 after a write address, 3 after a read address
    std::array<uint8_t, 4> latch{};

    std::vector<uint8_t> vram;

    // The bank windows the chipset decodes: for each of the two 64 KB halves of the CPU window
    // (A0000h and B0000h), the video-memory address its offset 0 reaches, for reads and for
    // writes.  In planar modes the address counts plane bytes, in the others bytes of vram.
    // Without bank switching the A000h half starts at 0 and the B000h half at 64 KB.
    std::array<uint32_t, 2> read_base{0, 0x10000};
    std::array<uint32_t, 2> write_base{0, 0x10000};

    display_timing timing;
};

card_state& card();

// Builds the card with `video_memory` bytes, registers its ports (3B4h/3B5h, 3BAh, 3C0h-3CFh,
// 3D4h/3D5h, 3DAh) and its memory aperture, and leaves it as after power-on.
void reset(uint32_t video_memory);

// Called by the video BIOS at a mode set after it has written the mode's registers.
void set_timing(const display_timing& timing);

// The CRT controller's start address with the chipset's extension bits (a byte address in the
// planar plane space or in vram, as the layout counts), and the line pitch in bytes that the
// offset register gives for the current layout.
uint32_t display_start();
uint32_t line_pitch();

} // namespace pc::vga
