// Closing a window as a window manager does, for the window test (kept apart from the test's
// own file, whose names the X11 headers' macros would clash with).
#pragma once

#include <string>

// Sends WM_DELETE_WINDOW to `window` on `display_name`; false when the display cannot be opened.
bool send_close(const std::string& display_name, unsigned long window);
