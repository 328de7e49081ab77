// The VGA core's memory: the decoding of A0000h-BFFFFh into planar or chain-4 video memory, the
// latches and write modes, the block transfers, and the card record with its reset (the register
// ports are ports.cpp).
#include "platform/vga/vga.h"

#include "platform/memory.h"
#include "platform/vga/ports.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace pc::vga {

namespace {

// Register indexes the core itself decodes.
constexpr uint8_t seq_map_mask = 0x02;
constexpr uint8_t gc_set_reset = 0x00;
constexpr uint8_t gc_enable_set_reset = 0x01;
constexpr uint8_t gc_colour_compare = 0x02;
constexpr uint8_t gc_data_rotate = 0x03;
constexpr uint8_t gc_read_map = 0x04;
constexpr uint8_t gc_mode = 0x05;
constexpr uint8_t gc_miscellaneous = 0x06;
constexpr uint8_t gc_colour_dont_care = 0x07;
constexpr uint8_t gc_bit_mask = 0x08;

constexpr uint8_t misc_ram_enable = 0x02;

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
// planes of `lanes`.  Over video memory still clear (`over_clear`) the other planes are zero and
// the plane bytes are only stored: a first touch of storage that is only written costs the host
// one page fault where a read and a write cost two.
template <bool over_clear>
__attribute__((no_sanitize("undefined"))) void
sequential_run(uint8_t* vram, uint32_t first, const uint8_t* in, size_t count, uint32_t lanes) {
    uint8_t* words = vram + size_t(first) * 4;
    for (size_t i = 0; i < count; ++i) {
        uint32_t kept = over_clear ? 0 : plane_word(words + i * 4) & ~lanes;
        store_plane_word(words + i * 4, kept | (every_plane(in[i]) & lanes));
    }
}

// Odd/even pairs from the even plane byte `first` on, each pair in plane byte first + 2k and
// leaving the odd plane byte first + 2k + 1 (both inside the planes) as it is: the even CPU byte
// goes to planes 0 and 2, the odd one to 1 and 3, of the planes of `lanes`.  The two plane bytes
// of a pair are one 64-bit word.  `over_clear` as for sequential_run.
template <bool over_clear>
__attribute__((no_sanitize("undefined"))) void
odd_even_run(uint8_t* vram, uint32_t first, const uint8_t* in, size_t pairs, uint32_t lanes) {
    uint8_t* groups = vram + size_t(first) * 4;
    uint64_t keep = ~uint64_t(lanes);
    for (size_t k = 0; k < pairs; ++k) {
        uint64_t group = 0;
        if (!over_clear) std::memcpy(&group, __builtin_assume_aligned(groups + k * 8, 8), 8);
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
template <bool over_clear>
void odd_even_write(uint32_t address, const uint8_t* in, size_t count, uint8_t planes,
                    uint32_t size) {
    uint8_t* vram = device_card().vram.data();
    uint32_t group = (address & ~1u) % size;
    auto step = [size](uint32_t g, size_t pairs) {
        return uint32_t((g + uint64_t(pairs) * 2) % size);
    };
    uint32_t even = plane_lanes(planes & 0x05), odd = plane_lanes(planes & 0x0A);
    if (address & 1) {
        sequential_run<over_clear>(vram, group, in, 1, odd);
        group = step(group, 1);
        ++in;
        --count;
    }
    while (count >= 2) {
        // The pairs whose two plane bytes lie before the planes wrap.
        size_t pairs = std::min<size_t>(count / 2, (size - group) / 2);
        if (pairs == 0) {
            // The last plane byte of planes of an odd size: a pair without the odd plane byte.
            sequential_run<over_clear>(vram, group, in, 1, even);
            sequential_run<over_clear>(vram, group, in + 1, 1, odd);
            pairs = 1;
        } else {
            odd_even_run<over_clear>(vram, group, in, pairs, plane_lanes(planes));
        }
        group = step(group, pairs);
        in += pairs * 2;
        count -= pairs * 2;
    }
    if (count) sequential_run<over_clear>(vram, group, in, 1, even);
}

// Chain-4 with every plane enabled: the CPU bytes from `address` on are video memory's bytes.
void packed_write(uint32_t address, const uint8_t* in, size_t count) {
    card_state& c = device_card();
    uint32_t total = plane_size() * 4;
    for (uint32_t a = address % total; count > 0; a = 0) {
        size_t n = std::min<size_t>(count, total - a);
        video_memory_written(a, n);
        std::copy_n(in, n, c.vram.data() + a);
        in += n;
        count -= n;
    }
}

// Plane bytes in write mode 0 with nothing but the CPU byte reaching the planes of `planes`.
// `over_clear` as for sequential_run.
template <bool over_clear>
void planar_write(uint32_t address, const uint8_t* in, size_t count, uint8_t planes) {
    card_state& c = device_card();
    uint32_t size = plane_size();
    planes_written(address, count, size);
    if (!(c.seq[seq_memory_mode] & 0x04)) {
        odd_even_write<over_clear>(address, in, count, planes, size);
        return;
    }
    for (uint32_t a = address % size; count > 0; a = 0) {
        size_t n = std::min<size_t>(count, size - a);
        sequential_run<over_clear>(c.vram.data(), a, in, n, plane_lanes(planes));
        in += n;
        count -= n;
    }
}

bool all_zero(const uint8_t* bytes, size_t count) {
    return count == 0 || (bytes[0] == 0 && std::memcmp(bytes, bytes + 1, count - 1) == 0);
}

// A run of CPU bytes for the block paths above, which put each CPU byte into video memory as it
// is: `units` CPU addresses fill video memory once (then they wrap), `per_page` of them a page.
// Zero bytes stored into a page still clear leave it as it is, so the parts of the run that are
// all zero and fall in such a page are passed over, and the page stays clear: a clear need not
// zero it, nor the host give it storage.  The rest goes to write(address, bytes, count, clear)
// in runs whose pages are all clear or all written.  A run that wraps (it would come back to a
// page whose state it had already taken) goes to `write` whole, as written.
template <typename Write>
void write_unless_clear(uint32_t address, const uint8_t* in, size_t count, uint32_t units,
                        uint32_t per_page, Write write) {
    size_t pages = pages_of(device_card().vram.size());
    if (all_pages_written || written_pages.size() != pages || units != pages * per_page ||
        count > units) {
        write(address, in, count, false);
        return;
    }
    size_t from = 0;         // the first byte neither written nor passed over
    bool from_clear = false; // whether the pages from there on are clear
    auto write_to = [&](size_t to) {
        if (to > from) write(uint32_t(address + from), in + from, to - from, from_clear);
    };
    for (size_t done = 0; done < count;) {
        uint32_t at = uint32_t((address + done) % units);
        size_t n = std::min<size_t>(count - done, per_page - at % per_page);
        bool clear = !written_pages[at / per_page];
        if (clear && all_zero(in + done, n)) {
            write_to(done);
            from = done + n;
        } else if (clear != from_clear) {
            write_to(done);
            from = done;
            from_clear = clear;
        }
        done += n;
    }
    write_to(count);
}

void write_piece(uint32_t address, const uint8_t* in, size_t count) {
    card_state& c = device_card();
    block_target t = block_start(address, count, c.write_base);
    if (!t.mapped) return; // lost, as single writes are
    uint8_t planes = c.seq[seq_map_mask] & 0x0F;
    uint32_t size = plane_size();
    if (t.direct && chain4() && planes == 0x0F) {
        write_unless_clear(
            t.address, in, count, size * 4, page_size,
            [](uint32_t a, const uint8_t* bytes, size_t n, bool) { packed_write(a, bytes, n); });
        return;
    }
    if (t.direct && !chain4() && plain_planar_write(planes)) {
        write_unless_clear(t.address, in, count, size, page_size / 4,
                           [planes](uint32_t a, const uint8_t* bytes, size_t n, bool clear) {
                               if (clear)
                                   planar_write<true>(a, bytes, n, planes);
                               else
                                   planar_write<false>(a, bytes, n, planes);
                           });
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
