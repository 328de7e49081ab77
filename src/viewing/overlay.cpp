// The overlay of a second file ("F"): the name and the position are asked in a box, and the
// picture is drawn by the picture-showing entry in its overlay mode: the mode, the screen and
// the screen's palette stay, the second picture's colours are mapped onto that palette (entries
// still free take the colours it lacks), and it is placed at the typed margins.

#include "display/display_state.h"
#include "display/picture_info.h"
#include "display/put_line.h"
#include "input/get_key.h"
#include "input/mouse.h"
#include "shell/entry.h"
#include "shell/messages.h"
#include "shell/options.h"
#include "shell/work.h"
#include "viewing/show_picture.h"
#include "viewing/view_commands.h"
#include "writers/writers.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

// The path of the second file, and how much of it is typed.
constexpr size_t overlay_path_size = 30;
constexpr int16_t typed_name = 12;
constexpr size_t offset_size = 10;
constexpr int16_t typed_offset = 4;
constexpr const char* default_extension = ".gif";

// The value typed: an optional sign and decimal digits; an empty or non-numeric answer is 0.
int32_t typed_value(const char* text) {
    bool negative = *text == '-';
    if (*text == '-' || *text == '+') ++text;
    int32_t value = 0;
    for (; std::isdigit(uint8_t(*text)) && value < 100000; ++text)
        value = value * 10 + (*text - '0');
    return negative ? -value : value;
}

enum class name_answer { typed, cancelled, too_long };

// The path: the picture directory and the typed name (".gif" added when it has no dot), upper
// case.  Too long when it would not fit the 30 characters of the field.
name_answer ask_name(char* path) {
    size_t directory = std::strlen(entry.picture_dir);
    if (directory + typed_name >= overlay_path_size) return name_answer::too_long;
    std::memcpy(path, entry.picture_dir, directory + 1);
    if (prompt_line("Filename: ", 0, typed_name, path + directory) != 0)
        return name_answer::cancelled;
    if (!std::strchr(path + directory, '.')) {
        if (std::strlen(path) + std::strlen(default_extension) >= overlay_path_size)
            return name_answer::too_long;
        std::strcat(path, default_extension);
    }
    for (char* c = path; *c; ++c)
        *c = char(std::toupper(uint8_t(*c)));
    return name_answer::typed;
}

// An offset typed at row `row` of the box: false after ESC.  The value is kept within the
// screen (0 up to its size), so that no row starts left of or above it.
bool ask_offset(const char* prompt, int16_t row, uint16_t screen_size, int16_t& offset) {
    char text[offset_size] = {};
    if (prompt_line(prompt, row, typed_offset, text) != 0) return false;
    offset = int16_t(std::clamp<int32_t>(typed_value(text), 0, screen_size));
    return true;
}

struct given_record {
    int16_t x_margin_set;
    int16_t y_margin_set;
    int16_t lock_res;
};

int16_t draw_second_picture(const char* path, int16_t x, int16_t y) {
    release_work(work_frame);
    given_record given{options.x_margin_set, options.y_margin_set, options.lock_res};
    options.x_margin = x;
    options.y_margin = y;
    options.x_margin_set = options.y_margin_set = options.lock_res = 1;
    drawing_overlay = 1;
    reader_paused = 0; // a reader waiting between images cannot go on after another showing
    pointer_hide();
    // The second picture is placed by its own margins, unscaled and undoubled, whatever the
    // view of the first one was.
    unplaced_record view = begin_unplaced();
    int16_t result = show_picture(path, show_screen, 0);
    end_unplaced(view);
    options.x_margin_set = given.x_margin_set;
    options.y_margin_set = given.y_margin_set;
    options.lock_res = given.lock_res;
    if (result >= 0 && result != key_esc) {
        // The whole screen is the picture now: a save writes the composite.
        picture_info.width = display_state.shown_w = display_state.screen_w;
        picture_info.height = display_state.shown_h = display_state.rows_held =
            display_state.screen_h;
        display_state.left = display_state.top = 0;
    }
    return result;
}

} // namespace

bool overlay_picture(int16_t& result) {
    pointer_hide();
    int16_t x_margin = options.x_margin, y_margin = options.y_margin;
    int16_t box = open_box(box_row, 0, int16_t(box_row + 3), 32);
    if (!box) return false;
    char path[overlay_path_size] = {};
    int16_t x = 0, y = 0;
    name_answer name = ask_name(path);
    if (name == name_answer::too_long) {
        box_text(int16_t(box_row + 1), 0, "Filespec too long");
        if (get_key(key_wait) == 0) get_key(key_wait);
    }
    bool asked = name == name_answer::typed &&
                 ask_offset("X Offset: ", 1, display_state.screen_w, x) &&
                 ask_offset("Y Offset: ", 2, display_state.screen_h, y);
    close_box(box);
    if (asked) result = draw_second_picture(path, x, y);
    options.x_margin = x_margin;
    options.y_margin = y_margin;
    drawing_overlay = 0;
    return asked;
}
