// The VGA core's register ports: the sequencer, graphics controller, CRT controller, attribute
// controller and DAC, input status 1 with the retrace bit, and the display start and line pitch
// the CRT controller gives.
#include "platform/vga/ports.h"

#include "platform/clock.h"
#include "platform/memory.h"
#include "platform/ports.h"
#include "platform/svga/chipset.h"
#include "platform/vga/vga.h"

#include <algorithm>

namespace pc::vga {

namespace {

// Register indexes the core itself decodes.
constexpr uint8_t seq_last_standard = 0x04;
constexpr uint8_t gc_last_standard = 0x08;
constexpr uint8_t crtc_start_high = 0x0C;
constexpr uint8_t crtc_start_low = 0x0D;
constexpr uint8_t crtc_vertical_retrace_end = 0x11;
constexpr uint8_t crtc_offset = 0x13;
constexpr uint8_t crtc_underline = 0x14;
constexpr uint8_t crtc_mode_control = 0x17;
constexpr uint8_t crtc_last_standard = 0x18;

constexpr uint8_t misc_colour = 0x01;

// The frame of the 31.5 kHz, 70 Hz monitor: vertical retrace over the last tenth of each frame,
// horizontal blanking over the last 6 of the 32 microseconds of each line.  A read of input
// status 1 takes a few microseconds of bus time, so a program that spins on it sees time pass.
constexpr uint64_t frame_us = 14286;
constexpr uint64_t retrace_us = 1430;
constexpr uint64_t line_us = 32;
constexpr uint64_t hblank_us = 6;
constexpr uint64_t status_read_us = 3;

// ---- register ports -----------------------------------------------------------------------

// Stores a write to an indexed unit: the standard indexes always, the extended ones when the
// chipset has them.  After a write to an extended index the chipset re-decodes its registers;
// of the standard registers only misc output and sequencer 04h take part in its decoding.
void write_indexed(std::array<uint8_t, 256>& file, svga::register_unit unit, uint8_t last_standard,
                   uint8_t index, uint8_t value) {
    bool extended = index > last_standard;
    if (!extended || svga::accepts(unit, index)) file[index] = value;
    if (extended) svga::registers_changed();
}

// 3C0h (W): attribute controller index (bits 0-4, bit 5 palette address source) and data,
// alternately by the flip-flop; (R): the index.  The palette registers 00h-0Fh take data only
// while the palette address source is clear, that is while the screen does not use them.
void attribute_write(uint8_t value) {
    card_state& c = device_card();
    uint8_t index = c.attr_index & 0x1F;
    if (!c.attr_data_next)
        c.attr_index = value & 0x3F;
    else if (index > 0x0F || !(c.attr_index & 0x20))
        c.attr[index] = value;
    c.attr_data_next = !c.attr_data_next;
}

// 3C1h (R): attribute controller data at the index.
uint8_t attribute_read() {
    return device_card().attr[device_card().attr_index & 0x1F];
}

// 3C2h (W): miscellaneous output: bit 0 CRTC at 3Dxh (else 3Bxh), bit 1 RAM enable, bit 5 odd/
// even page; (R) 3C2h is input status 0, 3CCh the miscellaneous output.
void misc_write(uint8_t value) {
    device_card().misc_output = value;
    svga::registers_changed();
}

// 3C4h (R/W): sequencer index; 3C5h (R/W): sequencer data (01h clocking, 02h map mask, 03h
// character map select, 04h memory mode: bit 2 sequential, bit 3 chain-4).
void sequencer_write(uint8_t value) {
    card_state& c = device_card();
    write_indexed(c.seq, svga::register_unit::sequencer, seq_last_standard, c.seq_index, value);
    // Chain-4 decides whether the chipset's windows count vram bytes or plane bytes.
    if (c.seq_index == seq_memory_mode) svga::registers_changed();
}

// 3CEh (R/W): graphics controller index; 3CFh (R/W): graphics controller data.
void graphics_write(uint8_t value) {
    card_state& c = device_card();
    write_indexed(c.gc, svga::register_unit::graphics, gc_last_standard, c.gc_index, value);
}

// 3D4h/3B4h (R/W): CRT controller index; 3D5h/3B5h (R/W): CRT controller data.  While CRTC 11h
// bit 7 is set, 00h-07h are protected except the line compare bit 4 of 07h.
void crtc_write(uint8_t value) {
    card_state& c = device_card();
    uint8_t index = c.crtc_index;
    if (index <= 0x07 && (c.crtc[crtc_vertical_retrace_end] & 0x80)) {
        if (index == 0x07) c.crtc[0x07] = uint8_t((c.crtc[0x07] & ~0x10) | (value & 0x10));
        return;
    }
    write_indexed(c.crtc, svga::register_unit::crtc, crtc_last_standard, index, value);
}

bool crtc_port_active(uint16_t port) {
    bool colour = device_card().misc_output & misc_colour;
    return (port & 0xF0) == (colour ? 0xD0 : 0xB0);
}

// 3DAh/3BAh (R): input status 1: bit 0 display disabled, bit 3 vertical retrace; the read
// resets the attribute flip-flop to the index.
uint8_t input_status_read() {
    clock_advance(status_read_us);
    device_card().attr_data_next = false;
    uint64_t phase = clock_microseconds() % frame_us;
    bool retrace = phase >= frame_us - retrace_us;
    bool blank = retrace || phase % line_us >= line_us - hblank_us;
    return uint8_t((blank ? 0x01 : 0) | (retrace ? 0x08 : 0));
}

// 3C7h (W): DAC read address: the colour register takes the entry and the address steps on;
// (R): DAC state, 3 after a read address, 0 after a write address.
void dac_read_address(uint8_t value) {
    card_state& c = device_card();
    std::copy_n(&c.dac[value * 3u], 3, c.dac_colour.begin());
    c.dac_address = uint8_t(value + 1);
    c.dac_component = 0;
    c.dac_state = 3;
}

// 3C8h (R/W): DAC write address; the read gives the address register.
void dac_write_address(uint8_t value) {
    card_state& c = device_card();
    c.dac_address = value;
    c.dac_component = 0;
    c.dac_state = 0;
}

// 3C9h (W): DAC data, red, green, blue in turn (6 bits); the blue value writes the entry and
// steps the address on.
void dac_data_write(uint8_t value) {
    card_state& c = device_card();
    c.dac_colour[c.dac_component] = value & 0x3F;
    if (++c.dac_component < 3) return;
    c.dac_component = 0;
    std::copy_n(c.dac_colour.begin(), 3, &c.dac[c.dac_address * 3u]);
    ++c.dac_address;
}

// 3C9h (R): DAC data, red, green, blue in turn; after the blue value the colour register
// takes the entry at the address and the address steps on.
uint8_t dac_data_read() {
    card_state& c = device_card();
    uint8_t value = c.dac_colour[c.dac_component];
    if (++c.dac_component < 3) return value;
    c.dac_component = 0;
    std::copy_n(&c.dac[c.dac_address * 3u], 3, c.dac_colour.begin());
    ++c.dac_address;
    return value;
}

struct port_record {
    uint16_t port;
    port_read_function read;
    port_write_function write;
};

const port_record port_table[] = {
    {0x3C0, [](uint16_t) { return device_card().attr_index; },
     [](uint16_t, uint8_t v) { attribute_write(v); }},
    {0x3C1, [](uint16_t) { return attribute_read(); }, nullptr},
    {0x3C2, [](uint16_t) { return uint8_t(0); }, [](uint16_t, uint8_t v) { misc_write(v); }},
    {0x3C4, [](uint16_t) { return device_card().seq_index; },
     [](uint16_t, uint8_t v) { device_card().seq_index = v; }},
    {0x3C5, [](uint16_t) { return device_card().seq[device_card().seq_index]; },
     [](uint16_t, uint8_t v) { sequencer_write(v); }},
    {0x3C6, [](uint16_t) { return device_card().dac_pel_mask; },
     [](uint16_t, uint8_t v) { device_card().dac_pel_mask = v; }},
    {0x3C7, [](uint16_t) { return device_card().dac_state; },
     [](uint16_t, uint8_t v) { dac_read_address(v); }},
    {0x3C8, [](uint16_t) { return device_card().dac_address; },
     [](uint16_t, uint8_t v) { dac_write_address(v); }},
    {0x3C9, [](uint16_t) { return dac_data_read(); },
     [](uint16_t, uint8_t v) { dac_data_write(v); }},
    {0x3CC, [](uint16_t) { return device_card().misc_output; }, nullptr},
    {0x3CE, [](uint16_t) { return device_card().gc_index; },
     [](uint16_t, uint8_t v) { device_card().gc_index = v; }},
    {0x3CF, [](uint16_t) { return device_card().gc[device_card().gc_index]; },
     [](uint16_t, uint8_t v) { graphics_write(v); }},
};

// The CRT controller and input status 1 answer at 3Bxh or 3Dxh as misc output bit 0 says; the
// other set floats.
const port_record crtc_table[] = {
    {0x04,
     [](uint16_t port) {
         return crtc_port_active(port) ? device_card().crtc_index : uint8_t(0xFF);
     },
     [](uint16_t port, uint8_t v) {
         if (crtc_port_active(port)) device_card().crtc_index = v;
     }},
    {0x05,
     [](uint16_t port) {
         return crtc_port_active(port) ? device_card().crtc[device_card().crtc_index]
                                       : uint8_t(0xFF);
     },
     [](uint16_t port, uint8_t v) {
         if (crtc_port_active(port)) crtc_write(v);
     }},
    {0x0A,
     [](uint16_t port) { return crtc_port_active(port) ? input_status_read() : uint8_t(0xFF); },
     nullptr},
};

uint32_t address_unit() {
    const card_state& c = device_card();
    uint32_t unit = 1;
    if (c.crtc[crtc_underline] & 0x40)
        unit = 4;
    else if (!(c.crtc[crtc_mode_control] & 0x40))
        unit = 2;
    return unit * (c.timing.address_factor ? c.timing.address_factor : 1);
}

} // namespace

void claim_ports() {
    for (const port_record& r : port_table)
        claim_device_port(r.port, r.read, r.write);
    for (uint16_t base : {0x3B0, 0x3D0})
        for (const port_record& r : crtc_table)
            claim_device_port(uint16_t(base + r.port), r.read, r.write);
}

void load_dac(uint8_t first, const uint8_t* rgb, size_t entries) {
    display_touched();
    dac_write_address(first);
    for (size_t i = 0; i < entries * 3; ++i)
        dac_data_write(rgb[i]);
}

void set_timing(const display_timing& timing) {
    device_card().timing = timing;
}

uint32_t display_start() {
    const card_state& c = device_card();
    uint32_t start = uint32_t(c.crtc[crtc_start_high] << 8 | c.crtc[crtc_start_low]);
    return (start | svga::display_start_high()) * address_unit();
}

uint32_t line_pitch() {
    const card_state& c = device_card();
    uint32_t offset = uint32_t(c.timing.offset_high) << 8 | c.crtc[crtc_offset];
    return offset * 2 * address_unit();
}

} // namespace pc::vga
