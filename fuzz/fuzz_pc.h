// What the fuzz targets share: a host folder that is drive C: and its current directory, a fresh
// stand-in PC for every input with the program's state as at start-up, the host's side of waiting
// (a key for every wait for input, a second of virtual time for every timed wait), and the check
// that a picture gave back every block of memory it took; and the whole road of one picture from
// a hostile file (show_input), which every reader's target runs.
#pragma once

#include "near_guard.h"

#include "display/adapter.h"
#include "display/colour_map.h"
#include "display/display_state.h"
#include "display/mode_scan.h"
#include "display/mode_table.h"
#include "display/palette.h"
#include "display/picture_info.h"
#include "display/put_line.h"
#include "display/screen_palette.h"
#include "input/get_key.h"
#include "input/mouse.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/memory.h"
#include "readers/format_table.h"
#include "readers/gif.h"
#include "readers/input.h"
#include "run/reset_program.h"
#include "shell/dos_calls.h"
#include "shell/entry.h"
#include "shell/format.h"
#include "shell/handlers.h"
#include "shell/line_buffer.h"
#include "shell/options.h"
#include "shell/work.h"
#include "truecolour/palette_map.h"
#include "truecolour/quantize.h"
#include "viewing/show_picture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace fuzz_pc {

namespace fs = std::filesystem;

inline void write_host_file(const fs::path& path, const uint8_t* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

// Where the folder of the run goes: $TMPDIR when it is set, else a memory file system when the
// host has one, since every input is written there and read back (a disk's file system also
// truncates and flushes), else the temporary folder.
inline fs::path run_parent() {
    std::error_code error;
    if (const char* chosen = std::getenv("TMPDIR"); chosen && *chosen) return chosen;
    if (fs::is_directory("/dev/shm", error) && access("/dev/shm", W_OK) == 0) return "/dev/shm";
    return fs::temp_directory_path();
}

constexpr std::string_view run_prefix = "zelk-fuzz-";

// The folders of earlier runs whose process is gone: libFuzzer ends a run with _Exit, past any
// exit handler, so a run cannot remove its own folder.
inline void remove_ended_runs(const fs::path& parent) {
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(parent, error)) {
        std::string name = entry.path().filename().string();
        if (!name.starts_with(run_prefix)) continue;
        std::string pid =
            name.substr(run_prefix.size(), name.find('-', run_prefix.size()) - run_prefix.size());
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
        if (!fs::exists(fs::path("/proc") / pid, error)) fs::remove_all(entry.path(), error);
    }
}

// The folder of the run, made once per process as zelk-fuzz-<process id>-XXXXXX.
inline const fs::path& folder() {
    static const fs::path made = [] {
        fs::path parent = run_parent();
        remove_ended_runs(parent);
        std::string pattern =
            (parent / (std::string(run_prefix) + std::to_string(getpid()) + "-XXXXXX")).string();
        if (!mkdtemp(pattern.data())) std::abort();
        // The program file start-up checks: the mode table once, between filler bytes.
        const auto& table = mode_block_bytes();
        std::string image(3000, '\x90');
        image.append(reinterpret_cast<const char*>(table.data()), table.size());
        image.append(5000, '\xCC');
        write_host_file(fs::path(pattern) / "zelk.exe",
                        reinterpret_cast<const uint8_t*>(image.data()), image.size());
        return fs::path(pattern);
    }();
    return made;
}

// A key as the keyboard delivers it.
struct typed_key {
    uint8_t ascii;
    uint8_t scan;
};

constexpr typed_key key_enter_typed = {13, 0x1C};

// The key of the first wait for input; every later one gets Enter, as a user who wants to go
// on would type it (a loop that passes over other keys ends).
inline typed_key wait_key = key_enter_typed;

// Waits end: a wait for input gets a key, a timed wait lets a second pass.
inline void host_waits(pc::wait_kind kind) {
    if (kind == pc::wait_kind::timed) {
        pc::clock_advance(1000000);
        return;
    }
    pc::keyboard::push(wait_key.ascii, wait_key.scan);
    wait_key = key_enter_typed;
}

// A fresh machine of the profile, with the program's state as at start-up and `line_buffer`
// held.  `board`, when given, rewrites the program's mode table first, as the configurator
// would, and the board of the machine follows the table.
inline void start_machine(const char* profile, void (*board)() = nullptr) {
    reset_mode_block();
    if (board) board();
    pc::machine_setup setup;
    setup.profile = pc::find_profile(profile);
    setup.mode_block = mode_block_bytes();
    setup.drives = {{'C', folder().string()}}; // the folder is all the program sees
    setup.current_folder = folder().string();
    setup.program_file = (folder() / "zelk.exe").string();
    near_guard::open_heap();
    bool started = start_program(setup, [] {
        near_guard::guard_heap();
        pc::set_idle_handler(host_waits);
        wait_key = key_enter_typed;
    });
    if (!started) std::abort();
}

// Ends every run that started a machine, however it ends: the near heap's bookkeeping (the
// blocks the program holds for its whole run, such as `line_buffer`) is given back.
struct run_end {
    ~run_end() { near_guard::close_heap(); }
};

// The free memory, near and in the DOS arena.
struct free_memory_record {
    size_t near = 0;
    uint16_t arena = 0;
};

inline free_memory_record free_memory_now() {
    return {pc::near_heap_available(), pc::arena_largest_free()};
}

// After release_work and, with an 8514/A open, the text mode of the program's end (which closes
// it and gives its memory back; a mode set frees nothing else): every block the picture took is
// free again.
inline void expect_all_returned(const free_memory_record& before, const char* what) {
    release_work(work_all);
    if (display.active_8514) set_mode(3, 0, 0, 0);
    free_memory_record after = free_memory_now();
    if (after.near == before.near && after.arena == before.arena) return;
    std::fprintf(stderr, "%s kept memory: near %zu -> %zu bytes free, DOS %u -> %u paragraphs\n",
                 what, before.near, after.near, unsigned(before.arena), unsigned(after.arena));
    std::abort();
}

// ---- The whole road of one picture -------------------------------------------------------------
//
// The input (less its last three bytes) is a picture file in the current directory of a fresh
// stand-in PC; the viewer starts as start-up starts it, with a command line and keys the last
// three bytes choose, and show_picture shows the file.
//
// Last byte:         bits 0-1 the machine (shipped, vesa, ega, or 8514: an 8514/A beside the
//                    shipped board, whose table also has the 8514/A's modes as /m7 and /m8 and
//                    a packed 16-colour mode as /m15); bit 2 /E; bit 3 /G; bit 4 /A; bit 5 /X5
//                    /Y3; bit 6 the picture is prepared in a frame and then put on the screen;
//                    bit 7 a slide show runs.
// Second-last byte:  bits 0-5 N, and /mN when N is 1-50; bit 6 the doubled display (the view's
//                    double-size key); bit 7 /W.
// Third-last byte:   bits 0-1 the key of the first wait for input (Enter, Esc, Space,
//                    Alt+Enter; Enter for the later ones);
//                    bits 2-3 a key typed before the showing (none, Esc, Space, X), which the
//                    first poll takes.

// The shipped table with the 8514/A's modes after the 256-colour modes and a packed 16-colour
// mode (1280 x 1024, two pixels a byte) after the planar ones.
inline void board_with_8514() {
    mode_entry& small = mode_block.modes256[6];
    small = mode_block.modes256[3];
    small.bios_ax = mode_8514_call;
    small.bios_bx = 1;
    small.line_bytes = 1024;
    small.max_rows = 480;
    mode_entry& large = mode_block.modes256[7];
    large = small;
    large.bios_bx = 0;
    large.width = 1024;
    large.height = large.max_rows = 768;
    mode_entry& packed = mode_block.modes16[4];
    packed = mode_block.modes16[3];
    packed.bios_ax = 0x003D;
    packed.width = 1280;
    packed.height = 1024;
    packed.line_bytes = 640;
    packed.max_rows = 0;
    packed.planes = 1;
}

struct machine_choice {
    const char* profile;
    void (*board)();
};

inline const machine_choice machines[] = {
    {"shipped", nullptr}, {"vesa", nullptr}, {"ega", nullptr}, {"8514", board_with_8514}};

struct settings {
    machine_choice machine;
    std::vector<std::string> switches;
    bool prepare;
    bool slide_show;
    bool doubled;
    typed_key wait_key;
    typed_key ahead_key; // scan code 0: none
};

inline const typed_key wait_keys[] = {key_enter_typed, {27, 0x01}, {32, 0x39}, {0, 0x1C}};
inline const typed_key ahead_keys[] = {{0, 0}, {27, 0x01}, {32, 0x39}, {'X', 0x2D}};

inline settings settings_of(uint8_t keys, uint8_t modes, uint8_t flags) {
    settings s{machines[flags & 3],        {},
               (flags & 0x40) != 0,        (flags & 0x80) != 0,
               (modes & 0x40) != 0,        wait_keys[keys & 3],
               ahead_keys[(keys >> 2) & 3]};
    if (flags & 0x04) s.switches.push_back("/E");
    if (flags & 0x08) s.switches.push_back("/G");
    if (flags & 0x10) s.switches.push_back("/A");
    if (flags & 0x20) s.switches.insert(s.switches.end(), {"/X5", "/Y3"});
    int n = modes & 0x3F;
    if (n >= 1 && n <= 50) s.switches.push_back("/M" + std::to_string(n));
    if (modes & 0x80) s.switches.push_back("/W");
    return s;
}

// Start-up as the viewer's entry runs it, up to the run mode: false when it ended the program.
inline bool start_viewer(std::vector<std::string> switches, const char* name) {
    char path[128];
    program_path(path, sizeof path);
    std::vector<std::string> args{path};
    args.insert(args.end(), switches.begin(), switches.end());
    args.push_back(name);
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    try {
        install_handlers();
        upper_case_args(int(argv.size()), argv.data());
        pre_scan(int(argv.size()), argv.data());
        detect_adapter();
        display.resize_toggle = 0;
        options.hicolor = 0;
        if (parse_args(int(argv.size()), argv.data()) != mode_file) return false;
        scan_modes();
        if (options.ega_only || !display.vga_present) options.color256 = 0;
    } catch (const pc::process_exit&) {
        return false;
    }
    return true;
}

// The input shown as the file `name` (its extension picks the reader).  `check`, when given,
// looks at the program's state after the showing, before the check that every block of memory
// the picture took was given back.
inline void show_input(const uint8_t* data, size_t size, const char* name,
                       void (*check)() = nullptr) {
    if (size < 3) return;
    settings s = settings_of(data[size - 3], data[size - 2], data[size - 1]);
    write_host_file(folder() / name, data, size - 3);
    run_end end;
    start_machine(s.machine.profile, s.machine.board);
    if (!start_viewer(s.switches, name)) return;
    options.slide_show = s.slide_show;
    display.double_size = s.doubled;
    wait_key = s.wait_key;
    if (s.ahead_key.scan) pc::keyboard::push(s.ahead_key.ascii, s.ahead_key.scan);

    free_memory_record before = free_memory_now();
    try {
        if (s.prepare) {
            if (show_picture(entry.current_path, show_prepare, 0) >= 0)
                show_picture(entry.current_path, show_frame, 0);
        } else {
            show_picture(entry.current_path, show_screen, 0);
        }
    } catch (const pc::process_exit&) {
        // A program end from inside the showing (Ctrl-Break) leaves nothing to check.
        return;
    }
    if (check) check();
    expect_all_returned(before, "the showing");
}

} // namespace fuzz_pc
