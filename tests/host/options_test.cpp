/*
 * Checks how the host's command line is split into its own options and the arguments meant for the
 * program. Bad input is reported through the error field of the result, which stays empty on
 * success.
 */
#include "host/options.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using args = std::vector<std::string>;

TEST(HostOptions, ProgramArgumentsPassInOrderAroundHostOptions) {
    // Values may follow as the next argument or after '='. The two --keys options add up: "x
    // Enter" gives two steps and "Esc" the third, whose scan code is 01h. Without --machine the
    // profile stays null.
    host::host_options o = host::parse_host_options(
        {"a.gif", "--headless", "/S", "--keys", "x Enter", "--scale=3", "b", "--keys=Esc"});
    EXPECT_EQ(o.error, "");
    EXPECT_EQ(o.program_args, (args{"a.gif", "/S", "b"}));
    EXPECT_TRUE(o.headless);
    ASSERT_EQ(o.keys.size(), 3u);
    EXPECT_EQ(o.keys[2].key.scan, 0x01);
    EXPECT_EQ(o.scale, 3);
    EXPECT_EQ(o.profile, nullptr);
}

TEST(HostOptions, MachineDriveAndScreenshot) {
    std::string here = std::filesystem::current_path().string();
    host::host_options o =
        host::parse_host_options({"--machine", "ega", "--drive", "d=.", "--drive", "E=/", "--drive",
                                  "D=/", "--headless", "--screenshot", "s.png"});
    EXPECT_EQ(o.error, "");
    ASSERT_NE(o.profile, nullptr);
    EXPECT_STREQ(o.profile->name, "ega");
    // Letters are stored in upper case, so "d=." and "D=/" mean the same drive. The later one
    // replaces the earlier and takes its place after E.
    ASSERT_EQ(o.drives.size(), 2u);
    EXPECT_EQ(o.drives[0].letter, 'E');
    EXPECT_EQ(o.drives[1].letter, 'D'); // the later --drive D= wins
    EXPECT_EQ(o.drives[1].folder, "/");
    EXPECT_EQ(o.screenshot, "s.png");

    host::host_options relative = host::parse_host_options({"--drive", "d=."});
    ASSERT_EQ(relative.drives.size(), 1u);
    // A relative folder is stored as an absolute path with a slash at the end.
    EXPECT_EQ(std::filesystem::path(relative.drives[0].folder), std::filesystem::path(here + "/"));

    EXPECT_TRUE(host::parse_host_options({"--machine", "help"}).list_machines);
}

struct refused_case {
    args line;
    const char* message;
};

// The messages are compared word for word, so a changed text has to be changed here too. Some
// cases depend on a combination: --keys and --screenshot are refused without --headless, and a bad
// key token is passed on with the option's name in front. The scale cases test just outside both
// limits, 0 and 9, and a number with a letter after it.
TEST(HostOptions, BadOptionsAreRefusedWithAReason) {
    const refused_case cases[] = {
        {{"--bogus"}, "unknown host option --bogus"},
        {{"--"}, "unknown host option --"},
        {{"--headless=yes"}, "--headless takes no value"},
        {{"--keys"}, "--keys wants a value"},
        {{"--headless", "--keys", "x Foo"}, "--keys: unknown key token \"Foo\""},
        {{"--keys", "x"}, "--keys goes with --headless"},
        {{"--screenshot", "a.png"}, "--screenshot goes with --headless"},
        {{"--headless", "--screenshot="}, "--screenshot wants a file name"},
        {{"--machine", "pdp11"}, "unknown machine \"pdp11\" (--machine help lists them)"},
        {{"--scale", "0"}, "--scale wants a whole number from 1 to 8, not \"0\""},
        {{"--scale", "9"}, "--scale wants a whole number from 1 to 8, not \"9\""},
        {{"--scale", "2x"}, "--scale wants a whole number from 1 to 8, not \"2x\""},
        {{"--drive", "Q"}, "--drive wants X=DIR (a drive letter and a folder), not \"Q\""},
        {{"--drive", "1=/"}, "--drive wants X=DIR (a drive letter and a folder), not \"1=/\""},
        {{"--drive", "Q=/no/such/folder"},
         "--drive Q=/no/such/folder: /no/such/folder is not a folder"},
    };
    for (const refused_case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(host::parse_host_options(c.line).error, c.message);
    }
}

} // namespace
