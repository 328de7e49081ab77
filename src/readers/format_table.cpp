#include "readers/format_table.h"

#include "menu/paths.h"
#include "readers/bif.h"
#include "readers/bmp.h"
#include "readers/colorix.h"
#include "readers/cut.h"
#include "readers/format.h"
#include "readers/gif.h"
#include "readers/iff.h"
#include "readers/macpaint.h"
#include "readers/pcx.h"
#include "readers/pictor.h"
#include "readers/refusal.h"
#include "readers/sstv.h"
#include "readers/targa.h"
#include "readers/tiff.h"
#include "shell/dos_calls.h"
#include "shell/messages.h"
#include "shell/work.h"

#include <cstring>

uint8_t* input_buffer = nullptr;
uint16_t input_size = 0;
uint8_t* lzw_tables = nullptr;

namespace {

constexpr std::array<format_row, format_count> built_table = {{
    {"GIF", read_gif},
    {"PIC", read_pictor},
    {"CUT", read_cut},
    {"PCX", read_pcx},
    {"SCx", read_colorix},
    {"LBM", read_iff},
    {"MAC", read_macpaint},
    {"TGA", read_targa},
    {"IFF", read_iff},
    {"FRA", read_gif},
    {"BIF", read_bif},
    {"BMP", read_bmp},
    {"TIF", read_tiff},
    {"HRZ", read_sstv},
}};

void release_input_buffer() {
    free_memory(input_buffer);
    input_buffer = nullptr;
    input_size = 0;
}

void release_lzw_tables() {
    free_memory(lzw_tables);
    lzw_tables = nullptr;
}

} // namespace

std::array<format_row, format_count> format_table = built_table;

void pick_format(const char* name) {
    forget_refusal();
    const char* ext = ext_of(name);
    if (!ext) {
        format_ext[0] = 0;
        return;
    }
    for (size_t i = 0; i < format_count; ++i) {
        if (std::strncmp(format_table[i].ext, ext, 2) != 0) continue;
        format_index = int16_t(i);
        if (format_index == format_fra) format_index = format_gif;
        if (format_index == format_iff) format_index = format_lbm;
        break;
    }
    copy_text(format_ext, sizeof format_ext, ext);
}

int16_t no_reader(int16_t, uint16_t, int16_t) {
    return -2;
}

bool hold_input_buffer(uint16_t size) {
    register_release(work_input_buffer, release_input_buffer);
    if (input_buffer) return true;
    input_buffer = static_cast<uint8_t*>(get_memory(size));
    if (!input_buffer) return false;
    input_size = size;
    return true;
}

bool hold_lzw_tables() {
    register_release(work_lzw_tables, release_lzw_tables);
    if (lzw_tables) return true;
    lzw_tables = static_cast<uint8_t*>(get_memory(lzw_tables_size));
    return lzw_tables != nullptr;
}

void reset_format_table() {
    format_table = built_table;
    input_buffer = nullptr;
    input_size = 0;
    lzw_tables = nullptr;
}
