// The key-wait routine's keyboard half: the poll of the readers, the waiting modes (which wait
// through the idle service), upper-casing, extended keys as 0 and scan code or as scan code, and
// the slide show's Space and ESC.
#include "reader_fixture.h"

#include "platform/clock.h"

namespace {

using namespace reader_test;

class GetKeyTest : public ReaderTest {};

TEST_F(GetKeyTest, PollReturnsZeroWithoutAKeyAndWaitsNever) {
    int idles = 0;
    pc::set_idle_handler([&](pc::wait_kind) { ++idles; });
    EXPECT_EQ(get_key(key_poll), 0);
    EXPECT_EQ(idles, 0);
}

TEST_F(GetKeyTest, KeysAreUpperCasedAndExtendedKeysFollowTheMode) {
    struct key_case {
        int16_t mode;
        uint8_t ascii, scan;
        std::vector<int16_t> results; // the calls that take the key
    };
    const key_case cases[] = {
        {key_poll, 'a', 0x1E, {'A'}},        {key_wait, 'z', 0x2C, {'Z'}},
        {key_wait_scan, '1', 0x02, {'1'}},   {key_poll, 27, 0x01, {27}},
        {key_wait, 0, 0x3B, {0, 0x3B}},      // F1: 0, then its scan code
        {key_wait_tree, 0, 0x48, {0, 0x48}}, // Up
        {key_wait_scan, 0, 0x3B, {0x3B}},    {key_poll, 0, 0x51, {0x51}}, // PgDn
        {key_poll, 0, 0x6B, {0x6B}}, // Alt+F4: a scan code in the letter range stays as it is
        {key_wait, 'q', 0x10, {'Q'}},
    };
    for (const key_case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "mode " << c.mode << " key " << int(c.ascii) << "/" << int(c.scan));
        ASSERT_TRUE(pc::keyboard::push(c.ascii, c.scan));
        for (int16_t expected : c.results)
            EXPECT_EQ(get_key(c.mode), expected);
        EXPECT_EQ(get_key(key_poll), 0);
    }
}

TEST_F(GetKeyTest, WaitingModesWaitThroughTheIdleService) {
    int idles = 0;
    pc::set_idle_handler([&](pc::wait_kind kind) {
        EXPECT_EQ(kind, pc::wait_kind::input);
        if (++idles == 3) pc::keyboard::push('x', 0x2D);
    });
    EXPECT_EQ(get_key(key_wait_scan), 'X');
    EXPECT_EQ(idles, 3);
}

TEST_F(GetKeyTest, TheSlideShowTakesSpaceAndEscAsItsSignals) {
    options.slide_show = 1;
    pc::keyboard::push(' ', 0x39);
    EXPECT_EQ(get_key(key_poll), ' ');
    EXPECT_EQ(slide_pause, 1);
    pc::keyboard::push(' ', 0x39);
    EXPECT_EQ(get_key(key_wait_scan), ' ');
    EXPECT_EQ(slide_pause, 0);
    pc::keyboard::push(27, 0x01);
    EXPECT_EQ(get_key(key_poll), 27);
    EXPECT_EQ(slide_abort, 1);
    // Modes 0 and 4 hand the key over untouched.
    slide_abort = 0;
    pc::keyboard::push(27, 0x01);
    EXPECT_EQ(get_key(key_wait), 27);
    EXPECT_EQ(slide_abort, 0);
    // Without a slide show the flags stay.
    options.slide_show = 0;
    pc::keyboard::push(' ', 0x39);
    EXPECT_EQ(get_key(key_poll), ' ');
    EXPECT_EQ(slide_pause, 0);
}

TEST_F(GetKeyTest, AKeyFromTheKeyboardClearsTheMouseEventFlag) {
    mouse_event = 1;
    pc::keyboard::push('y', 0x15);
    EXPECT_EQ(get_key(key_poll), 'Y');
    EXPECT_EQ(mouse_event, 0);
}

} // namespace
