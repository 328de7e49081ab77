#include "host/window.h"

#include "host/pc_keys.h"
#include "host/program.h"
#include "host/sdl.h"
#include "host/x_errors.h"
#include "platform/interrupts.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/memory.h"
#include "platform/mouse.h"
#include "platform/vga/scan_out.h"

#include <algorithm>
#include <cstdio>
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

// The scale for a screen: --scale, or 2 up to 640 pixels wide and 1 above; made smaller when
// the window would not fit on the display.
int scale_for(const window_run& w, int width, int height) {
    int scale = w.fixed_scale ? w.fixed_scale : width <= 640 ? 2 : 1;
    SDL_Rect usable;
    if (sdl->GetDisplayUsableBounds(0, &usable) == 0)
        while (scale > 1 && (width * scale > usable.w || height * scale > usable.h))
            --scale;
    return scale;
}

std::string title_of(const window_run& w) {
    const std::string& shown = pc::screen_title();
    return shown.empty() ? w.program_name : w.program_name + " - " + shown;
}

// A new screen size: the window takes the size of the screen at its scale and moves back onto
// the display when it would reach past its edges.
void fit_window(window_run& w, int width, int height) {
    w.width = width;
    w.height = height;
    w.scale = scale_for(w, width, height);
    w.pixels.assign(size_t(width * w.scale) * size_t(height * w.scale), 0);
    sdl->SetWindowSize(w.window, width * w.scale, height * w.scale);
    SDL_Rect usable;
    int x = 0, y = 0;
    sdl->GetWindowPosition(w.window, &x, &y);
    if (sdl->GetDisplayUsableBounds(0, &usable) == 0 &&
        (x < usable.x || y < usable.y || x + width * w.scale > usable.x + usable.w ||
         y + height * w.scale > usable.y + usable.h))
        sdl->SetWindowPosition(w.window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

// Each screen pixel as a square of scale x scale window pixels.
void enlarge(window_run& w, const pc::vga::screen_image& image) {
    size_t row = size_t(image.width * w.scale);
    for (int y = 0; y < image.height; ++y) {
        uint32_t* out = w.pixels.data() + size_t(y * w.scale) * row;
        const uint32_t* in = image.pixels.data() + size_t(y * image.width);
        for (int x = 0; x < image.width; ++x)
            for (int i = 0; i < w.scale; ++i)
                *out++ = in[x];
        for (int i = 1; i < w.scale; ++i)
            std::copy_n(out - row, row, out + (i - 1) * row);
    }
}

void show(window_run& w) {
    w.shown_generation = pc::display_generation();
    pc::vga::screen_image image = pc::vga::scan_out();
    w.last_shown = sdl->GetTicks();
    if (image.width <= 0 || image.height <= 0) return;
    if (image.width != w.width || image.height != w.height)
        fit_window(w, image.width, image.height);
    if (std::string title = title_of(w); title != w.title) {
        w.title = title;
        sdl->SetWindowTitle(w.window, w.title.c_str());
    }
    enlarge(w, image);
    int width = image.width * w.scale, height = image.height * w.scale;
    SDL_Surface* target = sdl->GetWindowSurface(w.window);
    SDL_Surface* source = sdl->CreateRGBSurfaceWithFormatFrom(w.pixels.data(), width, height, 32,
                                                              width * 4, SDL_PIXELFORMAT_RGB888);
    if (target && source) {
        sdl->UpperBlit(source, nullptr, target, nullptr);
        sdl->UpdateWindowSurface(w.window);
    }
    sdl->FreeSurface(source);
}

// Shows the screen when the display may have changed, at most at the monitor's rate: a screen
// nobody draws on costs nothing.
void show_changes(window_run& w) {
    if (pc::display_generation() == w.shown_generation) return;
    if (sdl->GetTicks() - w.last_shown >= show_interval_ms) show(w);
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

// Window pixels to screen pixels of the current mode.
void move_mouse(const window_run& w, int x, int y) {
    if (w.width <= 0 || w.height <= 0) return;
    pc::mouse::move_to(std::clamp(x / w.scale, 0, w.width - 1),
                       std::clamp(y / w.scale, 0, w.height - 1));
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
    move_mouse(w, event.x, event.y);
    w.buttons = uint8_t(down ? w.buttons | bit : w.buttons & ~bit);
    pc::mouse::set_buttons(w.buttons);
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
    switch (event.type) {
    case SDL_KEYDOWN: key_down(event.key.keysym); break;
    case SDL_TEXTINPUT: text_input(event.text.text); break;
    case SDL_MOUSEMOTION: move_mouse(w, event.motion.x, event.motion.y); break;
    case SDL_MOUSEBUTTONDOWN: press_button(w, event.button, true); break;
    case SDL_MOUSEBUTTONUP: press_button(w, event.button, false); break;
    case SDL_QUIT: close_request(w); break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED) show(w);
        break;
    default: break;
    }
}

} // namespace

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
    w.window =
        sdl->CreateWindow(w.program_name.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                          640 * scale_for(w, 640, 400), 400 * scale_for(w, 640, 400), 0);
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

void window_close(window_run& w) {
    if (!w.window) return;
    window_destroyed_next(*sdl, w.window);
    sdl->DestroyWindow(w.window);
    w.window = nullptr;
    sdl->Quit();
    unwatch_x_errors();
}

} // namespace host
