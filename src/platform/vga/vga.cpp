// PLACEHOLDER: replaced by the VGA core.
#include "platform/vga/vga.h"
namespace pc::vga {
card_state& card() { static card_state c; return c; }
void reset(uint32_t video_memory) { card() = card_state{}; card().vram.assign(video_memory, 0); }
void set_timing(const display_timing& t) { card().timing = t; }
uint32_t display_start() { return 0; }
uint32_t line_pitch() { return 0; }
}
