// PLACEHOLDER: replaced by the chipset table.
#include "platform/svga/chipset.h"
namespace pc::svga {
namespace { void none() {} uint32_t zero() { return 0; } chipset_record generic{"GENERIC", none, none, zero, nullptr, nullptr}; int sel = 0; }
const chipset_record& chipset(int) { return generic; }
int chipset_index(std::string_view) { return 0; }
void select_chipset(int i) { sel = i; }
int selected_chipset() { return sel; }
void registers_changed() {}
uint32_t display_start_high() { return 0; }
bool accepts(register_unit, uint8_t) { return true; }
bool bios_service(regs&) { return false; }
void vesa_set_window(uint8_t, uint16_t, uint8_t) {}
uint16_t vesa_window(uint8_t) { return 0; }
}
