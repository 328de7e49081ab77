#include "host/window.h"

#include "host/host.h"
#include "host/pc_keys.h"
#include "platform/interrupts.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/mouse.h"
#include "platform/vga/scan_out.h"

#include <algorithm>
#include <cstdio>

namespace host {

namespace {

constexpr uint32_t show_interval_ms = 16; // about the monitor's 60 Hz
constexpr uint32_t input_sleep_ms = 10;
constexpr uint32_t timed_sleep_ms = 1;

int scale_for(const window_run& w, int width) {
    if (w.fixed_scale) return w.fixed_scale;
    return width <= 640 ? 2 : 1;
}

std::string title_of(const window_run& w) {
    const std::string& shown = pc::screen_title();
    return shown.empty() ? w.program_name : w.program_name + " - " + shown;
}

void show(window_run& w) {
    pc::vga::screen_image image = pc::vga::scan_out();
    w.last_shown = SDL_GetTicks();
    if (image.width <= 0 || image.height <= 0) return;
    if (image.width != w.width || image.height != w.height) {
        w.width = image.width;
        w.height = image.height;
        w.scale = scale_for(w, w.width);
        SDL_SetWindowSize(w.window, w.width * w.scale, w.height * w.scale);
    }
    if (std::string title = title_of(w); title != w.title) {
        w.title = title;
        SDL_SetWindowTitle(w.window, w.title.c_str());
    }
    SDL_Surface* target = SDL_GetWindowSurface(w.window);
    SDL_Surface* source =
        SDL_CreateRGBSurfaceWithFormatFrom(image.pixels.data(), image.width, image.height, 32,
                                           image.width * 4, SDL_PIXELFORMAT_RGB888);
    if (!target || !source) {
        SDL_FreeSurface(source);
        return;
    }
    SDL_Rect area{0, 0, image.width * w.scale, image.height * w.scale};
    SDL_BlitScaled(source, nullptr, target, &area);
    SDL_FreeSurface(source);
    SDL_UpdateWindowSurface(w.window);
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
    key_shift shift = shift_of(uint16_t(SDL_GetModState()));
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
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = SDL_GetError();
        return false;
    }
    w.window =
        SDL_CreateWindow(w.program_name.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                         640 * scale_for(w, 640), 400 * scale_for(w, 640), 0);
    if (!w.window) {
        error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    // The program draws its own mouse pointer.
    if (pc::current_profile().has_mouse) SDL_ShowCursor(SDL_DISABLE);
    SDL_StartTextInput();
    show(w);
    return true;
}

void window_idle(window_run& w, pc::wait_kind kind) {
    SDL_Event event;
    bool pending = false;
    while (SDL_PollEvent(&event)) {
        pending = true;
        handle(w, event);
        // A press ends the turn, so that the program sees the button down before its release.
        if (event.type == SDL_MOUSEBUTTONDOWN) break;
    }
    if (SDL_GetTicks() - w.last_shown >= show_interval_ms) show(w);
    if (!pending && SDL_WaitEventTimeout(&event, kind == pc::wait_kind::input ? input_sleep_ms
                                                                              : timed_sleep_ms))
        handle(w, event);
}

void window_close(window_run& w) {
    if (!w.window) return;
    SDL_DestroyWindow(w.window);
    w.window = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

} // namespace host
