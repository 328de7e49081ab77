/*
 * Owns the display's shared records and flags, and registers the picture frame's release when they
 * are reset.
 */
#include "display/display_state.h"

#include "shell/dos_calls.h"
#include "shell/options.h"
#include "shell/work.h"

display_state_record display_state;
display_values display;

int16_t planar_source = 0;
int16_t drawing_overlay = 0;

namespace {

constexpr uint16_t screen_segment = 0xA000;

void free_frame() {
    // Segments from A000h up are not DOS blocks; resetting to A000h afterwards makes a repeated
    // call harmless.
    if (display.frame_segment >= screen_segment) return;
    dos_free(display.frame_segment);
    display.frame_segment = screen_segment;
}

} // namespace

void want_planar_mode() {
    planar_source = 1;
    // With the 256-colour list already off, planar16 stays unchanged.
    if (!options.color256) return;
    options.color256 = 0;
    display.planar16 = 1;
}

void reset_display_state() {
    register_release(work_frame, free_frame);
    planar_source = 0;
    drawing_overlay = 0;
    display_state = display_state_record{};
    display = display_values{};
}
