// What the window tests ask the X server about the windows on its display, through a connection
// of the test's own: the top-level windows that appear and leave, a window's title and size.
#pragma once

#include <string>
#include <vector>

struct _XDisplay;

class top_level_windows {
  public:
    // Watches `display_name` from now on; watching() is false when it cannot be opened.
    explicit top_level_windows(const std::string& display_name);
    ~top_level_windows();
    top_level_windows(const top_level_windows&) = delete;
    top_level_windows& operator=(const top_level_windows&) = delete;

    bool watching() const { return display != nullptr; }
    // The windows created and destroyed since the watch began, in their order.
    const std::vector<unsigned long>& created();
    const std::vector<unsigned long>& destroyed();

  private:
    void take_events();

    _XDisplay* display = nullptr;
    std::vector<unsigned long> created_windows, destroyed_windows;
};

// The title a window shows (_NET_WM_NAME, UTF-8); empty when it has none or the display cannot
// be opened.
std::string window_title(const std::string& display_name, unsigned long window);

struct window_size {
    int width = 0, height = 0;
    friend bool operator==(const window_size&, const window_size&) = default;
};
// The size of a window's inside (without the window manager's frame).
window_size size_of_window(const std::string& display_name, unsigned long window);

// Whether a window manager runs on the display (the root window names its check window).
bool window_manager_running(const std::string& display_name);
