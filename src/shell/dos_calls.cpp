/*
 * Turns ordinary C++ arguments into register sets for DOS and BIOS interrupts, and the registers
 * that come back into plain results. DOS takes segment and offset pairs, so strings are first
 * copied into fixed slots of the data segment's scratch area, while data buffers are passed by
 * address, which far_of works out from a host pointer. Failure is read from the carry flag after
 * `call`. The slots are shared between functions, so their contents hold only until the next
 * function that uses the same slot. Searches also point the DTA at the scratch area and leave it
 * there.
 */
#include "shell/dos_calls.h"

#include "platform/clock.h"
#include "platform/memory.h"

#include <cstring>

namespace {

constexpr uint16_t ds = pc::program_data_segment;

// The scratch area of the data segment: two names and a text for DOS, and the program's DTA
// while a search runs elsewhere.
constexpr uint16_t first_name = pc::near_scratch_offset;
// The slots lie 256 bytes apart and must not overlap: rename_file needs both name slots filled at
// once, and run_program uses the first name, print and directory slots together.
constexpr uint16_t second_name = first_name + 0x100;
constexpr uint16_t print_text = second_name + 0x100;
constexpr uint16_t directory_text = print_text + 0x100;
constexpr uint16_t search_area = directory_text + 0x100;
constexpr uint16_t scratch_text_size = 0x100;

// Copies at most 255 characters and always adds the NUL, so a 300-character text is cut to 255
// rather than running into the next slot. The returned offset is relative to `ds`.
uint16_t place_text(uint16_t offset, const char* text) {
    size_t n = std::strlen(text);
    if (n >= scratch_text_size) n = scratch_text_size - 1;
    std::memcpy(pc::near_pointer(offset), text, n);
    pc::near_pointer(offset)[n] = 0;
    return offset;
}

// The registers are taken by value, so the caller's set changes only where it assigns the result
// back.
pc::regs call(pc::regs r) {
    pc::int86(0x21, r);
    return r;
}

pc::regs with_name(uint8_t function, const char* name) {
    pc::regs r;
    r.set_ah(function);
    r.ds = ds;
    r.dx = place_text(first_name, name);
    return r;
}

// Read (3Fh) or write (40h) through a handle: the bytes moved, or -1.
int32_t transfer(uint8_t function, uint16_t handle, pc::far_ptr buffer, uint16_t count) {
    pc::regs r;
    r.set_ah(function);
    r.bx = handle;
    r.cx = count;
    r.ds = buffer.segment;
    r.dx = buffer.offset;
    r = call(r);
    // The count is widened to 32 bits so that a transfer of 40000 bytes stays positive and cannot
    // be mistaken for -1. A short count without carry is no error here; callers such as read_state
    // compare it with what they asked for.
    return r.carry() ? -1 : r.ax;
}

} // namespace

namespace {

// The host address of the stand-in PC's first byte: the data segment lies in one run with the
// rest of conventional memory.
const uint8_t* memory_start() {
    return pc::near_pointer(0) - pc::linear(pc::program_data_segment, 0);
}

} // namespace

bool dos_reaches(const void* block, size_t count) {
    const uint8_t* base = memory_start();
    const auto* p = static_cast<const uint8_t*>(block);
    // The order of the tests matters: `count` is checked against the limit before it is
    // subtracted, since the unsigned difference would otherwise wrap to a huge value and let the
    // block pass.
    return p >= base && count <= pc::video_base && size_t(p - base) <= pc::video_base - count;
}

pc::far_ptr far_of(const void* near_pointer) {
    const uint8_t* base = pc::near_pointer(0);
    const auto* p = static_cast<const uint8_t*>(near_pointer);
    // Near blocks keep the program's own data segment, so their offset equals their place in it.
    if (p >= base && p < base + 0x10000) return {ds, uint16_t(p - base)};
    if (!dos_reaches(p, 1)) throw pc::machine_fault{"far_of: not in conventional memory"};
    auto address = uint32_t(p - memory_start());
    // The linear address is split into paragraph and remainder: 0x12345 becomes segment 0x1234,
    // offset 5. The small offset leaves nearly 64 KB addressable from there without the offset
    // wrapping.
    return {uint16_t(address >> 4), uint16_t(address & 15)};
}

void* get_memory(uint16_t bytes) {
    return pc::near_alloc(bytes);
}

void free_memory(void* block) {
    pc::near_free(block);
}

uint16_t near_free_memory() {
    size_t free = pc::near_heap_available();
    return uint16_t(free > 0xFFFF ? 0xFFFF : free);
}

int16_t dos_allocate(uint16_t paragraphs, uint16_t& segment) {
    pc::regs r;
    r.set_ah(0x48);
    r.bx = paragraphs;
    r = call(r);
    // On failure `segment` keeps its old value, and the result is the DOS error code.
    if (r.carry()) return int16_t(r.ax);
    segment = r.ax;
    return 0;
}

void dos_free(uint16_t segment) {
    pc::regs r;
    r.set_ah(0x49);
    r.es = segment;
    call(r);
}

uint16_t dos_largest_block() {
    pc::regs r;
    r.set_ah(0x48);
    // A request for 0xFFFF paragraphs is more than conventional memory can hold. It is meant to
    // fail, because DOS then reports the largest free block in BX.
    r.bx = 0xFFFF;
    r = call(r);
    return r.bx;
}

uint16_t open_file(const char* name, int mode) {
    pc::regs r = with_name(mode == 0 ? 0x3D : 0x3C, name);
    if (mode == 0)
        r.set_al(0); // read access
    else
        r.cx = 0; // normal attribute
    r = call(r);
    return r.carry() ? 0 : r.ax;
}

bool close_file(uint16_t handle) {
    pc::regs r;
    r.set_ah(0x3E);
    r.bx = handle;
    return !call(r).carry();
}

int32_t read_file(uint16_t handle, pc::far_ptr buffer, uint16_t count) {
    return transfer(0x3F, handle, buffer, count);
}

int32_t write_file(uint16_t handle, pc::far_ptr buffer, uint16_t count) {
    return transfer(0x40, handle, buffer, count);
}

int32_t read_file(uint16_t handle, void* near_buffer, uint16_t count) {
    return read_file(handle, far_of(near_buffer), count);
}

int32_t write_file(uint16_t handle, const void* near_buffer, uint16_t count) {
    return write_file(handle, far_of(near_buffer), count);
}

int32_t seek_file(uint16_t handle, int32_t offset, int origin) {
    pc::regs r;
    r.set_ah(0x42);
    r.set_al(uint8_t(origin));
    r.bx = handle;
    // The signed offset travels as two halves, high word in CX: -2 goes out as CX 0xFFFF and DX
    // 0xFFFE. The new position returns the same way in DX and AX.
    r.cx = uint16_t(uint32_t(offset) >> 16);
    r.dx = uint16_t(offset);
    r = call(r);
    return r.carry() ? -1 : int32_t(uint32_t(r.dx) << 16 | r.ax);
}

bool delete_file(const char* name) {
    return !call(with_name(0x41, name)).carry();
}

bool rename_file(const char* old_name, const char* new_name) {
    pc::regs r = with_name(0x56, old_name);
    r.es = ds;
    // The new name needs its own slot; placed in the first one, it would overwrite the old name
    // before DOS reads either.
    r.di = place_text(second_name, new_name);
    return !call(r).carry();
}

pc::far_ptr get_dta() {
    pc::regs r;
    r.set_ah(0x2F);
    r = call(r);
    return {r.es, r.bx};
}

void set_dta(pc::far_ptr area) {
    pc::regs r;
    r.set_ah(0x1A);
    r.ds = area.segment;
    r.dx = area.offset;
    call(r);
}

// Searches run in a DTA of the scratch area; the caller's record carries the search state
// from one call to the next, so that any record (and searches inside searches) will do.
bool find_first(const char* spec, uint8_t attributes, find_record* record) {
    set_dta({ds, search_area});
    pc::regs r = with_name(0x4E, spec);
    r.cx = attributes;
    bool found = !call(r).carry();
    // The copy is made even when nothing was found, so on false the record holds just what the
    // search area contained and only the result tells whether it is a match.
    std::memcpy(record, pc::near_pointer(search_area), sizeof *record);
    return found;
}

bool find_next(find_record* record) {
    // The saved state must be back in the search area before the call, because another search may
    // have used the area since this record was filled.
    std::memcpy(pc::near_pointer(search_area), record, sizeof *record);
    set_dta({ds, search_area});
    pc::regs r;
    r.set_ah(0x4F);
    bool found = !call(r).carry();
    std::memcpy(record, pc::near_pointer(search_area), sizeof *record);
    return found;
}

uint8_t current_drive() {
    pc::regs r;
    r.set_ah(0x19);
    return call(r).al();
}

void select_drive(uint8_t drive) {
    pc::regs r;
    r.set_ah(0x0E);
    r.set_dl(drive);
    call(r);
}

bool current_directory(uint8_t drive, char* out64, uint16_t* error) {
    pc::regs r;
    r.set_ah(0x47);
    r.set_dl(drive);
    r.ds = ds;
    r.si = directory_text;
    r = call(r);
    if (r.carry()) {
        if (error) *error = r.ax;
        out64[0] = 0;
        return false;
    }
    std::memcpy(out64, pc::near_pointer(directory_text), 64);
    // `out64` must have room for 64 bytes, all of which are written on success; the last is forced
    // to NUL. On failure only the first byte is set, giving an empty string.
    out64[63] = 0;
    return true;
}

bool change_directory(const char* path) {
    return !call(with_name(0x3B, path)).carry();
}

pc::far_ptr dos_get_vector(uint8_t number) {
    pc::regs r;
    r.set_ah(0x35);
    r.set_al(number);
    r = call(r);
    return {r.es, r.bx};
}

void dos_set_vector(uint8_t number, pc::far_ptr target) {
    pc::regs r;
    r.set_ah(0x25);
    r.set_al(number);
    r.ds = target.segment;
    r.dx = target.offset;
    call(r);
}

void dos_put_char(char c) {
    pc::regs r;
    r.set_ah(0x02);
    r.set_dl(uint8_t(c));
    call(r);
}

void dos_print(const char* text) {
    pc::regs r;
    r.set_ah(0x09);
    r.ds = ds;
    r.dx = place_text(print_text, text);
    call(r);
}

void end_process(uint8_t status) {
    pc::regs r;
    r.set_ah(0x4C);
    r.set_al(status);
    call(r);
    throw pc::process_exit{status}; // DOS does not come back from 4Ch
}

void wait_milliseconds(uint16_t milliseconds) {
    constexpr uint32_t ticks_per_day = 0x1800B0;
    auto ticks_now = [] {
        pc::regs r;
        r.set_ah(0x00);
        pc::int86(0x1A, r);
        return uint32_t(r.cx) << 16 | r.dx;
    };
    // 18.2 ticks a second, rounded up to whole ticks.
    uint32_t wanted = (uint32_t(milliseconds) * 182 + 9999) / 10000;
    uint32_t start = ticks_now();
    for (;;) {
        uint32_t now = ticks_now();
        // The tick count restarts at midnight. With a start 10 ticks before the wrap and a count
        // now of 5, the second branch gives 15 instead of a huge unsigned difference.
        uint32_t passed = now >= start ? now - start : now + ticks_per_day - start;
        if (passed >= wanted) return;
        pc::idle(pc::wait_kind::timed);
    }
}

namespace {

constexpr uint16_t psp_environment = 0x2C;
// With the count byte before it and the carriage return after it, a tail of 126 characters fills
// exactly the 128 bytes that a program's prefix has for it.
constexpr size_t tail_limit = 126;
constexpr uint16_t exec_block_size = 14;

uint16_t environment_segment() {
    pc::regs r;
    r.set_ah(0x62);
    r = call(r);
    // Function 62h returns the program prefix's segment in BX; the word at 2Ch there is the
    // environment's segment.
    return pc::peek16(pc::linear(r.bx, psp_environment));
}

} // namespace

bool environment_value(const char* name, char* out, uint16_t size) {
    uint32_t at = pc::linear(environment_segment(), 0);
    size_t length = std::strlen(name);
    while (pc::peek8(at) != 0) {
        char text[256];
        size_t n = 0;
        for (; pc::peek8(at) != 0; ++at)
            if (n + 1 < sizeof text) text[n++] = char(pc::peek8(at));
        text[n] = 0;
        ++at;
        // The name must be followed directly by "=", so "PATH" does not match "PATHEXT=". The
        // comparison is case-sensitive, and a string shorter than the name already differs at its
        // NUL, so `text[length]` is not looked at.
        if (std::strncmp(text, name, length) != 0 || text[length] != '=') continue;
        const char* value = text + length + 1;
        // The value needs one byte more for its NUL, hence >=. `out` is not touched when the value
        // does not fit.
        if (std::strlen(value) >= size) return false;
        std::strcpy(out, value);
        return true;
    }
    return false;
}

int16_t run_program(const char* program, const char* tail) {
    size_t n = std::strlen(tail);
    if (n > tail_limit) return -1;
    // The command tail (count, text, CR) and the parameter block go through the scratch area.
    uint8_t* text = pc::near_pointer(directory_text);
    text[0] = uint8_t(n);
    std::memcpy(text + 1, tail, n);
    text[n + 1] = '\r';
    uint16_t block = print_text;
    std::memset(pc::near_pointer(block), 0, exec_block_size);
    // The zeroed first word of the block makes the child inherit this program's environment. The
    // next two words are the offset and segment of the command tail.
    pc::poke16(pc::linear(ds, uint16_t(block + 2)), directory_text);
    pc::poke16(pc::linear(ds, uint16_t(block + 4)), ds);
    pc::regs r = with_name(0x4B, program);
    r.set_al(0);
    r.es = ds;
    r.bx = block;
    if (call(r).carry()) return -1;
    pc::regs code;
    code.set_ah(0x4D);
    // Only AL, the child's exit code, is returned; AH, which tells how the child ended, is
    // dropped.
    return int16_t(call(code).al());
}

void program_path(char* out, uint16_t size) {
    uint32_t at = pc::linear(environment_segment(), 0);
    // The environment's strings end with an empty one; a count word and the path follow.
    while (pc::peek8(at) != 0 || pc::peek8(at + 1) != 0)
        ++at;
    // `at` stands on the first of two NULs. With those at 100 and 101, the count word takes 102
    // and 103, and the path starts at 104.
    at += 4;
    uint16_t n = 0;
    // One byte stays free for the NUL, so a path longer than the buffer is cut; `size` must be at
    // least 1.
    while (n + 1 < size && pc::peek8(at + n) != 0) {
        out[n] = char(pc::peek8(at + n));
        ++n;
    }
    out[n] = 0;
}
