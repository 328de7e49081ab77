// The 1 MB real-mode address space of the stand-in PC.
//
// Conventional memory (00000h-9FFFFh) is plain bytes: the interrupt vector table, the BIOS data
// area, DOS and the program, and the DOS memory arena that int 21h 48h/49h/4Ah hands out in
// paragraph blocks.  A0000h-BFFFFh is decoded by the video card (see set_video_aperture).
// C0000h-FFFFFh is ROM: the video BIOS bytes at C000h and the routine stubs of the BIOS.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

namespace pc {

constexpr uint32_t memory_size = 0x100000;
constexpr uint32_t video_base = 0xA0000;
constexpr uint32_t video_end = 0xC0000;

constexpr uint32_t linear(uint16_t segment, uint16_t offset) {
    return (uint32_t(segment) << 4) + offset;
}

// Byte and word access anywhere in the address space; addresses wrap at 1 MB as on an 8086.
// Accesses to A0000h-BFFFFh go to the video card.
uint8_t peek8(uint32_t address);
void poke8(uint32_t address, uint8_t value);
uint16_t peek16(uint32_t address);
void poke16(uint32_t address, uint16_t value);
uint32_t peek32(uint32_t address);
void poke32(uint32_t address, uint32_t value);
void read_block(uint32_t address, void* destination, size_t count);
void write_block(uint32_t address, const void* source, size_t count);
void fill_block(uint32_t address, uint8_t value, size_t count);

// Direct view of conventional or ROM memory (never the video range); nullptr when the range
// [address, address + count) leaves the address space or touches A0000h-BFFFFh.
// A count that goes up whenever what the display shows may have changed: at every write into
// the video window (A0000h-BFFFFh), every port write and every call of the video BIOS or the
// 8514/A interface.  A front end redraws only when it has moved.
uint64_t display_generation();
void display_touched();

uint8_t* memory_view(uint32_t address, size_t count);

// The video card decodes A0000h-BFFFFh through these calls.  The block calls take runs of
// bytes that lie wholly inside A0000h-BFFFFh, as read_block and write_block hand them on; a card
// without them (nullptr) sees such a run byte by byte.
struct video_aperture {
    uint8_t (*read)(uint32_t address);
    void (*write)(uint32_t address, uint8_t value);
    void (*read_block)(uint32_t address, uint8_t* destination, size_t count) = nullptr;
    void (*write_block)(uint32_t address, const uint8_t* source, size_t count) = nullptr;
};
void set_video_aperture(video_aperture aperture);

// ---- DOS memory arena: memory control blocks ('M'/'Z', owner, size) in real bytes -------------

// DOS error codes of the arena functions.
constexpr uint16_t dos_error_arena_damaged = 7;
constexpr uint16_t dos_error_no_memory = 8;
constexpr uint16_t dos_error_bad_block = 9;

struct arena_answer {
    uint16_t error;   // 0 on success
    uint16_t segment; // the block's first paragraph (after its control block) on success
    uint16_t largest; // on error 8: the largest block that could be had, in paragraphs
};

// Builds an empty arena with its first control block at `first` and its end before `end`
// (both segments).
void arena_reset(uint16_t first, uint16_t end);
arena_answer arena_allocate(uint16_t paragraphs);
arena_answer arena_free(uint16_t segment);
arena_answer arena_resize(uint16_t segment, uint16_t paragraphs);
uint16_t arena_largest_free();

// ---- The program's data segment and near heap --------------------------------------------------
// The 16-bit model's data segment (DS) is 64 KB of conventional memory below the DOS arena.  Its
// first 4 KB are the program's scratch area (texts and records handed to DOS and the BIOS); the
// rest is the near heap, so every near block has a DS offset that DOS calls can be given.

constexpr uint16_t program_data_segment = 0x1A00;
constexpr uint16_t near_scratch_offset = 0x0000;
constexpr size_t near_scratch_size = 0x1000;
constexpr size_t near_heap_limit = 0x10000 - near_scratch_size;

// Empties the near heap and lets it hold at most `capacity` bytes (at most near_heap_limit).
void near_heap_reset(size_t capacity);
void* near_alloc(size_t bytes); // nullptr when no free run of the heap holds the block
void near_free(void* block);    // ignores nullptr
size_t near_heap_available();   // the largest block near_alloc would give now
// The DS offset of a byte of the data segment, and the byte at a DS offset.
uint16_t near_offset(const void* pointer);
uint8_t* near_pointer(uint16_t offset);

// Zeroed storage of `bytes` bytes straight from the system (nullptr when it has none), and its
// release.  A megabyte or more is mapped where the system may back it with huge pages, so that a
// board's memory written over costs the host a few page faults, not one for every 4 KB.  The
// sanitizer build takes the storage from the heap, where its edges are watched.
void* zeroed_storage(size_t bytes);
void free_zeroed_storage(void* storage, size_t bytes);

// Storage for the large memories of the boards (video memory, the 8514/A frame) that costs
// nothing until it is used: it comes zeroed from the system, whose pages are mapped only when
// first touched, and a vector's new elements are left as the storage has them.  So a vector of
// these starts as all zeros; it must only grow into new storage (built at its size, or grown
// past its capacity), never back into storage that a shrink left.
template <typename T>
struct zeroed_allocator {
    using value_type = T;
    zeroed_allocator() = default;
    template <typename U>
    zeroed_allocator(const zeroed_allocator<U>&) {}
    T* allocate(size_t n) {
        if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
        if (void* p = zeroed_storage(n * sizeof(T))) return static_cast<T*>(p);
        throw std::bad_alloc();
    }
    void deallocate(T* p, size_t n) { free_zeroed_storage(p, n * sizeof(T)); }
    template <typename U>
    void construct(U*) {} // zero already
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
    bool operator==(const zeroed_allocator&) const = default;
};
using zeroed_bytes = std::vector<uint8_t, zeroed_allocator<uint8_t>>;

// Clears the whole address space and the near heap.  Only the pages written since the last
// clear are zeroed: the others are zero still.
void reset_memory();

} // namespace pc
