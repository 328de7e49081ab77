// The program's near blocks (`line_buffer`, `input_buffer`, the LZW tables, the comment store)
// lie side by side in the stand-in PC's data segment, where the sanitizers see one host array.
// The fuzz targets link with --wrap for pc::near_alloc and pc::near_free so that the calls come
// here: the free heap is poisoned for AddressSanitizer, each block is made addressable on its
// own, and a poisoned zone of `guard_bytes` follows it.  A write past a block, or a read of a
// freed one, is then reported like any host overrun.
#include "near_guard.h"

#include "platform/machine.h"
#include "platform/memory.h"

#include <sanitizer/asan_interface.h>

#include <cstddef>
#include <cstdint>
#include <map>

extern "C" void* __real__ZN2pc10near_allocEm(size_t bytes);
extern "C" void __real__ZN2pc9near_freeEPv(void* block);

namespace {

constexpr size_t guard_bytes = 16;
constexpr size_t granule = 8;

std::map<void*, size_t> blocks; // block -> bytes asked for

uint8_t* heap_start() {
    return pc::near_pointer(uint16_t(pc::near_scratch_offset + pc::near_scratch_size));
}

} // namespace

namespace near_guard {

void open_heap() {
    ASAN_UNPOISON_MEMORY_REGION(heap_start(), pc::near_heap_limit);
    blocks.clear();
}

void guard_heap() {
    ASAN_POISON_MEMORY_REGION(heap_start(), pc::near_heap_limit);
}

void close_heap() {
    blocks.clear();
    pc::near_heap_reset(pc::near_heap_limit);
    pc::machine_stop();
}

} // namespace near_guard

extern "C" void* __wrap__ZN2pc10near_allocEm(size_t bytes) {
    // Whole granules and the guard behind them, so that every block starts on a granule and
    // its first byte past the end is poisoned.
    size_t taken = (bytes + granule - 1) / granule * granule + guard_bytes;
    void* block = __real__ZN2pc10near_allocEm(taken);
    if (!block) return nullptr;
    ASAN_UNPOISON_MEMORY_REGION(block, bytes == 0 ? 1 : bytes);
    blocks[block] = taken;
    return block;
}

extern "C" void __wrap__ZN2pc9near_freeEPv(void* block) {
    auto found = blocks.find(block);
    if (found != blocks.end()) {
        ASAN_POISON_MEMORY_REGION(block, found->second);
        blocks.erase(found);
    }
    __real__ZN2pc9near_freeEPv(block);
}
