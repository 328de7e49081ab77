// PLACEHOLDER: replaced by the mouse driver.
#include "platform/mouse.h"
namespace pc::mouse { void reset(bool) {} void move_to(int, int) {} void set_buttons(uint8_t) {} }
