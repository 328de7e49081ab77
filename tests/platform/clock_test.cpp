/*
 * Checks the emulated PC timer by comparing the direct clock functions, INT 1Ah and the tick count
 * in the BIOS data area. Clock, memory and idle handler are global state, so the fixture resets
 * them around each test. Virtual time moves through clock_advance or idle, which allows exact tick
 * counts; the real-time test has to settle for ranges. The last tests cover idle, which passes a
 * tick, calls a handler or delivers deferred events.
 */
#include "platform/clock.h"
#include "platform/interrupts.h"
#include "platform/memory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

constexpr uint32_t tick_count_address = pc::linear(0x40, 0x6C);
constexpr uint32_t midnight_flag_address = pc::linear(0x40, 0x70);
constexpr uint32_t eight_o_clock = 524346; // 28800 s at 1193180 / 65536 Hz

class Clock : public ::testing::Test {
  protected:
    void SetUp() override {
        pc::reset_memory();
        pc::reset_routines();
        pc::set_idle_handler({});
        pc::clock_reset(pc::time_source::virtual_time);
    }
    // A handler may hold references to locals of the finished test, so it is removed before
    // anything can idle again. Interrupts go back on because one test turns them off.
    void TearDown() override {
        pc::set_idle_handler({});
        pc::enable_interrupts();
        pc::clock_reset(pc::time_source::virtual_time);
    }

    static pc::regs int1a(uint8_t function, uint16_t cx = 0, uint16_t dx = 0) {
        pc::regs r;
        r.set_ah(function);
        r.cx = cx;
        r.dx = dx;
        pc::int86(0x1A, r);
        return r;
    }
    // CX is the high half. The cast widens it before the shift: CX 0008h and DX 003Ah give 8003Ah,
    // which is 524346.
    static uint32_t ticks_of(const pc::regs& r) { return uint32_t(r.cx) << 16 | r.dx; }
};

TEST_F(Clock, VirtualTimeStartsAtEightAndCountsAt182Hz) {
    EXPECT_EQ(pc::bios_ticks(), eight_o_clock);
    struct case_row {
        uint64_t seconds;
        uint32_t ticks;
    };
    // Cumulative: 10 s, 1 min, 1 h after the start.
    const case_row rows[] = {{10, 182}, {60, 1092}, {3600, 65543}};
    uint64_t passed = 0;
    for (const case_row& row : rows) {
        // The rows count from the start but clock_advance takes a step: 10, 50, then 3540 s.
        // Fractions of a tick must carry over: cut off at each step, 182 + 910 + 64450 would be
        // 65542, one short.
        pc::clock_advance((row.seconds - passed) * 1000000);
        passed = row.seconds;
        EXPECT_EQ(pc::bios_ticks() - eight_o_clock, row.ticks) << row.seconds << " s";
        EXPECT_EQ(pc::clock_microseconds(), row.seconds * 1000000);
    }
}

TEST_F(Clock, Int1ahAndTheBiosDataAreaAgree) {
    pc::clock_advance(5'500'000);
    pc::regs r = int1a(0x00);
    EXPECT_EQ(ticks_of(r), eight_o_clock + 100);
    EXPECT_EQ(pc::peek32(tick_count_address), ticks_of(r));
    EXPECT_EQ(r.al(), 0);
    // Advancing alone keeps the data area current for a program that reads it directly.
    pc::clock_advance(1'000'000);
    EXPECT_EQ(pc::peek32(tick_count_address), eight_o_clock + 118);
}

TEST_F(Clock, SettingTheCountAndPassingMidnight) {
    int1a(0x01, uint16_t((pc::ticks_per_day - 10) >> 16), uint16_t(pc::ticks_per_day - 10));
    EXPECT_EQ(ticks_of(int1a(0x00)), pc::ticks_per_day - 10);
    pc::clock_advance(1'000'000); // 18 ticks
    EXPECT_EQ(pc::peek8(midnight_flag_address), 1);
    // Kept in a variable because the read itself clears the midnight flag. Ten of the 18 ticks
    // reach midnight, which leaves 8.
    pc::regs first = int1a(0x00);
    EXPECT_EQ(ticks_of(first), 8u);
    EXPECT_EQ(first.al(), 1);
    EXPECT_EQ(int1a(0x00).al(), 0) << "the flag is handed over once";
}

TEST_F(Clock, RealTimeClockTimeAndDateFollowTheTickCount) {
    pc::regs t = int1a(0x02);
    EXPECT_FALSE(t.carry());
    EXPECT_EQ(t.cx, 0x0800);
    EXPECT_EQ(t.dh(), 0x00);
    pc::regs d = int1a(0x04);
    EXPECT_EQ(d.cx, 0x1992);
    EXPECT_EQ(d.dx, 0x0601);

    // Widened because 3661 million overflows a 32-bit int. 08:00:00 becomes 09:01:01, held as BCD
    // digits.
    pc::clock_advance(uint64_t(3661) * 1000000);
    t = int1a(0x02);
    EXPECT_EQ(t.cx, 0x0901);
    EXPECT_EQ(t.dh(), 0x01);

    pc::clock_advance(uint64_t(16) * 3600 * 1000000); // past midnight
    t = int1a(0x02);
    EXPECT_EQ(t.cx, 0x0101);
    d = int1a(0x04);
    EXPECT_EQ(d.cx, 0x1992);
    EXPECT_EQ(d.dx, 0x0602);
}

TEST_F(Clock, RealTimeAdvancesByItself) {
    pc::clock_reset(pc::time_source::real);
    uint64_t before = pc::clock_microseconds();
    uint32_t ticks_before = pc::bios_ticks();
    pc::clock_advance(uint64_t(3600) * 1000000); // not for real time
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    uint64_t passed = pc::clock_microseconds() - before;
    EXPECT_GE(passed, 120000u);
    EXPECT_LT(passed, 3600000000u);
    // Adding a day first keeps the unsigned difference right across midnight. 120 ms is about 2.18
    // ticks, hence at least 2.
    uint32_t ticks = (pc::bios_ticks() + pc::ticks_per_day - ticks_before) % pc::ticks_per_day;
    EXPECT_GE(ticks, 2u);
    EXPECT_LT(ticks, 100u);
}

TEST_F(Clock, IdleWithoutAHandlerLetsOneTickPass) {
    pc::idle(pc::wait_kind::timed);
    EXPECT_EQ(pc::clock_microseconds(), pc::microseconds_per_tick);
    for (int i = 0; i < 17; ++i)
        pc::idle(pc::wait_kind::input);
    EXPECT_EQ(pc::bios_ticks(), eight_o_clock + 18);
}

TEST_F(Clock, IdleWithAHandlerLeavesTimeToIt) {
    int calls = 0;
    pc::set_idle_handler([&](pc::wait_kind kind) {
        ++calls;
        EXPECT_EQ(kind, pc::wait_kind::timed);
        pc::clock_advance(10'000);
    });
    pc::idle(pc::wait_kind::timed);
    EXPECT_EQ(calls, 1);
    // Exactly the handler's own 10 ms: idle adds no tick when a handler is set.
    EXPECT_EQ(pc::clock_microseconds(), 10'000u);
}

TEST_F(Clock, DeferredEventsWaitForInterruptsAndAnIdle) {
    int delivered = 0;
    pc::disable_interrupts();
    pc::defer_event([&] { ++delivered; });
    pc::idle(pc::wait_kind::input);
    EXPECT_EQ(delivered, 0) << "interrupts are still off";
    pc::enable_interrupts();
    EXPECT_EQ(delivered, 0) << "nothing runs before the next idle";
    pc::idle(pc::wait_kind::input);
    EXPECT_EQ(delivered, 1);
    pc::idle(pc::wait_kind::input);
    EXPECT_EQ(delivered, 1) << "each event runs once";
}

} // namespace
