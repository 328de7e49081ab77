// Reads a PNG back for the screenshot tests, through libpng's own reader.
#pragma once

#include "platform/vga/scan_out.h"

#include <optional>
#include <string>

// The pixels as 0x00RRGGBB, like the scan-out; nullopt when the file is no readable PNG.
std::optional<pc::vga::screen_image> read_png(const std::string& path);
