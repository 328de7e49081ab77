// The host run end to end: the probe program started as a child process, headless.
#include "../support/temporary_folder.h"
#include "child.h"
#include "host/headless.h"
#include "host/host.h"
#include "platform/machine.h"
#include "png_read.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// Runs the probe program as a child with a host command line, then checks its exit status, its two
// output streams, its wall time and the PNG files it leaves. The status and text come back in a
// child_result; pictures go through read_png and are compared with images that bands() computes
// without the host. GoogleTest builds a new fixture object for each test, so each one starts with
// its own folder and no files from another.
class HostRun : public testing::Test {
  protected:
    // Puts the program in front of `args`, which therefore holds just the command line. Unless a
    // test names a folder, the child works in the fixture's own, so a relative name such as
    // shot:first.png ends up where file() looks for it.
    child_result probe(std::vector<std::string> args, child_options options = {}) {
        args.insert(args.begin(), HOST_PROBE);
        if (options.folder.empty()) options.folder = folder.string();
        return run_child(args, options);
    }
    std::string file(const char* name) const { return (folder / name).string(); }

    test_support::temporary_folder folder{"host_run_"};
};

// The colour of DAC entry i in the probe's drawings, widened from 6 to 8 bits.
uint32_t dac_colour(uint32_t i) {
    // Repeats the top two bits at the bottom so that the full range is kept: 63 becomes 252 | 3 =
    // 255, and 0 stays 0. Entry 15 is (60, 3, 37) in the DAC and 0xF30C96 here. `i` must stay
    // below 16, since 63 - i * 4 would wrap around.
    auto widen = [](uint32_t v) { return v << 2 | v >> 4; };
    return widen(i * 4) << 16 | widen(63 - i * 4) << 8 | widen(i * 2 + 7);
}

// What the probe's mode 13h drawing shows: the bands, with the block when `block` >= 0.
pc::vga::screen_image bands(int block = -1) {
    pc::vga::screen_image image{320, 200, std::vector<uint32_t>(320 * 200)};
    for (uint32_t y = 0; y < 200; ++y) {
        for (uint32_t x = 0; x < 320; ++x) {
            // Must match draw_block's limits in the probe. `block` is used as the DAC index as it
            // stands, so callers reduce the key to 0-15 first, as the probe does.
            bool in_block = block >= 0 && x >= 40 && x < 120 && y >= 30 && y < 90;
            uint32_t index = in_block ? uint32_t(block) : (x / 20 + y / 25) % 16;
            image.pixels[y * 320 + x] = dac_colour(index);
        }
    }
    return image;
}

void expect_png(const std::string& path, const pc::vga::screen_image& expected) {
    SCOPED_TRACE(path);
    std::optional<pc::vga::screen_image> shot = read_png(path);
    // An ASSERT leaves only this function, and the calling test goes on. It has to come before
    // `shot` is used, and the size checks before the loop, so that one index means the same pixel
    // in both images.
    ASSERT_TRUE(shot.has_value());
    ASSERT_EQ(shot->width, expected.width);
    ASSERT_EQ(shot->height, expected.height);
    // Counted rather than checked one by one: a wrong picture gives one failure with a number, not
    // up to 64000 of them.
    size_t differing = 0;
    for (size_t i = 0; i < expected.pixels.size(); ++i)
        if (shot->pixels[i] != expected.pixels[i]) ++differing;
    EXPECT_EQ(differing, 0u) << "pixels that differ from the drawing";
}

TEST_F(HostRun, BadOptionEndsWithStatus2BeforeTheProgramStarts) {
    for (auto line : {std::vector<std::string>{"--headless", "--bogus", "status", "0"},
                      std::vector<std::string>{"--headless", "--keys", "x Enter Foo", "poll"},
                      std::vector<std::string>{"--headless", "--machine", "pdp11", "status"}}) {
        child_result r = probe(line);
        EXPECT_EQ(r.status, host::status_bad_option);
        // The probe prints "started" before it looks at its arguments, so its absence shows that
        // the program was never entered.
        EXPECT_EQ(r.out.find("started"), std::string::npos);
        EXPECT_NE(r.err.find("hostprobe: "), std::string::npos) << r.err;
    }
    child_result r = probe({"--headless", "--keys", "x Enter Foo", "poll"});
    EXPECT_NE(r.err.find("unknown key token \"Foo\""), std::string::npos) << r.err;
}

TEST_F(HostRun, ProgramGetsItsArgumentsUnchanged) {
    // The host takes out its own options even when they follow the program's arguments, --machine
    // together with its value, and leaves the rest in order.
    child_result r = probe({"args", "--headless", "/B", "x.gif", "--machine", "vesa", "@s"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "started\narg [args]\narg [/B]\narg [x.gif]\narg [@s]\n");
}

TEST_F(HostRun, ExitStatusComesFromTheProgramOrItsEndOfProcess) {
    struct status_case {
        std::vector<std::string> args;
        int status;
    };
    const status_case cases[] = {
        {{"status", "7"}, 7},
        {{"status", "0"}, 0},
        {{"dos-exit", "5"}, 5},
        {{"dos-exit", "255"}, 255},
    };
    for (const status_case& c : cases) {
        // The exact output matters for dos-exit: the probe would print "still running" if int 21h
        // AH=4Ch came back to it. 255 is the largest status that fits in AL.
        std::vector<std::string> line = c.args;
        line.insert(line.begin(), "--headless");
        child_result r = probe(line);
        EXPECT_EQ(r.status, c.status) << c.args[0];
        EXPECT_EQ(r.out, "started\n") << c.args[0];
    }
}

TEST_F(HostRun, TheProgramsClosingNotesFollowTheRunOnStandardError) {
    child_result r = probe({"--headless", "note", "x.tif: a reason", "y.gif: another"});
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out, "started\n");
    // The probe hands over the bare notes, and the host puts its name before each one. The
    // program's status 3 is kept.
    EXPECT_EQ(r.err, "hostprobe: x.tif: a reason\nhostprobe: y.gif: another\n");
    // No notes, no lines.
    EXPECT_EQ(probe({"--headless", "note"}).err, "");
}

TEST_F(HostRun, MachineFaultEndsWithAMessageAndItsOwnStatus) {
    child_result r = probe({"--headless", "fault"});
    EXPECT_EQ(r.status, host::status_machine_fault);
    EXPECT_NE(r.err.find("hostprobe: machine fault: "), std::string::npos) << r.err;
}

TEST_F(HostRun, KeysArriveWhenTheProgramWaitsNotAtAFewPolls) {
    // The probe makes 300 polls of each kind, 600 in all, before each key, and none may see it. In
    // the key codes the high byte is the scan code and the low byte the character: 1E61 is "a",
    // while F1 and Alt+X have character 00.
    child_result r = probe({"--headless", "--keys", "a F1 Alt+X Ctrl+Enter", "poll", "300", "4"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "started\n"
                     "polls saw 0, key 1E61\n"
                     "polls saw 0, key 3B00\n"
                     "polls saw 0, key 2D00\n"
                     "polls saw 0, key 1C0A\n");
}

// A loop that polls and never waits (a slide show without pauses) takes the script's steps at
// its polls, one each long run of polls; with none left it ends at the cap.
TEST_F(HostRun, ALoopThatOnlyPollsTakesTheNextStepAfterALongRunOfPolls) {
    // poll_keys polls in two ways in each round, so twice headless_polls_per_turn polls come
    // before each read. That leaves polls over to see the key once it has arrived.
    int each = int(host::headless_polls_per_turn); // polls of each kind before a key is read
    child_result r =
        probe({"--headless", "--keys", "a wait:10 b", "poll", std::to_string(each), "2"});
    EXPECT_EQ(r.status, 0) << r.err;
    int seen_a = 0, seen_b = 0;
    ASSERT_EQ(std::sscanf(r.out.c_str(),
                          "started\npolls saw %d, key 1E61\npolls saw %d, key 3062\n", &seen_a,
                          &seen_b),
              2)
        << r.out;
    // Both keys came during the polls, not at the wait for a key that follows them.
    EXPECT_GT(seen_a, 0);
    EXPECT_GT(seen_b, 0);

    // The second key is never supplied, and two million polls are asked for, so that the cap is
    // reached before the probe gets to its read.
    r = probe({"--headless", "--keys", "x", "poll", "1000000", "2"});
    EXPECT_EQ(r.status, host::status_time_cap);
    EXPECT_NE(
        r.err.find("polled the keyboard " +
                   std::to_string(host::headless_polls_per_turn * host::headless_poll_turn_cap) +
                   " times without waiting"),
        std::string::npos)
        << r.err;
    EXPECT_LT(r.seconds, 10.0);
}

TEST_F(HostRun, WaitForAKeyWithNoneLeftEndsTheRunWithANote) {
    child_result r = probe({"--headless", "--keys", "Esc", "poll", "5", "3"});
    EXPECT_EQ(r.status, 0);
    // The probe reports a round only after its key is read, so the second round, which ends the
    // run at its read, prints nothing. Running out of keys is a normal end with status 0.
    EXPECT_EQ(r.out, "started\npolls saw 0, key 011B\n");
    EXPECT_NE(r.err.find("--keys has none left"), std::string::npos) << r.err;
}

TEST_F(HostRun, ScriptedWaitIsVirtualTime) {
    child_result r = probe({"--headless", "--keys", "wait:5000 x", "ticks"});
    EXPECT_EQ(r.status, 0) << r.err;
    // 5 s at 1193180 / 65536 ticks a second: 91 ticks.
    EXPECT_EQ(r.out, "started\nkey 2D78 after 91 ticks\n");
    // The five scripted seconds are longer than this limit, so they cannot have been slept in real
    // time.
    EXPECT_LT(r.seconds, 2.0);
}

TEST_F(HostRun, WaitingForTimeLetsVirtualTicksPass) {
    child_result r = probe({"--headless", "sleep", "30"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The probe waits for 30 * 182 / 10 = 546 ticks. The exact count also shows that the clock
    // does not jump past the tick the loop is waiting for.
    EXPECT_EQ(r.out, "started\nslept 546 ticks\n");
    EXPECT_LT(r.seconds, 2.0);
}

TEST_F(HostRun, WaitingForTimeForEverEndsAtTheCap) {
    // Once with the script done, once with a key the program never takes.
    for (const char* keys : {"", "x"}) {
        // A negative count makes the probe's loop endless, so only the host can end the run, and
        // it must still write the screenshot.
        child_result r =
            probe({"--headless", "--keys", keys, "--screenshot", file("cap.png"), "sleep", "-1"});
        EXPECT_EQ(r.status, host::status_time_cap);
        EXPECT_NE(r.err.find("10 minutes of virtual time"), std::string::npos) << r.err;
        EXPECT_TRUE(fs::exists(file("cap.png")));
        EXPECT_LT(r.seconds, 10.0);
    }
}

TEST_F(HostRun, WaitingForTimeTakesOneKeyAtATime) {
    child_result r = probe({"--headless", "--keys", "a b wait:100 c", "hold", "4"});
    EXPECT_EQ(r.status, 0) << r.err;
    // Each round waits 18 ticks, about a second, then takes every key that is there. "a" and "b"
    // have no wait between them, yet must not show up as [ab]: the next key comes only after the
    // last one was taken. The 100 ms before "c" fit into the third round.
    EXPECT_EQ(r.out, "started\nkeys [a]\nkeys [b]\nkeys [c]\nkeys []\n");
}

TEST_F(HostRun, ScreenshotAtTheLastWaitShowsTheScreen) {
    child_result r = probe({"--headless", "--screenshot", file("s.png"), "draw"});
    EXPECT_EQ(r.status, 0) << r.err;
    // Without --keys no script has run out, so this end at a wait for a key leaves no note.
    EXPECT_EQ(r.err, "");
    expect_png(file("s.png"), bands());
}

TEST_F(HostRun, ShotTokenShowsTheScreenAtItsWait) {
    child_result r = probe(
        {"--headless", "--keys", "shot:first.png x", "--screenshot", file("last.png"), "draw"});
    EXPECT_EQ(r.status, 0) << r.err;
    expect_png(file("first.png"), bands());
    // 'x' is 120, and 120 % 16 = 8, so the block has colour 8. This picture belongs to the probe's
    // second wait, after the key has been used.
    expect_png(file("last.png"), bands('x' % 16));
}

TEST_F(HostRun, RunThatEndsWithoutWaitingWritesTheScreenAtItsEnd) {
    child_result r = probe({"--headless", "--screenshot", file("end.png"), "draw-exit", "3"});
    // The screenshot must not change the program's own status.
    EXPECT_EQ(r.status, 3);
    expect_png(file("end.png"), bands());
}

TEST_F(HostRun, ScreenshotThatCannotBeWrittenFailsTheRun) {
    child_result r =
        probe({"--headless", "--screenshot", file("no/such/folder/s.png"), "draw-exit", "0"});
    // The program itself returns 0, so the failure to write has to replace its status.
    EXPECT_EQ(r.status, host::status_host_failure);
    EXPECT_NE(r.err.find("cannot write"), std::string::npos) << r.err;
}

TEST_F(HostRun, ClicksPressAndReleaseAtScreenPixels) {
    child_result r = probe({"--headless", "--keys", "click:104,48 rclick:304,16", "mouse"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The probe moves the driver's pointer to (0, 0) at the first movement, so a press at 104,48
    // shows that the click's position holds in spite of that. Button bit 1 is the left button and
    // 2 the right. The probe loops for ever, and the end of the script ends the run.
    EXPECT_EQ(r.out, "started\nmouse FFFF\n"
                     "press 104,48 buttons 1\nrelease 104,48\n"
                     "press 304,16 buttons 2\nrelease 304,16\n");
}

TEST_F(HostRun, CtrlBreakGoesThroughTheKeyboardsBreak) {
    child_result r = probe({"--headless", "--keys", "Ctrl+Break", "break"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The BIOS answers Ctrl+Break with a key of 0000 in the buffer and bit 7 set in the byte at
    // 0040:0071.
    EXPECT_EQ(r.out, "started\nkey 0000 break flag 80\n");
}

TEST_F(HostRun, DosOutputReachesStandardOutput) {
    child_result r = probe({"--headless", "print"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The "$" only ends the string for function 09h, and the probe's "\r\n" arrives as a plain
    // "\n".
    EXPECT_EQ(r.out, "started\nHello, DOS\nline two\n");
}

TEST_F(HostRun, DriveOptionMapsAFolder) {
    fs::create_directory(folder / "data");
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before the child starts. The lower-case name must be found through the upper-case DOS one.
    std::ofstream(folder / "data" / "hello.txt") << "hi there";
    child_result r = probe(
        {"--headless", "--drive", "X=" + (folder / "data").string(), "file", "X:\\HELLO.TXT"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "started\nread \"hi there\"\n");
}

TEST_F(HostRun, CurrentDirectoryIsTheHostsCurrentFolder) {
    std::ofstream(folder / "here.txt") << "found";
    child_result r = probe({"--headless", "file", "HERE.TXT"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "started\nread \"found\"\n");
    // It is the root of drive C:, and nothing above it is.
    r = probe({"--headless", "file", "C:\\HERE.TXT"});
    EXPECT_EQ(r.out, "started\nread \"found\"\n") << r.err;
    r = probe({"--headless", "file", "..\\HERE.TXT"});
    EXPECT_EQ(r.out, "started\nread \"found\"\n") << r.err;
}

TEST_F(HostRun, MachineOptionChoosesTheProfile) {
    EXPECT_EQ(probe({"--headless", "profile"}).out, "started\nprofile shipped\n");
    EXPECT_EQ(probe({"--headless", "--machine", "ega", "profile"}).out, "started\nprofile ega\n");

    child_result list = probe({"--machine", "help"});
    EXPECT_EQ(list.status, 0);
    // The list comes from the same table that the host uses, so a new profile is covered without a
    // change here.
    for (const pc::machine_profile& p : pc::machine_profiles()) {
        EXPECT_NE(list.out.find(p.name), std::string::npos) << p.name;
        EXPECT_NE(list.out.find(p.summary), std::string::npos) << p.name;
    }
}

TEST_F(HostRun, HelpAndVersionDoNotRunTheProgram) {
    // "status 7" would end with 7 if the program ran, so status 0 shows that the host answered by
    // itself.
    child_result help = probe({"--help", "status", "7"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.find("started"), std::string::npos);
    EXPECT_NE(help.out.find("--headless"), std::string::npos);
    EXPECT_NE(help.out.find("hostprobe /?"), std::string::npos);

    child_result version = probe({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "HOSTPROBE 0.1 on the stand-in PC\n");
}

TEST_F(HostRun, WithoutADisplayTheWindowIsNotTried) {
    child_options no_display;
    no_display.unset_env = {"DISPLAY", "WAYLAND_DISPLAY"};
    child_options dead_display;
    dead_display.set_env = {"DISPLAY=:9999"};
    // A live Wayland session, or an SDL driver that needs no display, would let the window open in
    // spite of the dead DISPLAY, so both variables are taken away.
    dead_display.unset_env = {"WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
    struct display_case {
        child_options options;
        const char* message;
    };
    for (const display_case& c : {display_case{no_display, "no display to open a window on"},
                                  display_case{dead_display, "cannot open a window"}}) {
        child_result r = probe({"status", "7"}, c.options);
        EXPECT_EQ(r.status, host::status_host_failure);
        EXPECT_EQ(r.out.find("started"), std::string::npos);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("run with --headless"), std::string::npos) << r.err;
    }
}

} // namespace
