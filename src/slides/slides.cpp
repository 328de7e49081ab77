// Slide scripts and their player.  A script's lines become a table of entries (delay lines, a
// path line, picture lines with a resolution and an animation, QUIT); the player decodes each
// picture off screen while the previous one stays up, waits out the delay on the BIOS tick count
// and puts the picture on the screen.
#include "slides/slides.h"

#include "display/adapter.h"
#include "display/display_state.h"
#include "display/palette.h"
#include "display/screen_messages.h"
#include "input/get_key.h"
#include "platform/clock.h"
#include "platform/interrupts.h"
#include "shell/dos_calls.h"
#include "shell/handlers.h"
#include "shell/messages.h"
#include "shell/options.h"
#include "shell/paths.h"
#include "shell/ticks.h"
#include "shell/work.h"
#include "viewing/show_picture.h"

#include <algorithm>
#include <cstring>

char slide_dir[slide_dir_size] = {};

namespace {

constexpr uint8_t status_fatal = exit_status("fatal");
constexpr int16_t first_delay = 5;
constexpr int16_t no_pause = -2;
constexpr int8_t highest_resolution = 50;
constexpr uint8_t default_animation = 8;
constexpr size_t script_name_limit = 49; // the field of the current path holds 49 characters
constexpr size_t path_room = slide_dir_size + 16;

[[noreturn]] void fatal(std::initializer_list<const char*> texts) {
    set_mode(3, 0, 0, 0);
    print_joined(texts);
    leave_program(status_fatal);
}

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// ---- Reading a script --------------------------------------------------------------------------

// A number of a D line: decimal digits or "0X" and hexadecimal digits, ended by the end of the
// line, a blank or a comma, accumulated in 16 bits.  False for any other character.
bool read_number(const char* text, int16_t& value) {
    uint16_t v = 0;
    bool hex = text[0] == '0' && text[1] == 'X';
    if (hex) text += 2;
    for (; *text && !is_blank(*text) && *text != ','; ++text) {
        char c = *text;
        if (c >= '0' && c <= '9')
            v = uint16_t(v * (hex ? 16 : 10) + (c - '0'));
        else if (hex && c >= 'A' && c <= 'F')
            v = uint16_t(v * 16 + (c - 'A' + 10));
        else
            return false;
    }
    value = int16_t(v);
    return true;
}

// The decimal digits at `text` (16 bits), and where they end.
uint16_t decimal(const char*& text) {
    uint16_t v = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
        v = uint16_t(v * 10 + (*text - '0'));
    return v;
}

struct script_reader {
    slide_entry* table;
    uint16_t count = 0;
    int16_t delay = first_delay;
};

void delay_line(script_reader& s, const char* text) {
    while (is_blank(*text))
        ++text;
    if (*text < '0' || *text > '9') {
        s.delay = no_pause;
        return;
    }
    if (!read_number(text, s.delay)) fatal({"Bad delay spec"});
}

void path_line(const char* text) {
    while (is_blank(*text))
        ++text;
    size_t n = std::strcspn(text, " \t;");
    // A directory that would not fit the slide directory with a name behind it is refused.
    if (n == 0 || n + 2 + 13 > slide_dir_size) return;
    std::memcpy(slide_dir, text, n);
    slide_dir[n] = 0;
    if (slide_dir[n - 1] != '\\') append_text(slide_dir, slide_dir_size, "\\");
}

void picture_line(script_reader& s, const char* text) {
    size_t n = std::strcspn(text, " \t;");
    slide_entry& e = s.table[s.count];
    std::memset(&e, 0, sizeof e);
    char name[sizeof e.name + 4];
    // A name the entry cannot hold (with ".GIF" added) is passed over.
    if (n >= sizeof e.name) return;
    std::memcpy(name, text, n);
    name[n] = 0;
    bool quit = std::strcmp(name, "QUIT") == 0;
    if (!quit && !ext_of(name)) append_text(name, sizeof name, ".GIF");
    if (std::strlen(name) >= sizeof e.name) return;
    copy_text(e.name, sizeof e.name, name);
    e.delay = s.delay;
    for (const char* at = text + n; *at && *at != ';';) {
        if (is_blank(*at)) {
            ++at;
            continue;
        }
        if (*at >= '0' && *at <= '9') {
            uint16_t v = decimal(at);
            // Resolution numbers are those of the /m switch; any other means none.
            e.resolution = v >= 1 && v <= uint16_t(highest_resolution) ? int8_t(v) : 0;
        } else if (*at == 'A') {
            ++at;
            uint16_t v = decimal(at);
            e.animation = v > 0 ? uint8_t(v) : default_animation;
        }
        while (*at && !is_blank(*at) && *at != ';')
            ++at;
    }
    ++s.count;
}

void script_line(script_reader& s, char* line) {
    while (is_blank(*line))
        ++line;
    for (char* c = line; *c; ++c)
        if (*c >= 'a' && *c <= 'z') *c = char(*c - 'a' + 'A');
    if (line[0] == 0 || line[0] == ';') return;
    if (line[0] == 'D' && is_blank(line[1])) return delay_line(s, line + 1);
    if (line[0] == 'P' && is_blank(line[1])) return path_line(line + 1);
    picture_line(s, line);
}

// ---- Playing -----------------------------------------------------------------------------------

struct player {
    int32_t pause = 0;         // ticks
    uint32_t started = 0;      // the tick count when the pause began
    bool direct_clock = false; // the pause clock was started after a directly shown picture
    bool first = true;
    bool animated = false;
    bool stop = false;
    int16_t result = 0;
};

// Waits out the pause, polling the keyboard: false after ESC.  Any other key ends the wait.
bool wait_pause(const player& p) {
    for (;;) {
        if (int64_t(ticks_since(p.started)) >= p.pause) return true;
        int16_t key = get_key(key_poll);
        if (slide_abort || key == key_esc) return false;
        if (key) return true;
        pc::idle(pc::wait_kind::timed);
    }
}

// While paused each picture waits for a key: false after ESC.
bool wait_if_paused() {
    if (!slide_pause) return true;
    return get_key(key_wait_scan) != key_esc && !slide_abort;
}

bool is_quit(const slide_entry& e) {
    return std::strcmp(e.name, "QUIT") == 0;
}

// Resolution numbers 11-20 are the 16-colour list; every other picture is shown with 256
// colours where the board has them.
void choose_colours(int8_t resolution) {
    if (options.lock_res) return;
    bool sixteen = resolution >= 11 && resolution <= 20;
    options.color256 = !sixteen && display.vga_present && !options.ega_only;
}

} // namespace

uint16_t read_script(char* text, slide_entry* table) {
    script_reader s{table};
    for (char* line = text; *line && s.count < slide_limit;) {
        char* end = line + std::strcspn(line, "\r\n");
        bool last = *end == 0;
        *end = 0;
        script_line(s, line);
        line = last ? end : end + 1;
    }
    return s.count;
}

int16_t play_slides(const slide_entry* table, uint16_t count) {
    if (!options.lock_res) options.auto_res = 1;
    slide_abort = 0;
    player p;
    for (uint16_t index = 0; count > 0 && !p.stop; index = uint16_t((index + 1) % count)) {
        const slide_entry& e = table[index];
        if (is_quit(e)) {
            p.started = ticks_now();
            if (!p.first) wait_pause(p);
            break;
        }
        char path[path_room];
        char name[sizeof e.name + 1];
        std::memcpy(name, e.name, sizeof e.name);
        name[sizeof e.name] = 0;
        join_strings(path, {slide_dir, name});
        choose_colours(e.resolution);
        if (!p.direct_clock) p.started = ticks_now();
        p.direct_clock = false;

        int8_t resolution =
            e.resolution >= 1 && e.resolution <= highest_resolution ? e.resolution : 0;
        p.result = show_picture(path, show_prepare, resolution);
        bool direct = p.result == result_no_memory;
        if (direct) release_work(work_input_buffer | work_lzw_tables);
        if (slide_abort || !wait_if_paused()) break;
        if (p.result < 0 && !direct) {
            // The message stays up for the picture's delay (a second at least), so that a show
            // of missing files still reads the keyboard and ends on ESC.
            show_error(p.result, path);
            player shown_error = p;
            shown_error.started = ticks_now();
            shown_error.pause = std::max<int32_t>(int32_t(e.delay) * int32_t(ticks_per_second),
                                                  int32_t(ticks_per_second));
            if (!wait_pause(shown_error)) break;
            continue;
        }
        if (!p.first && !p.animated && !wait_pause(p)) break;
        if (!wait_if_paused()) break;
        p.first = p.animated = false;

        if (direct) {
            p.result = show_picture(path, show_screen, 0);
            p.started = ticks_now();
            p.direct_clock = true;
        } else {
            p.result = show_picture(path, show_frame, 0);
        }
        if (slide_abort || p.result == result_esc) break;
        p.pause = int32_t(e.delay) * int32_t(ticks_per_second);
        if (get_key(key_poll)) {
            if (slide_abort) break;
            continue;
        }
        if (e.animation && e.delay > 0) {
            animate_palette(uint32_t(e.delay), e.animation);
            p.animated = true;
        }
    }
    release_work(work_frame);
    return slide_abort ? result_esc : p.result;
}

int16_t run_slides(const char* script) {
    auto* table = static_cast<slide_entry*>(get_memory(slide_limit * sizeof(slide_entry)));
    auto* text = static_cast<char*>(get_memory(script_buffer + 1));
    if (!table || !text) fatal({"Not enough memory"});
    if (!options.lock_res) options.auto_res = 1;

    if (std::strlen(script) + 4 > script_name_limit) fatal({"Filespec too long"});
    char name[script_name_limit + 1];
    copy_text(name, sizeof name, script);
    if (!std::strchr(name, '.')) append_text(name, sizeof name, ".sld");
    path_parts parts = split_path(name);
    copy_text(slide_dir, slide_dir_size, parts.directory);
    uint16_t handle = open_file(parts.path, 0);
    if (!handle) fatal({"Can't open ", parts.path});
    int32_t got = read_file(handle, text, script_buffer);
    close_file(handle);
    text[got > 0 ? got : 0] = 0;

    uint16_t count = read_script(text, table);
    free_memory(text);
    slide_pause = 0;
    int16_t result = play_slides(table, count);
    set_mode(3, 0, 0, 0);
    slide_abort = 0;
    options.slide_show = 0;
    free_memory(table);
    return result;
}

void reset_slides() {
    std::memset(slide_dir, 0, sizeof slide_dir);
}
