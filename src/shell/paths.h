// DOS paths as typed: a directory part (empty, or ending in a backslash) and a pattern or
// file name part.
#pragma once

#include <cstddef>
#include <cstdint>

// Room for a path typed on a command line (a DOS command tail holds 126 characters).
constexpr size_t path_text_size = 128;

struct path_parts {
    char directory[path_text_size]; // "C:\PICS\", "B:\", or empty
    char pattern[path_text_size];   // "*.GIF", "CAT.GIF"; "*.*" when the path names no file
    char path[path_text_size];      // directory followed by pattern
};

// Splits a path after its last backslash, or failing that after its last colon (a
// lone drive "B:" becomes the directory "B:\").  Longer texts are cut to fit the fields.
path_parts split_path(const char* typed);

// The text after the last dot of the last name of `path`; nullptr when that name has no dot or
// the text is longer than three characters.
const char* ext_of(const char* path);

// The drive (0 = A) and directory ("\\PICS", "\\" at the root) DOS has current.
struct dos_place {
    uint8_t drive;
    char directory[65];
};
dos_place current_place();
// Makes `p` current again.
void go_back(const dos_place& p);

// The folder a directory part names, as DOS resolves it ("D:\\PICS", "D:\\" at a root; room for
// 80 characters): false when DOS cannot go there.  The current drive and the drives' current
// directories are as before afterwards.
bool full_directory(const char* directory, char* out);
