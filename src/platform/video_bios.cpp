// Int 10h of the stand-in board: reset, mode set, palette and DAC functions, font and adapter
// information.  The character services are in video_bios_text.cpp, the ROM's tables in
// video_bios_tables.cpp.
#include "platform/video_bios.h"

#include "platform/byte_order.h"
#include "platform/memory.h"
#include "platform/ports.h"
#include "platform/svga/chipset.h"
#include "platform/vga/font.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <string>

namespace pc::video_bios {

namespace {

// ---- The BIOS data area ---------------------------------------------------------------------

// 0040h:0087h: bit 7 memory kept at the last mode set, bits 5-6 memory (11b = 256 KB).
constexpr uint8_t ega_control_256k = 0x60;
constexpr uint8_t ega_control_kept = 0x80;
// 0040h:0088h: feature bits and switches of an enhanced colour display.
constexpr uint8_t ega_switches_colour = 0x09;

// ---- Ports -----------------------------------------------------------------------------------

constexpr uint16_t attr_port = 0x3C0;
constexpr uint16_t attr_read_port = 0x3C1;
constexpr uint16_t misc_write_port = 0x3C2;
constexpr uint16_t seq_port = 0x3C4;
constexpr uint16_t pel_mask_port = 0x3C6;
constexpr uint16_t dac_read_port = 0x3C7;
constexpr uint16_t dac_data_port = 0x3C9;
constexpr uint16_t gc_port = 0x3CE;
constexpr uint16_t status_port = 0x3DA;

constexpr uint8_t attr_overscan = 0x11;
constexpr uint8_t attr_mode_control = 0x10;
constexpr uint8_t attr_palette_on = 0x20; // index bit 5: the palette drives the screen again

constexpr uint16_t hicolor_call = 0x10F0;
constexpr uint16_t vesa_mode_call = 0x4F02;

struct bios_state {
    adapter_kind adapter = adapter_kind::vga;
    board_description board;
    board_mode mode;
    register_set registers = text_registers;
};

bios_state& state() {
    static bios_state s;
    return s;
}

bool is_vga() {
    return state().adapter == adapter_kind::vga;
}
bool is_ega_or_better() {
    return state().adapter != adapter_kind::cga;
}

// ---- Register access through the ports -----------------------------------------------------

void write_indexed(uint16_t port, uint8_t index, uint8_t value) {
    outp(port, index);
    outp(uint16_t(port + 1), value);
}

// 3C0h (W): attribute controller index and data through one flip-flop, which a read of the
// input status register (3DAh) sets to the index.  An index with bit 5 clear blanks the
// screen while the palette is written; the last write gives the palette back to the screen.
void write_attribute(uint8_t index, uint8_t value) {
    inp(status_port);
    outp(attr_port, index);
    outp(attr_port, value);
    outp(attr_port, attr_palette_on);
}

// 3C1h (R): attribute controller data of the index written to 3C0h.
uint8_t read_attribute(uint8_t index) {
    inp(status_port);
    outp(attr_port, index);
    uint8_t value = inp(attr_read_port);
    inp(status_port);
    outp(attr_port, attr_palette_on);
    return value;
}

// 3C7h (W): DAC read address; 3C9h (R): red, green, blue of one entry after another.
void read_dac(uint8_t first, uint8_t* rgb, size_t entries) {
    outp(dac_read_port, first);
    for (size_t i = 0; i < entries * 3; ++i)
        rgb[i] = inp(dac_data_port);
}

void write_registers(const register_set& set) {
    // Sequencer held in synchronous reset while the clock (misc output) changes.
    write_indexed(seq_port, 0, 0x01);
    for (uint8_t i = 1; i < set.seq.size(); ++i)
        write_indexed(seq_port, i, set.seq[i]);
    outp(misc_write_port, set.misc);
    write_indexed(seq_port, 0, set.seq[0]);
    // CRTC 11h bit 7 protects 00h-07h; open it, then write everything.
    write_indexed(crtc_port, 0x11, uint8_t(set.crtc[0x11] & 0x7F));
    for (uint8_t i = 0; i < set.crtc.size(); ++i)
        write_indexed(crtc_port, i, set.crtc[i]);
    for (uint8_t i = 0; i < set.gc.size(); ++i)
        write_indexed(gc_port, i, set.gc[i]);
    inp(status_port);
    for (uint8_t i = 0; i < set.attr.size(); ++i) {
        outp(attr_port, i);
        outp(attr_port, set.attr[i]);
    }
    outp(attr_port, attr_palette_on);
}

// ---- Modes -----------------------------------------------------------------------------------

// What a mode set programs.
struct mode_plan {
    board_mode mode;
    vga::display_timing timing;
    register_set registers;
};

vga::pixel_layout layout_of(const board_mode& m) {
    using vga::pixel_layout;
    switch (m.kind) {
    case 0: return m.planes == 4 ? pixel_layout::planar4 : pixel_layout::packed4;
    case 1: return pixel_layout::linear8;
    case 2: return pixel_layout::hi15;
    case 3: return pixel_layout::hi16;
    case 4: return pixel_layout::rgb24;
    default: return pixel_layout::rgb32;
    }
}

uint8_t char_height_for(uint16_t height) {
    if (height <= 200) return 8;
    if (height <= 350) return 14;
    return 16;
}

// The CRT controller counts 8-byte units in the packed 16-colour modes of every board and in
// the 256-colour and hi-colour modes of the ATI and ET3000 boards; else 4-byte units.
uint8_t address_factor(vga::pixel_layout layout) {
    using vga::pixel_layout;
    if (layout == pixel_layout::packed4) return 2;
    if (layout == pixel_layout::text || layout == pixel_layout::planar4 ||
        layout == pixel_layout::chain4)
        return 1;
    const std::string& chipset = state().board.chipset;
    return chipset == "ATIOLD" || chipset == "ATINEW" || chipset == "TS3000" ? 2 : 1;
}

// The offset register (CRTC 13h, with the chipset's bits 8 and up) for a line pitch: one unit
// is 4 bytes of a text row (word mode), 2 plane bytes in the planar modes (byte mode), and
// 8 bytes times the address factor otherwise (doubleword mode).
uint16_t offset_for(vga::pixel_layout layout, uint16_t line_bytes, uint8_t factor) {
    using vga::pixel_layout;
    switch (layout) {
    case pixel_layout::text: return uint16_t(line_bytes / 4);
    case pixel_layout::planar4: return uint16_t(line_bytes / 2);
    default: return uint16_t(line_bytes / (8 * factor));
    }
}

const register_set& base_registers(vga::pixel_layout layout, uint16_t height) {
    using vga::pixel_layout;
    switch (layout) {
    case pixel_layout::text: return text_registers;
    case pixel_layout::planar4: return height <= 350 ? planar350_registers : planar480_registers;
    default: return chain4_registers;
    }
}

bool uses_128k_map(vga::pixel_layout layout) {
    using vga::pixel_layout;
    return state().board.chipset == "TRI88BR" && layout != pixel_layout::text &&
           layout != pixel_layout::planar4 && layout != pixel_layout::chain4;
}

mode_plan plan_for(const board_mode& m, vga::pixel_layout layout) {
    mode_plan p{m, {}, base_registers(layout, m.height)};
    p.timing.layout = layout;
    p.timing.width = m.width;
    p.timing.height = m.height;
    p.timing.red_first = m.kind >= 4 && m.colors == 321;
    p.timing.char_height = char_height_for(m.height);
    p.timing.address_factor = address_factor(layout);
    uint16_t offset = offset_for(layout, m.line_bytes, p.timing.address_factor);
    p.registers.crtc[0x13] = uint8_t(offset);
    p.timing.offset_high = uint8_t(offset >> 8);
    // The 8800BR shows its banks in a 128 KB map at A0000h-BFFFFh.
    if (uses_128k_map(layout)) p.registers.gc[6] = 0x01;
    return p;
}

// The standard modes of the IBM boards.
struct standard_mode {
    board_mode mode;
    vga::pixel_layout layout;
    bool ega; // an EGA has it too
};

const std::array<standard_mode, 4> standard_modes{{
    {{0x03, 0, 0, 640, 400, 16, 160, 1}, vga::pixel_layout::text, true},
    {{0x10, 0, 0, 640, 350, 16, 80, 4}, vga::pixel_layout::planar4, true},
    {{0x12, 0, 0, 640, 480, 16, 80, 4}, vga::pixel_layout::planar4, false},
    {{0x13, 0, 1, 320, 200, 256, 320, 1}, vga::pixel_layout::chain4, false},
}};

const standard_mode* find_standard(uint8_t number) {
    for (const standard_mode& s : standard_modes) {
        if (s.mode.ax != number) continue;
        if (state().adapter == adapter_kind::cga && number != 0x03) return nullptr;
        if (state().adapter == adapter_kind::ega && !s.ega) return nullptr;
        return &s;
    }
    return nullptr;
}

// Whether the board's own BIOS has a mode call AX (see board_service): the mode table names it
// with AH other than 00h, or with AH=00h and a mode number in BX (the Everex AX=0070h, which a
// plain BIOS would take for mode 70h).
bool board_has_call(uint16_t ax) {
    const std::vector<board_mode>& modes = state().board.modes;
    return std::any_of(modes.begin(), modes.end(), [ax](const board_mode& m) {
        return m.ax == ax && ((ax >> 8) != 0 || m.bx != 0);
    });
}

// The bits of a call's mode number, and its keep-memory bit: BX bits 0-8 and 15 for AX=4F02h,
// the low seven bits and bit 7 of AL or BL for the others.
uint16_t number_mask(uint16_t ax) {
    return ax == vesa_mode_call ? 0x01FF : 0x007F;
}
uint16_t keep_bit(uint16_t ax) {
    return ax == vesa_mode_call ? 0x8000 : 0x0080;
}

// The board mode a call sets: AH=00h with the mode number in AL, or one of the board's own
// mode calls with the mode number in BL (BX for 4F02h).
const board_mode* find_board_mode(uint16_t ax, uint16_t number, bool own_call) {
    for (const board_mode& m : state().board.modes) {
        if (own_call ? m.ax == ax && (m.bx & number_mask(ax)) == number
                     : (m.ax >> 8) == 0 && (m.ax & 0x7F) == number)
            return &m;
    }
    return nullptr;
}

void load_palettes(const mode_plan& p) {
    if (p.mode.kind == 0) {
        // The 16-colour modes: the attribute registers hold EGA codes, the DAC decodes them.
        const std::array<uint8_t, 192>& ega = ega_colours();
        for (uint8_t quarter = 0; quarter < 4; ++quarter)
            vga::load_dac(uint8_t(quarter * 64), ega.data(), 64);
    } else {
        vga::load_dac(0, default_256_colours().data(), 256);
    }
}

// Text mode keeps the character generator in plane 2: 32 bytes per glyph, the 8 x 16 font's 16
// rows and 16 blank ones.
void load_text_font() {
    static const std::array<uint8_t, 256 * 32> glyphs = [] {
        std::array<uint8_t, 256 * 32> cells{};
        for (uint32_t ch = 0; ch < 256; ++ch)
            std::copy_n(std::data(vga::font_8x16) + ch * 16, 16, &cells[ch * 32]);
        return cells;
    }();
    write_indexed(seq_port, 2, 0x04); // map mask: plane 2
    write_indexed(seq_port, 4, 0x06); // sequential addressing
    write_indexed(gc_port, 4, 0x02);  // read map 2
    write_indexed(gc_port, 5, 0x00);  // write mode 0, no odd/even
    write_indexed(gc_port, 6, 0x04);  // A0000h, 64 KB, no chaining
    write_block(linear(0xA000, 0), glyphs.data(), glyphs.size());
    write_indexed(seq_port, 2, text_registers.seq[2]);
    write_indexed(seq_port, 4, text_registers.seq[4]);
    write_indexed(gc_port, 4, text_registers.gc[4]);
    write_indexed(gc_port, 5, text_registers.gc[5]);
    write_indexed(gc_port, 6, text_registers.gc[6]);
}

void clear_memory(const mode_plan& p) {
    if (p.timing.layout != vga::pixel_layout::text) {
        vga::clear_video_memory();
        return;
    }
    // Blanks in light grey on black in all eight pages of B800h.
    static const std::array<uint8_t, 0x8000> blanks = [] {
        std::array<uint8_t, 0x8000> cells;
        for (uint32_t off = 0; off < cells.size(); off += 2) {
            cells[off] = 0x20;
            cells[off + 1] = 0x07;
        }
        return cells;
    }();
    write_block(linear(0xB800, 0), blanks.data(), blanks.size());
}

far_ptr rom(uint16_t offset) {
    return {rom_segment, offset};
}

void set_font_pointer(uint8_t height) {
    uint16_t font = height == 8 ? rom_font_8x8 : height == 14 ? rom_font_8x14 : rom_font_8x16;
    set_vector(0x43, rom(font));
}

void write_data_area(const mode_plan& p, bool keep_memory) {
    const board_mode& m = p.mode;
    bool text = p.timing.layout == vga::pixel_layout::text;
    uint8_t height = p.timing.char_height;
    uint16_t columns = text ? 80 : uint16_t(m.width / 8);
    uint8_t rows = uint8_t(text ? 25 : m.height / height);
    uint32_t page = text ? 0x1000 : uint32_t(m.line_bytes) * m.height;
    poke8(bda(bda_mode), uint8_t(m.ax >> 8 ? m.bx & 0x7F : m.ax & 0x7F));
    poke16(bda(bda_columns), columns);
    poke16(bda(bda_page_size), uint16_t(std::min<uint32_t>(page, 0xFFFF)));
    poke16(bda(bda_page_start), 0);
    for (uint16_t i = 0; i < 8; ++i)
        poke16(bda(uint16_t(bda_cursor + i * 2)), 0);
    poke16(bda(bda_cursor_shape), 0x0607);
    poke8(bda(bda_page), 0);
    poke16(bda(bda_crtc_port), crtc_port);
    poke8(bda(bda_mode_control), text ? 0x29 : 0x1E);
    poke8(bda(bda_cga_palette), text ? 0x30 : 0x3F);
    if (!is_ega_or_better()) return;
    poke8(bda(bda_rows), uint8_t(rows - 1));
    poke16(bda(bda_char_height), height);
    poke8(bda(bda_ega_control), uint8_t(ega_control_256k | (keep_memory ? ega_control_kept : 0)));
    poke8(bda(bda_ega_switches), ega_switches_colour);
    // 0040h:0089h: bit 0 VGA active, bit 4 400-line text.
    if (is_vga()) poke8(bda(bda_vga_flags), 0x11);
}

void program_mode(const mode_plan& p, bool keep_memory) {
    bool text = p.timing.layout == vga::pixel_layout::text;
    write_registers(p.registers);
    outp(pel_mask_port, 0xFF);
    load_palettes(p);
    vga::set_timing(p.timing);
    svga::bios_mode_set();
    if (text)
        load_text_font();
    else
        set_font_pointer(p.timing.char_height);
    if (!keep_memory) clear_memory(p);
    state().mode = p.mode;
    state().registers = p.registers;
    write_data_area(p, keep_memory);
    if (text) program_cursor();
}

// AH=00h: set mode AL (bit 7: keep video memory); the board's own mode calls with their mode
// number.  A mode the board does not have leaves the screen as it is.
bool set_mode_call(uint16_t ax, uint16_t number) {
    bool own_call = is_vga() && board_has_call(ax);
    bool keep = number & keep_bit(ax);
    number &= number_mask(ax);
    if ((ax >> 8) == 0 && !own_call) {
        if (const standard_mode* s = find_standard(uint8_t(number))) {
            program_mode(plan_for(s->mode, s->layout), keep);
            return true;
        }
    }
    if (!is_vga()) return false;
    const board_mode* m = find_board_mode(ax, number, own_call);
    if (m) program_mode(plan_for(*m, layout_of(*m)), keep);
    return m != nullptr;
}

// ---- Palette (AH=10h) ------------------------------------------------------------------------

uint32_t es_dx(const regs& r) {
    return linear(r.es, r.dx);
}

void palette_service(regs& r) {
    if (!is_ega_or_better()) return;
    bool vga = is_vga();
    switch (r.al()) {
    case 0x00: // set one palette register: BL index, BH value
        if (r.bl() < 16) write_attribute(r.bl(), r.bh());
        break;
    case 0x01: write_attribute(attr_overscan, r.bh()); break;
    case 0x02: // all 16 palette registers and the overscan from ES:DX (17 bytes)
        for (uint8_t i = 0; i < 16; ++i)
            write_attribute(i, peek8(es_dx(r) + i));
        write_attribute(attr_overscan, peek8(es_dx(r) + 16));
        break;
    case 0x03: { // BL 0: intensity, 1: blinking (mode control bit 3)
        // An EGA's registers cannot be read: its BIOS knows the mode's value.
        uint8_t control =
            vga ? read_attribute(attr_mode_control) : state().registers.attr[attr_mode_control];
        control = uint8_t(r.bl() ? control | 0x08 : control & ~0x08);
        write_attribute(attr_mode_control, control);
        uint8_t cga = peek8(bda(bda_mode_control));
        poke8(bda(bda_mode_control), uint8_t(r.bl() ? cga | 0x20 : cga & ~0x20));
        break;
    }
    default: break;
    }
    if (!vga) return;
    switch (r.al()) {
    case 0x07: r.set_bh(read_attribute(uint8_t(r.bl() & 0x1F))); break;
    case 0x08: r.set_bh(read_attribute(attr_overscan)); break;
    case 0x09:
        for (uint8_t i = 0; i < 16; ++i)
            poke8(es_dx(r) + i, read_attribute(i));
        poke8(es_dx(r) + 16, read_attribute(attr_overscan));
        break;
    case 0x10: { // one DAC register BX: DH red, CH green, CL blue
        uint8_t rgb[3] = {r.dh(), r.ch(), r.cl()};
        vga::load_dac(r.bl(), rgb, 1);
        break;
    }
    case 0x12: { // CX DAC registers from BX, values at ES:DX; past 255 the DAC wraps to 0
        std::vector<uint8_t> rgb(size_t(r.cx) * 3);
        read_block(es_dx(r), rgb.data(), rgb.size());
        vga::load_dac(r.bl(), rgb.data(), r.cx);
        break;
    }
    case 0x15: {
        uint8_t rgb[3];
        read_dac(r.bl(), rgb, 1);
        r.set_dh(rgb[0]);
        r.set_ch(rgb[1]);
        r.set_cl(rgb[2]);
        break;
    }
    case 0x17: { // CX DAC registers from BX into ES:DX; past 255 the DAC wraps to 0
        std::vector<uint8_t> rgb(size_t(r.cx) * 3);
        read_dac(r.bl(), rgb.data(), r.cx);
        write_block(es_dx(r), rgb.data(), rgb.size());
        break;
    }
    default: break;
    }
}

// ---- The board's own mode calls and the HiColor DAC -----------------------------------------

// The board's own mode calls, AX as the mode table gives it: the HiColor mode set AX=10F0h
// of the Tseng HiColor BIOS (AL=10h when done) and the Video Seven AX=6F05h with the mode in
// BL, the Everex AX=0070h with the mode in BL, and AX=4F02h with the mode in BX where the
// board's own BIOS sets its modes so without a VESA BIOS (S3; AX=004Fh when done).
// AX=10F1h: the DAC type, 1 = Sierra HiColor.
bool board_service(regs& r) {
    if (!is_vga()) return false;
    if (r.ax == 0x10F1 && board_has_call(hicolor_call)) {
        r.set_al(0x10);
        r.set_bl(0x01);
        return true;
    }
    if (!board_has_call(r.ax)) return false;
    uint16_t call = r.ax;
    bool set = set_mode_call(call, call == vesa_mode_call ? r.bx : r.bl());
    if (set && call == hicolor_call) r.set_al(0x10);
    if (set && call == vesa_mode_call) r.ax = 0x004F;
    return true;
}

// ---- Fonts (AH=11h) --------------------------------------------------------------------------

void font_service(regs& r) {
    if (!is_ega_or_better() || r.al() != 0x30) return;
    far_ptr font;
    switch (r.bh()) {
    case 0: font = get_vector(0x1F); break;
    case 1: font = get_vector(0x43); break;
    case 2:
    case 5: font = rom(rom_font_8x14); break;
    case 3: font = rom(rom_font_8x8); break;
    case 4: font = rom(uint16_t(rom_font_8x8 + 128 * 8)); break;
    case 6:
    case 7: font = rom(rom_font_8x16); break;
    default: return;
    }
    r.es = font.segment;
    r.bp = font.offset;
    r.cx = peek16(bda(bda_char_height));
    r.set_dl(peek8(bda(bda_rows)));
}

// ---- Adapter information (AH=12h, 1Ah, 1Bh) --------------------------------------------------

void ega_information(regs& r) {
    if (!is_ega_or_better() || r.bl() != 0x10) return;
    uint32_t units = state().board.video_memory / 0x10000;
    r.set_bh(0x00);                                           // colour
    r.set_bl(uint8_t(std::clamp<uint32_t>(units, 1, 4) - 1)); // 3 = 256 KB
    r.cx = ega_switches_colour;                               // CH feature bits, CL switches
}

void display_combination(regs& r) {
    if (!is_vga()) return;
    if (r.al() == 0x00) {
        r.bx = 0x0008; // VGA with analog colour display, no second display
        r.set_al(0x1A);
    } else if (r.al() == 0x01) {
        r.set_al(0x1A);
    }
}

constexpr std::array<uint8_t, 16> static_functionality{
    0x08, // modes 00h-07h: 3
    0x00, // modes 08h-0Fh
    0x0D, // modes 10h-17h: 10h, 12h, 13h
    0x00, 0x00, 0x00, 0x00,
    0x07, // scan lines: 200, 350, 400
    0x08, // character blocks
    0x02, // active character blocks
    0xFF, // all modes on all displays, summing, fonts, palettes, cursor emulation, EGA palette
    0x0E, // save/restore, intensity/blink, display combination
    0x00, 0x00, 0x00, 0x00,
};

uint8_t scan_line_code(uint16_t height) {
    if (height <= 200) return 0;
    if (height <= 350) return 1;
    if (height <= 400) return 2;
    return 3;
}

void functionality_state(regs& r) {
    if (!is_vga() || r.al() != 0x00) return;
    const board_mode& m = state().mode;
    bool text = vga::device_card().timing.layout == vga::pixel_layout::text;
    std::array<uint8_t, 64> b{};
    auto word = [&b](size_t at, uint16_t v) { put_le16(b.data() + at, v); };
    word(0x00, rom_functionality);
    word(0x02, rom_segment);
    b[0x04] = peek8(bda(bda_mode));
    word(0x05, peek16(bda(bda_columns)));
    word(0x07, peek16(bda(bda_page_size)));
    word(0x09, peek16(bda(bda_page_start)));
    for (uint16_t i = 0; i < 16; ++i)
        b[0x0B + i] = peek8(bda(uint16_t(bda_cursor + i)));
    word(0x1B, peek16(bda(bda_cursor_shape)));
    b[0x1D] = peek8(bda(bda_page));
    word(0x1E, peek16(bda(bda_crtc_port)));
    b[0x20] = peek8(bda(bda_mode_control));
    b[0x21] = peek8(bda(bda_cga_palette));
    b[0x22] = uint8_t(peek8(bda(bda_rows)) + 1);
    word(0x23, peek16(bda(bda_char_height)));
    b[0x25] = 0x08; // active display: VGA, analog colour
    word(0x27, text || m.kind == 0 ? 16 : m.kind == 1 ? 256 : 0);
    b[0x29] = text ? 8 : 1;
    b[0x2A] = scan_line_code(text ? 400 : m.height);
    b[0x2D] = 0x20; // blinking on
    b[0x31] = 0x03; // 256 KB
    write_block(linear(r.es, r.di), b.data(), b.size());
    r.set_al(0x1B);
}

// ---- Set-up ----------------------------------------------------------------------------------

bool is_ati(const std::string& chipset) {
    return chipset == "ATIOLD" || chipset == "ATINEW";
}

void build_rom(const board_description& board) {
    if (uint8_t* rom = memory_view(linear(rom_segment, 0), rom_end)) std::memset(rom, 0, rom_end);
    const uint8_t header[3] = {0x55, 0xAA, uint8_t(rom_end / 512)};
    write_rom(0, header, sizeof header);
    if (is_ati(board.chipset)) {
        uint8_t port[2];
        put_le16(port, svga::ati_extended_port);
        write_rom(rom_ati_port, port, sizeof port);
    }
    write_rom(rom_functionality, static_functionality.data(), static_functionality.size());
    write_rom(rom_font_8x8, std::data(vga::font_8x8), std::size(vga::font_8x8));
    write_rom(rom_font_8x14, font_8x14().data(), font_8x14().size());
    write_rom(rom_font_8x16, std::data(vga::font_8x16), std::size(vga::font_8x16));
}

bool (*vesa_extension)(regs&) = nullptr;

} // namespace

void set_vesa_extension(bool (*extension)(regs&)) {
    vesa_extension = extension;
}

void service(regs& r) {
    display_touched();
    if (svga::bios_service(r)) return;
    if (r.ah() == 0x4F && vesa_extension) {
        vesa_extension(r);
        return;
    }
    if (board_service(r) || r.ah() == 0x4F) return;
    if (character_service(r)) return;
    switch (r.ah()) {
    case 0x00: set_mode_call(r.ax, r.al()); break;
    case 0x0F:
        r.set_al(uint8_t(peek8(bda(bda_mode)) | (peek8(bda(bda_ega_control)) & ega_control_kept)));
        r.set_ah(peek8(bda(bda_columns)));
        r.set_bh(peek8(bda(bda_page)));
        break;
    case 0x10: palette_service(r); break;
    case 0x11: font_service(r); break;
    case 0x12: ega_information(r); break;
    case 0x1A: display_combination(r); break;
    case 0x1B: functionality_state(r); break;
    default: break;
    }
}

void set_mode(const board_mode& mode, bool keep_memory) {
    program_mode(plan_for(mode, layout_of(mode)), keep_memory);
}

const board_mode& current_mode() {
    return state().mode;
}

mode_memory current_mode_memory() {
    return {state().mode, state().registers};
}

void restore_mode_memory(const mode_memory& memory) {
    state().mode = memory.mode;
    state().registers = memory.registers;
}

void write_rom(uint16_t offset, const void* data, size_t count) {
    if (uint8_t* rom = memory_view(linear(rom_segment, offset), count))
        std::memcpy(rom, data, count);
}

void stop() {
    state() = bios_state{};
}

void reset(adapter_kind adapter, const board_description& board) {
    state() = bios_state{adapter, board, {}};
    build_rom(board);
    set_vector(0x10, install_routine(service));
    set_vector(0x1F, rom(uint16_t(rom_font_8x8 + 128 * 8)));
    set_vector(0x43, rom(rom_font_8x8));
    poke8(bda(bda_dcc_index), 0x0B);
    regs r;
    r.ax = 0x0003;
    service(r);
}

} // namespace pc::video_bios
