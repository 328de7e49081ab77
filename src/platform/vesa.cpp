// PLACEHOLDER: replaced by the VESA BIOS.
#include "platform/vesa.h"
namespace pc::vesa { void reset(const machine_profile&) {} bool present() { return false; } bool service(regs&) { return false; } }
