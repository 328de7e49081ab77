/*
 * Checks how a key script, a line of tokens separated by blanks, becomes a list of steps. A table
 * covers single tokens, and two more tests cover the splitting of a script and the refusal of bad
 * tokens. Errors come back through a string that stays empty on success.
 */
#include "host/key_script.h"

#include <gtest/gtest.h>

namespace {

using host::script_step;
using host::step_kind;

// What one token must become: a key (ASCII, scan code) unless the kind says otherwise.
struct token_case {
    const char* token;
    step_kind kind;
    // Rows fill the fields in order and leave off the tail, so a plain key needs only these two,
    // and a later field needs zeros before it. The comparison covers all fields, so the defaults
    // are checked as well.
    uint8_t ascii = 0, scan = 0;
    int x = 0, y = 0;
    uint8_t buttons = 0;
    uint32_t milliseconds = 0;
    const char* file = "";
};

constexpr step_kind key = step_kind::key;

// Keys without a character have ASCII 0 and are told apart by scan code alone. Shifted characters
// share the scan code of their key, as "/" and "?" do with 35h. Names ignore case, but single
// characters do not: "S" is 53h. Buttons are 1 for click and 2 for rclick.
const token_case token_cases[] = {
    {"y", key, 0x79, 0x15},
    {"S", key, 0x53, 0x1F},
    {"/", key, 0x2F, 0x35},
    {"?", key, 0x3F, 0x35},
    {"1", key, 0x31, 0x02},
    {"<", key, 0x3C, 0x33},
    {"~", key, 0x7E, 0x29},
    {"Enter", key, 0x0D, 0x1C},
    {"enter", key, 0x0D, 0x1C},
    {"Esc", key, 0x1B, 0x01},
    {"Space", key, 0x20, 0x39},
    {"Tab", key, 0x09, 0x0F},
    {"Backspace", key, 0x08, 0x0E},
    {"Up", key, 0, 0x48},
    {"Down", key, 0, 0x50},
    {"Left", key, 0, 0x4B},
    {"Right", key, 0, 0x4D},
    {"PgUp", key, 0, 0x49},
    {"PgDn", key, 0, 0x51},
    {"Home", key, 0, 0x47},
    {"End", key, 0, 0x4F},
    {"Ins", key, 0, 0x52},
    {"Del", key, 0, 0x53},
    {"F1", key, 0, 0x3B},
    {"F5", key, 0, 0x3F},
    {"F10", key, 0, 0x44},
    {"Alt+F1", key, 0, 0x68},
    {"Alt+F6", key, 0, 0x6D},
    {"Alt+F7", key, 0, 0x6E},
    {"Alt+F9", key, 0, 0x70},
    {"Alt+F10", key, 0, 0x71},
    {"Alt+A", key, 0, 0x1E},
    {"Alt+C", key, 0, 0x2E},
    {"Alt+D", key, 0, 0x20},
    {"Alt+F", key, 0, 0x21},
    {"Alt+G", key, 0, 0x22},
    {"Alt+L", key, 0, 0x26},
    {"Alt+M", key, 0, 0x32},
    {"Alt+R", key, 0, 0x13},
    {"Alt+S", key, 0, 0x1F},
    {"Alt+T", key, 0, 0x14},
    {"Alt+U", key, 0, 0x16},
    {"Alt+X", key, 0, 0x2D},
    {"alt+x", key, 0, 0x2D},
    {"Alt+Z", key, 0, 0x2C},
    {"Alt+1", key, 0, 0x78},
    {"Alt+Enter", key, 0, 0x1C},
    {"Ctrl+Enter", key, 0x0A, 0x1C},
    {"Ctrl+C", key, 0x03, 0x2E},
    {"Shift+Tab", key, 0, 0x0F},
    {"Shift+F1", key, 0, 0x54},
    {"Ctrl+Break", step_kind::ctrl_break},
    {"click:100,50", step_kind::click, 0, 0, 100, 50, 1},
    {"rclick:0,399", step_kind::click, 0, 0, 0, 399, 2},
    {"wait:5000", step_kind::wait, 0, 0, 0, 0, 0, 5000},
    {"wait:0", step_kind::wait},
    {"shot:out/first.png", step_kind::shot, 0, 0, 0, 0, 0, 0, "out/first.png"},
};

TEST(KeyScript, EachTokenBecomesItsStep) {
    for (const token_case& c : token_cases) {
        // Names the token in a failure message, since all rows share the same checks.
        SCOPED_TRACE(c.token);
        std::string error;
        std::vector<script_step> steps = host::parse_key_script(c.token, error);
        EXPECT_EQ(error, "");
        // This has to stop the test on failure, because the next line reads the first step.
        ASSERT_EQ(steps.size(), 1u);
        const script_step& s = steps[0];
        EXPECT_EQ(s.kind, c.kind);
        EXPECT_EQ(s.key.ascii, c.ascii);
        EXPECT_EQ(s.key.scan, c.scan);
        EXPECT_EQ(s.x, c.x);
        EXPECT_EQ(s.y, c.y);
        EXPECT_EQ(s.buttons, c.buttons);
        EXPECT_EQ(s.milliseconds, c.milliseconds);
        EXPECT_EQ(s.file, c.file);
    }
}

// "text:Ab1" becomes three keys, and with Esc and the wait that makes five steps. Spaces, a tab
// and a line feed all separate tokens, and blanks at either end add no step.
TEST(KeyScript, TextTypesEachCharacterAndBlanksSeparateTokens) {
    std::string error;
    std::vector<script_step> steps = host::parse_key_script("  text:Ab1\tEsc\n wait:10  ", error);
    EXPECT_EQ(error, "");
    ASSERT_EQ(steps.size(), 5u);
    EXPECT_EQ(steps[0].key, (host::bios_key{0x41, 0x1E}));
    EXPECT_EQ(steps[1].key, (host::bios_key{0x62, 0x30}));
    EXPECT_EQ(steps[2].key, (host::bios_key{0x31, 0x02}));
    EXPECT_EQ(steps[3].key, (host::bios_key{0x1B, 0x01}));
    EXPECT_EQ(steps[4].kind, step_kind::wait);
    EXPECT_EQ(steps[4].milliseconds, 10u);
}

TEST(KeyScript, UnknownTokenIsRefusedByName) {
    // Covers unknown names, modifiers with no key or an unsuitable one, missing or surplus
    // numbers, negative values, trailing letters and bytes outside ASCII.
    const char* refused[] = {"Foo",         "F13",       "Alt+",    "Alt+Foo",   "Shift+a",
                             "Alt+Break",   "text:",     "click:1", "click:a,b", "click:1,2,3",
                             "rclick:-1,2", "wait:",     "wait:-5", "wait:5s",   "shot:",
                             "\xC3\xA9",    "Ctrl+Brake"};
    for (const char* token : refused) {
        SCOPED_TRACE(token);
        std::string error;
        // The bad token stands between two good ones. One error must discard the whole script,
        // including the "a" already read, and the message must quote only the token at fault.
        std::vector<script_step> steps =
            host::parse_key_script(std::string("a ") + token + " b", error);
        EXPECT_TRUE(steps.empty());
        EXPECT_EQ(error, std::string("unknown key token \"") + token + "\"");
    }
}

} // namespace
