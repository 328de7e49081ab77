#include "viewing/view_commands.h"

#include "display/put_line.h"
#include "input/mouse.h"
#include "readers/get_key.h"
#include "shell/options.h"
#include "shell/screen_palette.h"

#include <cstring>

namespace {

constexpr int16_t scan_alt_enter = 0x1C;

} // namespace

// The loop's entry and its ending keys.  The command keys (scrolling, sizes, palette changes,
// saves, help) come with the viewing commands; until then every other key is passed over.
int16_t view_commands(const char*, int16_t) {
    std::memcpy(saved_palette, working_palette, sizeof saved_palette);
    if (options.slide_show) return 2;
    pointer_show(); // the arrow follows the mouse while the picture is looked at
    for (;;) {
        int16_t key = get_key(key_wait);
        if (key == key_enter) break;
        if (key == key_esc) return 27;
        if (key == 0 && get_key(key_wait) == scan_alt_enter) return 28;
    }
    planar_state(0);
    return 13;
}
