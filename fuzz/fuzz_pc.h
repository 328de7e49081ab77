// What the fuzz targets share: a host folder that is drive C: and its current directory, a fresh
// stand-in PC for every input with the program's state as at start-up, the host's side of waiting
// (a key for every wait for input, a second of virtual time for every timed wait), and the check
// that a picture gave back every block of memory it took.
#pragma once

#include "near_guard.h"

#include "display/adapter.h"
#include "display/display_state.h"
#include "display/mode_table.h"
#include "display/palette.h"
#include "display/put_line.h"
#include "display/show_picture.h"
#include "input/mouse.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/memory.h"
#include "readers/format.h"
#include "readers/format_table.h"
#include "readers/get_key.h"
#include "readers/gif.h"
#include "readers/input.h"
#include "readers/picture_info.h"
#include "shell/entry.h"
#include "shell/handlers.h"
#include "shell/line_buffer.h"
#include "shell/mode_scan.h"
#include "shell/options.h"
#include "shell/reset_program.h"
#include "shell/screen_palette.h"
#include "shell/work.h"
#include "truecolour/colour_map.h"
#include "truecolour/palette_map.h"
#include "truecolour/quantize.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace fuzz_pc {

namespace fs = std::filesystem;

inline void write_host_file(const fs::path& path, const uint8_t* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

// The folder of the run (made once per process, removed at its end).
inline const fs::path& folder() {
    static const fs::path made = [] {
        std::string pattern = (fs::temp_directory_path() / "zfXXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        // The program file start-up checks: the mode table once, between filler bytes.
        const auto& table = mode_block_bytes();
        std::string image(3000, '\x90');
        image.append(reinterpret_cast<const char*>(table.data()), table.size());
        image.append(5000, '\xCC');
        write_host_file(fs::path(pattern) / "zelk.exe",
                        reinterpret_cast<const uint8_t*>(image.data()), image.size());
        std::atexit([] { fs::remove_all(folder()); });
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
    pc::machine_start(setup);
    near_guard::guard_heap();
    pc::set_idle_handler(host_waits);
    wait_key = key_enter_typed;
    reset_program();
    line_buffer = static_cast<uint8_t*>(pc::near_alloc(line_buffer_size));
    if (!line_buffer) std::abort();
}

// The free memory, near and in the DOS arena.
struct free_memory_record {
    size_t near = 0;
    uint16_t arena = 0;
};

inline free_memory_record free_memory_now() {
    return {pc::near_heap_available(), pc::arena_largest_free()};
}

// After release_work and the text mode of the program's end (which closes an open 8514/A):
// every block the picture took is free again.
inline void expect_all_returned(const free_memory_record& before, const char* what) {
    release_work(work_all);
    set_mode(3, 0, 0, 0);
    free_memory_record after = free_memory_now();
    if (after.near == before.near && after.arena == before.arena) return;
    std::fprintf(stderr, "%s kept memory: near %zu -> %zu bytes free, DOS %u -> %u paragraphs\n",
                 what, before.near, after.near, unsigned(before.arena), unsigned(after.arena));
    std::abort();
}

} // namespace fuzz_pc
