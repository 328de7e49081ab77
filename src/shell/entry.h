// The viewer's entry: the command line, the run modes and what start-up keeps besides the
// options (the current path, the picture directory, the program's own directory).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr int16_t mode_menu = 0;
constexpr int16_t mode_file = 1;
constexpr int16_t mode_slides = 2;
constexpr int16_t mode_from_state = 3; // the picture that the state file describes

// Room for a typed path of 48 characters with a default extension or a subdirectory added.
constexpr size_t path_size = 80;
constexpr size_t typed_path_limit = 48; // characters a path on the command line may have

struct entry_record {
    int16_t run_mode = mode_menu;
    char current_path[path_size] = {}; // directory part and pattern or file name
    char picture_dir[path_size] = {};  // drive, directory and a closing backslash
    char pattern[path_size] = {};      // the pattern or file name part
    char program_dir[path_size] = {};  // the directory of the program's own file
    char state_path[50] = {};          // the picture's path as the state file recorded it
    int16_t mouse_range = 0;           // /c or /l: the mouse range follows the restored screen
};

extern entry_record entry;

// The program's entry (for the host): argv[0] is the program's path as DOS passed it, the
// other arguments follow in order.  Returns the exit status of a /r run; every other end goes
// through leave_program.
int zelk_main(std::vector<std::string> args);

// The picture directory of a file given in `directory` (a path's directory part): the
// directory itself when it names a drive, else the current drive's letter and a colon before it.
void set_picture_dir(const char* directory);
// Upper-cases every argument in place.
void upper_case_args(int argc, char** argv);
// Looks for the exact texts "/V" (ignore VESA), "/O" (no adapter check), "/C" and "/L" (the
// mouse range after the reset) before the adapter detection runs.
void pre_scan(int argc, char** argv);
// The switches and file names or patterns after argv[0] into `options` and `entry`: the run mode
// 0-3, or a negative result code.  Ends the program for /?, for a path longer than 48
// characters and when the program file fails its check.
int16_t parse_args(int argc, char** argv);
// Shows one file and runs the viewing commands on it.
int16_t run_single(const char* path);

void reset_entry();
