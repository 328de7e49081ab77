// Screenshots: the scan-out of the stand-in PC's screen as a PNG file: 8-bit palette indexes
// when the screen shows at most 256 colours, else 8-bit RGB.
#pragma once

#include "platform/vga/scan_out.h"

#include <string>

namespace host {

// Writes `image` to `path`; false (with the reason in `error`) when the file cannot be written.
bool write_png(const std::string& path, const pc::vga::screen_image& image, std::string& error);

// Writes what the screen shows now.
bool write_screenshot(const std::string& path, std::string& error);

} // namespace host
