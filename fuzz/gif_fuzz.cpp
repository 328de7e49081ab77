// The whole road of one picture from a hostile GIF file (fuzz_pc::show_input: the input less
// its last three bytes is PIC.GIF, those bytes choose the machine, the switches and the keys),
// and the comment store the GIF reader leaves for the file menu.
#include "fuzz_pc.h"

namespace {

// The comment store of the file menu: at most its limit, and closed by a NUL.
void check_comment() {
    if (gif_comment &&
        (gif_comment_length > gif_comment_limit || gif_comment[gif_comment_length] != 0)) {
        std::fprintf(stderr, "comment store of %u bytes not closed\n", gif_comment_length);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_pc::show_input(data, size, "PIC.GIF", check_comment);
    return 0;
}
