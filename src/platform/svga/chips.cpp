// Chips & Technologies 82C45x boards (CHIPSTECH).  The extended registers at 3D6h (index) and
// 3D7h (data) answer only once they are enabled through the set-up mode: 46E8h bit 4 puts the
// board in set-up, where 103h bit 7 enables the extended registers.
#include "platform/svga/board.h"
#include "platform/svga/chipset.h"

#include "platform/ports.h"

namespace pc::svga {

namespace {

constexpr uint32_t page_unit = 16 * 1024; // XR10 counts 16 KB of all-plane memory

struct chips_state {
    uint8_t setup_control = 0;   // 46E8h
    uint8_t extended_enable = 0; // 103h
    extended_registers xr;
};

chips_state chips;

bool in_setup() {
    return bit(chips.setup_control, 4);
}
bool extended_on() {
    return bit(chips.extended_enable, 7);
}

} // namespace

void chips_install() {
    // 46E8h (W): bit 4 = set-up mode, bit 3 = video subsystem enabled.
    claim_port(
        0x46E8, [](uint16_t) { return uint8_t(0xFF); },
        [](uint16_t, uint8_t value) { chips.setup_control = value; });
    // 103h (R/W, set-up mode only): bit 7 = extended registers enabled.
    claim_port(
        0x103, [](uint16_t) { return in_setup() ? chips.extended_enable : uint8_t(0xFF); },
        [](uint16_t, uint8_t value) {
            if (in_setup()) chips.extended_enable = value;
        });
    claim_index_data(0x3D6, chips.xr, extended_on);
    keep_register_bytes({&chips.setup_control, 1});
    keep_register_bytes({&chips.extended_enable, 1});
    chips_reset();
}

void chips_reset() {
    chips = {};
}

// XR0Bh bit 0 = CPU paging on; XR10h bits 0-5 = the page in 16 KB units of all-plane memory,
// for reads and writes.  In planar modes a plane holds a quarter of it.
void chips_decode() {
    uint32_t base = bit(chips.xr.value[0x0B], 0) ? (chips.xr.value[0x10] & 0x3Fu) * page_unit : 0;
    if (!chain4()) base /= 4;
    set_windows(base, base);
}

} // namespace pc::svga
