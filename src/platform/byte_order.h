// Fields of more than one byte in a given byte order, in a header or record of a file or in a
// block of memory: little-endian (Intel) and big-endian (Motorola), read and written.
#pragma once

#include <cstdint>

inline uint16_t le16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}
inline uint32_t le32(const uint8_t* p) {
    return uint32_t(le16(p)) | uint32_t(le16(p + 2)) << 16;
}
inline uint16_t be16(const uint8_t* p) {
    return uint16_t(p[0] << 8 | p[1]);
}
inline uint32_t be32(const uint8_t* p) {
    return uint32_t(be16(p)) << 16 | be16(p + 2);
}

inline void put_le16(uint8_t* at, uint16_t v) {
    at[0] = uint8_t(v);
    at[1] = uint8_t(v >> 8);
}
inline void put_le32(uint8_t* at, uint32_t v) {
    put_le16(at, uint16_t(v));
    put_le16(at + 2, uint16_t(v >> 16));
}
inline void put_be16(uint8_t* at, uint16_t v) {
    at[0] = uint8_t(v >> 8);
    at[1] = uint8_t(v);
}
inline void put_be32(uint8_t* at, uint32_t v) {
    put_be16(at, uint16_t(v >> 16));
    put_be16(at + 2, uint16_t(v));
}
