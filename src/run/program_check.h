// The check of the viewer's own program file: the mode table that the configurator rewrites
// must be in the file exactly once, at its marker, and well formed.
#pragma once

#include <cstddef>

// The file is searched in pieces of this many bytes, read into a DOS block of that size (or
// `line_buffer` when DOS has none).
constexpr size_t program_check_piece = 0xFFF0;

// True when the file holds the table's marker exactly once and the 871 bytes from there are a
// well-formed table (the bytes of an ELF program's sections that are not loaded with it, such as
// its symbols and debugging information, are not searched, and the table may not reach into them):
// the description and the chipset identifier each end with a NUL inside their fields and are zero
// after it, and the two bytes reserved for this check (868 and 870) are 0.  A file that cannot be
// opened or read fails.
bool program_file_intact(const char* path);
