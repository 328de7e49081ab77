#include "run/program_check.h"

#include "display/mode_table.h"
#include "platform/memory.h"
#include "shell/dos_calls.h"
#include "shell/line_buffer.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <elf.h>
#include <limits>

namespace {

constexpr size_t carry = marker_size - 1; // bytes kept from one piece for the next

// The marker as the table loaded with the program has it, so that this file does not spell it
// a second time in the program.
const uint8_t* marker() {
    return reinterpret_cast<const uint8_t*>(mode_block.marker);
}

// The first marker in the `size` bytes from `at`, or nullptr.  Sixteen places at a time are
// tested for the marker's first and last letter together, four such tests to a step, and only
// the places where both match are compared whole: a program's code and data rarely hold the
// pair, so this runs several times faster than a general search.
using byte_vector = int8_t __attribute__((vector_size(16)));

byte_vector load_vector(const uint8_t* at) {
    byte_vector v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

bool any_set(byte_vector v) {
    uint64_t halves[2];
    std::memcpy(halves, &v, sizeof halves);
    return (halves[0] | halves[1]) != 0;
}

const uint8_t* find_marker(const uint8_t* at, size_t size) {
    if (size < marker_size) return nullptr;
    constexpr size_t second = marker_size - 2; // the last letter, before the NUL
    constexpr size_t step = 4 * sizeof(byte_vector);
    const byte_vector first_letter = byte_vector{} + int8_t(marker()[0]);
    const byte_vector last_letter = byte_vector{} + int8_t(marker()[second]);
    size_t places = size - marker_size + 1;
    size_t i = 0;
    auto is_marker = [&](size_t place) {
        return std::memcmp(at + place, marker(), marker_size) == 0;
    };
    for (; i + step <= places; i += step) {
        byte_vector hits{};
        for (size_t v = i; v < i + step; v += sizeof(byte_vector))
            hits |= (load_vector(at + v) == first_letter) &
                    (load_vector(at + v + second) == last_letter);
        if (!any_set(hits)) continue;
        for (size_t place = i; place < i + step; ++place)
            if (is_marker(place)) return at + place;
    }
    for (; i < places; ++i)
        if (is_marker(i)) return at + i;
    return nullptr;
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

// The parts of the file that the search covers, in file order.  An ELF program's sections that
// are not loaded with it (symbols, debugging information) cannot hold the table the program
// uses, and the search passes over their bytes; everything else (headers, the loadable segments,
// whatever follows the last section) is searched.  Any other file is searched whole.
struct file_range {
    int32_t begin;
    int32_t end;
};
constexpr int32_t file_end = std::numeric_limits<int32_t>::max();
constexpr size_t most_ranges = 128;

struct search_plan {
    file_range ranges[most_ranges];
    size_t count = 0;
};

template <typename record>
bool read_table(uint16_t handle, const search_buffer& b, uint64_t offset, size_t entries) {
    size_t size = entries * sizeof(record);
    return entries > 0 && size <= b.size && offset <= uint64_t(file_end) &&
           seek_file(handle, int32_t(offset), 0) == int32_t(offset) &&
           read_file(handle, b.far, uint16_t(size)) == int32_t(size);
}

template <typename record>
record entry(const search_buffer& b, size_t i) {
    record r;
    std::memcpy(&r, b.bytes + i * sizeof r, sizeof r);
    return r;
}

// The file ranges of the sections that are not loaded, sorted; false when the file is not an
// ELF program whose tables can be read.
bool unloaded_sections(uint16_t handle, const search_buffer& b, search_plan& skipped) {
    Elf64_Ehdr header;
    if (!read_table<Elf64_Ehdr>(handle, b, 0, 1)) return false;
    header = entry<Elf64_Ehdr>(b, 0);
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_phentsize != sizeof(Elf64_Phdr) ||
        header.e_shentsize != sizeof(Elf64_Shdr) ||
        !read_table<Elf64_Phdr>(handle, b, header.e_phoff, header.e_phnum)) {
        return false;
    }
    file_range loaded[most_ranges];
    size_t loads = 0;
    for (size_t i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr segment = entry<Elf64_Phdr>(b, i);
        if (segment.p_type != PT_LOAD) continue;
        if (loads == most_ranges || segment.p_offset + segment.p_filesz > uint64_t(file_end)) {
            return false;
        }
        loaded[loads++] = {int32_t(segment.p_offset), int32_t(segment.p_offset + segment.p_filesz)};
    }
    if (!read_table<Elf64_Shdr>(handle, b, header.e_shoff, header.e_shnum)) return false;
    for (size_t i = 0; i < header.e_shnum; ++i) {
        Elf64_Shdr section = entry<Elf64_Shdr>(b, i);
        if ((section.sh_flags & SHF_ALLOC) || section.sh_type == SHT_NOBITS ||
            section.sh_size == 0) {
            continue;
        }
        if (skipped.count == most_ranges ||
            section.sh_offset + section.sh_size > uint64_t(file_end)) {
            return false;
        }
        file_range r{int32_t(section.sh_offset), int32_t(section.sh_offset + section.sh_size)};
        // A section said to lie over loaded bytes is searched all the same.
        if (std::none_of(loaded, loaded + loads,
                         [&](const file_range& l) { return r.begin < l.end && l.begin < r.end; })) {
            skipped.ranges[skipped.count++] = r;
        }
    }
    std::sort(skipped.ranges, skipped.ranges + skipped.count,
              [](const file_range& x, const file_range& y) { return x.begin < y.begin; });
    return true;
}

search_plan plan_search(uint16_t handle, const search_buffer& b) {
    search_plan skipped;
    search_plan plan;
    if (!unloaded_sections(handle, b, skipped)) {
        plan.ranges[plan.count++] = {0, file_end};
        return plan;
    }
    int32_t at = 0;
    for (size_t i = 0; i < skipped.count; ++i) {
        if (skipped.ranges[i].begin > at) plan.ranges[plan.count++] = {at, skipped.ranges[i].begin};
        at = std::max(at, skipped.ranges[i].end);
    }
    plan.ranges[plan.count++] = {at, file_end};
    return plan;
}

// Where the only marker is: its file offset and the end of the range it lies in; offset -1
// when there is none, or more than one.
struct marker_place {
    int32_t offset = -1;
    int32_t range_end = 0;
};

// Searches one range for markers; false when it holds a second one.  Each piece is searched
// once; the last bytes of a piece stay for the next, so that a marker across two
// pieces is found in the second.
bool search_range(uint16_t handle, const search_buffer& b, file_range range, marker_place& found) {
    if (seek_file(handle, range.begin, 0) != range.begin) return true;
    size_t held = 0;            // bytes in the buffer
    int32_t base = range.begin; // file offset of the buffer's first byte
    for (;;) {
        size_t wanted = std::min(b.size - held, size_t(range.end - base) - held);
        int32_t n = wanted == 0 ? 0
                                : read_file(handle, {b.far.segment, uint16_t(b.far.offset + held)},
                                            uint16_t(wanted));
        if (n <= 0) return true;
        held += size_t(n);
        for (const uint8_t* at = b.bytes; held >= marker_size;) {
            size_t left = held - size_t(at - b.bytes);
            const uint8_t* hit = find_marker(at, left);
            if (!hit) break;
            if (found.offset >= 0) return false;
            at = hit;
            found = {base + int32_t(at - b.bytes), range.end};
            ++at;
        }
        if (held < marker_size) continue;
        std::memmove(b.bytes, b.bytes + held - carry, carry);
        base += int32_t(held - carry);
        held = carry;
    }
}

marker_place find_only_marker(uint16_t handle, const search_buffer& b) {
    search_plan plan = plan_search(handle, b);
    marker_place found;
    for (size_t i = 0; i < plan.count; ++i)
        if (!search_range(handle, b, plan.ranges[i], found)) return {};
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
    marker_place found = find_only_marker(handle, buffer);
    if (buffer.segment) dos_free(buffer.segment);
    int32_t at = found.offset;
    bool ok = at >= 0 && at <= found.range_end - int32_t(sizeof(mode_block_record)) &&
              seek_file(handle, at, 0) == at &&
              read_file(handle, line_buffer, sizeof(mode_block_record)) ==
                  int32_t(sizeof(mode_block_record)) &&
              table_ok(line_buffer);
    close_file(handle);
    return ok;
}
