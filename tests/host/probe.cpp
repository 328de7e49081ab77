// A small program run through the host, as the viewer will be: the first argument picks what it
// does, and it reports what it saw on standard output for the tests that start it.
#include "host/host.h"
#include "host/screenshot.h"
#include "platform/clock.h"
#include "platform/interrupts.h"
#include "platform/machine.h"
#include "platform/memory.h"
#include "platform/ports.h"
#include "platform/vga/scan_out.h"

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

namespace {

using args_t = std::vector<std::string>;

// The notes the "note" scenario leaves for the host to print when the run has ended.
std::vector<std::string> closing;

pc::regs call(uint8_t vector, uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    pc::regs r;
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    pc::int86(vector, r);
    return r;
}

void report(const char* format, auto... values) {
    std::printf(format, values...);
    std::fflush(stdout);
}

int number(const args_t& args, size_t at, int fallback) {
    return at < args.size() ? std::atoi(args[at].c_str()) : fallback;
}

// The DAC colours of the mode 13h drawings: entry i is (i * 4, 63 - i * 4, i * 2 + 7).
void load_dac() {
    pc::outp(0x3C8, 0);
    for (int i = 0; i < 16; ++i) {
        pc::outp(0x3C9, uint8_t(i * 4));
        pc::outp(0x3C9, uint8_t(63 - i * 4));
        pc::outp(0x3C9, uint8_t(i * 2 + 7));
    }
}

// Mode 13h with colour bands: pixel (x, y) has colour (x / 20 + y / 25) % 16.
void draw_bands() {
    call(0x10, 0x0013);
    load_dac();
    for (uint32_t y = 0; y < 200; ++y)
        for (uint32_t x = 0; x < 320; ++x)
            pc::poke8(pc::linear(0xA000, 0) + y * 320 + x, uint8_t((x / 20 + y / 25) % 16));
}

// A block of colour `colour` % 16 at x 40-119, y 30-89 over the bands.
void draw_block(uint8_t colour) {
    for (uint32_t y = 30; y < 90; ++y)
        for (uint32_t x = 40; x < 120; ++x)
            pc::poke8(pc::linear(0xA000, 0) + y * 320 + x, uint8_t(colour % 16));
}

uint16_t read_key() {
    return call(0x16, 0x0000).ax;
}

// Polls int 16h AH=01h and DOS 0Bh `count` times each; the number of polls that saw a key.
int poll_keys(int count) {
    int seen = 0;
    for (int i = 0; i < count; ++i) {
        if (!(call(0x16, 0x0100).flags & pc::flag_zero)) ++seen;
        if (call(0x21, 0x0B00).al() == 0xFF) ++seen;
    }
    return seen;
}

// poll N K: before each of K keys, N polls of each kind; then the key read with int 16h AH=00h.
int poll(const args_t& args) {
    int polls = number(args, 1, 100), keys = number(args, 2, 1);
    for (int k = 0; k < keys; ++k) {
        int seen = poll_keys(polls);
        uint16_t key = read_key();
        report("polls saw %d, key %04X\n", seen, key);
    }
    return 0;
}

uint32_t tick_count() {
    pc::regs r = call(0x1A, 0x0000);
    return uint32_t(r.cx) << 16 | r.dx;
}

// ticks: the BIOS tick count (int 1Ah) before and after one key.
int ticks(const args_t&) {
    uint32_t before = tick_count();
    uint16_t key = read_key();
    report("key %04X after %u ticks\n", key, tick_count() - before);
    return 0;
}

// sleep S: waits S seconds by the tick count, as a slide show does (S < 0: for ever).
int sleep(const args_t& args) {
    int seconds = number(args, 1, 5);
    uint32_t start = pc::bios_ticks();
    while (seconds < 0 || pc::bios_ticks() - start < uint32_t(seconds * 182 / 10))
        pc::idle(pc::wait_kind::timed);
    report("slept %u ticks\n", pc::bios_ticks() - start);
    return 0;
}

// hold N: N times a second of waiting for time, then the keys that arrived in it.
int hold(const args_t& args) {
    for (int round = number(args, 1, 1); round > 0; --round) {
        uint32_t start = pc::bios_ticks();
        while (pc::bios_ticks() - start < 18)
            pc::idle(pc::wait_kind::timed);
        std::string keys;
        while (!(call(0x16, 0x0100).flags & pc::flag_zero))
            keys += char(read_key());
        report("keys [%s]\n", keys.c_str());
    }
    return 0;
}

// draw: the bands; at a key, a block in the key's colour; then one more key.
int draw(const args_t&) {
    draw_bands();
    uint16_t key = read_key();
    draw_block(uint8_t(key));
    read_key();
    return 0;
}

// draw-exit S: the bands, then the end with status S without waiting.
int draw_exit(const args_t& args) {
    draw_bands();
    return number(args, 1, 0);
}

// A movement handler that, on its first call, puts the driver's pointer back at (0, 0), as the
// viewer's text pointer does on its first draw after it was shown.
void snap_back_once() {
    static bool snapped = false;
    pc::far_ptr handler = pc::install_routine([](pc::regs&) {
        if (snapped) return;
        snapped = true;
        call(0x33, 0x0004, 0, 0, 0);
    });
    pc::regs r;
    r.ax = 0x000C;
    r.cx = 1; // moved
    r.es = handler.segment;
    r.dx = handler.offset;
    pc::int86(0x33, r);
}

// mouse: press and release events as the driver reports them, until the script ends the run;
// the first movement snaps the driver's pointer back (snap_back_once).
int mouse(const args_t&) {
    report("mouse %04X\n", call(0x33, 0x0000).ax);
    snap_back_once();
    for (;;) {
        pc::regs status;
        do {
            pc::idle(pc::wait_kind::input);
            status = call(0x33, 0x0003);
        } while (status.bx == 0);
        report("press %d,%d buttons %d\n", status.cx, status.dx, status.bx);
        do {
            pc::idle(pc::wait_kind::input);
            status = call(0x33, 0x0003);
        } while (status.bx != 0);
        report("release %d,%d\n", status.cx, status.dx);
    }
}

// break: one key, and the BIOS's break flag.
int break_key(const args_t&) {
    uint16_t key = read_key();
    report("key %04X break flag %02X\n", key, pc::peek8(pc::linear(0x40, 0x71)));
    return 0;
}

// Places `text` in DOS memory and returns its segment (offset 0).
uint16_t dos_string(const std::string& text) {
    pc::regs r = call(0x21, 0x4800, uint16_t((text.size() + 16) / 16));
    pc::write_block(pc::linear(r.ax, 0), text.c_str(), text.size() + 1);
    return r.ax;
}

// print: DOS character output (09h and 02h).
int print(const args_t&) {
    pc::regs r;
    r.ax = 0x0900;
    r.ds = dos_string("Hello, DOS$");
    r.dx = 0;
    pc::int86(0x21, r);
    for (char c : std::string("\r\nline two\r\n"))
        call(0x21, 0x0200, 0, 0, uint16_t(uint8_t(c)));
    return 0;
}

// screen: text straight into the text screen's memory, as the program's menus write it: PC
// characters on row 2, a blank row 3, a row with trailing blanks, and blanks everywhere else.
int screen(const args_t&) {
    auto put = [](int row, int column, const char* text) {
        for (uint32_t at = pc::linear(0xB800, uint16_t(row * 160 + column * 2)); *text; at += 2)
            pc::poke8(at, uint8_t(*text++));
    };
    put(2, 0, "Caf\x82 \xCD\xCE \x01");
    pc::poke8(pc::linear(0xB800, 2 * 160 + 9 * 2), 0);
    put(2, 10, "!");
    put(4, 4, "end   ");
    return 0;
}

// graphics-print: DOS character output after a switch to mode 13h.
int graphics_print(const args_t&) {
    call(0x10, 0x0013);
    for (char c : std::string("drawn over\r\n"))
        call(0x21, 0x0200, 0, 0, uint16_t(uint8_t(c)));
    return 0;
}

// file NAME: the contents of a DOS file (int 21h 3Dh/3Fh/3Eh).
int file(const args_t& args) {
    pc::regs r;
    r.ax = 0x3D00;
    r.ds = dos_string(args.at(1));
    pc::int86(0x21, r);
    if (r.carry()) {
        report("open failed %d\n", r.ax);
        return 1;
    }
    uint16_t handle = r.ax;
    uint16_t buffer = dos_string(std::string(255, ' '));
    r = {};
    r.ax = 0x3F00;
    r.bx = handle;
    r.cx = 255;
    r.ds = buffer;
    pc::int86(0x21, r);
    std::string text(r.ax, ' ');
    pc::read_block(pc::linear(buffer, 0), text.data(), text.size());
    call(0x21, 0x3E00, handle);
    report("read \"%s\"\n", text.c_str());
    return 0;
}

// window REF.png: the bands; at a key a block in its colour, whose scan-out goes to REF.png;
// then, until "q" (status 0) or Ctrl-Break (status 9), the keys and the mouse presses (the first
// movement snaps the driver's pointer back: snap_back_once).
int window(const args_t& args) {
    draw_bands();
    call(0x33, 0x0000);
    snap_back_once();
    pc::set_screen_title("BANDS");
    uint16_t key = read_key();
    draw_block(uint8_t(key));
    std::string error;
    if (!host::write_png(args.at(1), pc::vga::scan_out(), error)) {
        report("%s\n", error.c_str());
        return 1;
    }
    report("drawn %04X\n", key);
    uint16_t buttons = 0;
    for (;;) {
        pc::idle(pc::wait_kind::input);
        if (pc::regs mouse = call(0x33, 0x0003); mouse.bx != buttons) {
            buttons = mouse.bx;
            report("mouse %d,%d buttons %d\n", mouse.cx, mouse.dx, mouse.bx);
        }
        if (call(0x16, 0x0100).flags & pc::flag_zero) continue;
        key = read_key();
        if (key == 0x0000 && pc::peek8(pc::linear(0x40, 0x71)) & 0x80) {
            report("break\n");
            return 9;
        }
        report("key %04X\n", key);
        if (key == 0x1071) return 0;
    }
}

// modes PREFIX: text mode 3, then modes 13h, 12h and 10h, each with a pattern drawn and its
// scan-out written to PREFIX-N.png, N counting from 0; the next mode at each key.
int modes(const args_t& args) {
    const uint8_t numbers[] = {0x03, 0x13, 0x12, 0x10};
    for (size_t n = 0; n < std::size(numbers); ++n) {
        call(0x10, numbers[n]);
        if (numbers[n] == 0x03) {
            for (uint16_t i = 0; i < 2000; ++i) {
                pc::poke8(pc::linear(0xB800, uint16_t(i * 2)), uint8_t('A' + i % 26));
                pc::poke8(pc::linear(0xB800, uint16_t(i * 2 + 1)), uint8_t(1 + i % 127));
            }
        } else if (numbers[n] == 0x13) {
            draw_bands();
        } else {
            // All four planes take each byte: colour 15 where its bits are set, 0 elsewhere.
            int rows = numbers[n] == 0x12 ? 480 : 350;
            for (int y = 0; y < rows; ++y)
                for (int x = 0; x < 80; ++x)
                    pc::poke8(pc::linear(0xA000, uint16_t(y * 80 + x)), uint8_t(y * 7 + x * 13));
        }
        std::string error;
        if (!host::write_png(args.at(1) + "-" + std::to_string(n) + ".png", pc::vga::scan_out(),
                             error)) {
            report("%s\n", error.c_str());
            return 1;
        }
        report("mode %zu\n", n);
        read_key();
    }
    return 0;
}

struct scenario {
    const char* name;
    int (*run)(const args_t&);
};

const scenario scenarios[] = {
    {"poll", poll},
    {"ticks", ticks},
    {"sleep", sleep},
    {"hold", hold},
    {"draw", draw},
    {"draw-exit", draw_exit},
    {"mouse", mouse},
    {"break", break_key},
    {"print", print},
    {"screen", screen},
    {"graphics-print", graphics_print},
    {"file", file},
    {"window", window},
    {"modes", modes},
    {"args",
     [](const args_t& args) {
         for (const std::string& a : args)
             report("arg [%s]\n", a.c_str());
         return 0;
     }},
    {"status", [](const args_t& args) { return number(args, 1, 0); }},
    {"note",
     [](const args_t& args) {
         closing.assign(args.begin() + 1, args.end());
         return 3;
     }},
    {"dos-exit",
     [](const args_t& args) {
         call(0x21, uint16_t(0x4C00 | uint8_t(number(args, 1, 0))));
         report("still running\n");
         return 0;
     }},
    {"fault",
     [](const args_t&) {
         pc::regs r;
         pc::call_far({0x1234, 0x5678}, r);
         return 0;
     }},
    {"profile",
     [](const args_t&) {
         report("profile %s\n", pc::current_profile().name);
         return 0;
     }},
};

int probe(std::vector<std::string> args) {
    report("started\n");
    if (args.empty()) return 64;
    for (const scenario& s : scenarios)
        if (args[0] == s.name) return s.run(args);
    report("no scenario %s\n", args[0].c_str());
    return 64;
}

} // namespace

int main(int argc, char** argv) {
    // Paths of at most 48 characters on its command line, as the viewer takes them.
    host::program_description description{"HOSTPROBE", "0.1", probe, {}};
    description.closing_notes = [] { return closing; };
    description.path_limit = 48;
    return host::run_host(argc, argv, description);
}
