/*
 * Wraps the int 33h calls and keeps their results in the shared `mouse` record. mouse_reset has to
 * come first, since the other driver calls depend on the presence flag it sets. After
 * mouse_install, movement events reach pointer_handler through on_movement, while mouse_status
 * polls position and buttons separately.
 */
#include "input/mouse.h"

#include "display/display_state.h"

mouse_record mouse;

namespace {

constexpr uint16_t driver_answer = 0xFFFF;
constexpr uint16_t event_moved = 0x0001;

pc::regs mouse_call(uint16_t function) {
    pc::regs r;
    r.ax = function;
    pc::int86(0x33, r);
    return r;
}

// The driver calls this far with CX = x and DX = y when the pointer moves.
void on_movement(pc::regs& r) {
    // Kept even while the pointer is hidden, when pointer_handler returns at once and stores
    // nothing.
    mouse.event_x = r.cx;
    mouse.event_y = r.dx;
    pointer_handler(r.cx, r.dx);
}

} // namespace

void mouse_reset() {
    display.mouse_present = mouse_call(0x0000).ax == driver_answer;
}

void mouse_install() {
    if (!display.mouse_present) return;
    mouse.handler = pc::install_routine(on_movement, true);
    pc::regs r;
    r.ax = 0x000C;
    r.cx = event_moved;
    r.es = mouse.handler.segment;
    r.dx = mouse.handler.offset;
    pc::int86(0x33, r);
}

void mouse_restore() {
    if (display.mouse_present && mouse_call(0x0021).ax != driver_answer) mouse_call(0x0000);
    mouse.pointer_visible = 0;
    mouse.hide_request = 0;
    mouse.first_draw = 0;
}

uint16_t mouse_status() {
    if (!display.mouse_present) return 0;
    pc::regs r = mouse_call(0x0003);
    mouse.buttons = r.bx;
    mouse.x = r.cx;
    mouse.y = r.dx;
    bool mode13 = display.graphics_active && display.last_ax == 0x13;
    // With x = 632, y = 392 and the left button down, a text screen gives column 4Fh and row 18h +
    // 80h, packed as 984Fh.
    uint16_t column = uint16_t(mouse.x / 8 + (mouse.buttons & 2 ? 0x80 : 0));
    uint16_t row = uint16_t((mode13 ? mouse.y / 8 : mouse.y / 16) + (mouse.buttons & 1 ? 0x80 : 0));
    return uint16_t((row & 0xFF) << 8 | (column & 0xFF));
}

void mouse_place() {
    if (!display.mouse_present) return;
    pc::regs r;
    r.ax = 0x0004;
    r.cx = 633;
    r.dx = 2;
    pc::int86(0x33, r);
}

void pointer_hide() {
    if (!display.mouse_present || !mouse.pointer_visible) return;
    mouse.hide_request = 1;
    pointer_handler(mouse.event_x, mouse.event_y);
    // Cleared only after the handler has run, which does nothing once this is 0 and would leave
    // the pointer drawn.
    mouse.pointer_visible = 0;
}

void pointer_show() {
    if (!display.mouse_present || mouse.pointer_visible) return;
    mouse.pointer_visible = 1;
    mouse.first_draw = 1;
    mouse.hide_request = 0;
}

void reset_mouse() {
    mouse = mouse_record{};
}
