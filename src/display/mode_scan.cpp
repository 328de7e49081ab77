/*
 * Scans the 256-colour and 16-colour mode lists for a default selection and the tallest mode of
 * each. A locked resolution keeps the selections, but the largest sizes are still gathered.
 */
#include "display/mode_scan.h"

#include "display/display_state.h"
#include "display/mode_table.h"
#include "shell/options.h"

mode_scan_record mode_scan;

namespace {

constexpr uint16_t default_height_limit = 480;

// One list: the default selection into `index` (unless locked), the tallest entry, and whether
// one is taller than `tall_above`.
void scan_list(const mode_entry* list, uint16_t tall_above, int16_t& index, uint16_t& largest_h,
               uint16_t& largest_w, int16_t& tall) {
    for (int16_t i = 0; i < int16_t(mode_list_slots); ++i) {
        const mode_entry& e = list[i];
        // Height 0 marks an empty slot; later slots are still examined.
        if (e.height == 0) continue;
        if (e.height > tall_above) tall = 1;
        // The last fitting entry wins, not the tallest: heights 200, 480, 400 select index 2. If
        // none fits, the index is unchanged.
        if (!options.lock_res && e.height <= default_height_limit) index = i;
        // Equal heights keep the earlier entry's width.
        if (e.height > largest_h) {
            largest_h = e.height;
            largest_w = e.width;
        }
    }
}

} // namespace

void scan_modes() {
    mode_scan.largest256_h = mode_scan.largest256_w = 0;
    mode_scan.largest16_h = mode_scan.largest16_w = 0;
    if (display.vga_present && !options.lock_res && mode_block.modes256[0].width != 0)
        options.color256 = 1;
    scan_list(mode_block.modes256, 200, options.index256, mode_scan.largest256_h,
              mode_scan.largest256_w, mode_scan.tall256);
    scan_list(mode_block.modes16, 350, options.index16, mode_scan.largest16_h,
              mode_scan.largest16_w, mode_scan.tall16);
}

void reset_mode_scan() {
    mode_scan = mode_scan_record{};
}
