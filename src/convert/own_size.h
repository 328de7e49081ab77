// One picture file decoded at its own size: the program's reader for the file runs on the
// stand-in PC as for the screen (the same header and decode passes, the same error codes), but
// its rows go to a picture of the file's own width and height held on the host, with the file's
// own colours: palette indexes with the palette the screen would load, or red, green, blue.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace convert {

// The largest picture converted whole; a larger one is refused before anything is allocated.
constexpr uint32_t largest_side = 16384;

struct own_picture {
    uint32_t width = 0;
    uint32_t height = 0;
    bool rgb = false;             // three bytes a pixel, red first; else one palette index
    std::vector<uint8_t> pixels;  // row by row
    std::vector<uint8_t> palette; // 256 entries of red, green, blue, 8 bits each
    uint16_t colours = 0;         // the palette entries the picture's indexes can reach
};

struct picture_result {
    int16_t code = 0;    // the reader's result: >= 0 decoded, negative its error code
    std::string message; // for a failure: the program's message and the reason
};

// Called with the picture as it stands after each image of a multi-image GIF (the first is 1).
using image_hook = std::function<void(const own_picture& picture, unsigned image)>;

// The stand-in PC for the conversions of this process: the machine of the default profile with
// the program's mode table, drives as the host gives them, and the program at its start-up
// state.  Once per process before the first picture.
void start_converter(std::span<const uint8_t> mode_block);

// The row buffer of the widest rows on the stand-in PC as it is: a DOS block of
// widest_line_room bytes becomes `line_buffer` (the readers' reads into it reach it there as
// they reach the viewer's near one) and `line_room` its size.  False when the arena has no
// room for it.
bool hold_widest_rows();

// Reads the host file `path` (given to DOS as its DOS path) into `picture`.  With `header_only`
// only the header pass runs and `info` gets the file's line of the information screen.
picture_result read_own_size(const std::string& path, own_picture& picture,
                             const image_hook& images = {}, bool header_only = false,
                             std::string* info = nullptr);
// The same on the stand-in PC as it is, which must hold the program at its start-up state with
// `line_buffer` allocated (read_own_size starts one so for every file, with the widest rows).
picture_result read_on_machine(const std::string& path, own_picture& picture,
                               const image_hook& images = {}, bool header_only = false,
                               std::string* info = nullptr);

} // namespace convert
