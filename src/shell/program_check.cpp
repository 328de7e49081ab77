#include "shell/program_check.h"

#include "display/mode_table.h"
#include "shell/dos_calls.h"
#include "shell/line_buffer.h"

#include <cstddef>
#include <cstring>

namespace {

constexpr size_t piece = line_buffer_size;
constexpr size_t carry = marker_size - 1; // bytes kept from one piece for the next

// The marker as the table loaded with the program has it, so that this file does not spell it
// a second time in the program.
const uint8_t* marker() {
    return reinterpret_cast<const uint8_t*>(mode_block.marker);
}

// The file offset of the only marker; -1 when there is none, or more than one.
int32_t find_only_marker(uint16_t handle) {
    int32_t found = -1;
    int count = 0;
    size_t held = 0;  // bytes in line_buffer
    int32_t base = 0; // file offset of line_buffer[0]
    for (;;) {
        int32_t n = read_file(handle, line_buffer + held, uint16_t(piece - held));
        if (n <= 0) break;
        held += size_t(n);
        for (size_t i = 0; i + marker_size <= held; ++i) {
            if (std::memcmp(line_buffer + i, marker(), marker_size) != 0) continue;
            if (++count == 1) found = base + int32_t(i);
        }
        if (held < marker_size) continue;
        size_t keep = carry;
        std::memmove(line_buffer, line_buffer + held - keep, keep);
        base += int32_t(held - keep);
        held = keep;
    }
    return count == 1 ? found : -1;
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
    int32_t at = find_only_marker(handle);
    bool ok = at >= 0 && seek_file(handle, at, 0) == at &&
              read_file(handle, line_buffer, sizeof(mode_block_record)) ==
                  int32_t(sizeof(mode_block_record)) &&
              table_ok(line_buffer);
    close_file(handle);
    return ok;
}
