// The whole road of one picture from a hostile MacPaint file (fuzz_pc::show_input: the input less
// its last three bytes is PIC.MAC, those bytes choose the machine, the switches and the keys).
#include "fuzz_pc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_pc::show_input(data, size, "PIC.MAC");
    return 0;
}
