// The expansion of a run-length packed Targa file into a plain copy ("E" of the viewing
// commands).  The viewing commands and the Targa reader share this record:
//
// - the Targa reader's header pass sets `packed` when the file it describes is run-length
//   packed (image type above 7), and clears it otherwise;
// - the "E" key, on a packed Targa file, copies the output base name into `name`, sets
//   `request` and shows the file again; the reader's decode pass, seeing the request on a packed
//   file, calls `write_targa_copy` instead of showing the picture: the Targa writer's expansion
//   asks for the output name with the output-name dialog (starting from `name`, extension
//   "TGA"), writes the unpacked 16-bit copy through the save framework and returns 0, 27 (the
//   name dialog cancelled) or a negative code;
// - afterwards the viewing commands clear `request` and `packed`.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t expand_name_size = 50;

struct targa_expand_record {
    int16_t request = 0;              // the next decode pass of a packed Targa file writes the copy
    int16_t packed = 0;               // the Targa file last described is run-length packed
    char name[expand_name_size] = {}; // the output base name handed to the dialog
};

extern targa_expand_record targa_expand;

// The writer of the expanded copy, which the writers set; the reader's decode pass calls it.
extern int16_t (*write_targa_copy)();

void reset_targa_expand();
