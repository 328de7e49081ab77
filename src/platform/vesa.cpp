// The VESA BIOS of the stand-in board: controller information (4F00h), mode information
// (4F01h), mode set (4F02h), current mode (4F03h) and window control (4F05h), over a table of
// the board's modes.  VBE 1.2 reports the extended mode information (resolution, pixel depth,
// memory model, colour fields); VBE 1.0 only the window fields and the line pitch, so its
// modes are the standard VESA numbers, whose resolution the number says.
#include "platform/vesa.h"

#include "platform/byte_order.h"
#include "platform/memory.h"
#include "platform/svga/chipset.h"
#include "platform/video_bios.h"

#include <array>
#include <cstring>

namespace pc::vesa {

namespace {

constexpr uint16_t vesa_ok = 0x004F;
constexpr uint16_t vesa_failed = 0x014F;
constexpr uint16_t window_size_kb = 64;
constexpr uint16_t window_a_segment = 0xA000;
constexpr uint8_t window_a_attributes = 0x07; // exists, readable, writable

constexpr uint16_t rom_oem_name = video_bios::rom_vesa_area;
constexpr uint16_t rom_mode_list = video_bios::rom_vesa_area + 0x40;
constexpr char oem_name[] = "Stand-in SuperVGA";
constexpr uint16_t vesa_mode_call = 0x4F02;
constexpr uint16_t table_board_version = 0x0102;

// Bits per pixel, colour class, colours (123: blue in the first byte, red at bit 16).
struct depth {
    uint8_t bits, kind;
    uint16_t colors;
};
constexpr std::array<depth, 6> depths{
    {{4, 0, 16}, {8, 1, 256}, {15, 2, 0}, {16, 3, 0}, {24, 4, 123}, {32, 5, 123}}};

// number, width, height, bits per pixel, maker's own number
constexpr std::array<vesa_mode, 28> board_modes{{
    {0x100, 640, 400, 8, false},    {0x101, 640, 480, 8, false},    {0x102, 800, 600, 4, false},
    {0x103, 800, 600, 8, false},    {0x104, 1024, 768, 4, false},   {0x105, 1024, 768, 8, false},
    {0x106, 1280, 1024, 4, false},  {0x107, 1280, 1024, 8, false},  {0x10D, 320, 200, 15, false},
    {0x10E, 320, 200, 16, false},   {0x10F, 320, 200, 24, false},   {0x110, 640, 480, 15, false},
    {0x111, 640, 480, 16, false},   {0x112, 640, 480, 24, false},   {0x113, 800, 600, 15, false},
    {0x114, 800, 600, 16, false},   {0x115, 800, 600, 24, false},   {0x116, 1024, 768, 15, false},
    {0x117, 1024, 768, 16, false},  {0x118, 1024, 768, 24, false},  {0x119, 1280, 1024, 15, false},
    {0x11A, 1280, 1024, 16, false}, {0x11B, 1280, 1024, 24, false}, {0x140, 320, 200, 32, true},
    {0x141, 640, 480, 32, true},    {0x142, 800, 600, 32, true},    {0x143, 1024, 768, 32, true},
    {0x144, 1280, 1024, 32, true},
}};

// Red, green, blue and reserved fields of the direct-colour modes: size and position.
struct colour_fields {
    std::array<uint8_t, 8> bytes;
};

colour_fields fields_of(uint8_t bits) {
    switch (bits) {
    case 15: return {{5, 10, 5, 5, 5, 0, 1, 15}};
    case 16: return {{5, 11, 6, 5, 5, 0, 0, 0}};
    case 24: return {{8, 16, 8, 8, 8, 0, 0, 0}};
    case 32: return {{8, 16, 8, 8, 8, 0, 8, 24}};
    default: return {{}};
    }
}

struct bios_state {
    bool present = false;
    uint16_t version = 0;
    uint32_t memory = 0;
    uint8_t granularity_kb = 64;
    std::vector<vesa_mode> modes;
    far_ptr window_function;
};

bios_state& state() {
    static bios_state s;
    return s;
}

uint16_t line_bytes(const vesa_mode& m) {
    if (m.bits_per_pixel == 4) return uint16_t(m.width / 8);
    return uint16_t(m.width * ((m.bits_per_pixel + 7) / 8));
}

// Video memory the mode's screen takes: four planes of line bytes in the planar modes.
uint32_t screen_bytes(const vesa_mode& m) {
    return uint32_t(line_bytes(m)) * m.height * (m.bits_per_pixel == 4 ? 4 : 1);
}

uint8_t memory_model(const vesa_mode& m) {
    if (m.bits_per_pixel == 4) return 3; // planar
    if (m.bits_per_pixel == 8) return 4; // packed pixel
    return 6;                            // direct colour
}

// A mode of a board's mode table as its VESA BIOS reports it; a number outside the standard
// list is the board maker's own.
vesa_mode vesa_mode_of(const board_mode& b) {
    vesa_mode m{uint16_t(b.bx & 0x1FF), b.width, b.height, 8, true};
    for (const depth& d : depths)
        if (d.kind == b.kind) m.bits_per_pixel = d.bits;
    for (const vesa_mode& standard : board_modes)
        if (standard.number == m.number) m.oem = false;
    return m;
}

const vesa_mode* find_mode(uint16_t number) {
    for (const vesa_mode& m : state().modes)
        if (m.number == number) return &m;
    return nullptr;
}

bool extended_information() {
    return state().version >= 0x0102;
}

// 4F00h: the controller information block at ES:DI.
void controller_information(regs& r) {
    std::array<uint8_t, 256> b{};
    std::memcpy(b.data(), "VESA", 4);
    put_le16(&b[0x04], state().version);
    put_le16(&b[0x06], rom_oem_name);
    put_le16(&b[0x08], video_bios::rom_segment);
    // 0Ah: capabilities, 0 = a DAC of 6 bits per colour
    put_le16(&b[0x0E], rom_mode_list);
    put_le16(&b[0x10], video_bios::rom_segment);
    // 12h: total memory in 64 KB units, a field VBE 1.1 added; reserved (0) before it.
    if (state().version >= 0x0101) put_le16(&b[0x12], uint16_t(state().memory / 0x10000));
    write_block(linear(r.es, r.di), b.data(), b.size());
    r.ax = vesa_ok;
}

// 4F01h: the mode information block of mode CX at ES:DI.
void mode_information(regs& r) {
    const vesa_mode* m = find_mode(r.cx & 0x1FF);
    if (!m) {
        r.ax = vesa_failed;
        return;
    }
    bool extended = extended_information();
    std::array<uint8_t, 256> b{};
    // Supported, BIOS text output, colour, graphics; bit 1: the extended fields are there.
    put_le16(&b[0x00], uint16_t(0x1D | (extended ? 0x02 : 0)));
    b[0x02] = window_a_attributes;
    b[0x03] = 0; // no window B
    put_le16(&b[0x04], state().granularity_kb);
    put_le16(&b[0x06], window_size_kb);
    put_le16(&b[0x08], window_a_segment);
    put_le16(&b[0x0C], state().window_function.offset);
    put_le16(&b[0x0E], state().window_function.segment);
    put_le16(&b[0x10], line_bytes(*m));
    if (extended) {
        put_le16(&b[0x12], m->width);
        put_le16(&b[0x14], m->height);
        b[0x16] = 8;
        b[0x17] = m->height <= 200 ? 8 : 16;
        b[0x18] = m->bits_per_pixel == 4 ? 4 : 1;
        b[0x19] = m->bits_per_pixel;
        b[0x1A] = 1;
        b[0x1B] = memory_model(*m);
        b[0x1C] = 0;
        b[0x1D] = uint8_t(std::min<uint32_t>(state().memory / screen_bytes(*m) - 1, 255));
        b[0x1E] = 1;
        colour_fields f = fields_of(m->bits_per_pixel);
        std::copy(f.bytes.begin(), f.bytes.end(), b.begin() + 0x1F);
    }
    write_block(linear(r.es, r.di), b.data(), b.size());
    r.ax = vesa_ok;
}

// 4F02h: set mode BX (bit 15: keep video memory); numbers below 100h are the standard modes.
void set_mode(regs& r) {
    bool keep = r.bx & 0x8000;
    uint16_t number = r.bx & 0x1FF;
    r.ax = vesa_failed;
    if (r.bx & 0x4000) return; // no linear frame buffer
    if (number < 0x100) {
        regs call;
        call.ax = uint16_t(number | (keep ? 0x80 : 0));
        video_bios::service(call);
        if (video_bios::current_mode().ax == number) r.ax = vesa_ok;
        return;
    }
    const vesa_mode* m = find_mode(number);
    if (!m) return;
    video_bios::set_mode(board_mode_of(*m), keep);
    r.ax = vesa_ok;
}

// 4F03h: BX = the current mode.
void current_mode(regs& r) {
    const board_mode& m = video_bios::current_mode();
    r.bx = m.ax == 0x4F02 ? m.bx : m.ax;
    r.ax = vesa_ok;
}

// 4F05h: BH 0: place window BL at DX granularity units; BH 1: DX = the window's position.
void window_control(regs& r) {
    r.ax = vesa_failed;
    if (r.bl() != 0) return; // window A only
    if (r.bh() == 1) {
        r.dx = svga::vesa_window(0);
        r.ax = vesa_ok;
        return;
    }
    if (r.bh() != 0) return;
    if (uint32_t(r.dx) * state().granularity_kb * 1024 >= state().memory) return;
    svga::vesa_set_window(0, r.dx, state().granularity_kb);
    r.ax = vesa_ok;
}

void write_rom() {
    video_bios::write_rom(rom_oem_name, oem_name, sizeof oem_name);
    std::vector<uint8_t> list;
    for (const vesa_mode& m : state().modes) {
        list.push_back(uint8_t(m.number));
        list.push_back(uint8_t(m.number >> 8));
    }
    list.insert(list.end(), {0xFF, 0xFF});
    video_bios::write_rom(rom_mode_list, list.data(), list.size());
}

} // namespace

void stop() {
    state() = bios_state{};
    video_bios::set_vesa_extension(nullptr);
}

void reset(const machine_profile& profile, const board_description& board) {
    bios_state& s = state();
    s = bios_state{};
    video_bios::set_vesa_extension(nullptr);
    if (profile.vesa_version != 0) {
        s.version = profile.vesa_version;
        s.memory = profile.video_memory_kb * 1024;
        s.granularity_kb = profile.vesa_window_granularity ? profile.vesa_window_granularity : 64;
        for (const vesa_mode& m : board_modes)
            if (!m.oem || extended_information()) s.modes.push_back(m);
    } else if (profile.modes_from_table && board.chipset == "VESA") {
        s.version = table_board_version;
        s.memory = board.video_memory;
        for (const board_mode& b : board.modes) {
            if (b.ax != vesa_mode_call) continue;
            if (s.modes.empty()) s.granularity_kb = b.granularity_kb;
            s.modes.push_back(vesa_mode_of(b));
        }
    } else {
        return;
    }
    std::erase_if(s.modes, [&s](const vesa_mode& m) { return screen_bytes(m) > s.memory; });
    s.present = true;
    video_bios::set_vesa_extension(service);
    s.window_function = install_routine(window_control);
    write_rom();
}

bool present() {
    return state().present;
}

bool service(regs& r) {
    if (!state().present || r.ah() != 0x4F) return false;
    switch (r.al()) {
    case 0x00: controller_information(r); return true;
    case 0x01: mode_information(r); return true;
    case 0x02: set_mode(r); return true;
    case 0x03: current_mode(r); return true;
    case 0x05: window_control(r); return true;
    default: return false;
    }
}

const std::vector<vesa_mode>& modes() {
    return state().modes;
}

board_mode board_mode_of(const vesa_mode& m) {
    board_mode b;
    b.ax = vesa_mode_call;
    b.bx = m.number;
    b.width = m.width;
    b.height = m.height;
    b.line_bytes = line_bytes(m);
    b.planes = m.bits_per_pixel == 4 ? 4 : 1;
    b.granularity_kb = state().granularity_kb;
    for (const depth& d : depths)
        if (d.bits == m.bits_per_pixel) {
            b.kind = d.kind;
            b.colors = d.colors;
        }
    return b;
}

} // namespace pc::vesa
