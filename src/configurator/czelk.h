// CZELK, the configurator: reads the text description of one display board (a configuration
// file, "vga.cfg" by default) and writes that board's mode table over the one inside the viewer's
// executable, which it finds by the table's marker.  A console program: one progress line or one
// error line, and an exit status.
#pragma once

#include "display/mode_table.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

constexpr size_t filebuf_size = 35000; // piece of the executable searched at a time
constexpr size_t linebuf_size = 164;
constexpr size_t line_limit = 160; // characters of a line that are kept; the rest is dropped
// A configuration file describes one board in a few dozen lines; reading stops with
// "Configuration file error" past this many bytes (a device such as /dev/zero never ends).
constexpr size_t config_size_limit = 65536;

constexpr int status_ok = 0;
constexpr int status_no_memory = 254;
constexpr int status_failure = 255;

// The configurator's state.
extern const char* filename;    // the viewer executable opened as `view`
extern FILE* view;              // opened "rb+"
extern FILE* config;            // the configuration file, opened "rb"
extern uint8_t* filebuf;        // `filebuf_size` bytes for the marker search
extern size_t filebytes;        // bytes `filebuf` holds now
extern char* linebuf;           // `linebuf_size` bytes: the line being read
extern mode_block_record* disp; // the block being built
extern unsigned config_line;    // the number of the line of `config` read last (from 1)
extern size_t config_bytes;     // bytes of `config` read so far

// The whole run: arguments as main receives them; the three buffers come from `allocate`.
// Returns the exit status.
int configure_viewer(int argc, char** argv, void* (*allocate)(size_t));

// The configuration file a command line names: "vga.cfg" without an argument, ".cfg" added
// to a name without an extension.
std::string config_name(int argc, char** argv);

// czelk --modes [configuration file]: reads and checks the file as a run does, writes nothing,
// and prints the board's modes with the /mN numbers that lock the viewer to each.
int list_modes(int argc, char** argv, void* (*allocate)(size_t));
void print_modes(const mode_block_record& board);

// The next usable line of `config` (comments, blank lines, leading and trailing blanks and the
// line end removed), upper-cased when flag is 1; nullptr at the end of the file, and once
// `config_size_limit` bytes have been read.
char* getline(int flag);

// "Usage: czelk [configuration file] ...", printed after a file that cannot be opened.
extern const char* const usage_line;

// The numbers of a line, each checked: decimal digits, or hexadecimal after "0X", of a value
// that fits in 16 bits.  False, with the reason (the token and what is wrong with it), when one
// is not such a number.
bool line_numbers(const char* line, std::vector<uint32_t>& values, std::string& why);

// Why the numbers of a mode line cannot form a screen mode; empty when they can.
std::string mode_fault(const std::vector<uint32_t>& values);

// Whether the text is one of the chipset identifiers the viewer knows.
bool known_chipset(const char* identifier);

// The number at *pos (decimal, or hexadecimal after "0X"), computed in 16 bits; characters that
// are not digits of the base are skipped.  Moves *pos past the number and the blanks after it.
uint16_t getnum(char** pos);

// A mode line read into an entry: the numbers in the order of the entry's fields, `win_a` 1 and
// `win_b` 0 when absent.
mode_entry read_mode(char* line);

// The extension of a file name (the text after its last dot), nullptr when it has none.
const char* get_ext(const char* name);

// Fills `filebuf` from `view` starting at the file offset and sets `filebytes`.
void getbytes(long offset);

// The file offset of the marker in `view`, -1 when it has none.
long find_block();

// The sort order of two entries (qsort comparison of `mode_entry` records): where a hi-colour
// class meets another class the deeper colours first, then by width, height, colours and BIOS BX
// rising.
int compare_mode(const void* a, const void* b);
