// The parts of the stand-in DOS that its files share: error codes and attributes, 8.3 names
// over host folders, the drives and their paths, the console, the file table and the process.
#pragma once

#include "platform/interrupts.h"
#include "platform/machine_profile.h"
#include "platform/replace_file.h"

#include <array>
#include <cstdint>
#include <ctime>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pc::dos {

// ---- error codes, attributes, where DOS lives ---------------------------------------------------

constexpr uint16_t error_invalid_function = 0x01;
constexpr uint16_t error_file_not_found = 0x02;
constexpr uint16_t error_path_not_found = 0x03;
constexpr uint16_t error_too_many_open_files = 0x04;
constexpr uint16_t error_access_denied = 0x05;
constexpr uint16_t error_invalid_handle = 0x06;
constexpr uint16_t error_invalid_access_code = 0x0C;
constexpr uint16_t error_invalid_drive = 0x0F;
constexpr uint16_t error_current_directory = 0x10;
constexpr uint16_t error_not_same_device = 0x11;
constexpr uint16_t error_no_more_files = 0x12;
constexpr uint16_t error_not_ready = 0x15;

constexpr uint8_t attr_read_only = 0x01;
constexpr uint8_t attr_hidden = 0x02;
constexpr uint8_t attr_system = 0x04;
constexpr uint8_t attr_volume = 0x08;
constexpr uint8_t attr_directory = 0x10;
constexpr uint8_t attr_archive = 0x20;

constexpr uint16_t dos_data_segment = 0x0060; // the floppy drives' device header
constexpr uint16_t environment_segment = 0x0100;
constexpr uint16_t environment_size = 0x200;
constexpr uint16_t psp_segment = 0x0120;

constexpr char switch_character = '/';

// A failed call: carry set, AX the error code.
inline void fail(regs& r, uint16_t error) {
    r.ax = error;
    r.set_carry(true);
}

// ---- 8.3 names over host folders (dos_names.cpp) ------------------------------------------------

// A name in the 11-character form of a directory entry: the base and the extension, each
// padded with blanks, wildcards as "?".
using fcb_name = std::array<char, 11>;

enum class device : uint8_t { none, con, nul, aux, prn };

// A name component as a program gives it: upper-cased and cut to 8 + 3 characters as DOS cuts
// it; "*" fills its field with "?" when wildcards are allowed.  False for characters DOS does
// not allow, an empty base or a second dot.
bool parse_name(std::string_view text, bool wildcards, fcb_name& out);
std::string name_text(const fcb_name& name); // "CAT.GIF"
// "cat.gif" for an entry DOS creates; ".cat.gif" when it is hidden.
std::string host_spelling(const fcb_name& name, bool hidden = false);
bool name_matches(const fcb_name& pattern, const fcb_name& name);
device device_named(const fcb_name& name); // CON, NUL, AUX/COMn, PRN/LPTn with any extension

// One entry of a host folder under its DOS name.
struct dir_entry {
    std::string host;
    fcb_name name;
    bool directory;
    bool hidden;
};

// The files and folders of a host folder inside a drive's `root` (both real paths), visible
// ones first, each group in byte order of the host names; shared with the listing kept.
using folder_entries = std::shared_ptr<const std::vector<dir_entry>>;
folder_entries list_folder(const std::string& folder, const std::string& root);
// The entry of such a folder that goes by `name` (no wildcards), and the entry whose host name
// is `host`; false when there is none.  Both give what the folder's listing gives, and look at
// a few names instead where they settle the answer.
bool entry_named(const std::string& folder, const std::string& root, const fcb_name& name,
                 dir_entry& out);
bool entry_of_host(const std::string& folder, const std::string& root, const std::string& host,
                   dir_entry& out);
int find_entry(const std::vector<dir_entry>& entries, const fcb_name& name); // -1: none
std::string host_join(const std::string& folder, std::string_view name);
bool inside_root(const std::string& root, const std::string& real_path);
void forget_aliases();

// What DOS reports of an entry.
struct entry_info {
    uint8_t attributes = 0;
    uint32_t size = 0;
    uint16_t time = 0;
    uint16_t date = 0;
};
bool read_entry_info(const std::string& host_path, bool hidden, entry_info& out);
void dos_stamp(time_t moment, uint16_t& time, uint16_t& date);
time_t host_moment(uint16_t time, uint16_t date);
// The DOS error for a failed host call.
uint16_t host_error(int error_number);

// ---- drives and paths (dos_drives.cpp) ----------------------------------------------------------

constexpr int drive_count = 26;
constexpr int drive_c = 2;

enum class drive_kind : uint8_t { absent, not_ready, folder };

struct drive_state {
    drive_kind kind = drive_kind::absent;
    std::string root;              // real path of the host folder
    std::vector<fcb_name> current; // the current directory, folder names from the root
    std::string label;             // volume label; empty: none
};

void reset_drives(const machine_setup& setup);
drive_state& drive_at(int drive);
int current_drive();
// The full DOS path of a host file ("C:\WORK\ZELK"); empty when no drive reaches it.
std::string dos_path_of_file(const std::string& host_file);
// Whether a symbolic link at this host path is one the host named (dos_path_for_host): DOS
// reads through it wherever its target lies.
bool named_link(const std::string& host_path);
std::string folder_text(std::span<const fcb_name> folders); // "PICS\CATS"

// A DOS path taken apart: its drive, the folders from the root after "." and "..", and the
// last name unless the path ends at a folder (a root, ".", ".." or a trailing backslash).
struct dos_path {
    int drive = 0;
    std::vector<fcb_name> folders;
    fcb_name name{};
    bool has_name = false;
};
uint16_t parse_path(std::string_view text, bool wildcards, dos_path& out);
// The same for an ASCIIZ name in memory (at most 128 bytes).
uint16_t read_path(uint16_t segment, uint16_t offset, bool wildcards, dos_path& out);

// The host file of the program when `path` is the DOS path its environment names and no drive
// reaches that file (every letter taken, none holding its folder); empty otherwise.
std::string unreached_program_file(const dos_path& path);

// Makes sure a drive can be read or written: 0, error 0Fh, or error 15h once the critical-error
// handler has been asked about a drive without a disk (it may also end the process).
uint16_t reach_drive(int drive, bool writing);

// A path found on the host: the folder of its directory part with the entries its last name
// may match (all of them for a name with wildcards, else the one it designates), and the entry
// it designates.
struct located {
    std::string folder;
    folder_entries entries; // none at a folder, or for a name without wildcards that is not there
    int index = -1;         // -1: no such entry (or the path ends at a folder)
    const dir_entry& entry() const { return (*entries)[size_t(index)]; }
    std::string host_path() const { return host_join(folder, entry().host); }
};
uint16_t locate(const dos_path& path, bool writing, located& out);
// read_path and locate for a path that must end in a name.
uint16_t locate_name(uint16_t segment, uint16_t offset, bool writing, dos_path& path, located& out);

// ---- the program's files of each drive (dos_drive_files.cpp) ----------------------------------

// Takes the base and the host folder of the drive files, for the program at the DOS path
// `program` (its directory is where their names lie).
void keep_drive_files(const machine_setup& setup, const std::string& program);
// Sets `found` when `path` names a drive file, and then locates it in its host folder (made
// when `writing`): 0, or error 3 when no folder keeps drive files or the letter maps no folder.
uint16_t locate_drive_file(const dos_path& path, bool writing, located& out, bool& found);

void select_disk(regs& r);       // 0Eh
void current_disk(regs& r);      // 19h
void free_space(regs& r);        // 36h
void make_directory(regs& r);    // 39h
void remove_directory(regs& r);  // 3Ah
void change_directory(regs& r);  // 3Bh
void current_directory(regs& r); // 47h

// ---- the console (dos_console.cpp) --------------------------------------------------------------

void reset_console();
void console_out(uint8_t c);
void console_text(std::string_view text);
// A read from the console device through a handle: one edited line, then CR LF.
uint16_t console_read(uint32_t address, uint16_t count, regs& r);
bool console_input_ready();
// Runs the Ctrl-C path when Ctrl-C or Ctrl-Break waits in the keyboard buffer.
void poll_break(regs& r);

void read_char_echo(regs& r); // 01h
void display_char(regs& r);   // 02h
void direct_console(regs& r); // 06h
void direct_input(regs& r);   // 07h
void read_char(regs& r);      // 08h
void print_string(regs& r);   // 09h
void buffered_input(regs& r); // 0Ah
void input_status(regs& r);   // 0Bh
void flush_and_read(regs& r); // 0Ch

// ---- handles and files (dos_files.cpp) ----------------------------------------------------------

void reset_files();
// Drops every open file's bytes read ahead: files may have changed under them.
void forget_read_ahead();
void close_process_files();
// Starts the file `name` of a located folder as 3Ch does: the replacement of an existing file
// (its host name as it stands) or a new one, open for reading and writing; false with the DOS
// error in `error`.
bool create_host_file(const located& at, const fcb_name& name, uint8_t attributes,
                      pc::replacement& out, uint16_t& error);

void create_handle(regs& r);   // 3Ch
void open_handle(regs& r);     // 3Dh
void close_handle(regs& r);    // 3Eh
void read_handle(regs& r);     // 3Fh
void write_handle(regs& r);    // 40h
void delete_file(regs& r);     // 41h
void seek_handle(regs& r);     // 42h
void file_attributes(regs& r); // 43h
void device_control(regs& r);  // 44h
void rename_file(regs& r);     // 56h
void file_date_time(regs& r);  // 57h

// ---- directory search (dos_find.cpp) ------------------------------------------------------------

void reset_searches();
void find_first(regs& r); // 4Eh
void find_next(regs& r);  // 4Fh

// ---- the process (dos.cpp) ----------------------------------------------------------------------

// Closes the process's files, puts back vectors 22h-24h from its PSP and unwinds to the host.
[[noreturn]] void end_process(uint8_t code);
far_ptr disk_transfer_area();

// ---- the command interpreter (comspec.cpp) ------------------------------------------------------

bool is_command_interpreter(const dos_path& program);
// Runs a command tail ("/c COPY ...") and gives the return code.
uint8_t run_command_interpreter(std::string_view tail);

} // namespace pc::dos
