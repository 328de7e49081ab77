// A picture file as ImageMagick decodes it: the one image record of the tests that compare
// pixels with a decoder's, red, green and blue bytes row by row.
#pragma once

#include "support/commands.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace test_support {

struct rgb {
    int width = 0, height = 0;
    std::string bytes; // red, green, blue, row by row
    bool operator==(const rgb&) const = default;
};

// Any picture file as ImageMagick decodes it (`frame` "[0]" for a GIF's first image).
inline rgb decoded(const std::filesystem::path& path, const std::string& frame = "") {
    rgb r;
    std::string size = output_of("identify -format '%w %h\\n' '" + path.string() + frame + "'");
    std::sscanf(size.c_str(), "%d %d", &r.width, &r.height);
    r.bytes = output_of("convert-im6.q16 '" + path.string() + frame + "' -depth 8 rgb:-");
    return r;
}

} // namespace test_support
