// The ColoRIX writer: the picture on the screen as an uncompressed ColoRIX file (the "RIX3"
// header, the 6-bit palette, the rows as the screen gives them), or, on the 16-colour screens of
// 640 pixels and at most 480 rows on request, as an EGA Paint file (the 16 EGA palette register
// values and the whole screen as four bit planes).  The extension names the ColoRIX screen mode
// of the screen's size.

#include "writers/writers.h"

#include "display/display_state.h"
#include "display/picture_info.h"
#include "display/screen_palette.h"
#include "readers/colorix_records.h"
#include "shell/messages.h"
#include "shell/options.h"
#include "shell/work.h"
#include "truecolour/convert.h"

#include <cstring>

namespace {

constexpr uint16_t colorix_work_limit = 32000;
constexpr uint16_t colorix_flush_limit = 28000;
constexpr uint16_t ega_paint_tallest = 480;

// The EGA Paint form holds rows of 80 bytes a plane: only a 640-pixel 16-colour screen fills
// them, and only 350 or 480 rows make a file that a reader knows by its length.
bool ega_paint_offered(bool sixteen) {
    return sixteen && display_state.screen_w == ega_paint_width &&
           display_state.screen_h <= ega_paint_tallest;
}

// The 16 register values, then the screen of the mode's size plane by plane in the order of
// `ega_paint_planes`, each plane's line of every row from row 0 down.
int16_t write_ega_paint(const colorix_screen_mode& mode) {
    uint8_t registers[ega_paint_registers];
    ega_register_values(registers);
    if (put_output(registers, sizeof registers, colorix_flush_limit) < 0) return result_file_error;
    source_desc_record& source = picture_info.source_desc;
    for (uint8_t plane : ega_paint_planes) {
        screen_source_over({0, 0, mode.width, mode.height});
        for (uint16_t row = 0; row < mode.height; ++row) {
            if (fetch_row(source) < 0) return result_file_error;
            if (put_output(source.row_buffer + plane * ega_paint_row_bytes, ega_paint_row_bytes,
                           colorix_flush_limit) < 0)
                return result_file_error;
        }
    }
    return flush_output();
}

// The header, the first `colours` colours of the screen as 6-bit values and the rows of the
// screen source, top row first.  The header's width is that of the rows stored: in the
// 16-colour modes whole bytes of each plane.
int16_t write_colorix_file(uint16_t colours) {
    screen_source();
    source_desc_record& source = picture_info.source_desc;
    colorix_header_record h{};
    std::memcpy(h.signature, "RIX3", 4);
    put_le16(h.width, source.width);
    put_le16(h.height, source.height);
    h.palette_type = colorix_palette_type;
    h.storage_type = colorix_storage_type;
    uint8_t palette[palette_bytes];
    screen_colours(palette);
    for (uint8_t& v : palette)
        v = uint8_t(v / 4);
    if (put_output(&h, sizeof h, colorix_flush_limit) < 0 ||
        put_output(palette, uint16_t(3 * colours), colorix_flush_limit) < 0)
        return result_file_error;
    for (uint16_t row = 0; row < source.height; ++row) {
        int16_t bytes = fetch_row(source);
        if (bytes < 0 || put_output(source.row_buffer, uint16_t(bytes), colorix_flush_limit) < 0)
            return result_file_error;
    }
    return flush_output();
}

int16_t save_colorix(char* name) {
    bool sixteen = !display.active_8514 && !options.color256;
    uint16_t colours = sixteen ? 16 : 256;
    // The mode's size is that of the file alone: the screen keeps its own.
    const colorix_screen_mode& mode =
        colorix_screen_mode_of(colours, display_state.screen_w, display_state.screen_h);
    int16_t result = begin_save(name, mode.extension, colorix_work_limit);
    if (result != 0) return result;
    int16_t ega_paint = 0;
    if (ega_paint_offered(sixteen)) {
        ega_paint = ask_writer_question(3, "Do you want an EGA Paint file?  ");
        if (ega_paint == result_esc) return result_esc;
    }
    packing_notice(ega_paint ? "EGA Paint" : "ColoRix");
    result = create_output(name);
    if (result != 0) return result;
    return ega_paint ? write_ega_paint(mode) : write_colorix_file(colours);
}

} // namespace

int16_t write_colorix(char* name) {
    if (refuse_direct_colours(name)) return 0;
    report_save(save_colorix(name), name);
    return 0;
}
