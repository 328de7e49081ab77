#include "truecolour/palette_map.h"

#include "display/banks.h"
#include "display/colour_map.h"
#include "display/display_state.h"
#include "display/palette.h"
#include "display/picture_info.h"
#include "shell/format.h"
#include "shell/options.h"
#include "truecolour/convert.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

uint8_t pixel_map_copy[256];
int16_t used_colours = 0;
int16_t made_up_palette = 0;
int16_t fresh_showing = 0;
uint8_t gif_background = 0;
uint8_t darkest_index = 0;
uint8_t brightest_index = 0;
uint8_t contrast_index = 0;

namespace {

constexpr int16_t palette_entries = 256;
constexpr int cube_levels = 6;
constexpr int cube_size = cube_levels * cube_levels * cube_levels;

int16_t palette_size() {
    return options.color256 ? palette_entries : 16;
}

// The 6 x 6 x 6 colour cube, red slowest, blue fastest, level l shown as 42 l + 21.
void colour_cube(uint8_t* palette, int entries) {
    for (int i = 0; i < entries; ++i) {
        palette[i * 3 + 0] = uint8_t(42 * (i / 36) + 21);
        palette[i * 3 + 1] = uint8_t(42 * (i / 6 % 6) + 21);
        palette[i * 3 + 2] = uint8_t(42 * (i % 6) + 21);
    }
}

// The EGA's own 16 colours: register values 0-7 and 38h-3Fh.
void standard_ega(uint8_t* palette) {
    for (uint8_t i = 0; i < 8; ++i) {
        ega_registers[i] = i;
        ega_registers[i + 8] = uint8_t(0x38 + i);
    }
    ega_rgb(palette);
}

void set_ega_values(const uint8_t* palette, int entries) {
    for (int i = 0; i < entries; ++i)
        ega_registers[i] = ega_value(palette + i * 3);
}

// The GIF background colour goes to entry 0 (unless /p), then the extremes are chosen.  The
// swap exchanges the EGA register values and the `pixel_map` entries with the palette entries,
// so every pixel keeps its own colour; register 0 keeps the value the swap gave it (zeroing it
// would show the colour of entry 0 black), only the overscan goes to 0.
uint8_t background_step(uint8_t* palette) {
    if (format_index == format_gif && !options.no_bg_swap) {
        swap_entries(palette, 0, gif_background);
        ega_registers[16] = 0;
    }
    return find_extremes(palette);
}

// Colours of a further palette onto the one on the screen: each goes to its nearest entry, or,
// while there is room, a colour far from all of them gets an entry of its own.
int16_t merge_palette(const uint8_t* palette, int16_t count, int16_t n) {
    if (used_colours >= n) {
        map_colours(palette, count, working_palette, used_colours, pixel_map);
    } else {
        for (int16_t i = 0; i < count; ++i) {
            const uint8_t* colour = palette + i * 3;
            nearest_result nearest = nearest_colour(colour, working_palette, used_colours);
            if (nearest.far && used_colours < n) {
                std::memcpy(working_palette + used_colours * 3, colour, 3);
                pixel_map[i] = uint8_t(used_colours++);
            } else {
                pixel_map[i] = nearest.index;
            }
        }
    }
    set_ega_values(working_palette, 16);
    return used_colours;
}

int component_distance(const uint8_t* a, const uint8_t* b) {
    return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}

int32_t squares(const uint8_t* c) {
    return int32_t(c[0]) * c[0] + int32_t(c[1]) * c[1] + int32_t(c[2]) * c[2];
}

} // namespace

int16_t map_palette(uint8_t* palette, int16_t count, int16_t kind) {
    // A palette, `pixel_map` and the working palette hold 256 entries: a colour count of 9 to 15
    // bits per pixel (512 and more) or a negative one names no more than they hold.
    count = std::clamp<int16_t>(count, 0, palette_entries);
    if (fresh_showing)
        for (int i = 0; i < 256; ++i)
            pixel_map[i] = uint8_t(i);
    if (fresh_showing && count == 2 && kind == 0) {
        std::memset(scratch_palette, 0, 3);
        std::memset(scratch_palette + 3, 255, 3);
    }
    bool sixteen = !options.color256;
    int16_t n = palette_size();
    if (format_index == format_gif) n = std::min(count, n);
    if (!fresh_showing || kind == 2) return merge_palette(palette, count, n);

    used_colours = 0;
    made_up_palette = 0;
    if (kind == 1 && sixteen && count > 16) {
        int16_t made = median_cut(count, 16, palette, 0);
        if (made < 0) return made;
        if (made == 0) standard_ega(scratch_palette);
        used_colours = n;
    } else if (kind == 1) {
        std::memcpy(scratch_palette, palette, size_t(n) * 3);
        if (sixteen) set_ega_values(palette, n);
        used_colours = n;
    } else if (count != 2) {
        made_up_palette = 1;
        if (sixteen) {
            standard_ega(scratch_palette);
            used_colours = 16;
        } else {
            int entries = std::min<int>(count, cube_size);
            colour_cube(scratch_palette, entries);
            used_colours = int16_t(entries);
        }
    }

    std::memcpy(palette, scratch_palette, size_t(n) * 3);
    if (!display_state.dac) set_ega_values(scratch_palette, 16);
    contrast_index = background_step(palette);
    std::memcpy(pixel_map_copy, pixel_map, sizeof pixel_map_copy);
    return used_colours;
}

int16_t quantize_picture(fetch_end rows_end) {
    source_desc_record& source = picture_info.source_desc;
    source.colour_mode = 3;
    source.palette_ref = working_palette;
    int16_t k = median_cut(0, options.color256 ? 256 : 16, nullptr, 1, rows_end);
    if (k > 0) std::memcpy(working_palette, scratch_palette, size_t(k) * 3);
    // The extremes of the palette as it is loaded, and text that can be read over the picture
    // in them.
    contrast_index = find_extremes(working_palette);
    if (k > 0) contrast_index = part_text_colours(working_palette, k);
    if (display.palette_applicable) {
        display.text_bright = brightest_index;
        display.text_dark = darkest_index;
    }
    if (!display_state.dac) set_ega_values(working_palette, 16);
    picture_info.load_palette = 1;
    if (!banks.frame_mode) load_palette(working_palette);
    source.first_call = 1;
    source.rows_left = picture_info.height;
    return 1;
}

uint8_t find_extremes(const uint8_t* palette) {
    int entries = std::min<int>(picture_info.colours, palette_size());
    int contrast = 0, darkest = 0, brightest = 0;
    int best_distance = -1;
    int32_t least = 200000, most = -1;
    for (int i = 0; i < entries; ++i) {
        const uint8_t* c = palette + i * 3;
        int distance = component_distance(c, palette);
        if (distance > best_distance) {
            best_distance = distance;
            contrast = i;
        }
        int32_t s = squares(c);
        if (s < least) {
            least = s;
            darkest = i;
        }
        if (s > most) {
            most = s;
            brightest = i;
        }
    }
    darkest_index = uint8_t(darkest);
    brightest_index = uint8_t(brightest);
    return uint8_t(contrast);
}

uint8_t part_text_colours(uint8_t* palette, int16_t used) {
    const uint8_t* dark = palette + darkest_index * 3;
    const uint8_t* bright = palette + brightest_index * 3;
    bool alike = display_state.dac
                     ? (dark[0] >> 2 == bright[0] >> 2 && dark[1] >> 2 == bright[1] >> 2 &&
                        dark[2] >> 2 == bright[2] >> 2)
                     : ega_value(dark) == ega_value(bright);
    int entries = std::min<int>(picture_info.colours, palette_size());
    if (!alike || entries < 2) return contrast_index;
    constexpr int32_t middle = 3 * 128 * 128;
    uint8_t level = squares(dark) < middle ? 255 : 0;
    std::memset(palette + std::min<int>(used, entries - 1) * 3, level, 3);
    return find_extremes(palette);
}

uint8_t ega_value(const uint8_t* colour) {
    // Red, green and blue: the one-third bit and the two-thirds bit.
    static constexpr uint8_t bits[3][2] = {{0x20, 0x04}, {0x10, 0x02}, {0x08, 0x01}};
    uint8_t v = 0;
    for (int c = 0; c < 3; ++c) {
        int level = colour[c] >> 6;
        if (level & 1) v |= bits[c][0];
        if (level & 2) v |= bits[c][1];
    }
    return v;
}

void swap_entries(uint8_t* palette, uint8_t a, uint8_t b) {
    if (a == b) return;
    for (int c = 0; c < 3; ++c)
        std::swap(palette[a * 3 + c], palette[b * 3 + c]);
    if (!display_state.dac && a < 16 && b < 16) std::swap(ega_registers[a], ega_registers[b]);
    int entries = std::min<int>(picture_info.colours, palette_entries);
    uint8_t* end = pixel_map + entries;
    uint8_t* at_a = std::find(pixel_map, end, a);
    uint8_t* at_b = std::find(pixel_map, end, b);
    if (at_a != end && at_b != end) std::swap(*at_a, *at_b);
}

void reset_palette_map() {
    std::memset(scratch_palette, 0, sizeof scratch_palette);
    for (int i = 0; i < 256; ++i)
        pixel_map_copy[i] = uint8_t(i);
    used_colours = 0;
    made_up_palette = 0;
    fresh_showing = 0;
    gif_background = 0;
    darkest_index = brightest_index = contrast_index = 0;
}
