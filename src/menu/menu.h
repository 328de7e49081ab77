// The file menu: the list of the picture files of one directory with its tags, the keys that
// show, tag and manage them and change the display settings, the directory tree with the drive
// scan, and the file operations (copy, move, rename, delete).
#pragma once

#include <cstddef>
#include <cstdint>

// ---- The file list ----------------------------------------------------------------------------

// One entry: the name padded with blanks to 13 columns, the size in thousands of bytes
// right-aligned in columns 13-16, "K" and a NUL.
constexpr size_t entry_size = 19;
constexpr uint16_t list_limit = 2000;
constexpr uint16_t tag_limit = 500;
constexpr size_t name_size = 13;      // a DOS name of 12 characters and its NUL
constexpr size_t spec_size = 50;      // the whole spec: 49 characters and the NUL
constexpr size_t directory_size = 80; // a directory part as the tree or DOS may name it

struct file_entry {
    char text[entry_size];
};
static_assert(sizeof(file_entry) == entry_size);

// A page of 19-character lines in four columns of twenty, as the file list and the directory
// tree show them, with the bar over one line.
struct list_view {
    uint16_t segment = 0; // the DOS block of count lines of 19 bytes; 0 when there is none
    uint16_t count = 0;
    uint16_t last = 0;     // count - 1, 0 when empty
    uint16_t cursor = 0;   // the line under the bar
    uint16_t previous = 0; // where the bar was drawn last
    uint16_t top = 0;      // the first and last line of the page
    uint16_t bottom = 0;
    bool bar_shown = false;
    bool tags = false;     // the file list: tagged entries in their own colour
    uint32_t left_out = 0; // the file list: matches found beyond the list's limit
};

extern list_view file_list;

// The tags: list positions in the order of tagging.  Each tag keeps the name it was given to,
// so that a rebuilt list (after a save, a deletion, a rename) finds the same files again.
struct tag_list_record {
    uint16_t count = 0;
    uint16_t index[tag_limit] = {};
    char name[tag_limit][name_size] = {};
};
extern tag_list_record tag_list;

// The current file specification three ways: whole, its directory part (with the closing backslash,
// or empty) and its pattern part.
struct menu_spec_record {
    char spec[spec_size] = {};
    char directory[directory_size] = {};
    char pattern[spec_size] = {};
};
extern menu_spec_record menu_spec;

// The extensions listed for a pattern that ends in ".*", in search order.
extern const char* const menu_exts[23];

// The line of the list at `index` (in the DOS block of the list).
const file_entry& entry_at(const list_view& list, uint16_t index);
// The entry's name (its text up to the first blank) into `out` of name_size bytes.
void entry_name(uint16_t index, char* out);
// The directory part followed by the entry's name; false when that does not fit `size`.
bool entry_path(uint16_t index, char* out, size_t size);
// Builds the file entry for a name and a size in bytes (the size text keeps to its 4 columns).
file_entry make_entry(const char* name, uint32_t size);
// Rebuilds the list from the directory; `reset` puts cursor and page back to the start.  Tags
// follow their files by name; a tag whose file is gone is dropped.  Ends the program with "Not
// enough memory" when the list cannot be held.
void build_list(bool reset);
// The position of an entry of that name, or -1.
int32_t find_entry(const char* name);
// Takes the file specification apart into menu_spec; false (nothing changed) when directory
// and pattern do not fit its 49 characters.
bool set_spec(const char* directory, const char* pattern);

// Tags: the position in the tag list of an entry, or -1; tag or untag it.
int16_t tag_position(uint16_t index);
void toggle_tag(uint16_t index);
void clear_tags();
void drop_tag(int16_t position);

// ---- The screen -------------------------------------------------------------------------------

constexpr uint8_t message_row = 22;
constexpr uint8_t list_first_row = 2;

// The colours taken from `menu_attr`.
uint8_t menu_colour();     // lists, title, status lines
uint8_t info_colour();     // first row, message row
uint8_t tagged_colour();   // tagged entries
uint8_t selected_colour(); // the selected resolution, the current drive
uint8_t resolution_colour();

// A full screen of the menu or the tree: text mode 3 set, the cursor hidden, the screen cleared
// in `menu_attr`; and its end: the message row with `message`, the bar, the pointer back.
void begin_screen();
void end_screen(list_view& list, const char* message);
// Clears rows 2-21 and draws the page of a list.
void draw_page(const list_view& list);
// The bar on or off a line: the attribute of its first cell exclusive-ORed with 77h.
void toggle_bar(const list_view& list, uint16_t index);
// Moves the bar by `step` lines, turning the page (and redrawing) when it leaves the page.
void move_cursor(list_view& list, int16_t step);
// Draws the bar at the cursor when it is not on the screen.
void show_bar(list_view& list);
// A message on row 22 (the row cleared first), and the clearing of the row with "Memory=".
void menu_message(const char* text);
void clear_message();
// A prompt on row 22 with the answer read into `answer` (at most `limit` characters): 0 after
// Enter, -1 after ESC.
int16_t menu_prompt(const char* prompt, char* answer, uint16_t limit);
// Reads one key and upper-cases it (an extended key gives 0, its scan code is dropped).
int16_t read_answer_key();

// The screens: the whole menu (text mode 3 set first, the bar drawn), the help screen (the key
// that left it), the mode list, and the GIF comment pages of the picture last shown.
void draw_menu();
int16_t help_screen();
void list_modes();
void show_comments();

// ---- The run mode -----------------------------------------------------------------------------

// The file menu over `spec`: 0 after ESC, -5 when the directory tree ran out of memory, -3 when
// a slide script could not be written whole.
int16_t run_menu(const char* spec);
// The information line of the picture whose header pass ran last ("Pic = 320x200x256 colors
// ..."), at most 79 characters, as the information key shows it.
void picture_info_line(char* text, size_t size);

// ---- The directory tree and the drives ----------------------------------------------------------

// Non-zero for each drive A-Z that exists; built at start-up in the menu mode.
extern uint8_t drive_table[26];

// The drive's current directory asked for with a temporary critical-error handler: 0 ready, 1
// not ready (the handler was called), 2 invalid drive, 3 another failure.  Drive 1 is A.
int16_t probe_drive(uint8_t drive);
void build_drive_table();
// The tree of the menu's drive: Enter makes the directory under the bar the menu's directory
// part.  0, or -5 when memory runs out.
int16_t dir_tree();

// ---- The file operations ------------------------------------------------------------------------

// Copies (move 0) or moves (move 1) the tagged files, or the file at the cursor, into
// `destination`: -1 when the destination was refused, otherwise 0.
int16_t copy_files(char* destination, int16_t move);
// -1 when the destination is refused (its message shown), otherwise 0; a closing backslash is
// taken off.
int16_t check_destination(char* destination);
// Alt_R and Alt_X on the file at the cursor (or the tagged files for Alt_X).
void rename_entry();
void delete_entries();

// The menu's state as at start-up (the drive table, the list, the tags, the tree's remembered
// positions).
void reset_menu();
