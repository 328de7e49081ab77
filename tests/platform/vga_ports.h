// Register writes as a program makes them, for the tests of the VGA core and its scan-out.
#pragma once

#include "platform/ports.h"

#include <cstdint>

namespace vga_ports {

inline void indexed(uint16_t port, uint8_t index, uint8_t value) {
    pc::outp(port, index);
    pc::outp(uint16_t(port + 1), value);
}
inline void sequencer(uint8_t index, uint8_t value) {
    indexed(0x3C4, index, value);
}
inline void graphics(uint8_t index, uint8_t value) {
    indexed(0x3CE, index, value);
}
inline void crtc(uint8_t index, uint8_t value) {
    indexed(0x3D4, index, value);
}
// The attribute controller: a read of 3DAh first, so that 3C0h takes an index.
inline void attribute(uint8_t index, uint8_t value) {
    pc::inp(0x3DA);
    pc::outp(0x3C0, index);
    pc::outp(0x3C0, value);
}
inline void dac(uint8_t entry, uint8_t r, uint8_t g, uint8_t b) {
    pc::outp(0x3C8, entry);
    for (uint8_t v : {r, g, b})
        pc::outp(0x3C9, v);
}

} // namespace vga_ports
