// Eight bytes of a row at a time, as one 64-bit number whose low byte is the first: the row paths
// and the text rows take their pixels so.
#pragma once

#include <cstdint>
#include <cstring>

namespace row_bytes {

constexpr uint64_t low_bits = 0x0101010101010101u;

// Eight bytes as one number, the first in the low bits.
inline uint64_t eight_bytes(const uint8_t* p) {
    uint8_t b[8];
    std::memcpy(b, p, 8);
    return uint64_t(b[0]) | uint64_t(b[1]) << 8 | uint64_t(b[2]) << 16 | uint64_t(b[3]) << 24 |
           uint64_t(b[4]) << 32 | uint64_t(b[5]) << 40 | uint64_t(b[6]) << 48 |
           uint64_t(b[7]) << 56;
}

// The byte `v` in each of eight.
inline uint64_t eight_of(uint8_t v) {
    return low_bits * v;
}

// The eight bits of a byte of pixels (bit 7 the first pixel) spread one to a byte: byte i is 1
// where bit 7 - i is set.  Byte i keeps that bit, which the sum with 7Fh carries into its top bit.
inline uint64_t bit_bytes(uint8_t bits) {
    uint64_t picked = eight_of(bits) & 0x0102040810204080u;
    return ((picked + eight_of(0x7F)) >> 7) & low_bits;
}

} // namespace row_bytes
