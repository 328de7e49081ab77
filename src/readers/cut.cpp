#include "readers/cut.h"

#include "display/picture_info.h"
#include "input/get_key.h"
#include "readers/input.h"
#include "readers/refusal.h"
#include "readers/row_sink.h"
#include "shell/dos_calls.h"
#include "shell/entry.h"
#include "shell/line_buffer.h"
#include "shell/messages.h"

#include <algorithm>
#include <cstring>

namespace {

// The picture between the two passes.
struct cut_reader {
    uint16_t width = 0; // pixels of a row in the file (the doubled display doubles the picture's)
    uint16_t height = 0;
};

cut_reader cut;

// 2^b = colours for the powers of two up to 128, else 8.
uint8_t bits_for(uint16_t colours) {
    for (uint8_t b = 1; b < 8; ++b)
        if (colours == 1u << b) return b;
    return 8;
}

// The entries of the palette file after its header, in `line_buffer` one block at a time: the
// entries read (all of them, or fewer when the file ended first).
uint16_t read_entries(uint16_t handle, uint16_t colours, int32_t block_bytes) {
    uint16_t at = sizeof(halo_palette_record);
    for (uint16_t i = 0; i < colours; ++i) {
        if (at + halo_entry_size > block_bytes) {
            if (block_bytes < halo_block_size) return i;
            block_bytes = read_file(handle, line_buffer, halo_block_size);
            at = 0;
            if (block_bytes < halo_entry_size) return i;
        }
        const uint8_t* entry = line_buffer + at;
        for (int c = 0; c < 3; ++c)
            picture_info.palette[3 * i + c] = entry[2 * c];
        at = uint16_t(at + halo_entry_size);
    }
    return colours;
}

// The palette file beside the picture, when there is one with the "AH" signature.  Its highest
// index counts past the 256 entries of the palette for a file of more: the palette keeps 256.
void read_palette_file() {
    char name[path_size];
    halo_palette_name(name, sizeof name, entry.current_path);
    uint16_t handle = open_file(name, 0);
    if (handle == 0) return;
    int32_t got = read_file(handle, line_buffer, halo_block_size);
    const auto* header = reinterpret_cast<const halo_palette_record*>(line_buffer);
    if (got >= int32_t(sizeof *header) && std::memcmp(header->signature, "AH", 2) == 0) {
        uint16_t colours = uint16_t(std::min<uint32_t>(le16(header->highest_index) + 1u, 256u));
        picture_info.colours = colours;
        picture_info.source_desc.bits = bits_for(colours);
        if (read_entries(handle, colours, got) == colours) {
            picture_info.palette_kind = 1;
            picture_info.source_desc.palette_ref = picture_info.palette;
            join_strings(picture_info.info_text, {"Dr. Halo CUT file", " with a palette file"});
        }
    }
    close_file(handle);
}

int16_t read_header() {
    picture_info.palette_kind = 0;
    // Without a palette file the default colours of the palette mapping are loaded: what the
    // screen shows is the working palette, whatever the mode or the picture before had.
    picture_info.load_palette = 1;
    picture_info.colours = 256; // one byte a pixel, whatever the palette file says
    picture_info.source_desc.bits = 8;
    picture_info.source_desc.bytes_pp = 1;
    picture_info.source_desc.palette_ref = nullptr;
    copy_text(picture_info.info_text, sizeof picture_info.info_text, "Dr. Halo CUT file");
    read_palette_file();

    cut_header_record header;
    if (read_direct(&header, sizeof header) != sizeof header)
        return refuse(result_file_error, "the CUT file ends inside its header");
    cut.width = le16(header.width);
    cut.height = le16(header.height);
    picture_info.width = cut.width;
    picture_info.height = cut.height;
    picture_info.source_desc.colour_mode = picture_info.palette_kind;
    return int16_t(picture_info.palette_kind);
}

// One packed row into `line_buffer`; bytes past its end are dropped.  The bytes the row
// unpacked.
uint32_t unpack_row() {
    read_byte(); // the row's byte count
    read_byte();
    uint32_t at = 0;
    for (;;) {
        auto c = uint8_t(read_byte());
        uint8_t count = c & cut_count_mask;
        if (count == 0) return at;
        bool run = (c & cut_run) != 0;
        uint8_t value = run ? uint8_t(read_byte()) : 0;
        for (uint8_t i = 0; i < count; ++i, ++at) {
            if (!run) value = uint8_t(read_byte());
            if (at < line_room) line_buffer[at] = value;
        }
    }
}

int16_t decode(uint16_t destination, int16_t to_memory) {
    fill_buffer();
    start_rows(destination, to_memory);
    auto count = uint16_t(std::min<size_t>(cut.width, line_room));
    int16_t last = 0;
    for (uint16_t row = 0; row < cut.height; ++row) {
        // The rows the file has: after its end there is nothing left to draw.
        if (unpack_row() == 0 && input.past_end) break;
        if (!remember_key(emit_row(0, row, count, 1), last)) return key_esc;
    }
    return last;
}

} // namespace

void halo_palette_name(char* out, size_t size, const char* path) {
    copy_text(out, size, path);
    char* name = out;
    for (char* p = out; *p; ++p)
        if (*p == '\\' || *p == ':') name = p + 1;
    char* dot = std::strrchr(name, '.');
    size_t stem = dot ? size_t(dot - out) : std::strlen(out);
    if (stem + 4 >= size) stem = size - 5; // the name is cut to leave room for the extension
    std::memcpy(out + stem, ".PAL", 5);
}

int16_t read_cut(int16_t pass, uint16_t destination, int16_t to_memory) {
    if (pass == 0) return read_header();
    return decode(destination, to_memory);
}

void reset_cut() {
    cut = cut_reader{};
}
