#include "platform/adapter_8514.h"

#include "platform/interrupts.h"
#include "platform/memory.h"

#include <algorithm>
#include <cstring>

namespace pc::adapter_8514 {

namespace {

// The interface's entry table sits in the adapter's ROM window.
constexpr far_ptr entry_table{0xD800, 0x0000};

struct display_mode {
    uint8_t number;
    int width, height;
};

constexpr display_mode display_modes[] = {
    {0, 1024, 768},
    {1, 640, 480},
};

// With this bit the open leaves the frame's pixels as they are; any other bit set is refused.
constexpr uint8_t keep_frame_flag = 0x40;

// The rectangle of the last block set-up and how far the transfers have come through it.
struct block_transfer {
    bool active = false;
    bool writing = false; // memory to frame (15h), else frame to memory (17h)
    // x and y may be negative or beyond the screen; transfer clips each row.
    int x = 0, y = 0, width = 0, height = 0;
    uint32_t done = 0; // pixels passed
};

struct adapter_state {
    bool open = false;
    bool task_ready = false; // 30h has initialised the task state since the open
    int width = frame_width, height = frame_height;
    block_transfer block;
    zeroed_bytes frame;
    std::array<uint8_t, 768> palette{};
};

adapter_state& adapter() {
    static adapter_state a;
    return a;
}

// Whether the frame has been written since it was last cleared: a clear of a frame that is
// still clear is left out.
bool frame_written = true;

void clear_frame() {
    adapter_state& a = adapter();
    if (frame_written) std::memset(a.frame.data(), 0, a.frame.size());
    frame_written = false;
}

uint32_t field_address(far_ptr block, uint16_t field) {
    // The offset wraps within its segment, as it does for real-mode addressing.
    return linear(block.segment, uint16_t(block.offset + field));
}
uint8_t byte_field(far_ptr block, uint16_t field) {
    return peek8(field_address(block, field));
}
uint16_t word_field(far_ptr block, uint16_t field) {
    return peek16(field_address(block, field));
}
far_ptr far_field(far_ptr block, uint16_t offset_field, uint16_t segment_field) {
    // The block's fields are named offset first, while far_ptr takes the segment first.
    return {word_field(block, segment_field), word_field(block, offset_field)};
}

bool ready() {
    return adapter().open && adapter().task_ready;
}

// 08h open: flags, mode; status returned.
void open(far_ptr block) {
    adapter_state& a = adapter();
    uint8_t flags = byte_field(block, open_block::flags);
    uint8_t mode = byte_field(block, open_block::mode);
    const display_mode* chosen = nullptr;
    for (const display_mode& m : display_modes)
        if (m.number == mode) chosen = &m;
    uint8_t status = open_done;
    if (!chosen)
        status = open_bad_mode;
    else if (flags & ~keep_frame_flag)
        status = open_bad_flags;
    poke8(field_address(block, open_block::status), status);
    if (status != open_done) return;
    a.open = true;
    a.task_ready = false;
    a.block = {};
    a.width = chosen->width;
    a.height = chosen->height;
    if (!(flags & keep_frame_flag)) clear_frame();
}

// 22h close.
void close(far_ptr) {
    adapter_state& a = adapter();
    if (!a.open) return;
    // Frame, palette and size outlast the close.
    a.open = false;
    a.task_ready = false;
    a.block = {};
}

// 1Fh task-state size.
void state_size(far_ptr block) {
    poke16(field_address(block, state_size_block::bytes), task_state_bytes);
}

// 30h initialise the task state: it must lie in conventional memory.
void init_state(far_ptr block) {
    adapter_state& a = adapter();
    uint16_t segment = word_field(block, init_state_block::segment);
    uint32_t start = linear(segment, 0);
    // The whole state area must end below video memory. A refused call leaves task_ready as it
    // was.
    if (!a.open || segment == 0 || start + task_state_bytes > video_base) return;
    fill_block(start, 0, task_state_bytes);
    a.task_ready = true;
}

// 13h load palette: first index, count, entries red, blue, green, 0.
void load_palette(far_ptr block) {
    if (!ready()) return;
    uint32_t first = word_field(block, palette_block::first);
    uint32_t count = word_field(block, palette_block::count);
    far_ptr entries =
        far_field(block, palette_block::entries_offset, palette_block::entries_segment);
    uint32_t source = linear(entries.segment, entries.offset);
    // These tests come first because the subtractions in the next line would wrap otherwise.
    if (first >= 256 || source >= memory_size) return;
    // Cut to the palette's end and to the whole entries left in memory: first 250 with count 20
    // loads 6 entries.
    count = std::min({count, 256 - first, (memory_size - source) / 4});
    std::array<uint8_t, 768>& palette = adapter().palette;
    for (uint32_t i = 0; i < count; ++i, source += 4) {
        uint8_t* entry = &palette[(first + i) * 3];
        entry[0] = peek8(source);
        // Green and blue change places here, because the entries hold blue second and the palette
        // is kept as red, green, blue.
        entry[1] = peek8(source + 2);
        entry[2] = peek8(source + 1);
    }
}

void set_up_block(far_ptr block, bool writing) {
    adapter_state& a = adapter();
    // Even a refused set-up drops the earlier rectangle, so a following transfer cannot continue
    // the wrong one.
    a.block = {};
    if (!ready()) return;
    uint16_t width = word_field(block, block_setup::width);
    uint16_t height = word_field(block, block_setup::height);
    if (word_field(block, block_setup::bits_per_pixel) != 8 || width == 0 || height == 0) return;
    a.block = {true,
               writing,
               int16_t(word_field(block, block_setup::x)),
               int16_t(word_field(block, block_setup::y)),
               width,
               height,
               0};
}

// 15h block write set-up: 8 bits per pixel, width, height, x, y.
void block_write(far_ptr block) {
    set_up_block(block, true);
}

// 17h block read set-up: the same parameters.
void block_read(far_ptr block) {
    set_up_block(block, false);
}

// 18h transfer: far address and byte count, continuing the rectangle of the set-up.
void transfer(far_ptr block) {
    adapter_state& a = adapter();
    block_transfer& b = a.block;
    if (!ready() || !b.active) return;
    far_ptr data = far_field(block, transfer_block::data_offset, transfer_block::data_segment);
    uint32_t address = linear(data.segment, data.offset);
    if (address >= memory_size) return;
    uint32_t total = uint32_t(b.width) * uint32_t(b.height);
    uint32_t bytes = std::min({uint32_t(word_field(block, transfer_block::bytes)), total - b.done,
                               memory_size - address});
    while (bytes > 0) {
        int row = int(b.done / uint32_t(b.width));
        int column = int(b.done % uint32_t(b.width));
        uint32_t run = std::min(bytes, uint32_t(b.width - column));
        int fy = b.y + row, fx = b.x + column;
        int left = std::max(fx, 0), right = std::min(fx + int(run), a.width);
        if (fy >= 0 && fy < a.height && left < right) {
            uint8_t* pixels = &a.frame[size_t(fy) * frame_width + size_t(left)];
            uint32_t at = address + uint32_t(left - fx);
            frame_written = frame_written || b.writing;
            if (b.writing)
                read_block(at, pixels, size_t(right - left));
            else
                write_block(at, pixels, size_t(right - left));
        }
        address += run;
        b.done += run;
        bytes -= run;
    }
    if (b.done == total) b.active = false;
}

struct interface_function {
    uint8_t number;
    void (*run)(far_ptr block);
};

constexpr interface_function interface_functions[] = {
    {function_open, open},
    {function_load_palette, load_palette},
    {function_block_write, block_write},
    {function_block_read, block_read},
    {function_transfer, transfer},
    {function_state_size, state_size},
    {function_close, close},
    {function_init_state, init_state},
};

// Int 7Fh AX=0105h: CX:DX = the entry table, carry clear; carry set for anything else.
void int7f(regs& r) {
    if (r.ax != interface_query) {
        r.set_carry(true);
        return;
    }
    r.cx = entry_table.segment;
    r.dx = entry_table.offset;
    r.set_carry(false);
}

void write_entry_table() {
    uint8_t* table = memory_view(linear(entry_table.segment, entry_table.offset), entry_count * 4);
    // Functions without a routine keep an entry of 0000:0000.
    std::fill(table, table + entry_count * 4, 0);
    for (const interface_function& f : interface_functions) {
        // The routine pointer is copied into the handler, which hands it the parameter block at
        // ES:BX.
        far_ptr entry = install_routine([run = f.run](regs& r) {
            display_touched();
            run({r.es, r.bx});
        });
        // Each slot is a far pointer, offset before segment and low byte first; function 08h sits
        // at byte 32.
        uint8_t* slot = table + f.number * 4;
        slot[0] = uint8_t(entry.offset);
        slot[1] = uint8_t(entry.offset >> 8);
        slot[2] = uint8_t(entry.segment);
        slot[3] = uint8_t(entry.segment >> 8);
    }
}

} // namespace

void reset(bool present) {
    // The frame's storage is kept and cleared: a machine started again (every test, every fuzz
    // input) does not allocate and fault in a megabyte anew.
    adapter_state& a = adapter();
    zeroed_bytes frame = std::move(a.frame);
    a = adapter_state{};
    size_t pixels = size_t(frame_width) * frame_height;
    if (frame.size() != pixels) {
        frame = zeroed_bytes(pixels);
        frame_written = false; // new storage is zero
    }
    a.frame = std::move(frame);
    clear_frame();
    if (!present) {
        set_vector(0x7F, {});
        return;
    }
    write_entry_table();
    set_vector(0x7F, install_routine(int7f));
}

bool is_open() {
    return adapter().open;
}
const zeroed_bytes& frame() {
    return adapter().frame;
}
int display_width() {
    return adapter().width;
}
int display_height() {
    return adapter().height;
}
const std::array<uint8_t, 768>& palette() {
    return adapter().palette;
}

kept_state keep() {
    const adapter_state& a = adapter();
    return {a.open, a.task_ready, a.width, a.height, {a.frame.begin(), a.frame.end()}, a.palette};
}

void put_back(const kept_state& kept) {
    adapter_state& a = adapter();
    a.block = {};
    a.open = kept.open;
    a.task_ready = kept.open && kept.task_ready;
    for (const display_mode& m : display_modes)
        if (m.width == kept.width && m.height == kept.height) {
            a.width = m.width;
            a.height = m.height;
        }
    if (kept.frame.size() == a.frame.size()) {
        std::copy(kept.frame.begin(), kept.frame.end(), a.frame.begin());
        frame_written = true;
    }
    a.palette = kept.palette;
}

} // namespace pc::adapter_8514
