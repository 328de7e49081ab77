// A state file is input like any other: a record of 102 bytes whose fields no run could have
// written (a window granularity that divides 64 by 0 or leaves a rest, a chipset or a mode
// list index past its table, a path without its NUL) is refused as a file error, and nothing
// of it is restored.
#include "shell_fixture.h"

#include "run/state_file.h"

namespace {

using namespace shell_test;

class StateFileFields : public ShellTest {};

TEST_F(StateFileFields, AFieldNoRunCouldHaveWrittenIsAFileError) {
    struct damage {
        const char* what;
        size_t at;
        std::vector<uint8_t> bytes;
    };
    const damage cases[] = {
        {"window granularity 0", 15, {0}},
        {"window granularity 3", 15, {3}},
        {"colour class 6", 12, {6}},
        {"0 bytes per pixel", 11, {0}},
        {"5 bytes per pixel", 11, {5}},
        {"screen width 0", 2, {0, 0}},
        {"0 bytes per scan line", 4, {0, 0}},
        {"index256 10", 42, {10, 0}},
        {"index16 -1", 44, {0xFF, 0xFF}},
        {"chipset 29", 46, {29}},
        {"a path without its NUL", 52, std::vector<uint8_t>(50, 'A')},
    };
    display_state.screen_w = 640;
    display_state.screen_h = 480;
    display_state.line_bytes = 640;
    display_state.bytes_pp = 1;
    display_state.kind = 1;
    display_state.granularity = 64;
    std::strcpy(entry.current_path, "C:\\P.GIF");
    write_state();
    const std::vector<uint8_t> good = read_host_file(folder / "picdata");
    ASSERT_EQ(good.size(), 102u);
    start_machine();
    EXPECT_EQ(read_state(), 3) << "the record as written";

    for (const damage& c : cases) {
        SCOPED_TRACE(c.what);
        start_machine();
        std::vector<uint8_t> bad = good;
        std::copy(c.bytes.begin(), c.bytes.end(), bad.begin() + ptrdiff_t(c.at));
        write_host_file(folder / "picdata", bad);
        EXPECT_EQ(read_state(), -3);
        EXPECT_STREQ(entry.current_path, "picdata") << "the message names the file";
        EXPECT_EQ(display_state.screen_w, 0) << "nothing restored";
        EXPECT_EQ(entry.state_path[0], 0);
    }
}

} // namespace
