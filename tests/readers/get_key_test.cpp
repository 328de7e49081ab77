// The key-wait routine: the poll of the readers, the waiting modes (which wait through the idle
// service), upper-casing, extended keys as 0 and scan code or as scan code, the slide show's
// Space and ESC; and clicks delivered as typed keys in every mode.
#include "reader_fixture.h"

#include "input/mouse.h"
#include "platform/clock.h"
#include "platform/mouse.h"
#include "shell/keys.h"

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

// ---- clicks ----------------------------------------------------------------------------------

class GetKeyMouseTest : public ReaderTest {
  protected:
    void SetUp() override {
        ReaderTest::SetUp();
        mouse_reset();
        ASSERT_EQ(display.mouse_present, 1);
    }
    // Presses the buttons over text cell (column, row) of the file menu's screen.
    static void press(uint16_t column, uint16_t row, uint8_t buttons = 1) {
        pc::mouse::move_to(column * 8 + 4, row * 16 + 8);
        pc::mouse::set_buttons(buttons);
    }
    // Lets go of the buttons, and a poll sees it.
    static void release() {
        pc::mouse::set_buttons(0);
        EXPECT_EQ(get_key(key_poll), 0);
    }
};

TEST_F(GetKeyMouseTest, AClickIsDeliveredAsATypedKeyInEveryMode) {
    struct click_case {
        int16_t mode;
        uint16_t column, row;
        std::vector<int16_t> results; // the calls that take the key
    };
    const click_case cases[] = {
        {key_wait, 36, 23, {0, scan_f1}}, // "F1=Help": 0, then the scan code
        {key_wait_tree, 72, 24, {0, scan_pgup}},
        {key_wait_scan, 36, 23, {scan_f1}},
        {key_poll, 58, 24, {scan_f10}},
        {key_wait, 16, 23, {key_enter}},
        {key_wait_scan, 0, 23, {key_space}},
        {key_poll, 45, 3, {0x800 + 41}},
        {key_wait_tree, 7, 1, {'C'}},
    };
    for (const click_case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "mode " << c.mode << ", column " << c.column << ", row " << c.row);
        press(c.column, c.row);
        mouse_event = 0;
        for (int16_t expected : c.results) {
            EXPECT_EQ(get_key(c.mode), expected);
            EXPECT_EQ(mouse_event, 1);
        }
        EXPECT_EQ(get_key(key_poll), 0) << "the button is still held";
        release();
    }
}

TEST_F(GetKeyMouseTest, TypedKeysComeFirstAndWaitingModesWaitForAPress) {
    pc::keyboard::push('q', 0x10);
    press(45, 3);
    EXPECT_EQ(get_key(key_poll), 'Q');
    EXPECT_EQ(mouse_event, 0);
    EXPECT_EQ(get_key(key_poll), 0x800 + 41);
    EXPECT_EQ(mouse_event, 1);
    release();

    int idles = 0;
    pc::set_idle_handler([&](pc::wait_kind) {
        if (++idles == 2) press(1, 4, 2);
    });
    EXPECT_EQ(get_key(key_wait), 0x800 + 2) << "the right button picks the entry too";
    EXPECT_EQ(idles, 2);
}

TEST_F(GetKeyMouseTest, SlideShowClicksGoThroughTheSlideShowHandling) {
    options.slide_show = 1;
    press(45, 3, 2);
    EXPECT_EQ(get_key(key_wait_scan), key_esc);
    EXPECT_EQ(slide_abort, 1);
    EXPECT_EQ(mouse_event, 0);
    release();
    press(45, 3, 1);
    EXPECT_EQ(get_key(key_poll), key_enter);
    release();
    slide_abort = 0;
    press(45, 3, 2);
    EXPECT_EQ(get_key(key_wait), key_esc);
    EXPECT_EQ(slide_abort, 0) << "modes 0 and 4 hand the key over untouched";
}

TEST_F(GetKeyMouseTest, WithoutADriverNoClickArrives) {
    display.mouse_present = 0;
    press(45, 3);
    EXPECT_EQ(get_key(key_poll), 0);
}

} // namespace
