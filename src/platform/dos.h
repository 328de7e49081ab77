// Int 21h over the host file system: handles, find first/next with the DTA, drives mapped to
// host folders under 8.3 names, the current drive and directories, memory blocks, vectors,
// console input and output, end of process, int 23h and 24h; and the COMSPEC stand-in.
//
// Drives.  C: is the folder the run starts in (`setup.current_folder`, else the host's working
// directory) unless the setup maps C: elsewhere; every mapping X=DIR of the setup adds or moves
// a drive.  A: and B: are floppy drives without a disk: every call that
// needs the disk asks the critical-error handler (int 24h: AH=3Ch/3Dh, AL = drive, DI = 0002h
// "drive not ready", BP:SI the drive's device header) and fails with error 15h unless the
// handler aborts.  A letter that is neither answers error 0Fh.  The current directory starts as
// the DOS path of `setup.current_folder` (the host's working directory when empty); a folder no
// drive reaches, or one deeper than the 63 characters DOS keeps, becomes the root of a drive of
// its own (the first free letter from D:).
//
// Names.  A host name that is a valid 8.3 name (in any case, and not a device name) appears
// upper-cased; any other gets an alias of up to six of its characters, "~" and a number
// (longfilename.gif: LONGFI~1.GIF), which the same host name keeps for the whole run; when two
// host names differ only in case, the later one in byte order gets the alias.  Lookups are
// case-insensitive; new files and folders are created in lower case.
//
// Attributes.  A host name starting with "." is a hidden entry, named without that dot (.notes
// is NOTES with attribute 02h); setting or clearing the hidden bit (43h) renames it.  A file
// whose owner may not write it is read-only (01h); 43h changes the owner's write permission.
// Every file has the archive bit (20h); there are no system files.  Host entries that are
// neither files nor folders, and symbolic links whose target lies outside the drive's folder
// (but those the host named, see dos_path_for_host), do not exist for DOS.  A directory search
// (4Eh/4Fh) never reports a symbolic link to a folder, so that a walk of a drive's folders
// never goes round in a loop; such a folder is still reached by its name.
//
// Confinement.  Every DOS path is resolved name by name against the entries of real host
// folders, starting at the drive's folder: ".." at a drive's root stays at the root, characters
// DOS forbids in names give error 3, and no path reaches outside its drive's folder.  A
// symbolic link is never written through, even one that stays inside the drive: creating or
// truncating it (3Ch), opening it for writing (3Dh) and setting its attributes (43h) give
// error 5; it is read through as the file it names.
//
// Memory.  DOS keeps its data at segment 0060h, the program's environment at 0100h (COMSPEC,
// PATH, then the program's full DOS path) and its PSP at 0120h, below the program's data segment.
// When no drive reaches the program's file (every letter taken, none holding its folder), the
// environment names it ZELK.EXE in the current directory, and that path opens the program's
// file for reading, as the path DOS loaded it from would.
//
// The command interpreter.  EXEC (4B00h) knows one program, C:\COMMAND.COM, the stand-in that
// COMSPEC names.  Its command tail "/c COPY source destination", optionally followed by "> NUL",
// copies one file with host file calls (names resolved through the drives as above; a
// destination folder takes the source's DOS name); no host shell is ever started.  Its return
// code (4Dh) is 0 when the copy was made and 1 otherwise; a command line it does not understand
// prints "Bad command or file name" and returns 1.
#pragma once

#include "platform/machine_profile.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace pc::dos {

// Installs int 20h-24h and the drives: C: the start folder unless the setup maps it, A: and B:
// not ready, the current directory the one of `setup.current_folder`.
void reset(const machine_setup& setup);
// Forgets the open searches (machine_stop).
void stop();

// Where DOS character output goes besides the screen (the host writes it to standard output).
// It stays set across resets.
void set_console_echo(std::function<void(char)> echo);

// The DOS path under which the program finds an existing host file or folder: relative to the
// current directory when it lies below it ("PICS\MYPIC~1.GIF"), else from a drive's root
// ("D:\SUNSET.GIF"); folders with their closing backslash ("PICS\", "D:\").  A file keeps the
// name given: a symbolic link is found as itself in the folder that holds it, and read through
// wherever its target lies.  A folder no drive reaches, or one whose full DOS path (from the
// drive letter, the file's name included) would be longer than `limit` characters, becomes the
// root of a drive of its own, the first free letter from D:.  Empty when no drive is left.
std::string dos_path_for_host(const std::string& host_path, size_t limit = SIZE_MAX);

// The host file that an open DOS handle reads or writes, as the host user names it: relative to
// the host's working directory when it lies below it, else from the host root.  Empty for a
// handle that is not open on a host file.
std::string host_name_of_handle(uint16_t handle);

// The other way: the host file or folder that a DOS path names as the program would open or list
// it (relative to the current directory, aliases and any case resolved), with `folder` telling
// which; empty when it names nothing or a drive without a disk (no critical-error call is made).
std::string host_path_for_dos(std::string_view dos_path, bool& folder);

// The program's command tail in its PSP (80h: length, 81h: text, then CR): each argument
// after a blank, as COMMAND.COM passes them, cut to the 126 characters a tail holds.
void set_command_line(std::span<const std::string> arguments);

} // namespace pc::dos
