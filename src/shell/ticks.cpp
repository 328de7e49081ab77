/*
 * Reads the BIOS count from CX:DX and measures elapsed ticks across at most one midnight.
 */
#include "shell/ticks.h"

#include "platform/clock.h"
#include "platform/interrupts.h"

uint32_t ticks_now() {
    pc::regs r;
    r.set_ah(0x00);
    pc::int86(0x1A, r);
    return uint32_t(r.cx) << 16 | r.dx;
}

uint32_t ticks_since(uint32_t start) {
    uint32_t now = ticks_now();
    return now >= start ? now - start : now + pc::ticks_per_day - start;
}
