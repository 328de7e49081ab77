// Adapter detection, the VESA mode scan, mode setting and the 8514/A adapter interface.

#include "display/adapter.h"

#include "display/banks.h"
#include "display/display_state.h"
#include "display/mode_table.h"
#include "platform/adapter_8514.h"
#include "platform/byte_order.h"
#include "platform/memory.h"
#include "shell/dos_calls.h"
#include "shell/exit_status.h"
#include "shell/line_buffer.h"
#include "shell/messages.h"
#include "shell/options.h"

#include <algorithm>
#include <cstring>

namespace {

// Start-up enters through detect_adapter, which checks the board and lets vesa_scan rewrite the
// shared mode_block lists before chipset and memory figures are taken from it. Later mode switches
// go through set_mode, which closes an open 8514/A first and then either calls the BIOS and
// applies the chipset's register fixes, or opens the 8514/A interface. The interface side keeps
// its memory, entry table and saved mouse handler in one static record; each operation fills the
// same near parameter block and then calls through the table. Block and palette calls do nothing
// until ai_open has obtained that block.
constexpr uint16_t sequencer = 0x3C4;
constexpr uint16_t graphics = 0x3CE;
constexpr uint16_t crtc = 0x3D4;
constexpr uint8_t chipset_s3 = 23;
constexpr uint8_t chipset_ncr = 24;
constexpr uint8_t chipset_qvision = 26;
constexpr uint8_t chipset_tri88br = 13;
constexpr uint16_t vesa_set_call = 0x4F02;

// ---- detection ----------------------------------------------------------------------------------

[[noreturn]] void fail_start(const char* message) {
    // The message goes out before end_process, since nothing after that call runs.
    print_line(message);
    end_process(exit_status("fatal"));
}

// Takes the registers by value and returns the BIOS's answer, so a caller can reuse one variable
// for request and reply.
pc::regs video_call(pc::regs r) {
    pc::int86(0x10, r);
    return r;
}

// Service 10h AX=1B00h fills a 64-byte state record whose first dword points to the static
// functionality table; its byte 2 has bit 2 for mode 12h and bit 3 for mode 13h.
bool vga_answers() {
    // The record overwrites the shared line buffer, so nothing held there survives this check.
    uint8_t* state = line_buffer;
    std::memset(state, 0, 64);
    pc::regs r;
    r.ax = 0x1B00;
    r.bx = 0;
    r.es = pc::program_data_segment;
    r.di = pc::near_offset(state);
    r = video_call(r);
    // AL went in as 00h, so a BIOS that ignores the service cannot show the 1Bh that marks an
    // answer.
    if (r.al() != 0x1B) return false;
    // A far pointer is stored offset first, so the segment is the word at +2.
    uint32_t table = pc::linear(le16(state + 2), le16(state));
    return (pc::peek8(table + 2) & 0x0C) != 0;
}

// Service 10h AH=12h, BL=10h: an EGA BIOS answers with its configuration in BX.
bool ega_answers() {
    pc::regs r;
    r.set_ah(0x12);
    r.bx = 0x0010;
    r = video_call(r);
    // BL went in as 10h; finding it unchanged means that the service is not there.
    return r.bl() != 0x10;
}

// ---- the VESA scan ------------------------------------------------------------------------------

constexpr size_t work_entries = 30;
constexpr uint16_t mode_skipped = 0x6A;

struct resolution {
    uint16_t width, height, colors;
};

// VESA modes 100h-107h by mode number AND 7, and the hi-colour modes from 10Dh on by
// (number - 10Dh) / 3.
constexpr resolution standard_vesa[8] = {
    {640, 400, 256}, {640, 480, 256},  {800, 600, 16},   {800, 600, 256},
    {1024, 768, 16}, {1024, 768, 256}, {1280, 1024, 16}, {1280, 1024, 256},
};
constexpr resolution hi_vesa[5] = {
    {320, 200, 0}, {640, 480, 0}, {800, 600, 0}, {1024, 768, 0}, {1280, 1024, 0},
};

// Lists have no stored length: the first entry of width 0 ends them, so entries must stay
// contiguous. A completely full list has no end mark and is bounded by mode_list_slots instead.
size_t used_slots(const mode_entry* list) {
    size_t n = 0;
    while (n < mode_list_slots && list[n].width != 0)
        ++n;
    return n;
}

// The entry of a VESA mode from its mode information; false when the mode is not taken.
bool entry_from_mode_info(uint16_t m, const uint8_t* info, uint16_t version, mode_entry& e) {
    uint16_t attributes = le16(info);
    if ((attributes & 0x19) != 0x19) return false; // supported, colour, graphics
    // Kinds set below: 0 for up to 128 colours, 1 for 256 colours, 2 for 15-bit, 3 for 16-bit, 4
    // for 24-bit and 5 for 32-bit pixels.
    e = mode_entry{};
    e.kind = 0;
    e.dac = 1;
    e.bios_ax = vesa_set_call;
    e.bios_bx = m;
    e.line_bytes = le16(info + 0x10);
    e.granularity = uint8_t(le16(info + 4));
    e.win_a = info[2];
    e.win_b = info[3];
    // Bit 1 says that the BIOS filled in the optional fields (size, planes, bits, memory model).
    // Without it those bytes mean nothing and the size must come from the mode number.
    if (attributes & 0x02) {
        uint8_t model = info[0x1B];
        // VESA memory models: 3 is four-plane, 4 packed pixels, 6 direct colour. Others have a
        // layout that is not taken here.
        if (model != 3 && model != 4 && model != 6) return false;
        uint8_t bits = info[0x19];
        if (bits < 9) {
            // The colour count follows from the depth: 4 bits give 16, 8 bits give 256.
            e.colors = uint16_t(1 << bits);
            e.kind = e.colors == 256 ? 1 : 0;
        } else if (bits == 15 || bits == 16) {
            e.kind = bits == 15 ? 2 : 3;
            e.colors = 0;
        } else if (bits == 24 || bits == 32) {
            e.kind = bits == 24 ? 4 : 5;
            // The red field position at 20h is defined from VESA 1.2 on. Red above bit 0 gives
            // 123; red at bit 0, or an older BIOS that cannot tell, gives 321.
            e.colors = version >= 0x0102 && info[0x20] > 0 ? 123 : 321;
        } else {
            return false;
        }
        e.width = le16(info + 0x12);
        e.height = le16(info + 0x14);
        e.planes = info[0x18];
        e.ext_info = 1;
        return true;
    }
    if (m >= 0x100 && m < 0x108) {
        // Mode 103h AND 7 is 3, which is 800 x 600 in 256 colours.
        const resolution& r = standard_vesa[m & 7];
        e.width = r.width;
        e.height = r.height;
        e.colors = r.colors;
        e.kind = r.colors == 256 ? 1 : 0;
    } else if (m >= 0x10D && m <= 0x11B) {
        // Each resolution has three consecutive modes, of 15, 16 and 24 bits. Mode 112h is 5 past
        // 10Dh: 5 / 3 = 1 picks 640 x 480, and 5 % 3 + 2 = 4 is the 24-bit kind. The range test
        // above keeps the index within 0 to 4.
        const resolution& r = hi_vesa[(m - 0x10D) / 3];
        e.width = r.width;
        e.height = r.height;
        e.kind = uint8_t((m - 0x10D) % 3 + 2);
        e.colors = e.kind == 4 ? 123 : 0;
    } else {
        return false;
    }
    // These replace the window bytes copied earlier: a mode sized by its number is given window A
    // alone.
    e.win_a = 1;
    e.win_b = 0;
    e.ext_info = 0;
    e.planes = e.colors == 16 ? 4 : 1;
    return true;
}

// The mode number is left out on purpose: two numbers for the same picture format count as one
// mode, and the one the BIOS lists first is kept.
bool same_mode(const mode_entry& a, const mode_entry& b) {
    return a.kind == b.kind && a.width == b.width && a.height == b.height && a.colors == b.colors;
}

// Kind falling, then width, height, colours and mode number rising.
bool scan_order(const mode_entry& a, const mode_entry& b) {
    if (a.kind != b.kind) return a.kind > b.kind;
    if (a.width != b.width) return a.width < b.width;
    if (a.height != b.height) return a.height < b.height;
    if (a.colors != b.colors) return a.colors < b.colors;
    return a.bios_bx < b.bios_bx;
}

// Kind is not compared, so a size and colour count match whatever the pixel layout.
bool holds(const mode_entry* work, size_t count, uint16_t width, uint16_t height, uint16_t colors) {
    for (size_t i = 0; i < count; ++i)
        if (work[i].width == width && work[i].height == height && work[i].colors == colors)
            return true;
    return false;
}

constexpr mode_entry mode_13h = {1, 1, 0x0013, 0, 0, 0, 320, 200, 256, 320, 200, 64, 1, 0, 0, 0, 0};
constexpr mode_entry mode_12h = {0, 1, 0x0012, 0, 0, 0, 640, 480, 16, 80, 819, 64, 4, 1, 0, 0, 0};

// Appends at the first free slot; when the list is full the entry is dropped without notice.
void put_in_list(mode_entry* list, const mode_entry& e) {
    size_t slot = used_slots(list);
    if (slot < mode_list_slots) list[slot] = e;
}

// ---- the 8514/A adapter interface -----------------------------------------------------------

namespace ai = pc::adapter_8514;

// A near block for the parameter blocks and the palette entries handed to the interface.
constexpr size_t parameter_bytes = 16;
// Palette entries start behind the parameter block, because ai_palette needs both in place during
// one call. The whole block is 16 + 256 * 4 = 1040 bytes.
constexpr size_t palette_entries_at = parameter_bytes;
constexpr size_t interface_block_bytes = parameter_bytes + 256 * 4;

struct interface_state {
    pc::far_ptr entry_table;
    uint16_t task_state = 0; // DOS block of the task state
    uint8_t* block = nullptr;
    bool handler_swapped = false;
    pc::far_ptr saved_handler; // the pointer handler while the adapter has the display
    uint16_t saved_mask = 0;
    pc::far_ptr idle_handler;
};

// One adapter at a time: a non-null block means that ai_open has begun and release_interface has
// not yet run.
interface_state adapter;

// Carry is set before the call, so a handler at vector 7Fh that does not know the query leaves it
// set and counts as no interface. The null vector is tested first because calling it would jump to
// address 0.
bool find_interface() {
    if (dos_get_vector(0x7F).is_null()) return false;
    pc::regs r;
    r.ax = ai::interface_query;
    r.set_carry(true);
    pc::int86(0x7F, r);
    if (r.carry()) return false;
    adapter.entry_table = {r.cx, r.dx};
    return !adapter.entry_table.is_null();
}

void put_word(uint16_t at, uint16_t v) {
    put_le16(&adapter.block[at], v);
}

// Enters function n through entry n of the table with ES:BX at the parameter block.
void call_interface(uint8_t function) {
    // Table entries are far pointers of 4 bytes, offset word first: function n is at table + 4n.
    uint32_t entry = pc::linear(adapter.entry_table.segment, adapter.entry_table.offset) +
                     uint32_t(function) * 4;
    pc::far_ptr target{pc::peek16(entry + 2), pc::peek16(entry)};
    // A missing entry is skipped without an error, so a caller that needs an answer must preset
    // the block with a value meaning failure, as ai_open does.
    if (target.is_null()) return;
    pc::regs r;
    r.es = pc::program_data_segment;
    r.bx = pc::near_offset(adapter.block);
    pc::call_far(target, r);
}

// While the adapter has the display the mouse driver's movement event goes to a routine that
// does nothing (function 14h swaps it in and gives back the pointer handler).
void mouse_to_idle() {
    // The handler_swapped test keeps a second call from saving the idle routine as if it were the
    // pointer handler.
    if (!display.mouse_present || adapter.handler_swapped) return;
    // Installed at the first use and kept for later opens.
    if (adapter.idle_handler.is_null())
        adapter.idle_handler = pc::install_routine([](pc::regs&) {}, true);
    pc::regs r;
    r.ax = 0x0014;
    r.cx = 0x0001;
    r.es = adapter.idle_handler.segment;
    r.dx = adapter.idle_handler.offset;
    pc::int86(0x33, r);
    // The driver hands back the previous event mask in CX and handler in ES:DX; mouse_to_pointer
    // needs both.
    adapter.saved_mask = r.cx;
    adapter.saved_handler = {r.es, r.dx};
    adapter.handler_swapped = true;
}

void mouse_to_pointer() {
    if (!adapter.handler_swapped) return;
    pc::regs r;
    // Function 0Ch only sets a handler, which is enough here because the idle routine need not be
    // saved.
    r.ax = 0x000C;
    r.cx = adapter.saved_mask;
    r.es = adapter.saved_handler.segment;
    r.dx = adapter.saved_handler.offset;
    pc::int86(0x33, r);
    adapter.handler_swapped = false;
}

// Undoes as much of ai_open as was done, so its failure exits and ai_close share it. Clearing the
// fields keeps a second call from freeing the task state twice.
void release_interface() {
    if (adapter.task_state) dos_free(adapter.task_state);
    adapter.task_state = 0;
    free_memory(adapter.block);
    adapter.block = nullptr;
    mouse_to_pointer();
}

// Two steps: the setup function announces the rectangle and direction, then the transfer function
// moves the bytes. The order matters, since both use the same parameter block and the second
// filling may overwrite the first.
void block_transfer(uint8_t setup, uint16_t x, uint16_t y, uint16_t width, uint16_t height,
                    pc::far_ptr data) {
    if (!adapter.block) return;
    put_word(ai::block_setup::bits_per_pixel, 8);
    put_word(ai::block_setup::width, width);
    put_word(ai::block_setup::height, height);
    put_word(ai::block_setup::x, x);
    put_word(ai::block_setup::y, y);
    call_interface(setup);
    // The product is formed in 32 bits and capped, because the count field is one word: 256 x 256
    // would otherwise wrap to 0.
    uint32_t bytes = std::min<uint32_t>(uint32_t(width) * height, 0xFFFF);
    put_word(ai::transfer_block::data_offset, data.offset);
    put_word(ai::transfer_block::data_segment, data.segment);
    put_word(ai::transfer_block::bytes, uint16_t(bytes));
    call_interface(ai::function_transfer);
}

// Has to follow the BIOS mode set, which loads these registers itself. A keep mask of FFh in
// reg_merge only adds bits; other masks clear a field first.
void chipset_fixes(uint16_t ax) {
    switch (display.chipset) {
    case chipset_s3:
        reg_out(crtc, 0x38, 0x48); // unlock the S3 registers
        reg_merge(crtc, 0x32, 0xFF, 0x40);
        reg_merge(crtc, 0x31, 0xFF, 0x01);
        break;
    case chipset_ncr:
        reg_merge(sequencer, 0x05, 0xFF, 0x01);
        reg_merge(sequencer, 0x1E, 0xFF, 0x18);
        break;
    case chipset_qvision:
        // Text mode keeps the memory window that the BIOS gave it.
        if (ax == 3) break;
        reg_merge(graphics, 0x0F, 0xF8, 0x05); // unlock
        reg_merge(graphics, 0x06, 0xF3, 0x00); // 128 KB window at A000h
        break;
    default: break;
    }
}

} // namespace

void detect_adapter() {
    if (options.check_adapter) {
        display.vga_present = vga_answers();
        if (!display.vga_present && !ega_answers())
            fail_start("You need an EGA with 128K or more video memory to run this program");
    } else {
        // With the check switched off, a filled 256-colour list stands for a VGA. It must be read
        // before vesa_scan, which may rebuild that list.
        display.vga_present = mode_block.modes256[0].width != 0;
    }
    // Runs before the chipset lookup and the memory figure below, because a VESA BIOS replaces
    // both in mode_block.
    vesa_scan();
    display.chipset = uint8_t(chipset_index(mode_block.chipset));
    banks.mem_units = uint8_t(mode_block.video_mem);
    banks.odd_bank = display.chipset == chipset_tri88br;
    banks.ati_port = pc::peek16(pc::linear(0xC000, 0x0010));
    display.hi_list = mode_block.modes_hi[0].width != 0;
    // Without a single 256-colour mode the option cannot be honoured, so 16 colours are used.
    if (mode_block.modes256[0].width == 0) options.color256 = 0;
}

// Collects acceptable modes in a temporary list, sorts it, then deals it out to the 16-colour,
// 256-colour and hi-colour lists. With no VESA BIOS, or with VESA ignored, it returns 0 and the
// lists stay as loaded.
int16_t vesa_scan() {
    if (options.ignore_vesa) return 0;
    uint8_t* info = line_buffer;     // controller information, 512 bytes
    // Kept apart from the controller information, because the BIOS may store its mode list in
    // there and that list is still being read while mode information arrives.
    uint8_t* mode_info = info + 512; // mode information, 256 bytes
    std::memset(info, 0, 768);
    pc::regs r;
    r.ax = 0x4F00;
    r.es = pc::program_data_segment;
    r.di = pc::near_offset(info);
    r = video_call(r);
    if (r.ax != 0x004F) return 0;
    if (std::memcmp(info, "VESA", 4) != 0) fail_start("Not a VESA board");
    uint16_t version = le16(info + 4);
    // The memory word, in 64 KB units, exists only after VESA 1.0; 512 KB reads as 8.
    if (version > 0x0100) mode_block.video_mem = le16(info + 0x12);
    std::memset(mode_block.description, 0, description_size);
    std::memset(mode_block.chipset, 0, chipset_size);
    std::strcpy(mode_block.description, "VESA");
    std::strcpy(mode_block.chipset, "VESA");

    // Obtained before the lists are cleared, so a failure leaves them usable.
    auto* work = static_cast<mode_entry*>(get_memory(uint16_t(work_entries * sizeof(mode_entry))));
    if (!work) return -5;
    std::memset(static_cast<void*>(work), 0, work_entries * sizeof(mode_entry));
    std::memset(static_cast<void*>(mode_block.modes256), 0, sizeof mode_block.modes256);
    std::memset(static_cast<void*>(mode_block.modes_hi), 0, sizeof mode_block.modes_hi);
    // Entry 0 of the 16-colour list is spared; scanned modes are appended behind it.
    std::memset(static_cast<void*>(mode_block.modes16 + 1), 0,
                sizeof mode_block.modes16 - sizeof(mode_entry));

    // The mode list: words up to FFFFh, within one segment.
    size_t count = 0;
    uint16_t list_segment = le16(info + 0x10);
    uint16_t list_offset = le16(info + 0x0E);
    // 8000h words fill one 64 KB segment, so a list without its FFFFh end mark still stops the
    // loop. The offset wraps at 16 bits and stays in the segment.
    for (uint16_t i = 0; i < 0x8000; ++i) {
        uint16_t m = pc::peek16(pc::linear(list_segment, uint16_t(list_offset + 2 * i)));
        if (m == 0xFFFF) break;
        if (m == mode_skipped) continue;
        std::memset(mode_info, 0, 256);
        pc::regs q;
        q.ax = 0x4F01;
        q.cx = m;
        q.es = pc::program_data_segment;
        q.di = pc::near_offset(mode_info);
        q = video_call(q);
        if (q.ax != 0x004F) continue;
        mode_entry e;
        if (!entry_from_mode_info(m, mode_info, version, e)) continue;
        bool known =
            std::any_of(work, work + count, [&](const mode_entry& w) { return same_mode(w, e); });
        if (known || (e.width == 640 && e.height == 350 && e.colors == 16)) continue;
        // Acceptable modes beyond the 30th are ignored.
        if (count < work_entries) work[count++] = e;
    }
    std::sort(work, work + count, scan_order);

    // The standard VGA modes are added when the BIOS did not list them. This comes before the
    // dealing out, so mode 13h is the first 256-colour entry.
    if (!holds(work, count, 320, 200, 256)) mode_block.modes256[0] = mode_13h;
    if (!holds(work, count, 640, 480, 16)) put_in_list(mode_block.modes16, mode_12h);

    uint8_t memory = 0;
    for (size_t i = 0; i < count; ++i)
        memory = std::max(memory, work[i].mem_banks);
    for (size_t i = 0; i < count && work[i].height != 0; ++i) {
        const mode_entry& e = work[i];
        if (e.kind == 1)
            put_in_list(mode_block.modes256, e);
        else if (e.kind >= 2)
            put_in_list(mode_block.modes_hi, e);
        else
            put_in_list(mode_block.modes16, e);
        // VESA 1.0 reports no memory size, so it is inferred from the modes: 800 x 600 in 256
        // colours needs 480000 bytes, taken as 8 units of 64 KB, and 1024 x 768 needs 786432,
        // taken as 16. Modes are sorted by width within a kind, so the larger one decides.
        if (version == 0x0100 && e.kind == 1 && (e.height == 600 || e.height == 768)) {
            memory = e.height == 600 ? 8 : 16;
            mode_block.video_mem = memory;
        }
    }
    free_memory(work);

    // Runs last, when the memory figure is final and the lists are complete.
    for (mode_entry* list : {mode_block.modes256, mode_block.modes16, mode_block.modes_hi})
        for (size_t slot = 0; slot < used_slots(list); ++slot)
            if (list[slot].ext_info == 0) list[slot].mem_banks = memory;
    return 0;
}

namespace {

// After a mode set: whether the board took it.  Through AH=00h the BIOS must now report that
// mode (AH=0Fh): a BIOS leaves the screen as it was when the board has no such mode (mode 12h
// on an EGA), and the picture would go to memory nobody shows.  Through AX=4F02h the VESA BIOS
// answers AX=004Fh when the mode is set.
bool mode_was_set(uint16_t ax, const pc::regs& answer) {
    if (ax == vesa_set_call) return answer.ax == 0x004F;
    // Other calls with a non-zero AH have no common answer to test, so they are taken as done.
    if (ax >> 8) return true;
    pc::regs r;
    r.ax = 0x0F00;
    r = video_call(r);
    // Bit 7 only asks the BIOS not to clear the screen memory, so it is left out. If mode 12h was
    // asked for and 03h is reported, the set failed.
    return (r.al() & 0x7F) == (ax & 0x7F);
}

} // namespace

int16_t set_mode(uint16_t ax, uint16_t bx, uint16_t cx, uint16_t dx) {
    // The 8514/A is given up before any switch, even to another of its own modes, so ai_open
    // starts with nothing held.
    if (display.active_8514) ai_close();
    if (ax == mode_8514_call) {
        if (ai_open(uint8_t(bx)) != 0) return -8;
        // The mode number plus one is stored, so that mode 0 still counts as active.
        display.graphics_active = display.active_8514 = display.linear_layout = int16_t(bx + 1);
        display.char_height = 16;
        display.font = {};
    } else {
        pc::regs r;
        r.ax = ax;
        r.bx = bx;
        r.cx = cx;
        r.dx = dx;
        // On refusal the function leaves before the display fields and last_ax change, so they
        // still describe the earlier mode.
        if (!mode_was_set(ax, video_call(r))) return result_not_supported;
        chipset_fixes(ax);
        if (ax == 3) {
            display.graphics_active = 0;
            // Mouse positions in text mode count 8 units per character: 80 columns give 640, and
            // 400 lines are 50 rows of 8.
            display_state.screen_h = 400; // the text screen in mouse coordinates
            display_state.screen_w = 640;
            display_state.line_bytes = 640;
            display_state.bytes_pp = 1;
        } else {
            display.graphics_active = 1;
            select_graphics_font(options.color256 && ax == bios_mode_13h);
            display.linear_layout = (options.color256 && !display.auto16) || display.packed16;
            if (options.index256 > 0 || options.index16 > 1) {
                banks.cur_bank = 0;
                // Bank 99 matches no current bank, so the next set_bank sees a change and programs
                // bank 0. In the other branch bank 0 counts as already selected.
                banks.last_bank = 99;
            } else {
                banks.last_bank = 0;
            }
            banks.planar = 0;
        }
    }
    // Graphics sizes are not set here, so display_state must already hold the new screen's width
    // and height for the range to fit.
    mouse_range();
    display.last_ax = ax;
    display.last_bx = bx;
    return 0;
}

void select_graphics_font(bool bios_font) {
    if (bios_font) {
        // Valid only after the mode set, when the BIOS has pointed vector 43h at the new mode's
        // characters and stored their height.
        display.font = dos_get_vector(0x43);
        display.char_height = pc::peek8(pc::linear(0x40, 0x85));
    } else {
        display.font = {};
        display.char_height = 16;
    }
}

void mouse_range() {
    if (!display.mouse_present || display.active_8514) return;
    pc::regs r;
    r.ax = 0x0007;
    r.cx = 0;
    // The limits are inclusive: a width of 640 gives 0 to 639.
    r.dx = uint16_t(display_state.screen_w - 1);
    pc::int86(0x33, r);
    // Cleared so that nothing the driver returned from the first call goes into the second.
    r = pc::regs{};
    r.ax = 0x0008;
    r.cx = 0;
    r.dx = uint16_t(display_state.screen_h - 1);
    pc::int86(0x33, r);
}

// The steps depend on each other: the block is needed for every call, the state size for the DOS
// allocation, and a successful open for initialising the state. Each failure goes through
// release_interface, which also gives the mouse its handler back.
int16_t ai_open(uint8_t mode) {
    mouse_to_idle();
    adapter.block = static_cast<uint8_t*>(get_memory(interface_block_bytes));
    if (!adapter.block || !find_interface()) {
        release_interface();
        return -8;
    }
    std::memset(adapter.block, 0, parameter_bytes);
    call_interface(ai::function_state_size);
    uint16_t size = le16(adapter.block + ai::state_size_block::bytes);
    // DOS allocates paragraphs of 16 bytes. A size of 1000 gives 62 + 1 = 63 paragraphs, 1008
    // bytes; the added one covers the remainder, and a size of 0 still asks for one.
    if (dos_allocate(uint16_t(size / 16 + 1), adapter.task_state) != 0) {
        // Zeroed so that release_interface does not free a block that was never obtained.
        adapter.task_state = 0;
        release_interface();
        return -8;
    }
    adapter.block[ai::open_block::flags] = 0;
    adapter.block[ai::open_block::mode] = mode;
    adapter.block[ai::open_block::status] = 0xFF; // an interface that does not answer refuses
    call_interface(ai::function_open);
    if (adapter.block[ai::open_block::status] != ai::open_done) {
        release_interface();
        return -8;
    }
    put_word(ai::init_state_block::segment, adapter.task_state);
    call_interface(ai::function_init_state);
    return 0;
}

void ai_close() {
    // The close call needs the parameter block and the task state, so it comes before their
    // release.
    if (adapter.block) call_interface(ai::function_close);
    release_interface();
    display.active_8514 = 0;
}

void ai_palette(const uint8_t* palette) {
    if (!adapter.block) return;
    uint8_t* entries = adapter.block + palette_entries_at;
    for (int i = 0; i < 256; ++i) {
        entries[i * 4 + 0] = palette[i * 3 + 0];
        // The interface wants red, blue, green and a zero byte: 10, 20, 30 is stored as 10, 30,
        // 20, 0.
        entries[i * 4 + 1] = palette[i * 3 + 2];
        entries[i * 4 + 2] = palette[i * 3 + 1];
        entries[i * 4 + 3] = 0;
    }
    put_word(ai::palette_block::first, 0);
    put_word(ai::palette_block::count, 256);
    put_word(ai::palette_block::entries_offset, pc::near_offset(entries));
    put_word(ai::palette_block::entries_segment, pc::program_data_segment);
    call_interface(ai::function_load_palette);
}

// Only the setup function tells a write from a read; the transfer call that follows is the same
// for both.
void ai_put_block(uint16_t x, uint16_t y, uint16_t width, uint16_t height, pc::far_ptr data) {
    block_transfer(ai::function_block_write, x, y, width, height, data);
}

void ai_get_block(uint16_t x, uint16_t y, uint16_t width, uint16_t height, pc::far_ptr data) {
    block_transfer(ai::function_block_read, x, y, width, height, data);
}

// Only forgets the record: no memory is freed and no mouse handler restored, so an open adapter
// needs ai_close first.
void reset_adapter() {
    adapter = interface_state{};
}
