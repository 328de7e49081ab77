#include "platform/mouse.h"

#include "platform/adapter_8514.h"
#include "platform/clock.h"
#include "platform/interrupts.h"
#include "platform/vga/vga.h"

#include <algorithm>
#include <array>

namespace pc::mouse {

namespace {

constexpr uint16_t moved = 0x01;
constexpr int button_count = 2;
// Condition bits of a press and of a release, by button.
constexpr std::array<uint16_t, button_count> pressed_bit{0x02, 0x08};
constexpr std::array<uint16_t, button_count> released_bit{0x04, 0x10};

struct button_log {
    uint16_t count = 0;
    int16_t x = 0, y = 0;
};

struct driver_state {
    bool present = false;
    int16_t x = 0, y = 0;
    uint8_t buttons = 0;
    int16_t min_x = 0, max_x = 639, min_y = 0, max_y = 199;
    int16_t show_counter = -1;
    std::array<button_log, button_count> presses{}, releases{};
    int16_t motion_x = 0, motion_y = 0;   // mickeys since the last 0Bh
    int16_t mickeys_x = 0, mickeys_y = 0; // mickeys since the reset
    uint16_t event_mask = 0;
    far_ptr handler;
    uint16_t pending = 0; // conditions not yet reported to the handler
    bool queued = false;  // a delivery waits for interrupts
};

driver_state& driver() {
    static driver_state d;
    return d;
}

int16_t clip(int value, int16_t low, int16_t high) {
    return int16_t(std::clamp(value, int(low), int(high)));
}

void clip_position() {
    driver_state& d = driver();
    d.x = clip(d.x, d.min_x, d.max_x);
    d.y = clip(d.y, d.min_y, d.max_y);
}

// The driver's state after a reset: ranges the screen of the current mode, the position at its
// centre, the pointer hidden, no handler.  The buttons stay as the hardware holds them.
void reset_driver() {
    driver_state& d = driver();
    bool on_8514 = adapter_8514::is_open();
    int width = on_8514 ? adapter_8514::display_width() : vga::device_card().timing.width;
    int height = on_8514 ? adapter_8514::display_height() : vga::device_card().timing.height;
    uint8_t buttons = d.buttons;
    d = driver_state{};
    d.present = true;
    d.buttons = buttons;
    d.max_x = int16_t(width - 1);
    d.max_y = int16_t(height - 1);
    d.x = int16_t(width / 2);
    d.y = int16_t(height / 2);
}

void deliver() {
    driver_state& d = driver();
    uint16_t condition = d.pending;
    d.pending = 0;
    if ((condition & d.event_mask) == 0 || d.handler.is_null()) return;
    regs r;
    r.ax = condition;
    r.bx = d.buttons;
    r.cx = uint16_t(d.x);
    r.dx = uint16_t(d.y);
    r.si = uint16_t(d.mickeys_x);
    r.di = uint16_t(d.mickeys_y);
    call_far(d.handler, r);
}

// An event of the hardware: reported now, or once interrupts are enabled again.
void signal(uint16_t condition) {
    driver_state& d = driver();
    d.pending |= condition;
    if (interrupts_enabled()) return deliver();
    if (d.queued) return;
    d.queued = true;
    defer_event([] {
        driver().queued = false;
        deliver();
    });
}

// 00h reset and 21h software reset: AX = FFFFh (driver present), BX = 2 buttons.
void reset_service(regs& r) {
    reset_driver();
    r.ax = 0xFFFF;
    r.bx = button_count;
}

// 01h show pointer: the counter rises towards 0 (shown).
void show_service(regs&) {
    driver_state& d = driver();
    if (d.show_counter < 0) ++d.show_counter;
}

// 02h hide pointer.
void hide_service(regs&) {
    --driver().show_counter;
}

// 03h status: BX buttons, CX x, DX y.
void status_service(regs& r) {
    const driver_state& d = driver();
    r.bx = d.buttons;
    r.cx = uint16_t(d.x);
    r.dx = uint16_t(d.y);
}

// 04h set position CX, DX (clipped to the ranges); no event.
void position_service(regs& r) {
    driver_state& d = driver();
    d.x = int16_t(r.cx);
    d.y = int16_t(r.dx);
    clip_position();
}

void report_log(regs& r, std::array<button_log, button_count>& logs) {
    uint16_t button = r.bx;
    r.ax = driver().buttons;
    if (button >= button_count) {
        r.bx = r.cx = r.dx = 0;
        return;
    }
    button_log& log = logs[button];
    r.bx = log.count;
    r.cx = uint16_t(log.x);
    r.dx = uint16_t(log.y);
    log.count = 0;
}

// 05h press information for button BX (0 left, 1 right).
void press_service(regs& r) {
    report_log(r, driver().presses);
}

// 06h release information for button BX.
void release_service(regs& r) {
    report_log(r, driver().releases);
}

// 07h horizontal range CX to DX (swapped when given the wrong way round).
void horizontal_range_service(regs& r) {
    driver_state& d = driver();
    d.min_x = std::min(int16_t(r.cx), int16_t(r.dx));
    d.max_x = std::max(int16_t(r.cx), int16_t(r.dx));
    clip_position();
}

// 08h vertical range CX to DX.
void vertical_range_service(regs& r) {
    driver_state& d = driver();
    d.min_y = std::min(int16_t(r.cx), int16_t(r.dx));
    d.max_y = std::max(int16_t(r.cx), int16_t(r.dx));
    clip_position();
}

// 0Bh motion counters: CX, DX mickeys since the last call.
void motion_service(regs& r) {
    driver_state& d = driver();
    r.cx = uint16_t(d.motion_x);
    r.dx = uint16_t(d.motion_y);
    d.motion_x = d.motion_y = 0;
}

// 0Ch event handler: CX event mask, ES:DX the handler.
void handler_service(regs& r) {
    driver_state& d = driver();
    d.event_mask = r.cx;
    d.handler = {r.es, r.dx};
}

// 14h swap event handlers: CX, ES:DX the new mask and handler in, the old ones out.
void swap_service(regs& r) {
    driver_state& d = driver();
    uint16_t mask = d.event_mask;
    far_ptr handler = d.handler;
    handler_service(r);
    r.cx = mask;
    r.es = handler.segment;
    r.dx = handler.offset;
}

struct mouse_service {
    uint16_t function;
    void (*run)(regs&);
};

constexpr mouse_service mouse_services[] = {
    {0x00, reset_service},          {0x01, show_service},
    {0x02, hide_service},           {0x03, status_service},
    {0x04, position_service},       {0x05, press_service},
    {0x06, release_service},        {0x07, horizontal_range_service},
    {0x08, vertical_range_service}, {0x0B, motion_service},
    {0x0C, handler_service},        {0x14, swap_service},
    {0x21, reset_service},
};

// Int 33h: the function in AX; an unknown one leaves the registers as they were.
void int33(regs& r) {
    for (const mouse_service& service : mouse_services)
        if (service.function == r.ax) return service.run(r);
}

} // namespace

void reset(bool present) {
    driver() = driver_state{};
    if (!present) return;
    reset_driver();
    set_vector(0x33, install_routine(int33));
}

void move_to(int x, int y) {
    driver_state& d = driver();
    if (!d.present) return;
    int16_t nx = clip(x, d.min_x, d.max_x), ny = clip(y, d.min_y, d.max_y);
    if (nx == d.x && ny == d.y) return;
    int16_t dx = int16_t(nx - d.x), dy = int16_t(2 * (ny - d.y));
    d.motion_x = int16_t(d.motion_x + dx);
    d.motion_y = int16_t(d.motion_y + dy);
    d.mickeys_x = int16_t(d.mickeys_x + dx);
    d.mickeys_y = int16_t(d.mickeys_y + dy);
    d.x = nx;
    d.y = ny;
    signal(moved);
}

void set_buttons(uint8_t buttons) {
    driver_state& d = driver();
    if (!d.present) return;
    buttons &= 0x03;
    uint16_t condition = 0;
    for (int b = 0; b < button_count; ++b) {
        bool was = d.buttons >> b & 1, is = buttons >> b & 1;
        if (was == is) continue;
        button_log& log = is ? d.presses[size_t(b)] : d.releases[size_t(b)];
        ++log.count;
        log.x = d.x;
        log.y = d.y;
        condition |= is ? pressed_bit[size_t(b)] : released_bit[size_t(b)];
    }
    d.buttons = buttons;
    if (condition) signal(condition);
}

} // namespace pc::mouse
