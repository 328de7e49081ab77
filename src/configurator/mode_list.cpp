// The modes of a board as the viewer numbers them for /mN: /m1 to /m10 the 256-colour list in
// its sorted order, /m11 to /m20 the 16-colour list, and /m21 to /m50 the hi-colour modes of
// 32K, 64K and 24-bit colour with the resolution of 256-colour entry N mod 10.
#include "configurator/czelk.h"

#include <cstdio>
#include <cstring>

namespace {

// The /m base of a hi-colour class: 20 for 32K, 30 for 64K, 40 for 24- and 32-bit colour.
int hicolor_base(uint8_t kind) {
    return kind >= 4 ? 40 : kind * 10;
}

const char* colour_text(const mode_entry& e) {
    static const char* const names[] = {"16 colours",  "256 colours",   "32K colours",
                                        "64K colours", "24-bit colour", "32-bit colour"};
    return e.kind < 6 ? names[e.kind] : "?";
}

void print_entry(const char* number, const mode_entry& e) {
    std::printf("  %-5s %4u x %-4u %-14s BIOS AX=%04Xh", number, e.width, e.height, colour_text(e),
                e.bios_ax);
    if (e.bios_bx) std::printf(" BX=%04Xh", e.bios_bx);
    std::printf("\n");
}

} // namespace

void print_modes(const mode_block_record& board) {
    std::printf("%s (%s, %u KB)\n", board.description, board.chipset, board.video_mem * 64u);
    char number[8];
    for (size_t i = 0; i < mode_list_slots && board.modes256[i].width; ++i) {
        std::snprintf(number, sizeof number, "/m%zu", i + 1);
        print_entry(number, board.modes256[i]);
    }
    for (size_t i = 0; i < mode_list_slots && board.modes16[i].width; ++i) {
        std::snprintf(number, sizeof number, "/m%zu", i + 11);
        print_entry(number, board.modes16[i]);
    }
    for (size_t i = 0; i < mode_list_slots && board.modes_hi[i].width; ++i) {
        const mode_entry& e = board.modes_hi[i];
        std::strcpy(number, "-");
        for (size_t k = 0; k < mode_list_slots && board.modes256[k].width; ++k) {
            if (board.modes256[k].width != e.width || board.modes256[k].height != e.height)
                continue;
            std::snprintf(number, sizeof number, "/m%zu", size_t(hicolor_base(e.kind)) + k + 1);
            break;
        }
        print_entry(number, e);
    }
}
