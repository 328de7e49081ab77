// The start-up of the viewer, the dispatch to the run mode and the end of the program.
#include "display/adapter.h"
#include "display/display_state.h"
#include "display/mode_scan.h"
#include "display/picture_info.h"
#include "display/put_line.h"
#include "display/screen_messages.h"
#include "input/mouse.h"
#include "menu/menu.h"
#include "run/state_file.h"
#include "shell/dos_calls.h"
#include "shell/entry.h"
#include "shell/handlers.h"
#include "shell/line_buffer.h"
#include "shell/messages.h"
#include "shell/options.h"
#include "shell/paths.h"
#include "shell/work.h"
#include "slides/slides.h"
#include "viewing/show_picture.h"
#include "viewing/view_commands.h"
#include "writers/writers.h"

#include <cstring>

namespace {

constexpr uint16_t program_path_size = 128;
constexpr char bell = 7;

int16_t dispatch() {
    switch (entry.run_mode) {
    case mode_file: return run_single(entry.current_path);
    case mode_slides: options.slide_show = 1; return run_slides(entry.current_path);
    case mode_from_state:
        if (options.save_pcx) {
            // Its failures name the file it writes.
            copy_text(entry.current_path, path_size, options.pcx_name);
            return write_pcx_direct(options.pcx_name);
        }
        // The picture is on the screen: what the view shows again it shows as after a single
        // showing, in the mode of its choice and on a cleared screen.
        options.keep_screen = 0;
        return view_commands(entry.state_path, int16_t(picture_info.width));
    default: return run_menu(entry.current_path);
    }
}

// An end without /r: text mode, the mouse driver reset, the message of a failure.  The exit
// status is 0, or the low byte of a negative result.
[[noreturn]] void end_run(int16_t result) {
    set_mode(3, 0, 0, 0);
    mouse_restore();
    free_memory(mouse.save_under);
    mouse.save_under = nullptr;
    show_error(result, entry.current_path);
    leave_program(result < 0 ? uint8_t(result) : 0);
}

int start(int argc, char** argv) {
    // The display state with the built-in font, the picture's description, nothing held, no
    // message box open.
    reset_display_state();
    reset_picture_info();
    reset_work();
    reset_boxes();
    hook_view_commands();

    line_buffer = static_cast<uint8_t*>(get_memory(line_buffer_size));
    if (!line_buffer) end_run(result_no_memory);
    install_handlers();

    upper_case_args(argc, argv);
    pre_scan(argc, argv);
    detect_adapter();

    display.resize_toggle = 0;
    options.hicolor = 0;
    int16_t result = parse_args(argc, argv);
    if (result < 0) end_run(result);

    scan_modes();
    if (options.ega_only || !display.vga_present) options.color256 = 0;

    if (!options.return_mode) {
        mouse_reset();
        mouse_install();
        if (entry.mouse_range) mouse_range();
        if (display.mouse_present)
            mouse.save_under = static_cast<uint8_t*>(get_memory(save_under_size));
        if (entry.run_mode == mode_menu) build_drive_table();
    }

    result = dispatch();

    if (!options.return_mode) end_run(result);
    if (result < 0) {
        show_error(result, entry.current_path);
        return uint8_t(result);
    }
    if (!options.no_state_file) write_state();
    return uint8_t(result);
}

} // namespace

int zelk_main(std::vector<std::string> args) {
    char path[program_path_size];
    program_path(path, sizeof path);
    args.insert(args.begin(), path);
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    return start(int(args.size()), argv.data());
}

int16_t run_single(const char* path) {
    char name[path_size];
    copy_text(name, path_size - 4, path);
    if (!ext_of(name)) append_text(name, path_size, ".GIF");
    int16_t result = show_picture(name, 0, 0);
    if (options.beep) dos_put_char(bell);
    if (options.keep_screen) {
        display_state.shown_h = display_state.rows_held = display_state.row_limit =
            display_state.screen_h;
        picture_info.height = display_state.screen_h;
        display_state.shown_w = picture_info.width = display_state.screen_w;
        display_state.left = display_state.top = 0;
    }
    if (options.return_mode || result < 0 || result == result_esc) return result;
    result = view_commands(name, int16_t(picture_info.width));
    return result > 0 ? 0 : result;
}
