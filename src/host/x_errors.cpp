/*
 * Puts a filter in front of Xlib's process-wide error handler and later takes it out. Installing
 * clears the recorded window id, so the window is named afterwards, while SDL can still report it.
 */
#include "host/x_errors.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <dlfcn.h>

namespace host {

namespace {

decltype(&XSetErrorHandler) set_error_handler = nullptr;
XErrorHandler former_handler = nullptr;
Window destroyed_window = None;

int on_x_error(Display* display, XErrorEvent* error) {
    // While no window is named, every error goes on to the former handler.
    if (destroyed_window != None && error->error_code == BadWindow &&
        error->request_code == X_SendEvent && error->resourceid == destroyed_window)
        return 0;
    return former_handler(display, error);
}

} // namespace

void watch_x_errors() {
    if (!set_error_handler) {
        // The handle is never closed, so the function found stays callable for restoring and later
        // installs.
        void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        if (!x11) return;
        set_error_handler =
            reinterpret_cast<decltype(set_error_handler)>(dlsym(x11, "XSetErrorHandler"));
        if (!set_error_handler) return;
    }
    destroyed_window = None;
    former_handler = set_error_handler(on_x_error);
}

void window_destroyed_next(const sdl_library& sdl, SDL_Window* window) {
    SDL_SysWMinfo info;
    // SDL refuses the query unless the caller fills in the version.
    SDL_VERSION(&info.version);
    if (sdl.GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11)
        destroyed_window = info.info.x11.window;
}

void unwatch_x_errors() {
    if (!set_error_handler || !former_handler) return;
    set_error_handler(former_handler);
    former_handler = nullptr;
}

} // namespace host
