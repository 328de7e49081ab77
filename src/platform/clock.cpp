// PLACEHOLDER: replaced by the clock.
#include "platform/clock.h"
namespace pc {
namespace { time_source src = time_source::virtual_time; uint64_t now = 0; idle_handler handler; }
void clock_reset(time_source s) { src = s; now = 0; }
time_source clock_source() { return src; }
uint64_t clock_microseconds() { return now; }
void clock_advance(uint64_t us) { now += us; }
uint32_t bios_ticks() { return uint32_t(now / 54925); }
void set_idle_handler(idle_handler h) { handler = std::move(h); }
void idle(wait_kind k) { if (handler) handler(k); }
}
