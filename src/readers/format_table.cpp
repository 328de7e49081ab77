/*
 * Chooses the reader for a file name: pick_format matches the extension against `format_table` and
 * records the row's position in `format_index`. The table is a writable copy of `built_table`,
 * from which reset_format_table restores it.
 */
#include "readers/format_table.h"

#include "readers/bif.h"
#include "readers/bmp.h"
#include "readers/colorix.h"
#include "readers/cut.h"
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
#include "shell/format.h"
#include "shell/messages.h"
#include "shell/paths.h"
#include "shell/work.h"

#include <cstring>

namespace {

// A row's position is its format number, so the order must agree with constants such as
// format_iff.
constexpr std::array<format_row, format_count> built_table = {{
    {format_exts[0], read_gif},
    {format_exts[1], read_pictor},
    {format_exts[2], read_cut},
    {format_exts[3], read_pcx},
    {format_exts[4], read_colorix},
    {format_exts[5], read_iff},
    {format_exts[6], read_macpaint},
    {format_exts[7], read_targa},
    {format_exts[8], read_iff},
    {format_exts[9], read_gif},
    {format_exts[10], read_bif},
    {format_exts[11], read_bmp},
    {format_exts[12], read_tiff},
    {format_exts[13], read_sstv},
}};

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
        // Two characters decide, so SCR and SCG share a row; the reader tells them apart by
        // `format_ext`.
        if (std::strncmp(format_table[i].ext, ext, 2) != 0) continue;
        format_index = int16_t(i);
        // Aliases take the number of the row with the same reader: 9 becomes 0, and 8 becomes 5.
        if (format_index == format_fra) format_index = format_gif;
        if (format_index == format_iff) format_index = format_lbm;
        break;
    }
    // Also reached when no row matched: the extension is then new but the index old.
    copy_text(format_ext, sizeof format_ext, ext);
}

void reset_format_table() {
    format_table = built_table;
}
