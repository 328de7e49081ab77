/*
 * Moves the emulated mouse and delivers pending events before changing its buttons.
 */
#include "host/pointer_input.h"

#include "platform/clock.h"
#include "platform/mouse.h"

namespace host {

void press_at(int x, int y, uint8_t buttons) {
    pc::mouse::move_to(x, y);
    pc::deliver_deferred_events();
    pc::mouse::move_to(x, y);
    pc::deliver_deferred_events();
    // The full button state, not a change: 0 means none held.
    pc::mouse::set_buttons(buttons);
}

} // namespace host
