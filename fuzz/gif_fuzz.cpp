// The whole road of one picture from a hostile file: the input (less its last three bytes) is
// the file PIC.GIF in the current directory of a fresh stand-in PC; the viewer starts as start-up
// starts it, with a command line and keys the last three bytes choose, and show_picture shows
// the file.
//
// Last byte:         bits 0-1 the machine (shipped, vesa, ega, or 8514: an 8514/A beside the
//                    shipped board, whose table also has the 8514/A's modes as /m7 and /m8 and
//                    a packed 16-colour mode as /m15); bit 2 /E; bit 3 /G; bit 4 /A; bit 5 /X5
//                    /Y3; bit 6 the picture is prepared in a frame and then put on the screen;
//                    bit 7 a slide show runs.
// Second-last byte:  bits 0-5 N, and /mN when N is 1-50; bit 6 the doubled display (the view's
//                    double-size key); bit 7 /W.
// Third-last byte:   bits 0-1 the key of the first wait for input (Enter, Esc, Space,
//                    Alt+Enter; Enter for the later ones);
//                    bits 2-3 a key typed before the showing (none, Esc, Space, X), which the
//                    first poll takes.
#include "fuzz_pc.h"

// The file shown: PIC.GIF, or for the target of another reader a name with its extension
// (fuzz/CMakeLists.txt builds this file once per reader).
#ifndef PICTURE_NAME
#define PICTURE_NAME "PIC.GIF"
#endif

#include "shell/dos_calls.h"

#include <string>
#include <vector>

namespace {

// The shipped table with the 8514/A's modes after the 256-colour modes and a packed 16-colour
// mode (1280 x 1024, two pixels a byte) after the planar ones.
void board_with_8514() {
    mode_entry& small = mode_block.modes256[6];
    small = mode_block.modes256[3];
    small.bios_ax = mode_8514_call;
    small.bios_bx = 1;
    small.line_bytes = 1024;
    small.max_rows = 480;
    mode_entry& large = mode_block.modes256[7];
    large = small;
    large.bios_bx = 0;
    large.width = 1024;
    large.height = large.max_rows = 768;
    mode_entry& packed = mode_block.modes16[4];
    packed = mode_block.modes16[3];
    packed.bios_ax = 0x003D;
    packed.width = 1280;
    packed.height = 1024;
    packed.line_bytes = 640;
    packed.max_rows = 0;
    packed.planes = 1;
}

struct machine_choice {
    const char* profile;
    void (*board)();
};

const machine_choice machines[] = {
    {"shipped", nullptr}, {"vesa", nullptr}, {"ega", nullptr}, {"8514", board_with_8514}};

struct settings {
    machine_choice machine;
    std::vector<std::string> switches;
    bool prepare;
    bool slide_show;
    bool doubled;
    fuzz_pc::typed_key wait_key;
    fuzz_pc::typed_key ahead_key; // scan code 0: none
};

const fuzz_pc::typed_key wait_keys[] = {
    fuzz_pc::key_enter_typed, {27, 0x01}, {32, 0x39}, {0, 0x1C}};
const fuzz_pc::typed_key ahead_keys[] = {{0, 0}, {27, 0x01}, {32, 0x39}, {'X', 0x2D}};

settings settings_of(uint8_t keys, uint8_t modes, uint8_t flags) {
    settings s{machines[flags & 3],        {},
               (flags & 0x40) != 0,        (flags & 0x80) != 0,
               (modes & 0x40) != 0,        wait_keys[keys & 3],
               ahead_keys[(keys >> 2) & 3]};
    if (flags & 0x04) s.switches.push_back("/E");
    if (flags & 0x08) s.switches.push_back("/G");
    if (flags & 0x10) s.switches.push_back("/A");
    if (flags & 0x20) s.switches.insert(s.switches.end(), {"/X5", "/Y3"});
    int n = modes & 0x3F;
    if (n >= 1 && n <= 50) s.switches.push_back("/M" + std::to_string(n));
    if (modes & 0x80) s.switches.push_back("/W");
    return s;
}

// Start-up as the viewer's entry runs it, up to the run mode: false when it ended the program.
bool start_viewer(std::vector<std::string> switches) {
    char path[128];
    program_path(path, sizeof path);
    std::vector<std::string> args{path};
    args.insert(args.end(), switches.begin(), switches.end());
    args.push_back(PICTURE_NAME);
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    try {
        install_handlers();
        upper_case_args(int(argv.size()), argv.data());
        pre_scan(int(argv.size()), argv.data());
        detect_adapter();
        display.resize_toggle = 0;
        options.hicolor = 0;
        if (parse_args(int(argv.size()), argv.data()) != mode_file) return false;
        scan_modes();
        if (options.ega_only || !display.vga_present) options.color256 = 0;
    } catch (const pc::process_exit&) {
        return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    settings s = settings_of(data[size - 3], data[size - 2], data[size - 1]);
    fuzz_pc::write_host_file(fuzz_pc::folder() / PICTURE_NAME, data, size - 3);
    fuzz_pc::start_machine(s.machine.profile, s.machine.board);
    if (!start_viewer(s.switches)) return 0;
    options.slide_show = s.slide_show;
    display.double_size = s.doubled;
    fuzz_pc::wait_key = s.wait_key;
    if (s.ahead_key.scan) pc::keyboard::push(s.ahead_key.ascii, s.ahead_key.scan);

    fuzz_pc::free_memory_record before = fuzz_pc::free_memory_now();
    try {
        if (s.prepare) {
            if (show_picture(entry.current_path, show_prepare, 0) >= 0)
                show_picture(entry.current_path, show_frame, 0);
        } else {
            show_picture(entry.current_path, show_screen, 0);
        }
    } catch (const pc::process_exit&) {
        // A program end from inside the showing (Ctrl-Break) leaves nothing to check.
        return 0;
    }
    // The comment store of the file menu: at most its limit, and closed by a NUL.
    if (gif_comment &&
        (gif_comment_length > gif_comment_limit || gif_comment[gif_comment_length] != 0)) {
        std::fprintf(stderr, "comment store of %u bytes not closed\n", gif_comment_length);
        std::abort();
    }
    fuzz_pc::expect_all_returned(before, "the showing");
    return 0;
}
