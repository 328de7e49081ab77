// The whole road of one picture from a hostile file of another reader than GIF's
// (fuzz_pc::show_input: the input less its last three bytes is the file PICTURE_NAME, which the
// build gives each target; those bytes choose the machine, the switches and the keys).
#include "fuzz_pc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_pc::show_input(data, size, PICTURE_NAME);
    return 0;
}
