// The window front end under a virtual X server: real key and mouse events through xdotool,
// the window's content captured with ImageMagick's import, closing through the window manager's
// close message, and a real window manager (openbox) where full screen needs one.
#include "../support/temporary_folder.h"
#include "child.h"
#include "host/host.h"
#include "host/window.h"
#include "png_read.h"
#include "x_close.h"
#include "x_windows.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Polls `ready` every 50 ms for at most `seconds`.
template <typename F>
bool eventually(double seconds, F ready) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (ready()) return true;
        std::this_thread::sleep_for(50ms);
    }
    return ready();
}

// The pixels of a capture of a window of `window` size that are not the scan-out `screen`
// drawn into `frame` (each window pixel the screen pixel under it) with black around it.
size_t differing_pixels(const pc::vga::screen_image& capture, window_size window,
                        const pc::vga::screen_image& screen, const host::frame_rect& frame) {
    if (capture.width != window.width || capture.height != window.height)
        return capture.pixels.size() + screen.pixels.size();
    size_t differing = 0;
    for (int y = 0; y < capture.height; ++y)
        for (int x = 0; x < capture.width; ++x) {
            uint32_t expected = 0;
            int fx = x - frame.x, fy = y - frame.y;
            if (fx >= 0 && fy >= 0 && fx < frame.width && fy < frame.height)
                expected = screen.pixels[size_t(fy * screen.height / frame.height * screen.width +
                                                fx * screen.width / frame.width)];
            if (capture.pixels[size_t(y * capture.width + x)] != expected) ++differing;
        }
    return differing;
}

// A run in a window: its host options, the window's size (after a resize when one is given),
// where the 320 x 200 screen is drawn, and a window pixel over screen pixel (100, 50).
struct window_case {
    const char* name;
    std::vector<std::string> options;
    window_size resize; // {0, 0}: as it opened
    window_size window;
    host::frame_rect frame;
    int click_x, click_y;
    friend void PrintTo(const window_case& c, std::ostream* out) { *out << c.name; }
};

class HostWindow : public testing::TestWithParam<window_case> {
  protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool", "import"})
            if (!program_on_path(tool))
                GTEST_SKIP() << tool << " is missing: install xvfb, xdotool and imagemagick";

        // Xvfb picks a free display and writes its number to descriptor 3.
        std::string number_file = path("display");
        server = spawn_child(
            {"sh", "-c",
             "exec Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>" + number_file},
            {}, path("xvfb.log"));
        ASSERT_TRUE(eventually(10, [&] { return read_file(number_file).ends_with("\n"); }))
            << read_file(path("xvfb.log"));
        std::string number = read_file(number_file);
        number.pop_back();
        display = ":" + number;
    }

    void TearDown() override {
        if (program > 0) wait_child(program, 0);
        if (manager > 0) {
            kill(manager, SIGTERM);
            wait_child(manager, 5);
        }
        if (server > 0) {
            kill(server, SIGTERM);
            wait_child(server, 5);
        }
    }

    std::string path(const char* name) const { return (folder / name).string(); }

    // A tool run against the virtual display.
    child_result x_tool(std::vector<std::string> argv, int timeout_seconds = 10) {
        child_options options;
        options.set_env = {"DISPLAY=" + display};
        options.timeout_seconds = timeout_seconds;
        return run_child(argv, options);
    }

    std::string log() const { return read_file(path("probe.log")); }

    // The environment of a program run in a window on the virtual display.  The X and D-Bus
    // libraries that SDL loads keep a few blocks to the end: not the host's.
    child_options window_options() const {
        child_options options;
        options.set_env = {"DISPLAY=" + display, "ASAN_OPTIONS=detect_leaks=0"};
        options.unset_env = {"WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
        options.folder = folder.string();
        return options;
    }

    // The first window whose title matches `pattern`, once there is one; 0 when none comes.
    unsigned long find_window(const std::string& pattern) {
        child_result found = x_tool({"xdotool", "search", "--sync", "--name", pattern});
        if (found.status != 0) return 0;
        return std::stoul(found.out.substr(0, found.out.find('\n')));
    }

    // The window's content as the desktop shows it.
    std::optional<pc::vga::screen_image> capture(unsigned long window) {
        if (x_tool({"import", "-window", std::to_string(window), path("window.png")}).status != 0)
            return std::nullopt;
        return read_png(path("window.png"));
    }

    // Whether the window comes to show `screen` in `frame` within a few seconds.
    testing::AssertionResult shows(unsigned long window, window_size size,
                                   const pc::vga::screen_image& screen,
                                   const host::frame_rect& frame) {
        size_t differing = 0;
        bool same = eventually(10, [&] {
            std::optional<pc::vga::screen_image> shot = capture(window);
            differing = shot ? differing_pixels(*shot, size, screen, frame) : ~size_t(0);
            return differing == 0;
        });
        if (same) return testing::AssertionSuccess();
        return testing::AssertionFailure() << differing << " window pixels differ";
    }

    bool sized(unsigned long window, window_size size) {
        return eventually(10, [&] { return size_of_window(display, window) == size; });
    }

    // A window manager on the display, for what only one does (full screen).
    void start_window_manager() {
        if (!program_on_path("openbox")) GTEST_SKIP() << "openbox is missing: install openbox";
        manager = spawn_child({"openbox", "--sm-disable"}, window_options(), path("wm.log"));
        ASSERT_TRUE(eventually(10, [&] { return window_manager_running(display); }))
            << read_file(path("wm.log"));
    }

    test_support::temporary_folder folder{"host_window_"};
    std::string display;
    pid_t server = 0;
    pid_t manager = 0;
    pid_t program = 0;
};

TEST_P(HostWindow, ShowsTheScreenTakesKeysAndMouseAndClosesAsCtrlBreak) {
    const window_case& c = GetParam();
    std::vector<std::string> line{HOST_PROBE};
    line.insert(line.end(), c.options.begin(), c.options.end());
    // The scan-out's file is new: named in the probe's folder (a path with a "/" must name
    // something that exists).
    line.insert(line.end(), {"window", "screen.png"});
    top_level_windows windows(display);
    ASSERT_TRUE(windows.watching());
    program = spawn_child(line, window_options(), path("probe.log"));

    unsigned long window = find_window("^HOSTPROBE - BANDS$");
    ASSERT_NE(window, 0u) << "no window titled HOSTPROBE - BANDS\n" << log();
    std::string id = std::to_string(window);
    if (c.resize.width) {
        // At the display's corner, so that all of it is on the display for the capture.
        ASSERT_EQ(x_tool({"xdotool", "windowmove", id, "0", "0"}).status, 0);
        ASSERT_EQ(x_tool({"xdotool", "windowsize", id, std::to_string(c.resize.width),
                          std::to_string(c.resize.height)})
                      .status,
                  0);
    }
    EXPECT_TRUE(sized(window, c.window))
        << size_of_window(display, window).width << " x " << size_of_window(display, window).height;

    // A real key press; the probe draws a block in its colour and writes its scan-out.
    ASSERT_EQ(x_tool({"xdotool", "key", "--window", id, "x"}).status, 0);
    ASSERT_TRUE(eventually(10, [&] { return log().find("drawn 2D78\n") != std::string::npos; }))
        << log();
    std::optional<pc::vga::screen_image> screen = read_png(path("screen.png"));
    ASSERT_TRUE(screen.has_value());

    // The window shows that screen in its 4:3 frame, black around it.
    EXPECT_TRUE(shows(window, c.window, *screen, c.frame));

    // That window is the one the program opened: the desktop saw no window of its vanish and
    // another take its place.
    EXPECT_EQ(windows.created(), std::vector<unsigned long>{window});
    EXPECT_EQ(windows.destroyed(), std::vector<unsigned long>{});

    // A window pixel reaches the mouse driver as the screen pixel under it; keys as the BIOS
    // stores them.
    ASSERT_EQ(x_tool({"xdotool", "mousemove", "--window", id, std::to_string(c.click_x),
                      std::to_string(c.click_y), "click", "1"})
                  .status,
              0);
    ASSERT_EQ(x_tool({"xdotool", "key", "--window", id, "F1", "ctrl+Return", "alt+x"}).status, 0);
    EXPECT_TRUE(eventually(10, [&] { return log().find("key 2D00\n") != std::string::npos; }))
        << log();
    EXPECT_NE(log().find("mouse 100,50 buttons 1\nmouse 100,50 buttons 0\n"), std::string::npos)
        << log();
    EXPECT_NE(log().find("key 3B00\nkey 1C0A\nkey 2D00\n"), std::string::npos) << log();

    // Closing the window is Ctrl-Break: the probe sees the break key and ends with status 9.
    ASSERT_TRUE(send_close(display, window));
    int status = wait_child(program, 10);
    program = 0;
    EXPECT_EQ(status, 9) << log();
    EXPECT_NE(log().find("break\n"), std::string::npos) << log();
}

using HostWindowEnd = HostWindow;

// A window whose program waits for a key draws nothing while it waits: the frames shown over
// the whole run are the few of the window's opening (drawing at the monitor's rate while it
// waits would show about 60 a second).
TEST_F(HostWindowEnd, AWaitingWindowDrawsNoFrames) {
    // The text screen in a window of 1280 x 960.
    child_options options = window_options();
    options.set_env.push_back("ZELK_COUNT_FRAMES=1");
    program = spawn_child({HOST_PROBE, "--scale", "2", "break"}, options, path("probe.log"));
    child_result found = x_tool({"xdotool", "search", "--sync", "--name", "^HOSTPROBE$"});
    ASSERT_EQ(found.status, 0) << log();
    std::string window = found.out.substr(0, found.out.find('\n'));
    std::this_thread::sleep_for(2s);
    ASSERT_TRUE(send_close(display, std::stoul(window)));
    EXPECT_EQ(wait_child(program, 10), host::status_stopped) << log();
    program = 0;
    std::string text = log();
    size_t at = text.find("frames shown ");
    ASSERT_NE(at, std::string::npos) << text;
    int frames = std::stoi(text.substr(at + 13));
    EXPECT_GE(frames, 1) << text;
    EXPECT_LE(frames, 8) << "frames shown while the program waits for a key\n" << text;
}

// Closing the window stops the run as Ctrl-Break does: a program that ends as usual after it
// ends with the status of a stopped run, so that a script running several can tell.
TEST_F(HostWindowEnd, ClosingTheWindowEndsWithTheStatusOfAStoppedRun) {
    program = spawn_child({HOST_PROBE, "break"}, window_options(), path("probe.log"));
    child_result found = x_tool({"xdotool", "search", "--sync", "--name", "^HOSTPROBE$"});
    ASSERT_EQ(found.status, 0) << log();
    ASSERT_TRUE(send_close(display, std::stoul(found.out.substr(0, found.out.find('\n')))));
    EXPECT_EQ(wait_child(program, 10), host::status_stopped) << log();
    program = 0;
    EXPECT_NE(log().find("key 0000 break flag 80\n"), std::string::npos) << log();
}

// Where each screen goes in a window: 4:3, a whole multiple when one fits, centred.
TEST(ScreenFrame, EveryModeIsA43PictureAtAWholeMultipleWithBarsAround) {
    struct frame_case {
        int window_width, window_height, screen_width, screen_height;
        host::frame_rect frame;
    };
    const frame_case cases[] = {
        // 320 x 200 and 640 x 400 have the taller pixels of a 4:3 monitor.
        {1280, 960, 320, 200, {0, 0, 1280, 960}},
        {1280, 960, 640, 400, {0, 0, 1280, 960}},
        {1000, 800, 320, 200, {20, 40, 960, 720}},
        {1000, 800, 640, 350, {180, 160, 640, 480}},
        // A 4:3 mode in a wide window: bars at the sides (and above and below, to the next
        // whole multiple).
        {1920, 1080, 640, 480, {320, 60, 1280, 960}},
        {1280, 1024, 640, 480, {0, 32, 1280, 960}},
        {800, 600, 800, 600, {0, 0, 800, 600}},
        // Smaller than the mode: the largest 4:3 frame that fits.
        {600, 400, 640, 480, {33, 0, 533, 400}},
        {500, 600, 1024, 768, {0, 112, 500, 375}},
        // A mode taller than 4:3 (1280 x 1024) keeps every row once its height fits.
        {1280, 960, 1280, 1024, {0, 0, 1280, 960}},
        {1400, 1100, 1280, 1024, {17, 38, 1365, 1024}},
        // Nothing to draw into, or nothing to draw.
        {0, 0, 640, 480, {}},
        {640, 480, 0, 0, {}},
    };
    for (const frame_case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screen_width << " x " << c.screen_height << " in "
                                        << c.window_width << " x " << c.window_height);
        host::frame_rect f =
            host::screen_frame(c.window_width, c.window_height, c.screen_width, c.screen_height);
        EXPECT_EQ(f, c.frame) << f.x << "," << f.y << " " << f.width << " x " << f.height;
    }
}

// The window keeps the size it opened at, and then the size the user gives it, whatever mode the
// program sets; each mode fills its 4:3 frame in it.
TEST_F(HostWindowEnd, TheWindowKeepsItsSizeThroughModeSetsAndShowsEachAt43) {
    program = spawn_child({HOST_PROBE, "modes", "mode"}, window_options(), path("probe.log"));
    unsigned long window = find_window("^HOSTPROBE$");
    ASSERT_NE(window, 0u) << log();
    std::string id = std::to_string(window);
    ASSERT_TRUE(eventually(10, [&] { return log().find("mode 0\n") != std::string::npos; }))
        << log();
    EXPECT_EQ(size_of_window(display, window), (window_size{1280, 960}));
    ASSERT_EQ(x_tool({"xdotool", "windowsize", id, "1000", "800"}).status, 0);
    ASSERT_TRUE(sized(window, {1000, 800}));

    struct mode_case {
        const char* mode;
        host::frame_rect frame; // in 1000 x 800
    };
    const mode_case modes[] = {
        {"03h, 640 x 400", {180, 160, 640, 480}},
        {"13h, 320 x 200", {20, 40, 960, 720}},
        {"12h, 640 x 480", {180, 160, 640, 480}},
        {"10h, 640 x 350", {180, 160, 640, 480}},
    };
    for (size_t n = 0; n < std::size(modes); ++n) {
        SCOPED_TRACE(modes[n].mode);
        std::string seen = "mode " + std::to_string(n) + "\n";
        ASSERT_TRUE(eventually(10, [&] { return log().find(seen) != std::string::npos; })) << log();
        std::optional<pc::vga::screen_image> screen =
            read_png(path(("mode-" + std::to_string(n) + ".png").c_str()));
        ASSERT_TRUE(screen.has_value());
        EXPECT_TRUE(shows(window, {1000, 800}, *screen, modes[n].frame));
        EXPECT_EQ(size_of_window(display, window), (window_size{1000, 800}));
        // The last key ends the run: the window may be gone before the key is released.
        x_tool({"xdotool", "key", "--window", id, "space"});
    }
    EXPECT_EQ(wait_child(program, 10), 0) << log();
    program = 0;
}

// F11 is the host's: it toggles full screen (through the window manager) and never reaches the
// program, which gets no key there.
TEST_F(HostWindowEnd, F11TogglesFullScreen) {
    start_window_manager();
    if (IsSkipped() || HasFatalFailure()) return;
    // 640 x 480: the window manager's frame around it stays on the display.
    program = spawn_child({HOST_PROBE, "--scale", "1", "window", "screen.png"}, window_options(),
                          path("probe.log"));
    unsigned long window = find_window("^HOSTPROBE - BANDS$");
    ASSERT_NE(window, 0u) << log();
    std::string id = std::to_string(window);
    ASSERT_TRUE(sized(window, {640, 480}));
    ASSERT_EQ(x_tool({"xdotool", "key", "--window", id, "x"}).status, 0);
    ASSERT_TRUE(eventually(10, [&] { return log().find("drawn 2D78\n") != std::string::npos; }))
        << log();
    std::optional<pc::vga::screen_image> screen = read_png(path("screen.png"));
    ASSERT_TRUE(screen.has_value());

    // The whole display, 1280 x 1024: the 320 x 200 screen four times 320 x 240, with bars
    // above and below.
    ASSERT_EQ(x_tool({"xdotool", "key", "--window", id, "F11"}).status, 0);
    EXPECT_TRUE(sized(window, {1280, 1024}));
    EXPECT_TRUE(shows(window, {1280, 1024}, *screen, {0, 32, 1280, 960}));
    ASSERT_EQ(x_tool({"xdotool", "key", "--window", id, "F11"}).status, 0);
    EXPECT_TRUE(sized(window, {640, 480}));
    EXPECT_TRUE(shows(window, {640, 480}, *screen, {0, 0, 640, 480}));

    // The window may be gone before the key that ends the run is released.
    x_tool({"xdotool", "key", "--window", id, "q"});
    EXPECT_EQ(wait_child(program, 10), 0) << log();
    program = 0;
    EXPECT_EQ(log().find("key 8500"), std::string::npos) << log();
    EXPECT_NE(log().find("key 1071\n"), std::string::npos) << log();
}

// The title names what the window shows as the host names it: the folder of the menu, the
// file's own name for a picture, where the DOS screens show 8.3 aliases.
TEST_F(HostWindowEnd, TheTitleNamesTheHostFileOrFolderShown) {
    fs::path pictures = folder / "Mes Images \u00e9t\u00e9";
    fs::create_directories(pictures / "other");
    ASSERT_EQ(run_child({"convert", "-size", "64x48", "xc:red",
                         (pictures / "Sunset at the Lake.gif").string()})
                  .status,
              0);
    ASSERT_EQ(run_child({"convert", "-size", "64x48", "xc:blue",
                         (pictures / "other" / "Coucher \u00e0 Montr\u00e9al.gif").string()})
                  .status,
              0);
    const std::string shown_folder = "ZELK - " + fs::canonical(pictures).string();
    auto title_becomes = [&](unsigned long window, const std::string& title) {
        bool same = eventually(10, [&] { return window_title(display, window) == title; });
        return same ? testing::AssertionSuccess()
                    : testing::AssertionFailure()
                          << "the title is \"" << window_title(display, window) << "\"";
    };

    child_options options = window_options();
    options.folder = pictures.string();
    program = spawn_child({ZELK_PATH}, options, path("zelk.log"));
    unsigned long window = find_window("^ZELK");
    ASSERT_NE(window, 0u) << read_file(path("zelk.log"));
    std::string id = std::to_string(window);
    EXPECT_TRUE(title_becomes(window, shown_folder));
    // Enter shows the picture under the bar (SUNSET~1.GIF in the list), Esc goes back.
    ASSERT_EQ(x_tool({"xdotool", "key", "--window", id, "Return"}).status, 0);
    EXPECT_TRUE(title_becomes(window, "ZELK - Sunset at the Lake.gif"));
    ASSERT_EQ(x_tool({"xdotool", "key", "--window", id, "Escape"}).status, 0);
    EXPECT_TRUE(title_becomes(window, shown_folder));
    ASSERT_TRUE(send_close(display, window));
    EXPECT_NE(wait_child(program, 10), -1) << read_file(path("zelk.log"));
    program = 0;

    // A picture named on the command line, by a name with letters DOS has not.
    program = spawn_child({ZELK_PATH, "other/Coucher \u00e0 Montr\u00e9al.gif"}, options,
                          path("zelk.log"));
    window = find_window("^ZELK");
    ASSERT_NE(window, 0u) << read_file(path("zelk.log"));
    EXPECT_TRUE(title_becomes(window, "ZELK - Coucher \u00e0 Montr\u00e9al.gif"));
    ASSERT_TRUE(send_close(display, window));
    EXPECT_NE(wait_child(program, 10), -1) << read_file(path("zelk.log"));
    program = 0;
}

// Started without a terminal (from the desktop), a run that ends with text on its text screen
// keeps the window showing it until a key or the close button; with a terminal, or with nothing
// on the screen, the window closes at once.
TEST_F(HostWindowEnd, WithoutATerminalTheLastTextScreenStaysUntilAKey) {
    ASSERT_TRUE(program_on_path("setsid") && program_on_path("script"));
    ASSERT_EQ(
        run_child({HOST_PROBE, "--headless", "--screenshot", path("last.png"), "screen"}).status,
        0);
    std::optional<pc::vga::screen_image> last = read_png(path("last.png"));
    ASSERT_TRUE(last.has_value());

    // The probe's "screen" leaves text; "status 0" an empty screen.
    const std::string probe = HOST_PROBE;
    struct keep_case {
        const char* name;
        std::vector<std::string> line;
        bool kept;
        const char* end; // the xdotool key that ends a kept window; nullptr: its close button
    };
    const keep_case cases[] = {
        {"no terminal, a key", {"setsid", probe, "screen"}, true, "Escape"},
        {"no terminal, the close button", {"setsid", probe, "screen"}, true, nullptr},
        {"no terminal, an empty screen", {"setsid", probe, "status", "0"}, false, nullptr},
        {"a terminal",
         {"sh", "-c", "exec script -qec '" + probe + " screen' /dev/null </dev/null"},
         false,
         nullptr},
    };
    for (const keep_case& c : cases) {
        SCOPED_TRACE(c.name);
        program = spawn_child(c.line, window_options(), path("probe.log"));
        if (!c.kept) {
            EXPECT_EQ(wait_child(program, 10), 0) << log();
            program = 0;
            continue;
        }
        unsigned long window = find_window("^HOSTPROBE$");
        ASSERT_NE(window, 0u) << log();
        EXPECT_TRUE(shows(window, {1280, 960}, *last, {0, 0, 1280, 960}));
        std::this_thread::sleep_for(500ms);
        EXPECT_EQ(waitpid(program, nullptr, WNOHANG), 0) << "the window did not wait\n" << log();
        if (c.end)
            x_tool({"xdotool", "key", "--window", std::to_string(window), c.end});
        else
            ASSERT_TRUE(send_close(display, window));
        // The run had ended as it ends with a terminal: its status, and its text printed.
        EXPECT_EQ(wait_child(program, 10), 0) << log();
        program = 0;
        EXPECT_NE(log().find("    end\n"), std::string::npos) << log();
    }
}

// The virtual display is 1280 x 1024, without a window manager.
INSTANTIATE_TEST_SUITE_P(
    Sizes, HostWindow,
    testing::Values(
        // The largest multiple of 640 x 480 that fits the display; the 320 x 200 screen at 4:3.
        window_case{"Opened", {}, {}, {1280, 960}, {0, 0, 1280, 960}, 403, 244},
        window_case{"Scale1", {"--scale", "1"}, {}, {640, 480}, {0, 0, 640, 480}, 201, 122},
        // Too large for the display: the largest that fits.
        window_case{"Scale3", {"--scale=3"}, {}, {1280, 960}, {0, 0, 1280, 960}, 403, 244},
        // Made larger by the user: three times 320 x 240 with bars around.
        window_case{
            "Resized", {"--scale", "1"}, {1000, 800}, {1000, 800}, {20, 40, 960, 720}, 322, 223}),
    [](const testing::TestParamInfo<window_case>& info) { return std::string(info.param.name); });

} // namespace
