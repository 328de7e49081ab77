/*
 * Brings the program's global state back to a known start by calling one reset routine per
 * subsystem; the only variable it assigns itself is `line_room`. start_program wraps this in a
 * fixed sequence: the machine is built, the optional hook runs, the state is reset, and the line
 * buffer is allocated last from the new machine's near heap. A caller that uses reset_program
 * alone keeps whatever `line_buffer` already pointed to.
 */
#include "run/reset_program.h"

#include "display/adapter.h"
#include "display/colour_map.h"
#include "display/display_state.h"
#include "display/mode_scan.h"
#include "display/palette.h"
#include "display/picture_info.h"
#include "display/put_line.h"
#include "display/screen_palette.h"
#include "input/clicks.h"
#include "input/get_key.h"
#include "input/mouse.h"
#include "menu/menu.h"
#include "platform/memory.h"
#include "readers/bif.h"
#include "readers/bmp.h"
#include "readers/colorix.h"
#include "readers/cut.h"
#include "readers/format_table.h"
#include "readers/gif.h"
#include "readers/iff.h"
#include "readers/input.h"
#include "readers/lzw.h"
#include "readers/pcx.h"
#include "readers/pictor.h"
#include "readers/refusal.h"
#include "readers/row_sink.h"
#include "readers/targa.h"
#include "readers/tiff.h"
#include "shell/entry.h"
#include "shell/format.h"
#include "shell/handlers.h"
#include "shell/line_buffer.h"
#include "shell/menu_flags.h"
#include "shell/options.h"
#include "shell/work.h"
#include "slides/slides.h"
#include "truecolour/palette_map.h"
#include "truecolour/quantize.h"
#include "viewing/show_picture.h"
#include "viewing/view_commands.h"
#include "writers/writers.h"

void reset_program() {
    // Shell.
    reset_options();
    reset_entry();
    reset_work();
    reset_handlers();
    reset_mode_scan();
    reset_screen_palette();
    // Only the room goes back to the full buffer size here. The pointer is left alone, so a buffer
    // allocated earlier stays in use across a reset.
    line_room = line_buffer_size;
    // Display.
    reset_display_state();
    reset_banks();
    reset_adapter();
    reset_palette();
    reset_show_picture();
    // Readers.
    reset_picture_info();
    reset_format();
    reset_format_table();
    reset_refusals();
    reset_input();
    reset_lzw();
    reset_get_key();
    reset_row_sink();
    reset_gif();
    reset_bmp();
    reset_pcx();
    reset_targa();
    reset_iff();
    reset_tiff();
    reset_cut();
    reset_bif();
    reset_pictor();
    reset_colorix();
    // Writers.
    reset_writers();
    // Viewing commands.
    reset_view_commands();
    // True-colour pipeline.
    reset_colour_map();
    reset_palette_map();
    reset_quantize();
    // Input devices.
    reset_mouse();
    reset_clicks();
    // File menu.
    reset_menu_flags();
    reset_menu();
    // Slide show.
    reset_slides();
}

bool start_program(const pc::machine_setup& setup, void (*machine_started)()) {
    // This has to come first: the near heap that the hook may work on, and that the line buffer is
    // taken from below, belongs to the machine built here.
    pc::machine_start(setup);
    if (machine_started) machine_started();
    reset_program();
    line_buffer = static_cast<uint8_t*>(pc::near_alloc(line_buffer_size));
    // On failure `line_buffer` itself is left null, so the caller must not go on to code that
    // reads or writes through it.
    return line_buffer != nullptr;
}
