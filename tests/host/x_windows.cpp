#include "x_windows.h"

#include <X11/Xlib.h>

top_level_windows::top_level_windows(const std::string& display_name)
    : display(XOpenDisplay(display_name.c_str())) {
    if (!display) return;
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);
}

top_level_windows::~top_level_windows() {
    if (display) XCloseDisplay(display);
}

const std::vector<unsigned long>& top_level_windows::created() {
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
