/*
 * Feeds the decoders from the open picture file in two ways: through one buffer that is refilled
 * as soon as it runs empty, and by direct reads and seeks that bypass it. Both move the same file
 * position, so after a direct seek fill_buffer must run before buffered reading resumes. Because
 * refills come early, a zero count after that first fill means the input has ended, at the end of
 * the file or on a read error.
 */
#include "readers/input.h"

#include "shell/dos_calls.h"
#include "shell/line_buffer.h"
#include "shell/work.h"

#include <algorithm>
#include <cstring>

input_record input;
uint8_t* input_buffer = nullptr;
uint16_t input_size = 0;

namespace {

void release_input_buffer() {
    free_memory(input_buffer);
    input_buffer = nullptr;
    input_size = 0;
}

} // namespace

uint16_t fill_buffer() {
    input.cursor = 0;
    input.count = 0;
    input.past_end = 0;
    // Asks for the current position before reading, since direct reads and seeks may have moved
    // it; input_offset builds on this value.
    int32_t here = seek_file(picture_file, 0, 1);
    if (here >= 0) input.position = uint32_t(here);
    if (!input_buffer || here < 0) return 0;
    uint16_t size = std::min(input_size, input_buffer_limit);
    int32_t got = read_file(picture_file, input_buffer, size);
    if (got <= 0) return 0;
    input.count = uint16_t(got);
    return input.count;
}

uint16_t read_up_to(uint8_t* out, uint16_t count) {
    // What the buffer holds goes in one copy; the buffer is filled again as soon as it is
    // used up, as read_byte fills it.
    uint16_t done = 0;
    while (done < count) {
        // take_buffered has already tried a refill, so nothing is left here. A request ending
        // exactly on the last byte leaves the loop first and does not set past_end.
        if (input.count == 0) {
            input.past_end = 1;
            break;
        }
        uint16_t take = std::min(uint16_t(count - done), input.count);
        std::memcpy(out + done, buffered_bytes(), take);
        take_buffered(take);
        done = uint16_t(done + take);
    }
    return done;
}

bool read_bytes(uint8_t* out, uint16_t count) {
    return read_up_to(out, count) == count;
}

bool skip(uint32_t count) {
    while (count > 0) {
        if (input.count == 0) {
            input.past_end = 1;
            return false;
        }
        uint16_t take = uint16_t(std::min<uint32_t>(count, input.count));
        take_buffered(take);
        count -= take;
    }
    return true;
}

uint32_t input_offset() {
    // With 10 bytes taken of a 1000-byte piece read at 2000 this gives 2010; after all 1000 the
    // refill has set position 3000 and cursor 0.
    return input.position + input.cursor;
}

int32_t read_direct(void* destination, uint16_t count) {
    if (dos_reaches(destination, count)) return read_file(picture_file, destination, count);
    auto* out = static_cast<uint8_t*>(destination);
    int32_t total = 0;
    while (count > 0) {
        auto piece = uint16_t(std::min<size_t>(count, line_buffer_size));
        int32_t got = read_file(picture_file, line_buffer, piece);
        if (got < 0) return -1;
        std::memcpy(out + total, line_buffer, size_t(got));
        total += got;
        count = uint16_t(count - got);
        // Also stops on a read of 0 bytes, which would otherwise repeat forever.
        if (got < piece) break;
    }
    return total;
}

int32_t seek_direct(int32_t offset, int origin) {
    input.cursor = 0;
    input.count = 0;
    input.past_end = 0;
    return seek_file(picture_file, offset, origin);
}

bool hold_input_buffer(uint16_t size) {
    register_release(work_input_buffer, release_input_buffer);
    if (input_buffer) return true;
    input_buffer = static_cast<uint8_t*>(get_memory(size));
    if (!input_buffer) return false;
    input_size = size;
    return true;
}

void reset_input() {
    // The pointer is dropped, not freed, so a held buffer must be released first.
    input = input_record{};
    input_buffer = nullptr;
    input_size = 0;
}
