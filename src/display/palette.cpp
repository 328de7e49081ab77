// Loading, adjusting and rotating the palette through the video BIOS (int 10h AX=1002h, 1012h,
// 1017h), the input status register's retrace bit and the 8514/A palette function.

#include "display/palette.h"

#include "display/adapter.h"
#include "display/colour_map.h"
#include "display/display_state.h"
#include "display/picture_info.h"
#include "display/put_line.h"
#include "display/screen_read.h"
#include "platform/clock.h"
#include "platform/interrupts.h"
#include "platform/memory.h"
#include "platform/ports.h"
#include "shell/dos_calls.h"
#include "shell/line_buffer.h"
#include "shell/options.h"
#include "shell/ticks.h"

#include <algorithm>
#include <cstring>

uint8_t saved_ega[17];
uint8_t ega_registers[17];
int16_t ega_loaded = 0;

namespace {

constexpr uint16_t screen_segment = 0xA000;
constexpr uint16_t input_status = 0x3DA;
constexpr uint8_t vertical_retrace = 0x08;

// The four levels of one EGA colour component, for red, green and blue.
constexpr uint8_t ega_levels[3][4] = {
    {0x00, 0x20, 0x04, 0x24},
    {0x00, 0x10, 0x02, 0x12},
    {0x00, 0x08, 0x01, 0x09},
};

// The rotation buffer: 512 entries; the EGA rotation uses its first 32 bytes and keeps its
// register block further on.
constexpr uint16_t rotation_bytes = 1536;
constexpr uint16_t rotation_entries = 512;
constexpr uint16_t rotation_ega_block = 64;

uint32_t random_state = 1;

uint8_t random_byte() {
    random_state = random_state * 1103515245u + 12345u;
    return uint8_t((random_state >> 16) & 0x7FFF);
}

void video_call(pc::regs& r) {
    pc::int86(0x10, r);
}

// AX=1012h: set a block of DAC registers from ES:DX.
void dac_block(const uint8_t* six_bit, uint16_t first, uint16_t count) {
    pc::far_ptr at = far_of(six_bit);
    pc::regs r;
    r.ax = 0x1012;
    r.bx = first;
    r.cx = count;
    r.es = at.segment;
    r.dx = at.offset;
    video_call(r);
}

// AX=1002h: set the 16 palette registers and the overscan from ES:DX.
void palette_registers(const uint8_t* seventeen) {
    pc::far_ptr at = far_of(seventeen);
    pc::regs r;
    r.ax = 0x1002;
    r.es = at.segment;
    r.dx = at.offset;
    video_call(r);
}

// The 17 register bytes through a near block, which DOS memory calls can reach.
void load_registers(const uint8_t* values) {
    auto* block = static_cast<uint8_t*>(get_memory(17));
    if (!block) return;
    std::memcpy(block, values, 17);
    palette_registers(block);
    free_memory(block);
}

void load_ega_values() {
    uint8_t values[17];
    std::memcpy(values, ega_registers, 16);
    values[16] = 0;
    load_registers(values);
    ega_loaded = 1;
}

void load_dac(const uint8_t* palette) {
    auto* block = static_cast<uint8_t*>(get_memory(768));
    if (!block) return;
    if (display.packed16) {
        // Packed 16-colour pixels reach the DAC as entry j or as entry 16 j.
        std::memset(block, 0, 768);
        for (int j = 0; j < 16; ++j)
            for (int c = 0; c < 3; ++c)
                block[j * 3 + c] = block[j * 48 + c] = uint8_t(palette[j * 3 + c] / 4);
    } else {
        for (int i = 0; i < 768; ++i)
            block[i] = uint8_t(palette[i] / 4);
    }
    dac_block(block, 0, 256);
    free_memory(block);
    if (display.packed16) return;
    uint8_t identity[17] = {};
    for (uint8_t i = 0; i < 16; ++i)
        identity[i] = i;
    load_registers(identity);
}

// Steps one colour component (0 red, 1 green, 2 blue) of every EGA register value by one level.
void step_ega(int component, bool up) {
    const uint8_t* levels = ega_levels[component];
    uint8_t mask = levels[3];
    for (int i = 0; i < 16; ++i) {
        uint8_t v = ega_registers[i];
        int level = int(std::find(levels, levels + 4, uint8_t(v & mask)) - levels);
        level = std::clamp(level + (up ? 1 : -1), 0, 3);
        ega_registers[i] = uint8_t((v & ~mask) | levels[level]);
    }
}

void each_component(int component, uint8_t (*change)(uint8_t)) {
    for (int i = component; i < 768; i += 3)
        working_palette[i] = change(working_palette[i]);
}

void every_component(uint8_t (*change)(uint8_t)) {
    for (uint8_t& c : working_palette)
        c = change(c);
}

uint8_t step_down(uint8_t c) {
    return c > 3 ? uint8_t(c - 4) : c;
}

uint8_t step_up(uint8_t c) {
    return c < 252 ? uint8_t(c + 4) : c;
}

// Towards 128 by 1/32 of the distance (an arithmetic shift, so values below 128 rise).
uint8_t contrast_down(uint8_t c) {
    return uint8_t(c - ((int(c) - 128) >> 5));
}

uint8_t contrast_up(uint8_t c) {
    return c > 15 && c < 240 ? uint8_t(c - ((128 - int(c)) >> 5)) : c;
}

void adjust_256(uint8_t scan) {
    switch (scan - scan_f1) {
    case 0: each_component(0, step_down); break;
    case 1: each_component(0, step_up); break;
    case 2: each_component(1, step_down); break;
    case 3: each_component(1, step_up); break;
    case 4: each_component(2, step_down); break;
    case 5: each_component(2, step_up); break;
    case 6: every_component(contrast_down); break;
    case 7: every_component(contrast_up); break;
    case 8: every_component(step_down); break;
    case 9: every_component(step_up); break;
    default: break;
    }
}

void wait_retraces(int16_t count) {
    for (int16_t i = 0; i < count; ++i) {
        while (pc::inp(input_status) & vertical_retrace) {
        }
        while (!(pc::inp(input_status) & vertical_retrace)) {
        }
    }
}

// Int 16h AH=01h: a key is waiting (the zero flag is clear).
bool key_waiting() {
    pc::regs r;
    r.ax = 0x0100;
    pc::int86(0x16, r);
    return !(r.flags & pc::flag_zero);
}

// Int 16h AH=00h: the next key, scan code high and ASCII low.
uint16_t read_key() {
    pc::regs r;
    pc::int86(0x16, r);
    return r.ax;
}

uint8_t rotation_value(uint8_t v) {
    return display.active_8514 ? v : uint8_t(v / 4);
}

// Integer square root from 100 on, until the correction is within 3.
int32_t rough_sqrt(int32_t n) {
    int32_t x = 100;
    for (;;) {
        int32_t correction = (n / x - x) >> 1;
        x += correction;
        if (correction >= -3 && correction <= 3) return x;
    }
}

// Every row of the picture on the screen is read back and written again through `pixel_map`,
// at the place it has.
void redraw_through_map() {
    uint16_t count = std::min<uint16_t>(display_state.shown_w, uint16_t(line_buffer_size));
    uint16_t left = uint16_t(display_state.left), top = uint16_t(display_state.top);
    unplaced_record saved = begin_unplaced();
    for (uint16_t y = 0; y < display_state.rows_held; ++y) {
        read_screen_bytes(left, uint16_t(top + y), count, line_buffer);
        put_line(screen_segment, left, uint16_t(top + y), 0, count, 1);
    }
    end_unplaced(saved);
}

} // namespace

void load_palette(const uint8_t* palette) {
    if (!picture_info.load_palette || !display.palette_applicable) return;
    if (display.active_8514) {
        ai_palette(palette);
        return;
    }
    ega_loaded = 0;
    if (display_state.dac)
        load_dac(palette);
    else
        load_ega_values();
}

void adjust_palette(uint8_t scan) {
    if (options.color256 && !display.auto16) {
        adjust_256(scan);
    } else if (scan >= scan_f1 && scan < scan_f1 + 6) {
        int key = scan - scan_f1;
        step_ega(key / 2, key % 2 == 1);
    }
    load_palette(working_palette);
}

int16_t animate_palette(uint32_t limit, int16_t steps) {
    uint32_t start = ticks_now();
    auto* buffer = static_cast<uint8_t*>(get_memory(rotation_bytes));
    if (!buffer) return -5;

    bool dac = display_state.dac != 0;
    uint16_t entry = dac ? 3 : 1; // the step of the window
    uint16_t wrap = dac ? 256 : 16;
    uint8_t* ega_block = buffer + rotation_ega_block;
    if (dac) {
        uint16_t colours = std::min<uint16_t>(picture_info.colours, 256);
        for (uint16_t i = 0; i < colours * 3; ++i)
            buffer[i] = rotation_value(working_palette[i]);
        for (uint16_t i = colours * 3; i < rotation_entries * 3; ++i)
            buffer[i] = rotation_value(random_byte());
    } else {
        buffer[0] = 0;
        std::memcpy(buffer + 1, ega_registers, 16);
        for (uint8_t i = 0; i < 15; ++i)
            buffer[17 + i] = i;
        // The palette registers show the 16 EGA colours in order while the rotation runs; the
        // EGA register values of the picture stay as they are.
        std::memset(ega_block, 0, 17);
        for (uint8_t i = 0; i < 16; ++i)
            ega_block[i] = i;
        palette_registers(ega_block);
        ega_loaded = 1;
    }

    int16_t result = 0;
    uint8_t* p = buffer;
    uint16_t counter = 0;
    for (;;) {
        p += entry;
        if (counter == wrap) {
            p = buffer;
            counter = 0;
        }
        uint8_t first[3];
        if (dac) {
            std::memcpy(first, p, 3);
            std::memset(p, 0, 3);
        }
        if (limit != 0) {
            uint32_t elapsed = ticks_since(start);
            if (uint64_t(elapsed) * 10 > uint64_t(limit) * 182) break;
        }
        // One turn of the idle service per step: the host shows the colours and delivers keys.
        pc::idle(pc::wait_kind::timed);
        wait_retraces(steps);
        if (display.active_8514) {
            ai_palette(p);
        } else if (dac) {
            dac_block(p, 0, 256);
        } else {
            std::memset(ega_block, 0, 17);
            std::memcpy(ega_block + 1, p, 15);
            palette_registers(ega_block);
            ega_loaded = 1;
        }
        if (dac) std::memcpy(p, first, 3);
        ++counter;

        if (!key_waiting()) continue;
        uint16_t key = read_key();
        uint8_t ascii = uint8_t(key);
        uint8_t scan = uint8_t(key >> 8);
        if (ascii == 27) {
            result = 10;
            break;
        }
        if (ascii == 13) {
            if (dac) {
                for (int i = 0; i < 768; ++i)
                    working_palette[i] = display.active_8514 ? p[i] : uint8_t(p[i] * 4);
                std::memset(working_palette, 0, 3);
            } else {
                ega_registers[0] = 0;
                std::memcpy(ega_registers + 1, p, 15);
            }
            break;
        }
        if (ascii == ' ') {
            read_key();
        } else if (ascii == 0 || ascii == 0xE0) {
            if (scan == 0x48) steps = std::max<int16_t>(int16_t(steps - 1), 1);
            if (scan == 0x50) ++steps;
            if (scan == 0x49) steps = std::max<int16_t>(int16_t(steps - 10), 1);
            if (scan == 0x51) steps = int16_t(steps + 10);
        }
    }
    free_memory(buffer);
    return result;
}

void grey_palette() {
    if (display_state.kind != 1) return;
    uint16_t colours = std::min<uint16_t>(picture_info.colours, 256);
    uint8_t levels[64];
    uint16_t count = 0;
    for (uint16_t i = 0; i < colours; ++i) {
        const uint8_t* c = working_palette + i * 3;
        int32_t sum = int32_t(c[0]) * c[0] + int32_t(c[1]) * c[1] + int32_t(c[2]) * c[2];
        uint8_t level = uint8_t(std::clamp<int32_t>(rough_sqrt(sum / 3) / 4, 0, 63));
        uint16_t k = uint16_t(std::find(levels, levels + count, level) - levels);
        if (k == count) levels[count++] = level;
        pixel_map[i] = uint8_t(k);
    }
    for (uint16_t k = 0; k < count; ++k)
        std::memset(working_palette + k * 3, levels[k] * 4, 3);
    picture_info.colours = 64;
    load_palette(working_palette);
    redraw_through_map();
}

void ega_rgb(uint8_t* destination) {
    for (int i = 0; i < 16; ++i) {
        uint8_t v = ega_registers[i];
        destination[i * 3 + 0] = uint8_t(((v >> 2 & 1) * 2 + (v >> 5 & 1)) * 85);
        destination[i * 3 + 1] = uint8_t(((v >> 1 & 1) * 2 + (v >> 4 & 1)) * 85);
        destination[i * 3 + 2] = uint8_t(((v & 1) * 2 + (v >> 3 & 1)) * 85);
    }
}

void reset_palette() {
    std::memset(saved_ega, 0, sizeof saved_ega);
    std::memset(ega_registers, 0, sizeof ega_registers);
    ega_loaded = 0;
    random_state = 1;
}
