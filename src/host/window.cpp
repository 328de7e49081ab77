#include "host/window.h"

#include "host/options.h"
#include "host/pc_keys.h"
#include "host/pointer_input.h"
#include "host/program.h"
#include "host/sdl.h"
#include "host/text_screen.h"
#include "host/x_errors.h"
#include "platform/interrupts.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/memory.h"
#include "platform/mouse.h"
#include "platform/vga/scan_out.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>

// SDL's video start-up leaves a block of the D-Bus library allocated when it finds no display;
// LeakSanitizer (in the sanitizer builds) is told that this one is not the program's.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus\n";
}

namespace host {

namespace {

constexpr uint32_t show_interval_ms = 16; // about the monitor's 60 Hz
constexpr uint32_t poll_interval_ms = 20; // a busy program takes events this often
constexpr uint32_t input_sleep_ms = 10;
constexpr uint32_t timed_sleep_ms = 1;

// Loaded by window_open.
const sdl_library* sdl = nullptr;

// The window's first size: --scale or the largest whole multiple of 640 x 480 up to max_scale,
// made smaller when it would not fit on the display (twice 640 x 480 when the display does not
// tell its size).
int opening_scale(const window_run& w) {
    int scale = w.fixed_scale ? w.fixed_scale : max_scale;
    SDL_Rect usable;
    if (sdl->GetDisplayUsableBounds(0, &usable) != 0) return w.fixed_scale ? w.fixed_scale : 2;
    while (scale > 1 && (640 * scale > usable.w || 480 * scale > usable.h))
        --scale;
    return scale;
}

// The program's name, and what the screen shows as the host names it: the folder listed in
// full, the file shown by its own name (not the 8.3 alias of the DOS screens).
std::string title_of(const window_run& w) {
    const pc::screen_subject& shown = pc::screen_title();
    std::string name = shown.text;
    if (!shown.host_path.empty())
        name =
            shown.folder ? shown.host_path : shown.host_path.substr(shown.host_path.rfind('/') + 1);
    return name.empty() ? w.program_name : w.program_name + " - " + name;
}

// A new window size or screen size: the frame, the column of the screen each of its columns
// shows, and black everywhere until the frame is drawn.
void place_frame(window_run& w, int window_width, int window_height, int width, int height) {
    w.window_width = window_width;
    w.window_height = window_height;
    w.width = width;
    w.height = height;
    w.frame = screen_frame(window_width, window_height, width, height);
    w.pixels.assign(size_t(window_width) * size_t(window_height), 0);
    w.columns.resize(size_t(w.frame.width));
    for (int x = 0; x < w.frame.width; ++x)
        w.columns[size_t(x)] = int(int64_t(x) * width / w.frame.width);
}

// The screen into its frame, each window pixel the screen pixel under it.
void draw_frame(window_run& w, const pc::vga::screen_image& image) {
    const frame_rect& f = w.frame;
    size_t row = size_t(w.window_width);
    int previous = -1;
    for (int y = 0; y < f.height; ++y) {
        uint32_t* out = w.pixels.data() + size_t(f.y + y) * row + size_t(f.x);
        int source = int(int64_t(y) * image.height / f.height);
        if (source == previous) {
            std::copy_n(out - row, size_t(f.width), out);
            continue;
        }
        previous = source;
        const uint32_t* in = image.pixels.data() + size_t(source) * size_t(image.width);
        for (int x = 0; x < f.width; ++x)
            out[x] = in[w.columns[size_t(x)]];
    }
}

void show(window_run& w) {
    w.shown_generation = pc::display_generation();
    pc::vga::screen_image image = pc::vga::scan_out();
    w.last_shown = sdl->GetTicks();
    SDL_Surface* target = sdl->GetWindowSurface(w.window);
    if (!target || image.width <= 0 || image.height <= 0) return;
    if (target->w != w.window_width || target->h != w.window_height || image.width != w.width ||
        image.height != w.height)
        place_frame(w, target->w, target->h, image.width, image.height);
    if (std::string title = title_of(w); title != w.title) {
        w.title = title;
        sdl->SetWindowTitle(w.window, w.title.c_str());
    }
    draw_frame(w, image);
    SDL_Surface* source =
        sdl->CreateRGBSurfaceWithFormatFrom(w.pixels.data(), w.window_width, w.window_height, 32,
                                            w.window_width * 4, SDL_PIXELFORMAT_RGB888);
    if (source) {
        sdl->UpperBlit(source, nullptr, target, nullptr);
        sdl->UpdateWindowSurface(w.window);
        ++w.frames_shown;
    }
    sdl->FreeSurface(source);
}

// Shows the screen when the display may have changed, at most at the monitor's rate: a screen
// nobody draws on costs nothing.
void show_changes(window_run& w) {
    if (pc::display_generation() == w.shown_generation) return;
    if (sdl->GetTicks() - w.last_shown >= show_interval_ms) show(w);
}

void toggle_full_screen(window_run& w) {
    bool full = sdl->GetWindowFlags(w.window) & SDL_WINDOW_FULLSCREEN;
    sdl->SetWindowFullscreen(w.window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    show(w);
}

// The host's own events, in the program's run and after it: F11, and the desktop asking for the
// window to be drawn.  False for every other event.
bool window_event(window_run& w, const SDL_Event& event) {
    if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_F11) {
        if (!event.key.repeat) toggle_full_screen(w);
        return true;
    }
    if (event.type == SDL_WINDOWEVENT) {
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
            event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            show(w);
        return true;
    }
    return false;
}

key_shift shift_of(uint16_t mod) {
    if (mod & KMOD_ALT) return key_shift::alt;
    if (mod & KMOD_CTRL) return key_shift::ctrl;
    if (mod & KMOD_SHIFT) return key_shift::shift;
    return key_shift::none;
}

void type(bios_key key) {
    pc::keyboard::push(key.ascii, key.scan);
}

// Keys that type no character, and every key with Alt or Ctrl; the characters themselves come
// as text, in the host's keyboard layout.
void key_down(const SDL_Keysym& keysym) {
    key_shift shift = shift_of(keysym.mod);
    if (keysym.sym == SDLK_PAUSE && shift == key_shift::ctrl) {
        pc::keyboard::press_break();
        return;
    }
    if (auto key = host_key(keysym.sym, shift, keysym.mod & KMOD_NUM)) {
        type(*key);
        return;
    }
    bool ascii = keysym.sym > ' ' && keysym.sym < 0x7F;
    if (ascii && (shift == key_shift::alt || shift == key_shift::ctrl))
        if (auto key = character_key(char(keysym.sym), shift)) type(*key);
}

void text_input(const char* text) {
    key_shift shift = shift_of(uint16_t(sdl->GetModState()));
    if (shift == key_shift::alt || shift == key_shift::ctrl) return;
    for (const char* c = text; *c; ++c)
        if (auto key = character_key(*c, key_shift::none)) type(*key);
}

// Window pixels to screen pixels of the current mode, through the frame; a point on a bar is at
// the nearest edge of the screen.
int screen_x(const window_run& w, int x) {
    const frame_rect& f = w.frame;
    return std::clamp(int(int64_t(x - f.x) * w.width / f.width), 0, w.width - 1);
}

int screen_y(const window_run& w, int y) {
    const frame_rect& f = w.frame;
    return std::clamp(int(int64_t(y - f.y) * w.height / f.height), 0, w.height - 1);
}

// Whether a window point has a screen pixel: a mode is shown in a frame.
bool framed(const window_run& w) {
    return w.width > 0 && w.height > 0 && w.frame.width > 0 && w.frame.height > 0;
}

void move_mouse(const window_run& w, int x, int y) {
    if (framed(w)) pc::mouse::move_to(screen_x(w, x), screen_y(w, y));
}

uint8_t button_bit(uint8_t button) {
    switch (button) {
    case SDL_BUTTON_LEFT: return 1;
    case SDL_BUTTON_RIGHT: return 2;
    case SDL_BUTTON_MIDDLE: return 4;
    default: return 0;
    }
}

void press_button(window_run& w, const SDL_MouseButtonEvent& event, bool down) {
    uint8_t bit = button_bit(event.button);
    if (!bit) return;
    w.buttons = uint8_t(down ? w.buttons | bit : w.buttons & ~bit);
    if (!framed(w))
        pc::mouse::set_buttons(w.buttons);
    else
        press_at(screen_x(w, event.x), screen_y(w, event.y), w.buttons);
}

void close_request(window_run& w) {
    if (++w.close_requests == 1) {
        pc::keyboard::press_break();
        return;
    }
    std::fprintf(stderr, "%sthe window was closed again; the run ends\n", w.note_prefix.c_str());
    throw pc::process_exit{status_stopped};
}

void handle(window_run& w, const SDL_Event& event) {
    if (window_event(w, event)) return;
    switch (event.type) {
    case SDL_KEYDOWN: key_down(event.key.keysym); break;
    case SDL_TEXTINPUT: text_input(event.text.text); break;
    case SDL_MOUSEMOTION: move_mouse(w, event.motion.x, event.motion.y); break;
    case SDL_MOUSEBUTTONDOWN: press_button(w, event.button, true); break;
    case SDL_MOUSEBUTTONUP: press_button(w, event.button, false); break;
    case SDL_QUIT: close_request(w); break;
    default: break;
    }
}

// Whether the process has a terminal of its own: a desktop starts it without one.
bool has_terminal() {
    int terminal = open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (terminal < 0) return false;
    close(terminal);
    return true;
}

} // namespace

frame_rect screen_frame(int window_width, int window_height, int screen_width, int screen_height) {
    if (window_width <= 0 || window_height <= 0 || screen_width <= 0 || screen_height <= 0)
        return {};
    // The 4:3 frame of the screen at its smallest whole size.
    int unit_width = screen_width, unit_height = (screen_width * 3 + 2) / 4;
    if (screen_height > unit_height) {
        unit_height = screen_height;
        unit_width = (screen_height * 4 + 1) / 3;
    }
    int times = std::min(window_width / unit_width, window_height / unit_height);
    frame_rect f;
    if (times >= 1) {
        f.width = unit_width * times;
        f.height = unit_height * times;
    } else if (window_width * 3 <= window_height * 4) {
        f.width = window_width;
        f.height = window_width * 3 / 4;
    } else {
        f.width = window_height * 4 / 3;
        f.height = window_height;
    }
    f.x = (window_width - f.width) / 2;
    f.y = (window_height - f.height) / 2;
    return f;
}

bool window_open(window_run& w, std::string& error) {
    sdl = load_sdl(error);
    if (!sdl) return false;
    // The screen is copied into SDL's own framebuffer of the window. A framebuffer through one
    // of SDL's renderers would have SDL destroy the window at its first frame and create it anew
    // for OpenGL: the desktop, its window manager and its tools would see the window vanish and
    // another take its place.
    sdl->SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    watch_x_errors();
    if (sdl->InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = sdl->GetError();
        unwatch_x_errors();
        return false;
    }
    // SDL falls back on drivers that draw where nobody sees it.
    std::string_view driver = sdl->GetCurrentVideoDriver();
    if (driver == "offscreen" || driver == "dummy") {
        error = "SDL reached no display, only its " + std::string(driver) + " driver";
        sdl->Quit();
        unwatch_x_errors();
        return false;
    }
    int scale = opening_scale(w);
    w.window =
        sdl->CreateWindow(w.program_name.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                          640 * scale, 480 * scale, SDL_WINDOW_RESIZABLE);
    if (!w.window) {
        error = sdl->GetError();
        sdl->Quit();
        unwatch_x_errors();
        return false;
    }
    // The program draws its own mouse pointer.
    if (pc::current_profile().has_mouse) sdl->ShowCursor(SDL_DISABLE);
    sdl->StartTextInput();
    show(w);
    return true;
}

void window_idle(window_run& w, pc::wait_kind kind) {
    SDL_Event event;
    bool pending = false;
    while (sdl->PollEvent(&event)) {
        pending = true;
        handle(w, event);
        // A press ends the turn, so that the program sees the button down before its release.
        if (event.type == SDL_MOUSEBUTTONDOWN) break;
    }
    show_changes(w);
    if (!pending && sdl->WaitEventTimeout(&event, kind == pc::wait_kind::input ? input_sleep_ms
                                                                               : timed_sleep_ms))
        handle(w, event);
}

void window_poll(window_run& w) {
    if (sdl->GetTicks() - w.last_polled < poll_interval_ms) return;
    w.last_polled = sdl->GetTicks();
    // Keys, window and quit events only: mouse events wait for the next turn of a waiting loop,
    // where the program looks at the buttons between a press and its release.
    sdl->PumpEvents();
    SDL_Event event;
    while (sdl->PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_MOUSEMOTION - 1) > 0)
        handle(w, event);
    show_changes(w);
}

void window_keep_last_screen(window_run& w) {
    if (w.close_requests > 0 || has_terminal()) return;
    std::optional<std::string> rows = text_screen_rows();
    if (!rows || rows->empty()) return;
    show(w);
    SDL_Event event;
    for (;;) {
        if (!sdl->WaitEventTimeout(&event, input_sleep_ms) || window_event(w, event)) continue;
        if ((event.type == SDL_KEYDOWN && !event.key.repeat) || event.type == SDL_QUIT) return;
    }
}

void window_close(window_run& w) {
    if (!w.window) return;
    if (std::getenv("ZELK_COUNT_FRAMES"))
        std::fprintf(stderr, "%sframes shown %llu\n", w.note_prefix.c_str(),
                     static_cast<unsigned long long>(w.frames_shown));
    window_destroyed_next(*sdl, w.window);
    sdl->DestroyWindow(w.window);
    w.window = nullptr;
    sdl->Quit();
    unwatch_x_errors();
}

} // namespace host
