// The VGA core: the register ports of the sequencer, graphics controller, CRT controller,
// attribute controller and DAC, input status 1 with the retrace bit, and the decoding of
// A0000h-BFFFFh into planar or chain-4 video memory.
#include "platform/vga/vga.h"

#include "platform/clock.h"
#include "platform/memory.h"
#include "platform/ports.h"
#include "platform/svga/chipset.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace pc::vga {

namespace {

// Register indexes the core itself decodes.
constexpr uint8_t seq_map_mask = 0x02;
constexpr uint8_t seq_memory_mode = 0x04;
constexpr uint8_t seq_last_standard = 0x04;
constexpr uint8_t gc_set_reset = 0x00;
constexpr uint8_t gc_enable_set_reset = 0x01;
constexpr uint8_t gc_colour_compare = 0x02;
constexpr uint8_t gc_data_rotate = 0x03;
constexpr uint8_t gc_read_map = 0x04;
constexpr uint8_t gc_mode = 0x05;
constexpr uint8_t gc_miscellaneous = 0x06;
constexpr uint8_t gc_colour_dont_care = 0x07;
constexpr uint8_t gc_bit_mask = 0x08;
constexpr uint8_t gc_last_standard = 0x08;
constexpr uint8_t crtc_start_high = 0x0C;
constexpr uint8_t crtc_start_low = 0x0D;
constexpr uint8_t crtc_vertical_retrace_end = 0x11;
constexpr uint8_t crtc_offset = 0x13;
constexpr uint8_t crtc_underline = 0x14;
constexpr uint8_t crtc_mode_control = 0x17;
constexpr uint8_t crtc_last_standard = 0x18;

constexpr uint8_t misc_colour = 0x01;
constexpr uint8_t misc_ram_enable = 0x02;

// The frame of the 31.5 kHz, 70 Hz monitor: vertical retrace over the last tenth of each frame,
// horizontal blanking over the last 6 of the 32 microseconds of each line.  A read of input
// status 1 takes a few microseconds of bus time, so a program that spins on it sees time pass.
constexpr uint64_t frame_us = 14286;
constexpr uint64_t retrace_us = 1430;
constexpr uint64_t line_us = 32;
constexpr uint64_t hblank_us = 6;
constexpr uint64_t status_read_us = 3;

// The card of the machine (device_card()).
constinit card_state the_card;

// The pages of video memory written since the last clear (clear_video_memory), so that a clear
// zeroes only those; all of them once the card record has been handed out by card().
constexpr size_t page_size = 4096;
constexpr uint32_t page_bits = 12;
std::vector<uint8_t> written_pages; // 1: written
bool all_pages_written = true;

// The pages of `bytes` of video memory.
size_t pages_of(size_t bytes) {
    return (bytes + page_size - 1) / page_size;
}

// Cleared video memory of the other sizes the card has had (see reset).
std::vector<zeroed_bytes> spare_memories;

// The vram bytes of `count` plane bytes from plane byte `address` on (wrapping in the planes).
void planes_written(uint32_t address, size_t count, uint32_t plane_size) {
    uint32_t first = address % plane_size;
    size_t run = std::min<size_t>(count, plane_size - first);
    video_memory_written(first * 4, run * 4);
    if (count > run) video_memory_written(0, (count - run) * 4);
}

uint32_t plane_size() {
    return uint32_t(device_card().vram.size() / 4);
}

uint32_t plane_index(uint32_t address, int plane) {
    return (address % plane_size()) * 4 + uint32_t(plane);
}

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

void claim_ports() {
    for (const port_record& r : port_table)
        claim_device_port(r.port, r.read, r.write);
    for (uint16_t base : {0x3B0, 0x3D0})
        for (const port_record& r : crtc_table)
            claim_device_port(uint16_t(base + r.port), r.read, r.write);
}

// ---- memory ----------------------------------------------------------------------------------

struct cpu_target {
    bool mapped;
    int window;
    uint32_t offset;
};

// Graphics controller 06h bits 2-3: the part of A0000h-BFFFFh the card answers, in 32 KB units
// from A0000h: map 0 units 0-3 (A0000h-BFFFFh), map 1 units 0-1 (A0000h-AFFFFh), map 2 unit 2
// (B0000h-B7FFFh), map 3 unit 3 (B8000h-BFFFFh).  The first and the end unit of each map are
// fields of a constant, 2 and 3 bits wide, so that a CPU access looks up no table.
constexpr uint32_t map_unit = 0x8000;
constexpr uint32_t map_first(uint32_t select) {
    return (0xE0u >> (select * 2)) & 3;
}
constexpr uint32_t map_end(uint32_t select) {
    return (0x8D4u >> (select * 3)) & 7;
}
static_assert(map_first(0) == 0 && map_end(0) == 4 && map_first(1) == 0 && map_end(1) == 2 &&
              map_first(2) == 2 && map_end(2) == 3 && map_first(3) == 3 && map_end(3) == 4);

[[gnu::always_inline]] inline cpu_target decode(uint32_t address) {
    const card_state& c = device_card();
    uint32_t select = (c.gc[gc_miscellaneous] >> 2) & 3;
    uint32_t unit = (address - 0xA0000) / map_unit; // below A0000h: far past every map
    if (!(c.misc_output & misc_ram_enable) || c.vram.size() < 4 || unit < map_first(select) ||
        unit >= map_end(select))
        return {false, 0, 0};
    int window = select == 0 && address >= 0xB0000 ? 1 : 0;
    return {true, window, (address - 0xA0000 - map_first(select) * map_unit) & 0xFFFF};
}

bool chain4() {
    return device_card().seq[seq_memory_mode] & 0x08;
}

// ---- the four planes of a plane byte as one word --------------------------------------------
// The four bytes of plane byte g, vram[g * 4] to vram[g * 4 + 3], are one 32-bit word with
// plane p in byte p (the host is little-endian), so a write reaches every enabled plane at once.
// Video memory's storage comes from operator new, so these words (and the 64-bit words of two
// plane bytes from an even one) are aligned, as are the latches.
//
// The loops that take runs of bytes to and from the planes go without the undefined-behaviour
// checks of every pointer step, which keep the compiler from doing several plane bytes at a
// time; the address sanitizer still checks every access.

static_assert(std::endian::native == std::endian::little);

__attribute__((no_sanitize("undefined"))) uint32_t plane_word(const uint8_t* at) {
    uint32_t word;
    std::memcpy(&word, __builtin_assume_aligned(at, 4), 4);
    return word;
}

__attribute__((no_sanitize("undefined"))) void store_plane_word(uint8_t* at, uint32_t word) {
    std::memcpy(__builtin_assume_aligned(at, 4), &word, 4);
}

// Byte p all ones where bit p of the four-bit plane set is set.
constexpr uint32_t plane_lanes(uint32_t planes) {
    return ((planes & 0x0F) * 0x00204081u & 0x01010101u) * 0xFFu;
}

// A byte in every plane.
constexpr uint32_t every_plane(uint8_t value) {
    return value * 0x01010101u;
}

// The vram index of plane 0 of plane byte `address`, wrapping within video memory.
uint32_t plane_word_index(uint32_t address) {
    uint32_t size = plane_size();
    return (address < size ? address : address % size) * 4;
}

void load_latches(uint32_t plane_address) {
    card_state& c = device_card();
    store_plane_word(c.latch.data(), plane_word(c.vram.data() + plane_word_index(plane_address)));
}

// Read mode 1: a bit is set where every plane that colour don't care (07h) selects matches
// colour compare (02h).
uint8_t colour_compare() {
    const card_state& c = device_card();
    uint8_t result = 0xFF;
    for (int p = 0; p < 4; ++p) {
        if (!(c.gc[gc_colour_dont_care] >> p & 1)) continue;
        uint8_t want = (c.gc[gc_colour_compare] >> p & 1) ? 0xFF : 0x00;
        result &= uint8_t(~(c.latch[p] ^ want));
    }
    return result;
}

uint8_t cpu_read(uint32_t address) {
    cpu_target t = decode(address);
    if (!t.mapped) return 0xFF;
    card_state& c = device_card();
    uint32_t a = c.read_base[t.window] + t.offset;
    if (chain4()) {
        load_latches(a >> 2);
        return c.latch[a & 3];
    }
    uint8_t plane = c.gc[gc_read_map] & 3;
    if (c.gc[gc_mode] & 0x10) {
        plane = uint8_t((plane & 2) | (a & 1));
        a &= ~1u;
    }
    load_latches(a);
    return (c.gc[gc_mode] & 0x08) ? colour_compare() : c.latch[plane];
}

uint8_t rotate_right(uint8_t value, int count) {
    return uint8_t(value >> count | value << ((8 - count) & 7));
}

// The word write modes 0-3 (GC 05h bits 0-1) make for the four planes from the CPU byte: set/
// reset (00h, 01h), rotate and function (03h) and bit mask (08h) against the latches.
uint32_t planar_data(uint8_t value) {
    const card_state& c = device_card();
    uint32_t latch = plane_word(c.latch.data());
    uint32_t rotated = every_plane(rotate_right(value, c.gc[gc_data_rotate] & 7));
    uint32_t set_reset = plane_lanes(c.gc[gc_set_reset]);
    uint32_t mask = every_plane(c.gc[gc_bit_mask]);
    uint32_t data;
    switch (c.gc[gc_mode] & 3) {
    case 0: {
        uint32_t enabled = plane_lanes(c.gc[gc_enable_set_reset]);
        data = (set_reset & enabled) | (rotated & ~enabled);
        break;
    }
    case 1: return latch;
    case 2: data = plane_lanes(value); break;
    default:
        data = set_reset;
        mask &= rotated;
        break;
    }
    switch ((c.gc[gc_data_rotate] >> 3) & 3) {
    case 1: data &= latch; break;
    case 2: data |= latch; break;
    case 3: data ^= latch; break;
    default: break;
    }
    return (data & mask) | (latch & ~mask);
}

void cpu_write(uint32_t address, uint8_t value) {
    cpu_target t = decode(address);
    if (!t.mapped) return;
    card_state& c = device_card();
    uint32_t a = c.write_base[t.window] + t.offset;
    uint8_t planes = c.seq[seq_map_mask] & 0x0F;
    if (chain4()) {
        if (!(planes >> (a & 3) & 1)) return;
        uint32_t at = plane_word_index(a >> 2) + (a & 3);
        video_memory_written(at, 1);
        c.vram[at] = value;
        return;
    }
    if (!(c.seq[seq_memory_mode] & 0x04)) {
        planes &= (a & 1) ? 0x0A : 0x05;
        a &= ~1u;
    }
    if (!planes) return;
    uint8_t* word = c.vram.data() + plane_word_index(a);
    video_memory_written(uint32_t(word - c.vram.data()), 4);
    uint32_t lanes = plane_lanes(planes);
    store_plane_word(word, (plane_word(word) & ~lanes) | (planar_data(value) & lanes));
}

// ---- block transfers ---------------------------------------------------------------------
// A run of CPU bytes is taken in pieces that stay inside one 32 KB part of A0000h-BFFFFh: no
// memory map or window edge falls inside such a piece, so one decode serves all of it.  The
// piece goes to video memory in one copy (chain-4 with every plane enabled; planar plane bytes
// in write mode 0 with nothing but the CPU byte reaching the planes, with or without odd/even,
// as words of the four planes without the registers) or else byte by byte through the register
// path.  Where the window base plus the offset would pass 4 GB the register path takes the
// piece too.

bool block_paths = true;

constexpr uint32_t piece_size = 0x8000;

struct block_target {
    bool mapped;
    bool direct; // false: byte by byte through the register path
    uint32_t address;
};

block_target block_start(uint32_t address, size_t count, const std::array<uint32_t, 2>& base) {
    cpu_target t = decode(address);
    if (!t.mapped) return {false, false, 0};
    uint32_t a = base[size_t(t.window)] + t.offset;
    return {true, block_paths && a <= UINT32_MAX - count, a};
}

// Nothing but the CPU byte reaches the enabled planes: write mode 0 without set/reset in them,
// no rotation, no function, every bit.
bool plain_planar_write(uint8_t planes) {
    const card_state& c = device_card();
    return (c.gc[gc_mode] & 3) == 0 && !(c.gc[gc_enable_set_reset] & planes) &&
           c.gc[gc_data_rotate] == 0 && c.gc[gc_bit_mask] == 0xFF;
}

// Plane bytes `first` to first + count - 1 (inside the planes) each take one CPU byte in the
// planes of `lanes`.
__attribute__((no_sanitize("undefined"))) void
sequential_run(uint8_t* vram, uint32_t first, const uint8_t* in, size_t count, uint32_t lanes) {
    uint8_t* words = vram + size_t(first) * 4;
    for (size_t i = 0; i < count; ++i)
        store_plane_word(words + i * 4,
                         (plane_word(words + i * 4) & ~lanes) | (every_plane(in[i]) & lanes));
}

// Odd/even pairs from the even plane byte `first` on, each pair in plane byte first + 2k and
// leaving the odd plane byte first + 2k + 1 (both inside the planes) as it is: the even CPU byte
// goes to planes 0 and 2, the odd one to 1 and 3, of the planes of `lanes`.  The two plane bytes
// of a pair are one 64-bit word.
__attribute__((no_sanitize("undefined"))) void
odd_even_run(uint8_t* vram, uint32_t first, const uint8_t* in, size_t pairs, uint32_t lanes) {
    uint8_t* groups = vram + size_t(first) * 4;
    uint64_t keep = ~uint64_t(lanes);
    for (size_t k = 0; k < pairs; ++k) {
        uint64_t group;
        std::memcpy(&group, __builtin_assume_aligned(groups + k * 8, 8), 8);
        uint16_t bytes;
        std::memcpy(&bytes, in + k * 2, 2);
        uint32_t data = (bytes & 0xFFu) * 0x00010001u | (bytes >> 8) * 0x01000100u;
        group = (group & keep) | (data & lanes);
        std::memcpy(__builtin_assume_aligned(groups + k * 8, 8), &group, 8);
    }
}

// `count` bytes of one plane from the plane byte at `plane` on (inside the planes).
__attribute__((no_sanitize("undefined"))) void plane_run(const uint8_t* plane, uint8_t* out,
                                                         size_t count) {
    for (size_t i = 0; i < count; ++i)
        out[i] = plane[i * 4];
}

// Odd/even: even CPU bytes to planes 0 and 2, odd bytes to 1 and 3, both at the even plane byte
// of the pair, which steps on by two (wrapping within the planes) after each odd byte.
void odd_even_write(uint32_t address, const uint8_t* in, size_t count, uint8_t planes,
                    uint32_t size) {
    uint8_t* vram = device_card().vram.data();
    uint32_t group = (address & ~1u) % size;
    auto step = [size](uint32_t g, size_t pairs) {
        return uint32_t((g + uint64_t(pairs) * 2) % size);
    };
    uint32_t even = plane_lanes(planes & 0x05), odd = plane_lanes(planes & 0x0A);
    if (address & 1) {
        sequential_run(vram, group, in, 1, odd);
        group = step(group, 1);
        ++in;
        --count;
    }
    while (count >= 2) {
        // The pairs whose two plane bytes lie before the planes wrap.
        size_t pairs = std::min<size_t>(count / 2, (size - group) / 2);
        if (pairs == 0) {
            // The last plane byte of planes of an odd size: a pair without the odd plane byte.
            sequential_run(vram, group, in, 1, even);
            sequential_run(vram, group, in + 1, 1, odd);
            pairs = 1;
        } else {
            odd_even_run(vram, group, in, pairs, plane_lanes(planes));
        }
        group = step(group, pairs);
        in += pairs * 2;
        count -= pairs * 2;
    }
    if (count) sequential_run(vram, group, in, 1, even);
}

void write_piece(uint32_t address, const uint8_t* in, size_t count) {
    card_state& c = device_card();
    block_target t = block_start(address, count, c.write_base);
    if (!t.mapped) return; // lost, as single writes are
    uint8_t planes = c.seq[seq_map_mask] & 0x0F;
    uint32_t size = plane_size();
    if (t.direct && chain4() && planes == 0x0F) {
        uint32_t total = size * 4;
        for (uint32_t a = t.address % total; count > 0; a = 0) {
            size_t n = std::min<size_t>(count, total - a);
            video_memory_written(a, n);
            std::copy_n(in, n, c.vram.data() + a);
            in += n;
            count -= n;
        }
        return;
    }
    if (t.direct && !chain4() && plain_planar_write(planes)) {
        planes_written(t.address, count, size);
        if (!(c.seq[seq_memory_mode] & 0x04)) {
            odd_even_write(t.address, in, count, planes, size);
            return;
        }
        for (uint32_t a = t.address % size; count > 0; a = 0) {
            size_t n = std::min<size_t>(count, size - a);
            sequential_run(c.vram.data(), a, in, n, plane_lanes(planes));
            in += n;
            count -= n;
        }
        return;
    }
    for (size_t i = 0; i < count; ++i)
        cpu_write(address + uint32_t(i), in[i]);
}

void read_piece(uint32_t address, uint8_t* out, size_t count) {
    card_state& c = device_card();
    block_target t = block_start(address, count, c.read_base);
    if (!t.mapped) {
        std::fill_n(out, count, uint8_t(0xFF));
        return;
    }
    uint32_t last = t.address + uint32_t(count - 1);
    if (t.direct && chain4()) {
        read_packed(t.address, out, count);
        load_latches(last >> 2);
        return;
    }
    if (t.direct && !(c.gc[gc_mode] & 0x18)) { // read mode 0, no odd/even
        read_plane(t.address, c.gc[gc_read_map] & 3, out, count);
        load_latches(last);
        return;
    }
    for (size_t i = 0; i < count; ++i)
        out[i] = cpu_read(address + uint32_t(i));
}

template <typename Piece, typename Bytes>
void by_pieces(uint32_t address, Bytes bytes, size_t count, Piece piece) {
    while (count > 0) {
        size_t n = std::min<size_t>(count, piece_size - (address & (piece_size - 1)));
        piece(address, bytes, n);
        address += uint32_t(n);
        bytes += n;
        count -= n;
    }
}

void cpu_write_block(uint32_t address, const uint8_t* in, size_t count) {
    by_pieces(address, in, count, write_piece);
}

void cpu_read_block(uint32_t address, uint8_t* out, size_t count) {
    by_pieces(address, out, count, read_piece);
}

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

card_state& device_card() {
    return the_card;
}

card_state& card() {
    // The record goes where its video memory may be written through it.
    all_pages_written = true;
    return device_card();
}

void video_memory_written(uint32_t first, size_t count) {
    if (count == 0) return;
    uint32_t last = first + uint32_t(count - 1);
    if (last < first || (last >> page_bits) >= written_pages.size()) {
        all_pages_written = true;
        return;
    }
    for (uint32_t page = first >> page_bits; page <= last >> page_bits; ++page)
        written_pages[page] = 1;
}

void clear_video_memory() {
    zeroed_bytes& vram = device_card().vram;
    if (vram.empty()) return;
    size_t pages = pages_of(vram.size());
    if (all_pages_written || written_pages.size() != pages) {
        std::memset(vram.data(), 0, vram.size());
        written_pages.assign(pages, 0);
    } else {
        for (size_t page = 0; page < pages; ++page) {
            if (!written_pages[page]) continue;
            size_t at = page * page_size;
            std::memset(vram.data() + at, 0, std::min(page_size, vram.size() - at));
            written_pages[page] = 0;
        }
    }
    all_pages_written = false;
}

void reset(uint32_t video_memory) {
    card_state& c = device_card();
    // Video memory's storage is kept and cleared where it was written, as for the 8514/A frame;
    // storage of another size waits, cleared, for a machine with that much memory (a fuzz run
    // changes boards from one input to the next).
    clear_video_memory();
    zeroed_bytes vram = std::move(c.vram);
    if (vram.size() != video_memory) {
        auto same_size = [&](const zeroed_bytes& m) { return m.size() == video_memory; };
        auto spare = std::find_if(spare_memories.begin(), spare_memories.end(), same_size);
        zeroed_bytes taken;
        if (spare != spare_memories.end()) {
            taken = std::move(*spare);
            spare_memories.erase(spare);
        } else {
            taken = zeroed_bytes(video_memory);
        }
        if (!vram.empty()) spare_memories.push_back(std::move(vram));
        vram = std::move(taken);
        written_pages.assign(pages_of(vram.size()), 0);
        all_pages_written = false; // the storage taken is clear
    }
    c = card_state{};
    c.vram = std::move(vram);
    claim_ports();
    set_video_aperture({cpu_read, cpu_write, cpu_read_block, cpu_write_block});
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

void set_block_paths(bool on) {
    block_paths = on;
}

uint8_t plane_byte(uint32_t address, int plane) {
    if (plane_size() == 0) return 0;
    return device_card().vram[plane_index(address, plane & 3)];
}

uint8_t packed_byte(uint32_t address) {
    return plane_byte(address >> 2, int(address & 3));
}

void read_plane(uint32_t address, int plane, uint8_t* out, size_t count) {
    uint32_t size = plane_size();
    if (size == 0) {
        std::fill_n(out, count, uint8_t(0));
        return;
    }
    const uint8_t* planes = device_card().vram.data() + (plane & 3);
    for (uint32_t a = address % size; count > 0; a = 0) {
        size_t n = std::min<size_t>(count, size - a);
        plane_run(planes + size_t(a) * 4, out, n);
        out += n;
        count -= n;
    }
}

void read_packed(uint32_t address, uint8_t* out, size_t count) {
    size_t size = size_t(plane_size()) * 4;
    if (size == 0) {
        std::fill_n(out, count, uint8_t(0));
        return;
    }
    for (size_t a = address % size; count > 0; a = 0) {
        size_t piece = std::min(count, size - a);
        out = std::copy_n(device_card().vram.data() + a, piece, out);
        count -= piece;
    }
}

} // namespace pc::vga
