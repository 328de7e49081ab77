// Replacing a host file safely: the new bytes go to a temporary file created beside it (a new
// name, made exclusively, never through a link), and the temporary takes the file's name only
// once its last write and its close have succeeded.  The file keeps its name as it stands on the
// host (its case) and its permission bits; a replacement that fails leaves the old file as it
// was and no temporary behind.  A hard link to the old file keeps the old bytes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <sys/types.h>

namespace pc {

struct replacement {
    std::string target;    // the host path the file takes once complete
    std::string temporary; // where its bytes go until then
    int fd = -1;           // the temporary, open for reading and writing
    mode_t mode = 0;       // the permission bits the complete file has
    bool failed = false;   // a write failed or the replacement was called off
};

// Starts replacing `target`, which may not exist yet: false, with errno set, when the target is
// not a regular file (a link, a folder, a device) or no temporary can be made beside it.
bool begin_replacement(const std::string& target, replacement& out);
// Closes the temporary and, unless it failed, gives it the target's name: false when the old
// file (or none) stays as it was.
bool finish_replacement(replacement& r);
// Closes and removes the temporary: the target stays as it was.
void abandon_replacement(replacement& r);

// The whole of `bytes` as the new content of `target`: false when the old file stays.
bool replace_file(const std::string& target, std::span<const uint8_t> bytes);

} // namespace pc
