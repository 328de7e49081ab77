// What the readers' tests see of the viewing commands: a GIF with the wait between images
// enters them, and a test decides their answer.  The stand-in below is weak, so that the
// viewing commands of the program take its place once the program has them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace view_double {

struct call {
    std::string path;
    int16_t width;
};

extern std::vector<call> calls;
extern std::vector<int16_t> answers; // taken one per call; 13 (Enter) when none is left

void reset();

} // namespace view_double
