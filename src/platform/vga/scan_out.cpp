// PLACEHOLDER: replaced by the scan-out.
#include "platform/vga/scan_out.h"
namespace pc::vga {
screen_image scan_out() { return {640, 400, std::vector<uint32_t>(640 * 400)}; }
}
