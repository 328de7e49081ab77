#include "platform/memory.h"

#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <map>

namespace pc {

namespace {

// The array also spans A0000h-BFFFFh, but the access functions send that range to the aperture and
// leave these bytes alone.
std::array<uint8_t, memory_size> address_space;

// The pages of the address space written since the last clear (reset_memory): every way into
// its bytes records the pages it reaches, so that a clear zeroes only those.  The program's data
// segment is reached through pointers (near blocks, near_pointer) and counts as written always,
// once the first such pointer has been handed out.
constexpr uint32_t page_bits = 12;
constexpr uint32_t page_count = memory_size >> page_bits;
std::array<bool, page_count> written_pages{};
bool data_segment_reached = false;

void pages_written(uint32_t address, size_t count) {
    if (count == 0) return;
    uint32_t last = uint32_t(std::min<size_t>(address + count - 1, memory_size - 1));
    for (uint32_t page = address >> page_bits; page <= last >> page_bits; ++page)
        written_pages[page] = true;
}

uint8_t unmapped_read(uint32_t) {
    return 0xFF;
}
void unmapped_write(uint32_t, uint8_t) {}
// The read and write calls are used without a null test, so a card must supply both; only the
// block calls may be nullptr.
video_aperture aperture{unmapped_read, unmapped_write};
// reset_memory leaves this count alone, so it does not run backwards when the machine is started
// again.
uint64_t generation = 0;

// The mask works because memory_size is a power of two: FFFFh:0010h is linear 100000h and becomes
// 0.
constexpr uint32_t wrap(uint32_t address) {
    return address & (memory_size - 1);
}
constexpr bool is_video(uint32_t address) {
    return address >= video_base && address < video_end;
}

// ---- arena --------------------------------------------------------------------------------------
// A memory control block is one paragraph: 'M' (another follows) or 'Z' (last), the owner's PSP
// segment (0 = free), and the block's size in paragraphs, not counting the control block.

constexpr uint16_t owner_free = 0;
// Any owner other than 0 marks a block as used; find_block tests for nothing more.
constexpr uint16_t owner_program = 0x0008;

uint16_t arena_first = 0;

struct control_block {
    uint8_t kind;
    uint16_t owner;
    uint16_t size;
};

// Byte 0 is the kind, bytes 1-2 the owner and bytes 3-4 the size, low byte first. Even segment
// FFFFh starts at FFFF0h, so a damaged chain cannot lead this read outside the array.
control_block read_mcb(uint16_t segment) {
    uint32_t at = linear(segment, 0);
    return {address_space[at], uint16_t(address_space[at + 1] | address_space[at + 2] << 8),
            uint16_t(address_space[at + 3] | address_space[at + 4] << 8)};
}

void write_mcb(uint16_t segment, control_block block) {
    uint32_t at = linear(segment, 0);
    pages_written(at, 16);
    std::memset(&address_space[at], 0, 16);
    address_space[at] = block.kind;
    address_space[at + 1] = uint8_t(block.owner);
    address_space[at + 2] = uint8_t(block.owner >> 8);
    address_space[at + 3] = uint8_t(block.size);
    address_space[at + 4] = uint8_t(block.size >> 8);
}

// Any other kind byte means that something has written over the control block, and its size can no
// longer be followed.
bool chain_intact(control_block block) {
    return block.kind == 'M' || block.kind == 'Z';
}

// The 1 is the control block itself: from 2A00h with a size of 10h the next one is at 2A11h.
uint16_t next_mcb(uint16_t segment, control_block block) {
    return uint16_t(segment + 1 + block.size);
}

// Joins every run of free blocks into one, as DOS does before it searches.
bool coalesce() {
    for (uint16_t seg = arena_first;;) {
        control_block block = read_mcb(seg);
        if (!chain_intact(block)) return false;
        if (block.kind == 'Z') return true;
        uint16_t next = next_mcb(seg, block);
        control_block following = read_mcb(next);
        if (!chain_intact(following)) return false;
        // The absorbed control block becomes usable space, so free blocks of 10h and 20h join to
        // 31h paragraphs. Taking over the follower's kind keeps the 'Z' at the chain's end. The
        // loop then looks at the same segment again, so a longer run folds into its first block.
        if (block.owner == owner_free && following.owner == owner_free) {
            block.kind = following.kind;
            block.size = uint16_t(block.size + 1 + following.size);
            write_mcb(seg, block);
            continue;
        }
        seg = next;
    }
}

// Cuts `block` at `seg` down to `paragraphs`; the rest becomes a free block after it.
void split(uint16_t seg, control_block block, uint16_t paragraphs, uint16_t owner) {
    // The caller has checked that the block is large enough. Cutting 100h from 75FFh paragraphs at
    // 2A00h puts the rest at 2B01h with 75FFh - 100h - 1 = 74FEh. The rest inherits the old kind,
    // so a last block stays last, and the front part becomes 'M'. One spare paragraph gives a free
    // block of size 0; an exact fit keeps its kind and gets no rest.
    if (block.size > paragraphs) {
        uint16_t rest = next_mcb(seg, {block.kind, owner, paragraphs});
        write_mcb(rest, {block.kind, owner_free, uint16_t(block.size - paragraphs - 1)});
        block.kind = 'M';
    }
    write_mcb(seg, {block.kind, owner, paragraphs});
}

// The control block of the block at `segment`, when it is one of the chain's used blocks.
bool find_block(uint16_t segment, uint16_t& mcb) {
    // `segment` is what the program was given, one paragraph past the control block. A free block
    // does not match, so freeing the same block twice is answered with an error.
    for (uint16_t seg = arena_first;;) {
        control_block block = read_mcb(seg);
        if (!chain_intact(block)) return false;
        if (uint16_t(seg + 1) == segment && block.owner != owner_free) {
            mcb = seg;
            return true;
        }
        if (block.kind == 'Z') return false;
        seg = next_mcb(seg, block);
    }
}

// ---- near heap ----------------------------------------------------------------------------------
// The used blocks of the heap by DS offset, with their sizes; the bytes are in the address space.

constexpr uint32_t near_heap_start = near_scratch_offset + near_scratch_size;
// A DS offset one past the heap, kept in 32 bits because the full heap ends at 10000h.
uint32_t near_heap_end = near_heap_start + near_heap_limit;
// The map's order by offset is what lets for_each_gap find the free runs in one pass.
std::map<uint32_t, uint32_t> near_blocks;

uint8_t* data_segment() {
    data_segment_reached = true;
    return &address_space[linear(program_data_segment, 0)];
}

// Calls `gap(start, size)` for every free run of the heap, in address order.
template <typename Visit>
void for_each_gap(Visit gap) {
    // `at` is the end of the last used block. With blocks at 1000h (10h bytes) and 1020h (8 bytes)
    // the gaps are 1010h with 10h bytes, and 1028h up to the heap's end.
    uint32_t at = near_heap_start;
    for (auto [start, size] : near_blocks) {
        if (start > at) gap(at, start - at);
        at = start + size;
    }
    if (near_heap_end > at) gap(at, near_heap_end - at);
}

} // namespace

uint8_t peek8(uint32_t address) {
    address = wrap(address);
    return is_video(address) ? aperture.read(address) : address_space[address];
}

void poke8(uint32_t address, uint8_t value) {
    address = wrap(address);
    if (is_video(address)) {
        ++generation;
        aperture.write(address, value);
    } else if (address < video_base) {
        written_pages[address >> page_bits] = true;
        address_space[address] = value;
    }
    // Writes to ROM are lost, as on the PC.
}

// Each byte is routed and wrapped by itself: a word at FFFFFh takes its high byte from address 0,
// and one at 9FFFFh takes it from the video card.
uint16_t peek16(uint32_t address) {
    return uint16_t(peek8(address) | peek8(address + 1) << 8);
}

void poke16(uint32_t address, uint16_t value) {
    poke8(address, uint8_t(value));
    poke8(address + 1, uint8_t(value >> 8));
}

uint32_t peek32(uint32_t address) {
    return peek16(address) | uint32_t(peek16(address + 2)) << 16;
}

void poke32(uint32_t address, uint32_t value) {
    poke16(address, uint16_t(value));
    poke16(address + 2, uint16_t(value >> 16));
}

namespace {

// A run of bytes that does not wrap at 1 MB, split where it enters and leaves the video range:
// `plain(address, i, n)` for the bytes of conventional or ROM memory, `video(address, i, n)`
// for those of A0000h-BFFFFh (i: the index of the run's first byte within the block).
template <typename Plain, typename Video>
bool split_run(uint32_t address, size_t count, Plain plain, Video video) {
    // The first test keeps the subtraction from going below zero. On false nothing has been
    // visited, and the caller goes byte by byte through peek8 or poke8, which wrap.
    if (address >= memory_size || count > memory_size - address) return false;
    uint32_t end = address + uint32_t(count);
    // Clamping both video limits into the run makes the parts that do not occur empty. For 20h
    // bytes at 9FFF0h the limits are A0000h and A0010h: 10h plain bytes from index 0, then 10h
    // video bytes from index 10h. A run wholly in ROM has both limits at its start and goes to the
    // last call.
    uint32_t video_from = std::clamp(video_base, address, end);
    uint32_t video_to = std::clamp(video_end, address, end);
    if (video_from > address) plain(address, 0, video_from - address);
    if (video_to > video_from) video(video_from, video_from - address, video_to - video_from);
    if (end > video_to) plain(video_to, video_to - address, end - video_to);
    return true;
}

} // namespace

void read_block(uint32_t address, void* destination, size_t count) {
    auto* out = static_cast<uint8_t*>(destination);
    bool split = split_run(
        address, count,
        [out](uint32_t at, size_t i, size_t n) { std::memcpy(out + i, &address_space[at], n); },
        [out](uint32_t at, size_t i, size_t n) {
            if (aperture.read_block) {
                aperture.read_block(at, out + i, n);
                return;
            }
            for (size_t k = 0; k < n; ++k)
                out[i + k] = aperture.read(at + uint32_t(k));
        });
    if (split) return;
    for (size_t i = 0; i < count; ++i)
        out[i] = peek8(address + uint32_t(i));
}

void write_block(uint32_t address, const void* source, size_t count) {
    const auto* in = static_cast<const uint8_t*>(source);
    bool split = split_run(
        address, count,
        [in](uint32_t at, size_t i, size_t n) {
            // Writes to ROM are lost, as on the PC.
            if (at >= video_base) return;
            pages_written(at, n);
            std::memcpy(&address_space[at], in + i, n);
        },
        [in](uint32_t at, size_t i, size_t n) {
            ++generation;
            if (aperture.write_block) {
                aperture.write_block(at, in + i, n);
                return;
            }
            for (size_t k = 0; k < n; ++k)
                aperture.write(at + uint32_t(k), in[i + k]);
        });
    if (split) return;
    for (size_t i = 0; i < count; ++i)
        poke8(address + uint32_t(i), in[i]);
}

void fill_block(uint32_t address, uint8_t value, size_t count) {
    // The second condition is needed because memory_view also gives out ROM, which a fill must not
    // change.
    if (uint8_t* view = memory_view(address, count); view && address + count <= video_base) {
        std::memset(view, value, count);
        return;
    }
    // Through write_block, so that video memory takes the fill in blocks as well.
    uint8_t run[4096];
    // A fill of 10000 bytes goes out as 4096, 4096 and 1808. A piece that passes 1 MB still wraps,
    // through write_block's byte loop.
    std::memset(run, value, std::min(count, sizeof run));
    for (size_t done = 0; done < count; done += sizeof run)
        write_block(address + uint32_t(done), run, std::min(count - done, sizeof run));
}

uint64_t display_generation() {
    return generation;
}

void display_touched() {
    ++generation;
}

uint8_t* memory_view(uint32_t address, size_t count) {
    if (address > memory_size || count > memory_size - address) return nullptr;
    uint32_t end = address + uint32_t(count);
    bool touches_video = address < video_end && end > video_base;
    if (touches_video) return nullptr;
    // The caller may write through the view.
    pages_written(address, count);
    return &address_space[address];
}

void set_video_aperture(video_aperture a) {
    aperture = a;
}

// `end` must lie above `first`. The one block is free and last, and its size leaves out its own
// control block.
void arena_reset(uint16_t first, uint16_t end) {
    arena_first = first;
    write_mcb(first, {'Z', owner_free, uint16_t(end - first - 1)});
}

// First fit from the bottom of the arena. Once coalesce has succeeded the whole chain is intact,
// so the walk needs no check of its own. A request for FFFFh paragraphs is larger than the arena
// and so serves to ask for the largest free block.
arena_answer arena_allocate(uint16_t paragraphs) {
    if (!coalesce()) return {dos_error_arena_damaged, 0, 0};
    uint16_t largest = 0;
    for (uint16_t seg = arena_first;;) {
        control_block block = read_mcb(seg);
        if (block.owner == owner_free) {
            if (block.size >= paragraphs) {
                split(seg, block, paragraphs, owner_program);
                return {0, uint16_t(seg + 1), 0};
            }
            if (block.size > largest) largest = block.size;
        }
        if (block.kind == 'Z') break;
        seg = next_mcb(seg, block);
    }
    return {dos_error_no_memory, 0, largest};
}

arena_answer arena_free(uint16_t segment) {
    uint16_t mcb = 0;
    if (!find_block(segment, mcb)) return {dos_error_bad_block, 0, 0};
    control_block block = read_mcb(mcb);
    // Neighbouring free blocks are not joined here; that waits for the next call that runs
    // coalesce.
    block.owner = owner_free;
    write_mcb(mcb, block);
    return {0, segment, 0};
}

arena_answer arena_resize(uint16_t segment, uint16_t paragraphs) {
    uint16_t mcb = 0;
    if (!find_block(segment, mcb)) return {dos_error_bad_block, 0, 0};
    // `mcb` stays valid across this call, because only free blocks are joined and used ones keep
    // their place.
    if (!coalesce()) return {dos_error_arena_damaged, 0, 0};
    control_block block = read_mcb(mcb);
    uint16_t available = block.size;
    if (block.kind == 'M') {
        uint16_t next = next_mcb(mcb, block);
        control_block following = read_mcb(next);
        // A free follower counts with its control block: 100h paragraphs before a free 50h can
        // grow to 151h. After coalesce there is at most one such follower. It is counted for
        // shrinking too, so the paragraphs given up and the old free block come out of split as
        // one.
        if (following.owner == owner_free) {
            available = uint16_t(available + 1 + following.size);
            block.kind = following.kind;
        }
    }
    // The block itself has not been written yet, so a refused request leaves its size and owner as
    // they were.
    if (paragraphs > available) return {dos_error_no_memory, 0, available};
    split(mcb, {block.kind, block.owner, available}, paragraphs, block.owner);
    return {0, segment, 0};
}

uint16_t arena_largest_free() {
    // The result can be ignored: the walk below tests each control block and answers 0 for a
    // damaged chain.
    coalesce();
    uint16_t largest = 0;
    for (uint16_t seg = arena_first;;) {
        control_block block = read_mcb(seg);
        if (!chain_intact(block)) return 0;
        if (block.owner == owner_free && block.size > largest) largest = block.size;
        if (block.kind == 'Z') return largest;
        seg = next_mcb(seg, block);
    }
}

// Forgets the blocks but leaves their bytes alone. Pointers handed out earlier no longer belong to
// a block.
void near_heap_reset(size_t capacity) {
    near_heap_end =
        near_heap_start + uint32_t(capacity < near_heap_limit ? capacity : near_heap_limit);
    near_blocks.clear();
}

void* near_alloc(size_t bytes) {
    // A block of size 0 would take no room, and the next request could be given the same offset.
    if (bytes == 0) bytes = 1;
    uint32_t found = 0;
    bool fits = false;
    // The visit cannot be stopped early, so `fits` holds on to the first gap, the one at the
    // lowest offset.
    for_each_gap([&](uint32_t start, uint32_t size) {
        if (!fits && size >= bytes) {
            found = start;
            fits = true;
        }
    });
    if (!fits) return nullptr;
    near_blocks[found] = uint32_t(bytes);
    return data_segment() + found;
}

// The pointer must be the one near_alloc returned. An offset that starts no block, such as one
// inside a block, erases nothing.
void near_free(void* block) {
    if (!block) return;
    near_blocks.erase(uint32_t(static_cast<uint8_t*>(block) - data_segment()));
}

// The largest single gap counts, not the sum of all of them, since a block needs one unbroken run.
size_t near_heap_available() {
    uint32_t largest = 0;
    for_each_gap([&](uint32_t, uint32_t size) { largest = size > largest ? size : largest; });
    return largest;
}

uint16_t near_offset(const void* pointer) {
    return uint16_t(static_cast<const uint8_t*>(pointer) - data_segment());
}

// Any 16-bit offset stays within the segment's 64 KB, 1A000h to 29FFFh. The address is fixed, so
// the pointer does not move during a run.
uint8_t* near_pointer(uint16_t offset) {
    return data_segment() + offset;
}

void reset_memory() {
    if (data_segment_reached) pages_written(linear(program_data_segment, 0), 0x10000);
    for (uint32_t page = 0; page < page_count; ++page)
        if (written_pages[page]) std::memset(&address_space[page << page_bits], 0, 1u << page_bits);
    written_pages.fill(false);
    aperture = {unmapped_read, unmapped_write};
    arena_first = 0;
    near_heap_reset(near_heap_limit);
}

#if defined(__SANITIZE_ADDRESS__)
#define ZELK_HEAP_STORAGE 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZELK_HEAP_STORAGE 1
#endif
#endif

#ifdef ZELK_HEAP_STORAGE

void* zeroed_storage(size_t bytes) {
    return std::calloc(std::max<size_t>(bytes, 1), 1);
}

void free_zeroed_storage(void* storage, size_t) {
    std::free(storage);
}

#else

namespace {

constexpr size_t huge_page = size_t(2) << 20;

// The mapped length of storage of `bytes` bytes: whole huge pages from a megabyte on.
size_t mapped_length(size_t bytes) {
    size_t unit = bytes >= huge_page / 2 ? huge_page : 4096;
    return (std::max<size_t>(bytes, 1) + unit - 1) / unit * unit;
}

} // namespace

void* zeroed_storage(size_t bytes) {
    size_t length = mapped_length(bytes);
    if (length < bytes) return nullptr;
    if (length < huge_page) {
        void* p = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        return p == MAP_FAILED ? nullptr : p;
    }
    // A huge page more than asked for, so that a huge-page boundary lies inside; the parts before
    // it and after the storage go back at once.
    if (length > SIZE_MAX - huge_page) return nullptr;
    void* mapped = mmap(nullptr, length + huge_page, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    auto start = reinterpret_cast<uintptr_t>(mapped);
    uintptr_t aligned = (start + huge_page - 1) & ~(huge_page - 1);
    if (aligned > start) munmap(mapped, aligned - start);
    size_t after = start + length + huge_page - (aligned + length);
    if (after) munmap(reinterpret_cast<void*>(aligned + length), after);
    auto* storage = reinterpret_cast<void*>(aligned);
    madvise(storage, length, MADV_HUGEPAGE); // a hint: without huge pages, 4 KB pages serve
    return storage;
}

void free_zeroed_storage(void* storage, size_t bytes) {
    if (storage) munmap(storage, mapped_length(bytes));
}

#endif

} // namespace pc
