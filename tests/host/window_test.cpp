// The window front end under a virtual X server: real key and mouse events through xdotool,
// the window's content captured with ImageMagick's import, closing through the window manager's
// close message.
#include "child.h"
#include "host/host.h"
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
#include <sstream>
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

// The pixels of `capture` that are not the scan-out `screen` enlarged by `scale`.
size_t differing_pixels(const pc::vga::screen_image& capture, const pc::vga::screen_image& screen,
                        int scale) {
    if (capture.width != screen.width * scale || capture.height != screen.height * scale)
        return capture.pixels.size() + screen.pixels.size();
    size_t differing = 0;
    for (int y = 0; y < capture.height; ++y)
        for (int x = 0; x < capture.width; ++x)
            if (capture.pixels[size_t(y * capture.width + x)] !=
                screen.pixels[size_t(y / scale * screen.width + x / scale)])
                ++differing;
    return differing;
}

// The host options of a run, and the scale the window must have for a 320 x 200 screen.
struct scale_case {
    std::vector<std::string> options;
    int scale;
    friend void PrintTo(const scale_case& c, std::ostream* out) { *out << "scale " << c.scale; }
};

class HostWindow : public testing::TestWithParam<scale_case> {
  protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool", "import"})
            if (!program_on_path(tool))
                GTEST_SKIP() << tool << " is missing: install xvfb, xdotool and imagemagick";
        std::string pattern = (fs::temp_directory_path() / "host_window_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;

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
        if (server > 0) {
            kill(server, SIGTERM);
            wait_child(server, 5);
        }
        if (!folder.empty()) fs::remove_all(folder);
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

    fs::path folder;
    std::string display;
    pid_t server = 0;
    pid_t program = 0;
};

TEST_P(HostWindow, ShowsTheScreenTakesKeysAndMouseAndClosesAsCtrlBreak) {
    const int scale = GetParam().scale;
    child_options options;
    // The X and D-Bus libraries that SDL loads keep a few blocks to the end: not the host's.
    options.set_env = {"DISPLAY=" + display, "ASAN_OPTIONS=detect_leaks=0"};
    options.unset_env = {"WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
    std::vector<std::string> line{HOST_PROBE};
    line.insert(line.end(), GetParam().options.begin(), GetParam().options.end());
    // The scan-out's file is new: named in the probe's folder (a path with a "/" must name
    // something that exists).
    line.insert(line.end(), {"window", "screen.png"});
    options.folder = folder.string();
    top_level_windows windows(display);
    ASSERT_TRUE(windows.watching());
    program = spawn_child(line, options, path("probe.log"));

    child_result found = x_tool({"xdotool", "search", "--sync", "--name", "^HOSTPROBE - BANDS$"});
    ASSERT_EQ(found.status, 0) << "no window titled HOSTPROBE - BANDS\n" << log();
    std::string window = found.out.substr(0, found.out.find('\n'));

    // A real key press; the probe draws a block in its colour and writes its scan-out.
    ASSERT_EQ(x_tool({"xdotool", "key", "--window", window, "x"}).status, 0);
    ASSERT_TRUE(eventually(10, [&] { return log().find("drawn 2D78\n") != std::string::npos; }))
        << log();
    std::optional<pc::vga::screen_image> screen = read_png(path("screen.png"));
    ASSERT_TRUE(screen.has_value());

    // The window shows that screen, each pixel as a scale x scale square.
    size_t differing = 0;
    bool same = eventually(10, [&] {
        if (x_tool({"import", "-window", window, path("window.png")}).status != 0) return false;
        std::optional<pc::vga::screen_image> capture = read_png(path("window.png"));
        differing = capture ? differing_pixels(*capture, *screen, scale) : ~size_t(0);
        return differing == 0;
    });
    EXPECT_TRUE(same) << differing << " window pixels differ from the scan-out";

    // That window is the one the program opened: the desktop saw no window of its vanish and
    // another take its place.
    EXPECT_EQ(windows.created(), std::vector<unsigned long>{std::stoul(window)});
    EXPECT_EQ(windows.destroyed(), std::vector<unsigned long>{});

    // Window pixels reach the mouse driver divided by the scale; keys as the BIOS stores them.
    std::string x = std::to_string(100 * scale + scale - 1), y = std::to_string(50 * scale);
    ASSERT_EQ(x_tool({"xdotool", "mousemove", "--window", window, x, y, "click", "1"}).status, 0);
    ASSERT_EQ(x_tool({"xdotool", "key", "--window", window, "F1", "ctrl+Return", "alt+x"}).status,
              0);
    EXPECT_TRUE(eventually(10, [&] { return log().find("key 2D00\n") != std::string::npos; }))
        << log();
    EXPECT_NE(log().find("mouse 100,50 buttons 1\nmouse 100,50 buttons 0\n"), std::string::npos)
        << log();
    EXPECT_NE(log().find("key 3B00\nkey 1C0A\nkey 2D00\n"), std::string::npos) << log();

    // Closing the window is Ctrl-Break: the probe sees the break key and ends with status 9.
    ASSERT_TRUE(send_close(display, std::stoul(window)));
    int status = wait_child(program, 10);
    program = 0;
    EXPECT_EQ(status, 9) << log();
    EXPECT_NE(log().find("break\n"), std::string::npos) << log();
}

// The ticks of user and system time a process has used (/proc/PID/stat fields 14 and 15).
long cpu_ticks(pid_t pid) {
    std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    size_t at = stat.rfind(')');
    if (at == std::string::npos) return -1;
    std::istringstream fields(stat.substr(at + 2));
    std::string field;
    long user = 0, system = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) user = std::stol(field);
        if (i == 15) system = std::stol(field);
    }
    return user + system;
}

using HostWindowEnd = HostWindow;

// A window whose program waits for a key draws nothing and sleeps: well under 4 % of a core
// (drawing the screen 60 times a second took 70 %).
TEST_F(HostWindowEnd, AWaitingWindowSleeps) {
    child_options options;
    options.set_env = {"DISPLAY=" + display, "ASAN_OPTIONS=detect_leaks=0"};
    options.unset_env = {"WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
    // The text screen at scale 2: a window of 1280 x 800.
    program = spawn_child({HOST_PROBE, "--scale", "2", "break"}, options, path("probe.log"));
    child_result found = x_tool({"xdotool", "search", "--sync", "--name", "^HOSTPROBE$"});
    ASSERT_EQ(found.status, 0) << log();
    std::string window = found.out.substr(0, found.out.find('\n'));
    std::this_thread::sleep_for(1s);
    long before = cpu_ticks(program);
    auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(4s);
    long used = cpu_ticks(program) - before;
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double share = double(used) / double(sysconf(_SC_CLK_TCK)) / seconds;
    EXPECT_LT(share, 0.04) << "of a core while the program waits for a key";
    ASSERT_TRUE(send_close(display, std::stoul(window)));
    EXPECT_EQ(wait_child(program, 10), host::status_stopped) << log();
    program = 0;
}

// Closing the window stops the run as Ctrl-Break does: a program that ends as usual after it
// ends with the status of a stopped run, so that a script running several can tell.
TEST_F(HostWindowEnd, ClosingTheWindowEndsWithTheStatusOfAStoppedRun) {
    child_options options;
    options.set_env = {"DISPLAY=" + display, "ASAN_OPTIONS=detect_leaks=0"};
    options.unset_env = {"WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
    program = spawn_child({HOST_PROBE, "break"}, options, path("probe.log"));
    child_result found = x_tool({"xdotool", "search", "--sync", "--name", "^HOSTPROBE$"});
    ASSERT_EQ(found.status, 0) << log();
    ASSERT_TRUE(send_close(display, std::stoul(found.out.substr(0, found.out.find('\n')))));
    EXPECT_EQ(wait_child(program, 10), host::status_stopped) << log();
    program = 0;
    EXPECT_NE(log().find("key 0000 break flag 80\n"), std::string::npos) << log();
}

INSTANTIATE_TEST_SUITE_P(Scales, HostWindow,
                         testing::Values(scale_case{{}, 2}, scale_case{{"--scale", "1"}, 1},
                                         scale_case{{"--scale=3"}, 3}),
                         [](const testing::TestParamInfo<scale_case>& info) {
                             return "Scale" + std::to_string(info.param.scale);
                         });

} // namespace
