/*
 * Takes a run from the host's command line to its exit status. run_host first settles what needs
 * no machine, such as help, bad options and paths that do not exist. Then it starts the machine,
 * puts a kept screen back, turns host paths into DOS paths and installs the idle and poll handlers
 * through which a script or a window drives the program. The program ends by returning or by
 * throwing, and run_program makes a status of either. Saving the screen and printing the text left
 * on it follow whatever that status is.
 */
#include "host/host.h"

#include "host/dos_arguments.h"
#include "host/headless.h"
#include "host/keep_screen.h"
#include "host/notes.h"
#include "host/options.h"
#include "host/text_screen.h"
#include "host/window.h"
#include "platform/dos.h"
#include "platform/interrupts.h"
#include "platform/machine.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>

namespace host {

namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = char(std::tolower(uint8_t(c)));
    return out;
}

// The table of exit statuses, one row each: the status, then its meaning in lines of at most
// 79 characters.
void print_exit_statuses() {
    // The meaning starts after 9 columns: status "0" gets two blanks before it and six after,
    // "other" two and two. A status longer than seven characters would make the unsigned padding
    // count wrap.
    constexpr size_t indent = 9, width = 79;
    for (const exit_status_row& row : exit_statuses) {
        std::string status = row.status == any_other_status ? "other" : std::to_string(row.status);
        std::string line = "  " + status + std::string(indent - 2 - status.size(), ' ');
        std::string_view rest = row.meaning;
        while (!rest.empty()) {
            size_t room = width - line.size();
            // With 9 columns taken, 70 are left. rfind starts at position 70, so a blank right
            // after 70 characters still counts and the line comes out at 79. When no blank is in
            // reach, the remaining text is printed whole, wider than the limit.
            size_t cut = rest.size() <= room ? std::string_view::npos : rest.rfind(' ', room);
            line.append(rest.substr(0, cut));
            std::printf("%s\n", line.c_str());
            rest.remove_prefix(cut == std::string_view::npos ? rest.size() : cut + 1);
            line.assign(indent, ' ');
        }
    }
}

void print_help(const program_description& program) {
    std::string command = lower(program.name);
    // The values after the text fill its conversions by position: command, name, name, command,
    // status, polls per turn, command, largest scale, convert help. A conversion added or moved in
    // the text needs the same change in that list.
    std::printf(
        "Usage: %s [host options] [program arguments]\n"
        "\n"
        "Runs %s on a stand-in PC (DOS, BIOS, mouse driver, VGA/SuperVGA board).  Arguments\n"
        "that begin with \"--\" are host options; every other argument goes to %s (\"%s /?\"\n"
        "shows its own usage).  C: is the folder the run starts in; an argument that names\n"
        "an existing host file or folder (\"my pic.gif\", /tmp, ~/Pictures/SUNSET.GIF)\n"
        "reaches it as its DOS path (MYPIC~1.GIF, D:\\, D:\\SUNSET.GIF): a folder outside C:,\n"
        "or one too deep for the 48 characters a path may have, gets a drive letter of its\n"
        "own (D:, E:, ... after the --drive ones).  A lone letter (/a), a letter with a\n"
        "number (/m11, /x10), /rn, /@NAME and /? stay switches even when such a file exists.\n"
        "An argument with a \"/\" that names nothing stands for the file of its folder with\n"
        "that name in other letters (pics/CAT.GIF for pics/cat.gif), or, with \"*\" or \"?\"\n"
        "in its last part, for the menu on that pattern in its folder; else the run ends\n"
        "with status %d before the program starts.  A symbolic link named here is read\n"
        "through, in the folder that holds it.\n"
        "When the program ends in text mode, the text it left on the screen is printed here.\n"
        "\n"
        "The window opens at a size that fits the desktop and keeps the size it is given:\n"
        "every screen mode fills it as a 4:3 picture, as on a PC monitor (320 x 200 and\n"
        "640 x 350 too), at a whole multiple when one fits, with black bars around.  F11\n"
        "toggles full screen (the window keeps that key from the program).  Its title names\n"
        "the host file shown, or the host folder of the menu.  Started without a terminal\n"
        "(from the desktop), a run that ends with text on its text screen keeps the window\n"
        "showing it until a key or the close button.\n"
        "\n"
        "Host options:\n"
        "  --headless            no window; keys only from --keys; virtual time\n"
        "  --keys \"K K ...\"      keys typed, one each time the program waits (headless);\n"
        "                        a loop that only polls gets one each %u polls\n"
        "  --screenshot FILE.png headless: when the program waits for a key with none left,\n"
        "                        write the screen and end the run with status 0; a run that\n"
        "                        ends without waiting writes the screen as it was at its end\n"
        "  --machine NAME        the stand-in PC's profile (--machine help lists them)\n"
        "  --drive X=DIR         map drive X: to the host folder DIR (repeatable)\n"
        "  --keep-screen FILE    keep the screen between runs as a PC does: put back the\n"
        "                        display adapter's state (mode, registers, palette, video\n"
        "                        memory, the BIOS's video fields, an open 8514/A) from FILE\n"
        "                        when it exists, and save it there at the end.  So\n"
        "                        \"%s --keep-screen s.bin /r PIC.GIF\" leaves the picture and\n"
        "                        the state file \"picdata\", and a later run with /c looks\n"
        "                        at it again (/l draws a new picture over it)\n"
        "  --scale N             open the window at N times 640 x 480, 1 to %d (default: the\n"
        "                        largest that fits the desktop; made smaller when it would\n"
        "                        not fit)\n"
        "%s"
        "  --help, --version\n"
        "\n"
        "Key tokens for --keys, separated by blanks:\n"
        "  a single character types itself (y S /); Enter Esc Space Tab Backspace Up Down\n"
        "  Left Right PgUp PgDn Home End Ins Del F1-F12; Alt+A-Alt+Z, Alt+F1-Alt+F10,\n"
        "  Alt+Enter, Ctrl+Enter, Ctrl+Break (Alt+ and Ctrl+ go with the named keys and the\n"
        "  letters, Shift+ with the named keys); text:WORD types WORD; click:X,Y and\n"
        "  rclick:X,Y press and release a mouse button at pixel (X, Y) of the screen mode\n"
        "  (text mode: 640 x 400); wait:MS lets MS milliseconds pass; shot:FILE.png writes\n"
        "  the screen at the next wait.\n"
        "\n"
        "Exit status:\n",
        command.c_str(), program.name, program.name, command.c_str(), status_no_such_path,
        headless_polls_per_turn, command.c_str(), max_scale,
        program.convert_help ? program.convert_help : "");
    print_exit_statuses();
}

void print_machines(const program_description& program) {
    std::printf("Machines for --machine NAME (the first is the default):\n");
    for (const pc::machine_profile& profile : pc::machine_profiles())
        std::printf("  %-9s %s\n", profile.name, profile.summary);
    if (program.machine_notes) std::printf("\n%s", program.machine_notes);
}

// What the user sees in the terminal when the run ends, as after the program's end on a PC: the
// rows left on the text screen, or, when the screen is in a graphics mode, the text written
// through DOS (its lines end with CR LF; the terminal gets LF alone).
void print_what_remains(const std::string& dos_output) {
    if (std::optional<std::string> rows = text_screen_rows()) {
        std::fputs(rows->c_str(), stdout);
    } else {
        // CR LF becomes LF, while a CR before something else, or at the very end, goes out as it
        // is. The test for the last character comes before the look at dos_output[i + 1], which
        // keeps that index inside the text.
        for (size_t i = 0; i < dos_output.size(); ++i)
            if (dos_output[i] != '\r' || i + 1 == dos_output.size() || dos_output[i + 1] != '\n')
                std::fputc(dos_output[i], stdout);
    }
    std::fflush(stdout);
}

// A variable that is set but empty counts as absent. A true result says just that a display is
// named; window_open can still fail, and run_host handles that separately.
bool have_display() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* value = std::getenv(name); value && *value) return true;
    return false;
}

// The user's cache folder for the program's own files: `$XDG_CACHE_HOME/zelk` (an absolute
// path), else `~/.cache/zelk`; empty when neither is known.
std::string cache_folder() {
    // A relative XDG_CACHE_HOME is passed over without an error: with the value "cache" and
    // HOME=/home/user the result is /home/user/.cache/zelk. The folder is named here, not created.
    const char* cache = std::getenv("XDG_CACHE_HOME");
    if (cache && cache[0] == '/') return std::string(cache) + "/zelk";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.cache/zelk";
    return {};
}

pc::machine_setup setup_for(const host_options& options, const program_description& program) {
    pc::machine_setup setup;
    setup.profile = options.profile;
    setup.mode_block = program.mode_block;
    setup.drives = options.drives;
    // With this argument the two filesystem calls below give an empty path on failure where their
    // plain forms would throw, and the setup goes on with an empty string.
    std::error_code failure;
    setup.current_folder = std::filesystem::current_path(failure).string();
    // /proc/self/exe is Linux's link to the running executable; it gives the full path even when
    // the program was found through PATH and argv[0] is a bare name.
    setup.program_file = std::filesystem::read_symlink("/proc/self/exe", failure).string();
    if (program.drive_file_base) {
        setup.drive_file_base = program.drive_file_base;
        setup.drive_file_folder = cache_folder();
    }
    setup.time = options.headless ? pc::time_source::virtual_time : pc::time_source::real;
    return setup;
}

// The program can stop deep inside its own calls: headless_idle, for one, throws pc::process_exit,
// which unwinds to here and hands over its status. Because the exception ends here, run_host still
// saves the screen and prints the text afterwards. Exceptions of other types are not caught.
int run_program(const program_description& program, const host_options& options,
                const std::string& prefix) {
    try {
        return program.entry(options.program_args);
    } catch (const pc::process_exit& end) {
        return end.status;
    } catch (const pc::machine_fault& fault) {
        std::fflush(stdout);
        std::fprintf(stderr, "%smachine fault: %s\n", prefix.c_str(),
                     fault.what ? fault.what : "(no description)");
        return status_machine_fault;
    }
}

} // namespace

int run_host(int argc, char** argv, const program_description& program) {
    std::string prefix = lower(program.name) + ": ";
    // --convert counts only as the first argument, and what follows goes to program.convert unread
    // by the option parser: "--convert a b" passes a and b. Without a convert function the word
    // falls through to parse_host_options.
    if (argc > 1 && std::string_view(argv[1]) == "--convert" && program.convert)
        return program.convert(std::vector<std::string>(argv + 2, argv + argc));
    host_options options =
        parse_host_options(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
    if (!options.error.empty()) {
        std::fprintf(stderr, "%s%s\n%s--help lists the host options.\n", prefix.c_str(),
                     options.error.c_str(), prefix.c_str());
        return status_bad_option;
    }
    if (options.help) {
        print_help(program);
        return 0;
    }
    if (options.version) {
        std::printf("%s %s on the stand-in PC\n", program.name, program.version);
        return 0;
    }
    if (options.list_machines) {
        print_machines(program);
        return 0;
    }
    std::string path_error;
    // Checked ahead of the display and the machine, so a mistyped path ends the run with nothing
    // started. The records wait here until the machine can give them DOS paths.
    std::vector<program_argument> arguments = host_arguments(options.program_args, path_error);
    if (!path_error.empty()) {
        std::fprintf(stderr, "%s%s\n", prefix.c_str(), path_error.c_str());
        return status_no_such_path;
    }
    if (!options.headless && !have_display()) {
        std::fprintf(stderr,
                     "%sno display to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is "
                     "set); run with --headless\n",
                     prefix.c_str());
        return status_host_failure;
    }

    // The machine has to run before restore_screen, which loads state into its display adapter,
    // and before dos_arguments, which asks it for DOS paths. The --drive mappings go in with the
    // setup, ahead of the letters dos_arguments may need.
    pc::machine_start(setup_for(options, program));
    if (!options.keep_screen.empty()) {
        std::string error;
        if (!restore_screen(options.keep_screen, error)) {
            std::fprintf(stderr, "%s%s\n", prefix.c_str(), error.c_str());
            return status_host_failure;
        }
    }
    options.program_args = dos_arguments(arguments, program.path_limit, path_error);
    if (!path_error.empty()) {
        std::fprintf(stderr, "%s%s\n", prefix.c_str(), path_error.c_str());
        return status_no_such_path;
    }
    std::string dos_output;
    // The echo writes into a local string by reference, so it has to be removed before run_host
    // returns: a failed window_open does so on its way out, the other runs do so after the
    // program.
    pc::dos::set_console_echo([&dos_output](char c) { dos_output.push_back(c); });

    int status = 0;
    if (options.headless) {
        headless_run run;
        run.steps = options.keys;
        run.screenshot = options.screenshot;
        run.note_prefix = prefix;
        pc::set_idle_handler([&run](pc::wait_kind kind) { headless_idle(run, kind); });
        pc::set_poll_handler([&run] { headless_poll(run); });
        status = run_program(program, options, prefix);
        // Writes the screenshot if no wait has done so. A failed write replaces the program's own
        // status, even a nonzero one.
        if (!headless_finish(run)) status = status_host_failure;
    } else {
        window_run window;
        window.program_name = program.name;
        window.note_prefix = prefix;
        window.fixed_scale = options.scale;
        std::string error;
        if (!window_open(window, error)) {
            std::fprintf(stderr, "%scannot open a window (%s); run with --headless\n",
                         prefix.c_str(), error.c_str());
            pc::dos::set_console_echo({});
            return status_host_failure;
        }
        pc::set_idle_handler([&window](pc::wait_kind kind) { window_idle(window, kind); });
        pc::set_poll_handler([&window] { window_poll(window); });
        status = run_program(program, options, prefix);
        // Closing the window turns a status of 0 into status_stopped; a fault or another nonzero
        // status is kept.
        if (window.close_requests > 0 && status == 0) status = status_stopped;
        window_keep_last_screen(window);
        window_close(window);
    }
    // The handlers hold references to run or window, whose blocks have ended, so nothing that
    // waits or polls may be put ahead of these two calls.
    pc::set_idle_handler({});
    pc::set_poll_handler({});
    pc::dos::set_console_echo({});
    // The save follows the program however it ended, a machine fault or the time cap included. A
    // failed save changes the status, but the text below is still printed.
    if (!options.keep_screen.empty()) {
        std::string error;
        if (!keep_screen(options.keep_screen, error)) {
            std::fprintf(stderr, "%s%s\n", prefix.c_str(), error.c_str());
            status = status_host_failure;
        }
    }
    print_what_remains(dos_output);
    print_closing_notes(program, prefix);
    return status;
}

} // namespace host
