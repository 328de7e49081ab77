// put_line filling a whole 1024 x 768 screen row by row on the shipped Tseng board: the
// 256-colour mode (linear bytes through the bank window) and the planar 16-colour mode (write
// mode 2), through the block paths of the VGA core and through its register path alone.  Each
// reports the pixels it writes per second.
#include "display/adapter.h"
#include "display/colour_map.h"
#include "display/display_state.h"
#include "display/mode_table.h"
#include "display/picture_info.h"
#include "display/placement.h"
#include "display/put_line.h"
#include "platform/machine.h"
#include "platform/memory.h"
#include "platform/vga/vga.h"
#include "run/reset_program.h"
#include "shell/line_buffer.h"
#include "shell/options.h"

#include <benchmark/benchmark.h>

#include <stdexcept>

namespace {

constexpr uint16_t screen_width = 1024;
constexpr uint16_t screen_height = 768;

// The stand-in PC with the mode of the list that shows screen_width x screen_height switched on.
void start_mode(bool colour256) {
    reset_mode_block();
    pc::machine_setup setup;
    setup.mode_block = mode_block_bytes();
    if (!start_program(setup)) throw std::runtime_error("no line buffer");
    detect_adapter();
    options.color256 = colour256;
    picture_info.width = screen_width;
    picture_info.height = screen_height;
    const mode_entry* list = colour256 ? mode_block.modes256 : mode_block.modes16;
    const mode_entry* entry = nullptr;
    for (size_t i = 0; i < mode_list_slots; ++i)
        if (list[i].width == screen_width && list[i].height == screen_height) entry = &list[i];
    if (!entry) throw std::runtime_error("the board has no 1024 x 768 mode");
    apply_mode(*entry);
    display.packed16 = 0;
    if (set_mode(entry->bios_ax, entry->bios_bx, entry->bios_cx, entry->bios_dx) != 0)
        throw std::runtime_error("the mode set failed");
    banks.cur_bank = 0;
    banks.last_bank = 99;
    banks.planar_pending = 1;
}

void fill_screen(benchmark::State& state, bool colour256, bool block_paths = true) {
    start_mode(colour256);
    pc::vga::set_block_paths(block_paths);
    for (auto _ : state) {
        for (uint16_t y = 0; y < screen_height; ++y) {
            for (uint16_t x = 0; x < screen_width; ++x)
                line_buffer[x] = uint8_t(x + y);
            put_line(0xA000, 0, y, 0, screen_width, 0);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * screen_width * screen_height);
}

void put_line_256(benchmark::State& state) {
    fill_screen(state, true);
}

void put_line_planar(benchmark::State& state) {
    fill_screen(state, false);
}

// The same with every byte through the register path of the VGA core.
void put_line_256_register_path(benchmark::State& state) {
    fill_screen(state, true, false);
}

void put_line_planar_register_path(benchmark::State& state) {
    fill_screen(state, false, false);
}

BENCHMARK(put_line_256)->Unit(benchmark::kMillisecond);
BENCHMARK(put_line_256_register_path)->Unit(benchmark::kMillisecond);
BENCHMARK(put_line_planar)->Unit(benchmark::kMillisecond);
BENCHMARK(put_line_planar_register_path)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
