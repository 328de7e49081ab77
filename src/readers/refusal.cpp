/*
 * Turns a reader's failure into a readable reason and a note kept for the whole run. refuse and
 * refuse_not_valid format through refuse_with, which overwrites the shared `reason` and adds it,
 * behind the host file's name, to `notes` unless an equal line is there. refuse_not_valid first
 * matches the file's opening bytes against a signature table, and a hit on a foreign format
 * replaces the caller's text.
 */
#include "readers/refusal.h"

#include "platform/dos.h"
#include "readers/input.h"
#include "shell/format.h"
#include "shell/messages.h"
#include "shell/work.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

char reason[160];
std::vector<std::string> notes;

// The signatures at the start of picture files, and an extension whose reader reads the format
// (none for the formats no reader knows).
struct signature {
    std::string_view bytes;
    size_t at; // where they stand in the file
    const char* format;
    const char* ext;
};

using namespace std::string_view_literals;

// The sv suffix counts the zero bytes inside a signature, where a plain C string would end:
// "II*\0" is compared over four bytes.
constexpr signature signatures[] = {
    {"\x89PNG\r\n\x1a\n"sv, 0, "PNG", nullptr},
    {"\xFF\xD8\xFF"sv, 0, "JPEG", nullptr},
    {"WEBP"sv, 8, "WebP", nullptr},
    {"\0\0\0\x0CjP  "sv, 0, "JPEG 2000", nullptr},
    {"ftypavif"sv, 4, "AVIF", nullptr},
    {"ftypheic"sv, 4, "HEIF", nullptr},
    {"8BPS"sv, 0, "Photoshop", nullptr},
    {"gimp xcf"sv, 0, "GIMP XCF", nullptr},
    {"%PDF"sv, 0, "PDF", nullptr},
    {"qoif"sv, 0, "QOI", nullptr},
    {"GIF8"sv, 0, "GIF", "GIF"},
    {"BM"sv, 0, "BMP", "BMP"},
    {"II*\0"sv, 0, "TIFF", "TIF"},
    {"MM\0*"sv, 0, "TIFF", "TIF"},
    {"FORM"sv, 0, "IFF", "LBM"},
    {"RIX3"sv, 0, "ColoRIX", "SCI"},
};

// The signature the open file starts with; nullptr for none.
const signature* signature_of_file() {
    // Sixteen bytes reach past the furthest entry: WebP's four bytes at offset 8 end at 12.
    char start[16] = {};
    if (seek_direct(0, 0) < 0) return nullptr;
    int32_t got = read_direct(start, sizeof start);
    // The lengths are compared as signed numbers, so a negative count matches nothing.
    for (const signature& s : signatures)
        if (got >= int32_t(s.at + s.bytes.size()) &&
            std::memcmp(start + s.at, s.bytes.data(), s.bytes.size()) == 0)
            return &s;
    return nullptr;
}

int16_t refuse_with(int16_t code, const char* format, std::va_list values) {
    // A longer text is cut to 159 characters; the values must not point into `reason`, which is
    // being overwritten.
    std::vsnprintf(reason, sizeof reason, format, values);
    std::string file = pc::dos::host_name_of_handle(picture_file);
    std::string note = (file.empty() ? std::string("(no host file)") : file) + ": " + reason;
    if (std::find(notes.begin(), notes.end(), note) == notes.end()) notes.push_back(note);
    return code;
}

} // namespace

int16_t refuse(int16_t code, const char* format, ...) {
    std::va_list values;
    va_start(values, format);
    refuse_with(code, format, values);
    va_end(values);
    return code;
}

int16_t refuse_not_valid(const char* format, ...) {
    const signature* found = signature_of_file();
    const char* own = format_exts[size_t(format_index)];
    if (found && !found->ext)
        return refuse(result_not_valid, "a %s file, not a format ZELK reads", found->format);
    // Two letters decide: a GIF signature under an extension entry starting with "PI" names .GIF,
    // under one starting with "GI" the caller's text stands.
    if (found && std::strncmp(found->ext, own, 2) != 0)
        return refuse(result_not_valid, "a %s file: ZELK reads it under the extension .%s",
                      found->format, found->ext);
    std::va_list values;
    va_start(values, format);
    refuse_with(result_not_valid, format, values);
    va_end(values);
    return result_not_valid;
}

const char* refusal_reason() {
    return reason;
}

// Leaves `notes` alone, so earlier files keep their lines.
void forget_refusal() {
    reason[0] = 0;
}

std::vector<std::string> refusal_notes() {
    return notes;
}

void reset_refusals() {
    forget_refusal();
    notes.clear();
}
