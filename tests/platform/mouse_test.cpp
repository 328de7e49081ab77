/*
 * Checks the emulated mouse driver from both sides: pc::mouse::move_to and set_buttons play the
 * hardware, and the answers come back through interrupt 33h or through a handler that the driver
 * calls. The fixture rebuilds the global state of pc before a test and leaves the pointer at the
 * centre of a 640 x 400 screen, so expected distances count from (320, 200). With interrupts
 * enabled an event reaches the handler at once; otherwise it waits for a pc::idle after they are
 * enabled again.
 */
#include "platform/clock.h"
#include "platform/interrupts.h"
#include "platform/memory.h"
#include "platform/mouse.h"
#include "platform/vga/vga.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

class MouseDriver : public ::testing::Test {
  protected:
    void SetUp() override {
        pc::reset_memory();
        pc::reset_routines();
        // What the machine's start-up leaves in every vector: a routine that does nothing.
        pc::far_ptr nothing = pc::install_routine([](pc::regs&) {});
        // The counter is an int because a uint8_t would wrap from 255 to 0 and never reach 256.
        // The loop runs before the driver is installed, or it would overwrite vector 33h.
        for (int n = 0; n < 256; ++n)
            pc::set_vector(uint8_t(n), nothing);
        pc::clock_reset(pc::time_source::virtual_time);
        pc::set_idle_handler({});
        pc::vga::set_timing({}); // the 80 x 25 text screen, 640 x 400
        // Comes after set_timing, because the reset takes the centre and the ranges from the
        // current screen.
        pc::mouse::reset(true);
    }
    void TearDown() override {
        pc::enable_interrupts();
        pc::mouse::reset(false);
        pc::vga::set_timing({});
    }

    static pc::regs int33(uint16_t function, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0,
                          uint16_t es = 0) {
        pc::regs r;
        r.ax = function;
        r.bx = bx;
        r.cx = cx;
        r.dx = dx;
        r.es = es;
        pc::int86(0x33, r);
        return r;
    }

    // Installs a handler of the program through function 0Ch; its calls land in `calls`.
    pc::far_ptr install_handler(uint16_t mask) {
        // The routine captures this fixture, so it is valid only while the test runs; the next
        // SetUp drops it with reset_routines.
        pc::far_ptr at = pc::install_routine([this](pc::regs& r) { calls.push_back(r); }, true);
        int33(0x0C, 0, mask, at.offset, at.segment);
        return at;
    }

    std::vector<pc::regs> calls;
};

TEST_F(MouseDriver, ResetReportsTheDriverAndCentresOnTheScreen) {
    struct case_row {
        pc::vga::display_timing timing;
        uint16_t x, y, max_x, max_y;
    };
    const case_row rows[] = {
        {{}, 320, 200, 639, 399},
        {{pc::vga::pixel_layout::chain4, 320, 200}, 160, 100, 319, 199},
        {{pc::vga::pixel_layout::linear8, 1024, 768}, 512, 384, 1023, 767},
    };
    for (const case_row& row : rows) {
        pc::vga::set_timing(row.timing);
        pc::regs r = int33(0x00);
        EXPECT_EQ(r.ax, 0xFFFF);
        EXPECT_EQ(r.bx, 2);
        pc::regs s = int33(0x03);
        EXPECT_EQ(s.cx, row.x);
        EXPECT_EQ(s.dx, row.y);
        // Far outside each of the three screens, so the clipped position shows the upper end of
        // the ranges: width - 1 and height - 1, such as 1023 and 767.
        pc::mouse::move_to(5000, 5000);
        s = int33(0x03);
        EXPECT_EQ(s.cx, row.max_x);
        EXPECT_EQ(s.dx, row.max_y);
    }
}

TEST_F(MouseDriver, WithoutADriverFunction0AnswersNothing) {
    pc::reset_routines();
    pc::far_ptr nothing = pc::install_routine([](pc::regs&) {});
    pc::set_vector(0x33, nothing);
    pc::mouse::reset(false);
    EXPECT_EQ(pc::get_vector(0x33), nothing);
    // The empty routine leaves AX as it was passed, and the function number here is 0; BX below is
    // likewise the 0 that int33 passed.
    EXPECT_EQ(int33(0x00).ax, 0);
    pc::mouse::move_to(10, 10); // nobody listens
    pc::mouse::set_buttons(1);
    EXPECT_EQ(int33(0x03).bx, 0);
}

TEST_F(MouseDriver, PositionsAreClippedToTheRanges) {
    int33(0x07, 0, 100, 200);
    int33(0x08, 0, 60, 50); // given the wrong way round
    pc::regs s = int33(0x03);
    EXPECT_EQ(s.cx, 200) << "the centre (320) is pulled into the new range";
    EXPECT_EQ(s.dx, 60);
    pc::mouse::move_to(150, 0);
    s = int33(0x03);
    EXPECT_EQ(s.cx, 150);
    EXPECT_EQ(s.dx, 50);
    int33(0x04, 0, 1000, 55);
    s = int33(0x03);
    EXPECT_EQ(s.cx, 200);
    EXPECT_EQ(s.dx, 55);
    // FFFBh has to be read as -5 and clipped to the lower ends; read as 65531 it would end at 200
    // and 60.
    int33(0x04, 0, uint16_t(-5), uint16_t(-5));
    s = int33(0x03);
    EXPECT_EQ(s.cx, 100);
    EXPECT_EQ(s.dx, 50);
}

TEST_F(MouseDriver, TheHandlerIsCalledOnMovementWithTheDriverRegisters) {
    install_handler(0x01);
    pc::mouse::move_to(330, 190);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].ax, 0x01);
    EXPECT_EQ(calls[0].bx, 0);
    EXPECT_EQ(calls[0].cx, 330);
    EXPECT_EQ(calls[0].dx, 190);
    // SI counts one mickey per pixel across, so 320 to 330 gives 10; DI counts two per pixel down,
    // so 200 to 190 gives -20.
    EXPECT_EQ(int16_t(calls[0].si), 10);
    EXPECT_EQ(int16_t(calls[0].di), -20) << "16 mickeys per 8 pixels down";
    // Setting the position through the driver is no event; a move to where it is is none.
    int33(0x04, 0, 100, 100);
    pc::mouse::move_to(100, 100);
    pc::mouse::move_to(700, 100);
    pc::mouse::move_to(800, 100); // clipped to 639 again
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].cx, 639);
    // The counters run on between calls: 10 from the first move plus 639 - 100 = 539. The jump
    // from 330 to 100 through function 04h adds nothing.
    EXPECT_EQ(int16_t(calls[1].si), 10 + 539);
}

TEST_F(MouseDriver, TheEventMaskChoosesWhatReachesTheHandler) {
    install_handler(0x02 | 0x10); // left pressed, right released
    pc::mouse::move_to(10, 10);
    EXPECT_TRUE(calls.empty());
    // The steps are left pressed (02h), right pressed (08h), left released (04h) and right
    // released (10h); the mask 12h lets the first and the last through.
    pc::mouse::set_buttons(0x01);
    pc::mouse::set_buttons(0x03);
    pc::mouse::set_buttons(0x02);
    pc::mouse::set_buttons(0x00);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].ax, 0x02);
    EXPECT_EQ(calls[0].bx, 0x01);
    EXPECT_EQ(calls[0].cx, 10);
    EXPECT_EQ(calls[1].ax, 0x10);
    EXPECT_EQ(calls[1].bx, 0x00);
    // Mask 0 turns the handler off.
    install_handler(0);
    calls.clear();
    pc::mouse::move_to(20, 20);
    pc::mouse::set_buttons(0x01);
    EXPECT_TRUE(calls.empty());
}

TEST_F(MouseDriver, EventsWaitWhileInterruptsAreDisabled) {
    install_handler(0x1F);
    pc::disable_interrupts();
    pc::mouse::move_to(10, 20);
    pc::mouse::move_to(30, 40);
    pc::mouse::set_buttons(0x01);
    pc::idle(pc::wait_kind::input);
    EXPECT_TRUE(calls.empty());
    // Enabling interrupts delivers nothing by itself; the next pc::idle does.
    pc::enable_interrupts();
    EXPECT_TRUE(calls.empty());
    pc::idle(pc::wait_kind::input);
    ASSERT_EQ(calls.size(), 1u) << "the waiting events arrive as one call";
    // Movement and left press are or-ed into 03h, and the position is the latest one, so (10, 20)
    // never reaches the handler.
    EXPECT_EQ(calls[0].ax, 0x01 | 0x02);
    EXPECT_EQ(calls[0].bx, 0x01);
    EXPECT_EQ(calls[0].cx, 30);
    EXPECT_EQ(calls[0].dx, 40);
    pc::idle(pc::wait_kind::input);
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(MouseDriver, PressAndReleaseCountsWithTheirPositions) {
    pc::mouse::move_to(30, 40);
    pc::mouse::set_buttons(0x01);
    pc::mouse::set_buttons(0x00);
    pc::mouse::move_to(50, 60);
    pc::mouse::set_buttons(0x01);
    pc::regs s = int33(0x03);
    EXPECT_EQ(s.bx, 0x01);
    pc::regs left = int33(0x05, 0);
    EXPECT_EQ(left.ax, 0x01);
    EXPECT_EQ(left.bx, 2);
    EXPECT_EQ(left.cx, 50);
    EXPECT_EQ(left.dx, 60);
    EXPECT_EQ(int33(0x05, 0).bx, 0) << "the count restarts after each call";
    pc::regs released = int33(0x06, 0);
    EXPECT_EQ(released.bx, 1);
    EXPECT_EQ(released.cx, 30);
    EXPECT_EQ(released.dx, 40);
    EXPECT_EQ(int33(0x05, 1).bx, 0) << "the right button was never pressed";
}

TEST_F(MouseDriver, MotionCountersRunFromCallToCall) {
    pc::mouse::move_to(300, 210);
    pc::mouse::move_to(310, 200);
    pc::regs m = int33(0x0B);
    // Opposite movements cancel: 320 to 300 to 310 is -20 + 10 = -10, and down 10 then up 10 is 0.
    // Reading clears the counters, so the next call reports only the last move.
    EXPECT_EQ(int16_t(m.cx), -10);
    EXPECT_EQ(int16_t(m.dx), 0);
    pc::mouse::move_to(311, 199);
    m = int33(0x0B);
    EXPECT_EQ(int16_t(m.cx), 1);
    EXPECT_EQ(int16_t(m.dx), -2);
}

TEST_F(MouseDriver, SwappingHandlersHandsBackTheOldOne) {
    pc::far_ptr first = install_handler(0x01);
    std::vector<pc::regs> second_calls;
    pc::far_ptr second = pc::install_routine([&](pc::regs& r) { second_calls.push_back(r); }, true);
    // Function 14h takes the new mask and address in CX and ES:DX and returns the old ones in the
    // same registers, so the answer can be passed straight back to undo the swap.
    pc::regs old = int33(0x14, 0, 0x02, second.offset, second.segment);
    EXPECT_EQ(old.cx, 0x01);
    EXPECT_EQ((pc::far_ptr{old.es, old.dx}), first);
    pc::mouse::move_to(1, 1);
    pc::mouse::set_buttons(0x01);
    EXPECT_TRUE(calls.empty());
    ASSERT_EQ(second_calls.size(), 1u);
    EXPECT_EQ(second_calls[0].ax, 0x02);
    // Swapping back restores the first handler, which then gets the movement again.
    int33(0x14, 0, old.cx, old.dx, old.es);
    pc::mouse::move_to(2, 2);
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(MouseDriver, SoftwareResetRemovesTheHandler) {
    install_handler(0x01);
    pc::regs r = int33(0x21);
    EXPECT_EQ(r.ax, 0xFFFF);
    EXPECT_EQ(r.bx, 2);
    pc::mouse::move_to(1, 1);
    EXPECT_TRUE(calls.empty());
    pc::regs s = int33(0x03);
    EXPECT_EQ(s.cx, 1);
}

} // namespace
