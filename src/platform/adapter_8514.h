// The 8514/A adapter interface (int 7Fh, AX=0105h gives its entry table) with its own
// 1024 x 768 x 8 frame buffer, which the scan-out shows while the adapter is open.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace pc::adapter_8514 {

constexpr int frame_width = 1024;
constexpr int frame_height = 768;

// Installs the interface (vector 7Fh and the entry table) when the machine has the adapter.
void reset(bool present);
bool is_open();
const std::vector<uint8_t>& frame();
// The adapter's palette as 8-bit red, green, blue.
const std::array<uint8_t, 768>& palette();

} // namespace pc::adapter_8514
