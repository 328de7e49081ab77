// A picture at its own size as a PNG file: palette pictures as an indexed PNG at the smallest bit
// depth (1, 2, 4 or 8) that holds their indexes, or a grey PNG when the palette is the grey
// ramp of that depth; red, green, blue pictures as an RGB PNG.
#pragma once

#include "convert/own_size.h"

#include <string>
#include <vector>

namespace convert {

// The PNG file's bytes.
std::vector<uint8_t> png_bytes(const own_picture& picture);

// Puts `bytes` at `path` through a new file in the same folder, created exclusively and never
// through a link, which replaces `path` only once it is written and closed (an existing file
// keeps its permission bits; a new one gets those the umask leaves).  False, with the reason in
// `error`, when it cannot; `path` is then as it was.
bool write_whole_file(const std::string& path, const std::vector<uint8_t>& bytes,
                      std::string& error);

} // namespace convert
