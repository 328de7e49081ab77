/*
 * Answers questions about an X server's windows in two ways. The watcher holds one connection for
 * its lifetime, where events about the root window's children queue up until a query drains them
 * into two growing lists. The free functions each open a connection for a single question and
 * close it again, so they need no watcher.
 */
#include "x_windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

top_level_windows::top_level_windows(const std::string& display_name)
    : display(XOpenDisplay(display_name.c_str())) {
    if (!display) return;
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    // XSelectInput is only buffered by Xlib; the round trip puts it into effect before the
    // constructor returns, so a window created right afterwards is not missed.
    XSync(display, False);
}

top_level_windows::~top_level_windows() {
    if (display) XCloseDisplay(display);
}

const std::vector<unsigned long>& top_level_windows::created() {
    // Both queries drain the same queue, so either one can also lengthen the list the other
    // returned by reference.
    take_events();
    return created_windows;
}

const std::vector<unsigned long>& top_level_windows::destroyed() {
    take_events();
    return destroyed_windows;
}

// Everything the server has done before this round trip has reached the connection.
void top_level_windows::take_events() {
    if (!display) return;
    XSync(display, False);
    while (XPending(display)) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == CreateNotify) created_windows.push_back(event.xcreatewindow.window);
        if (event.type == DestroyNotify) destroyed_windows.push_back(event.xdestroywindow.window);
    }
}

namespace {

// A window asked about may be gone already: its errors are answers, not faults of the test.
int ignore_error(Display*, XErrorEvent*) {
    return 0;
}

} // namespace

std::string window_title(const std::string& display_name, unsigned long window) {
    Display* display = XOpenDisplay(display_name.c_str());
    if (!display) return {};
    XErrorHandler former = XSetErrorHandler(ignore_error);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;
    // The length counts 32-bit units, so at most 4096 bytes of title are read. With format 8,
    // count is in bytes.
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), 0, 1024,
                           False, XInternAtom(display, "UTF8_STRING", False), &type, &format,
                           &count, &after, &data) == Success &&
        data && format == 8)
        title.assign(reinterpret_cast<const char*>(data), count);
    if (data) XFree(data);
    // Brings in any outstanding errors while ignore_error is still installed; Xlib's default
    // handler would end the process.
    XSync(display, False);
    XSetErrorHandler(former);
    XCloseDisplay(display);
    return title;
}

window_size size_of_window(const std::string& display_name, unsigned long window) {
    Display* display = XOpenDisplay(display_name.c_str());
    if (!display) return {};
    XErrorHandler former = XSetErrorHandler(ignore_error);
    XWindowAttributes attributes;
    window_size size;
    // On failure the size stays 0 x 0.
    if (XGetWindowAttributes(display, window, &attributes))
        size = {attributes.width, attributes.height};
    XSync(display, False);
    XSetErrorHandler(former);
    XCloseDisplay(display);
    return size;
}

bool window_manager_running(const std::string& display_name) {
    Display* display = XOpenDisplay(display_name.c_str());
    if (!display) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // A missing property also returns Success, but with count 0, so the count decides.
    bool running =
        XGetWindowProperty(display, DefaultRootWindow(display),
                           XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False), 0, 1, False,
                           XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
        count == 1;
    if (data) XFree(data);
    XCloseDisplay(display);
    return running;
}
