// Running the built configurator in a scratch folder that holds a stand-in for the viewer's
// executable: filler bytes with a mode table somewhere inside.
#pragma once

#include "../support/temporary_folder.h"
#include "display/mode_table.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct czelk_result {
    int status = -1;
    std::string out; // what it printed
};

// Runs czelk with the arguments in the folder, as its current directory.
czelk_result run_czelk(const std::filesystem::path& folder, const std::vector<std::string>& args);

std::vector<uint8_t> read_bytes(const std::filesystem::path& file);
void write_bytes(const std::filesystem::path& file, const std::vector<uint8_t>& bytes);
void write_text(const std::filesystem::path& file, const std::string& text);

// The marker's 16 bytes, taken from the shipped table.
std::vector<uint8_t> marker_bytes();

// A stand-in executable: `before` bytes of filler, which has many "M"s and a cut-off copy of the
// marker in it, the 16-byte marker, `table` bytes of an old table (0xA5 each, so a test sees what
// was rewritten), then `after` bytes of filler.
struct viewer_image {
    std::vector<uint8_t> bytes;
    size_t offset = 0; // of the marker
};
viewer_image make_viewer(size_t before, size_t after,
                         size_t table = sizeof(mode_block_record) - 16);

// The table at the offset of a file's bytes.
mode_block_record block_at(const std::vector<uint8_t>& bytes, size_t offset);

// A configuration file in DOS form: the lines joined by carriage return and line feed.
std::string dos_lines(const std::vector<std::string>& lines);
