// The top-level windows that appear on an X display and leave it, as its root window reports
// them to a connection of the test's own.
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
