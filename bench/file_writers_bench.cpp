// Every file writer (BMP, PCX, TIFF, Targa, LBM, CUT, Pictor, ColoRIX) saving a whole 1024 x 768
// 256-colour screen of the shipped Tseng board in 256 different colours, each kind of file as a
// user asks for it (the answers typed into the keyboard buffer), into a temporary folder.  The
// second of the "Packing data into" notice passes on the stand-in PC's clock, so each figure is the
// time the writer takes to read the screen back, encode it and write the file; each should stay
// well under a second.
#include "display/adapter.h"
#include "display/display_state.h"
#include "display/mode_table.h"
#include "display/palette.h"
#include "display/picture_info.h"
#include "display/placement.h"
#include "display/put_line.h"
#include "display/screen_palette.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/memory.h"
#include "run/reset_program.h"
#include "shell/line_buffer.h"
#include "shell/options.h"
#include "writers/writers.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr uint16_t screen_width = 1024;
constexpr uint16_t screen_height = 768;

// The 256-colour 1024 x 768 mode switched on, a plasma-like pattern on it, the current directory
// in `folder`.
void start_screen(const fs::path& folder) {
    reset_mode_block();
    pc::machine_setup setup;
    setup.mode_block = mode_block_bytes();
    setup.current_folder = folder.string();
    if (!start_program(setup)) throw std::runtime_error("no line buffer");
    detect_adapter();
    options.color256 = 1;
    picture_info.width = screen_width;
    picture_info.height = screen_height;
    const mode_entry* entry = nullptr;
    for (size_t i = 0; i < mode_list_slots; ++i)
        if (mode_block.modes256[i].width == screen_width &&
            mode_block.modes256[i].height == screen_height)
            entry = &mode_block.modes256[i];
    if (!entry) throw std::runtime_error("the board has no 1024 x 768 mode");
    apply_mode(*entry);
    if (set_mode(entry->bios_ax, entry->bios_bx, entry->bios_cx, entry->bios_dx) != 0)
        throw std::runtime_error("the mode set failed");
    banks.cur_bank = 0;
    banks.last_bank = 99;
    display_state.shown_w = screen_width;
    display_state.shown_h = display_state.rows_held = screen_height;
    display_state.left = display_state.top = 0;
    for (int i = 0; i < 256; ++i) {
        working_palette[i * 3] = uint8_t(i);
        working_palette[i * 3 + 1] = uint8_t(i * 5);
        working_palette[i * 3 + 2] = uint8_t(255 - i);
    }
    load_palette(working_palette);
    for (uint16_t y = 0; y < screen_height; ++y) {
        for (uint16_t x = 0; x < screen_width; ++x)
            line_buffer[x] = uint8_t((x / 7 + y / 5) ^ (x * y >> 9));
        put_line(0xA000, 0, y, 0, screen_width, 0);
    }
    // Waits pass on the machine's clock.
    pc::set_idle_handler([](pc::wait_kind) { pc::clock_advance(10000); });
}

void save_file(benchmark::State& state, int16_t (*writer)(char*), const char* answers) {
    std::string pattern = (fs::temp_directory_path() / "zbXXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder");
    fs::path folder = pattern;
    start_screen(folder);
    for (auto _ : state) {
        state.PauseTiming();
        for (const fs::directory_entry& e : fs::directory_iterator(folder))
            fs::remove(e.path());
        for (const char* a = answers; *a; ++a)
            pc::keyboard::push(uint8_t(*a), 0);
        char name[save_base_size] = "BENCH";
        state.ResumeTiming();
        writer(name);
        close_all_boxes();
    }
    uintmax_t bytes = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(folder))
        bytes += e.file_size();
    if (bytes < screen_width) state.SkipWithError("no file written");
    state.counters["file bytes"] = double(bytes);
    pc::set_idle_handler({});
    fs::remove_all(folder);
}

BENCHMARK_CAPTURE(save_file, bmp, write_bmp, "ynn")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(save_file, bmp_rle8, write_bmp, "yny")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(save_file, bmp_24, write_bmp, "yy")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(save_file, pcx, write_pcx, "yn")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(save_file, pcx_24, write_pcx, "yy")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(save_file, tiff, write_tiff, "yn")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(save_file, tiff_24, write_tiff, "yy")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(save_file, targa_16_packed, write_targa, "yny")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(save_file, targa_24, write_targa, "yyn")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(save_file, lbm_ilbm_packed, write_lbm, "yny")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(save_file, lbm_pbm_packed, write_lbm, "yyy")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(save_file, cut_and_pal, write_cut, "yy")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(save_file, pictor, write_pictor, "y")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(save_file, colorix, write_colorix, "y")->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
