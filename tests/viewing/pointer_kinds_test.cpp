// The mouse pointer over every kind of screen the viewing commands wait on: drawn when the
// mouse moves, taken away without a trace before a command draws; never on the 8514/A, whose
// screen the pointer does not reach.
#include "view_fixture.h"

#include "../writers/screen_fixture.h"

namespace {

using namespace view_test;
using screen_fixture::screen_kind;

TEST(PointerKinds, ThePointerLeavesNoTraceOnAnyScreen) {
    for (const screen_fixture::screen_case& c : screen_fixture::screen_cases) {
        SCOPED_TRACE(c.what);
        screen_fixture::start_screen(c.kind);
        screen_fixture::fill_noise(7);
        start_mouse();
        ASSERT_NE(display.mouse_present, 0);
        std::vector<uint32_t> before = screen_fixture::shot();
        bool drawn = c.kind != screen_kind::adapter;
        auto same = [&] { EXPECT_EQ(screen_fixture::shot(), before); };
        script_player player;
        std::optional<int16_t> result = player.run(
            {move_step{120, 90},
             check_step([&] { EXPECT_EQ(screen_fixture::shot() != before, drawn); }), key('Q'),
             check_step(same), move_step{5, 300},
             check_step([&] { EXPECT_EQ(screen_fixture::shot() != before, drawn); }), key('/'),
             key(27), check_step(same), enter},
            [] { return view_commands("C:\\NOISE.GIF", int16_t(display_state.screen_w)); });
        EXPECT_EQ(result, 13);
        pc::set_idle_handler({});
    }
}

} // namespace
