// The tick reading of the viewer's waits: the count since midnight as the BIOS gives it, and the
// ticks passed from a start, also when midnight came between.
#include "platform/clock.h"
#include "platform/interrupts.h"
#include "platform/machine.h"
#include "shell/ticks.h"

#include <gtest/gtest.h>

namespace {

void set_ticks(uint32_t count) {
    pc::regs r;
    r.set_ah(0x01);
    r.cx = uint16_t(count >> 16);
    r.dx = uint16_t(count);
    pc::int86(0x1A, r);
}

TEST(Ticks, TicksPassedAlsoOverMidnight) {
    pc::machine_start({});
    struct tick_case {
        uint32_t start;
        uint64_t microseconds; // virtual time let pass
        uint32_t passed;
    };
    const tick_case cases[] = {
        {1000, 0, 0},
        {1000, 1'000'000, 18},
        {pc::ticks_per_day - 10, 1'000'000, 18}, // the count went back to 0 at midnight
        {pc::ticks_per_day - 1, 5 * pc::microseconds_per_tick, 5},
    };
    for (const tick_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.start);
        set_ticks(c.start);
        uint32_t start = ticks_now();
        EXPECT_EQ(start, c.start);
        pc::clock_advance(c.microseconds);
        EXPECT_EQ(ticks_since(start), c.passed);
    }
}

} // namespace
