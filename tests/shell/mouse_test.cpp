// The mouse driver calls of start-up and the end of the program.
#include "shell_fixture.h"

#include "platform/mouse.h"

namespace {

using namespace shell_test;

// Moves a simulated mouse and checks what the program learns of it, either through the installed
// event handler or by polling with mouse_status. mouse_reset comes first in each test because it
// records whether a driver is present.
class Mouse : public ShellTest {};

TEST_F(Mouse, ResetFindsTheDriverAndTheHandlerFollowsMovements) {
    mouse_reset();
    ASSERT_NE(display.mouse_present, 0);
    mouse_install();
    pc::mouse::move_to(120, 64);
    // Events are queued, so the handler has seen the movement only after this call.
    pc::deliver_deferred_events();
    EXPECT_EQ(mouse.event_x, 120);
    EXPECT_EQ(mouse.event_y, 64);

    mouse.pointer_visible = mouse.first_draw = 1;
    mouse_restore();
    EXPECT_EQ(mouse.pointer_visible, 0);
    EXPECT_EQ(mouse.first_draw, 0);
    pc::mouse::move_to(200, 100);
    pc::deliver_deferred_events();
    EXPECT_EQ(mouse.event_x, 120) << "the driver's reset removed the handler";
}

TEST_F(Mouse, StatusPacksTheTextCellAndTheButtons) {
    mouse_reset();
    pc::mouse::move_to(100, 50);
    // Column 100 / 8 = 12 goes in the low byte and row 50 / 16 = 3 in the high byte.
    EXPECT_EQ(mouse_status(), 3 << 8 | 12);
    pc::mouse::set_buttons(1);
    // Button 1 sets bit 7 of the row byte, button 2 that of the column byte.
    EXPECT_EQ(mouse_status(), (3 + 0x80) << 8 | 12);
    pc::mouse::set_buttons(2);
    EXPECT_EQ(mouse_status(), 3 << 8 | (12 + 0x80));
    EXPECT_EQ(mouse.buttons, 2);
    EXPECT_EQ(mouse.x, 100);

    display.graphics_active = 1;
    display.last_ax = 0x13;
    pc::mouse::set_buttons(0);
    EXPECT_EQ(mouse_status(), 6 << 8 | 12) << "mode 13h rows are 8 units high";
}

TEST_F(Mouse, WithoutADriverNothingAnswers) {
    start_machine("nomouse");
    mouse_reset();
    EXPECT_EQ(display.mouse_present, 0);
    mouse_install();
    EXPECT_EQ(mouse_status(), 0);
    mouse_restore();
}

} // namespace
