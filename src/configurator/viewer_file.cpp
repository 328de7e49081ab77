// Finding the mode table in the viewer's executable.
#include "configurator/czelk.h"

#include <cstring>

namespace {

// The marker is compared in two pieces so that its text never stands whole in this program's
// own file (the viewer's table must be the only place that spells it).
bool is_marker(const uint8_t* p) {
    return std::memcmp(p, "Mode", 4) == 0 && p[4] == ' ' &&
           std::memcmp(p + 5, "Structures", 11) == 0;
}

// A candidate this close to the end of the buffer is read again from its own offset.
constexpr size_t reread_margin = 18;

} // namespace

void getbytes(long offset) {
    filebytes = 0;
    if (std::fseek(view, offset, SEEK_SET) != 0) return;
    filebytes = std::fread(filebuf, 1, filebuf_size, view);
}

long find_block() {
    long base = 0; // file offset of filebuf[0]
    getbytes(base);
    for (size_t i = 0;; ++i) {
        if (i >= filebytes) {
            if (filebytes < filebuf_size) return -1; // the file ended in this piece
            base += long(filebytes);
            getbytes(base);
            i = 0;
            if (filebytes == 0) return -1;
        }
        if (filebuf[i] != 'M') continue;
        // More of the file follows a full piece: bring the whole marker into the buffer.
        if (filebytes - i < reread_margin && filebytes == filebuf_size) {
            base += long(i);
            getbytes(base);
            i = 0;
        }
        if (filebytes - i >= marker_size && is_marker(filebuf + i)) return base + long(i);
    }
}
