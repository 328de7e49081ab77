#include "run/program_check.h"

#include "display/mode_table.h"
#include "platform/memory.h"
#include "shell/dos_calls.h"
#include "shell/line_buffer.h"

#include <cstddef>
#include <cstring>

namespace {

constexpr size_t carry = marker_size - 1; // bytes kept from one piece for the next

// The marker as the table loaded with the program has it, so that this file does not spell it
// a second time in the program.
const uint8_t* marker() {
    return reinterpret_cast<const uint8_t*>(mode_block.marker);
}

// Where the search reads the file: a DOS block of program_check_piece bytes, or `line_buffer`
// when DOS has none to give.
struct search_buffer {
    uint16_t segment = 0; // 0: line_buffer
    pc::far_ptr far;
    uint8_t* bytes = nullptr;
    size_t size = 0;
};

search_buffer take_buffer() {
    search_buffer b;
    uint16_t segment = 0;
    if (dos_allocate(uint16_t(program_check_piece / 16), segment) == 0) {
        b.segment = segment;
        b.far = {segment, 0};
        b.bytes = pc::memory_view(pc::linear(segment, 0), program_check_piece);
        b.size = program_check_piece;
    }
    if (!b.bytes) {
        if (b.segment) dos_free(b.segment);
        b = {0, far_of(line_buffer), line_buffer, line_buffer_size};
    }
    return b;
}

// The file offset of the only marker; -1 when there is none, or more than one.  Each piece is
// searched once with memmem; the last bytes of a piece stay for the next, so that a marker
// across two pieces is found in the second.
int32_t find_only_marker(uint16_t handle, const search_buffer& b) {
    int32_t found = -1;
    size_t held = 0;  // bytes in the buffer
    int32_t base = 0; // file offset of the buffer's first byte
    for (;;) {
        int32_t n = read_file(handle, {b.far.segment, uint16_t(b.far.offset + held)},
                              uint16_t(b.size - held));
        if (n <= 0) break;
        held += size_t(n);
        for (const uint8_t* at = b.bytes; held >= marker_size;) {
            size_t left = held - size_t(at - b.bytes);
            const void* hit = memmem(at, left, marker(), marker_size);
            if (!hit) break;
            if (found >= 0) return -1;
            at = static_cast<const uint8_t*>(hit);
            found = base + int32_t(at - b.bytes);
            ++at;
        }
        if (held < marker_size) continue;
        std::memmove(b.bytes, b.bytes + held - carry, carry);
        base += int32_t(held - carry);
        held = carry;
    }
    return found;
}

// A text field: a NUL inside it and only zeros after the NUL.
bool text_field_ok(const uint8_t* field, size_t size) {
    const void* end = std::memchr(field, 0, size);
    if (!end) return false;
    for (const uint8_t* p = static_cast<const uint8_t*>(end); p < field + size; ++p)
        if (*p != 0) return false;
    return true;
}

bool table_ok(const uint8_t* table) {
    return text_field_ok(table + offsetof(mode_block_record, description), description_size) &&
           text_field_ok(table + offsetof(mode_block_record, chipset), chipset_size) &&
           table[offsetof(mode_block_record, check_low)] == 0 &&
           table[offsetof(mode_block_record, check_high)] == 0;
}

} // namespace

bool program_file_intact(const char* path) {
    uint16_t handle = open_file(path, 0);
    if (!handle) return false;
    search_buffer buffer = take_buffer();
    int32_t at = find_only_marker(handle, buffer);
    if (buffer.segment) dos_free(buffer.segment);
    bool ok = at >= 0 && seek_file(handle, at, 0) == at &&
              read_file(handle, line_buffer, sizeof(mode_block_record)) ==
                  int32_t(sizeof(mode_block_record)) &&
              table_ok(line_buffer);
    close_file(handle);
    return ok;
}
