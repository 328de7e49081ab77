/*
 * Takes typed DOS paths apart and resolves directories. split_path and ext_of work on the text
 * alone, while full_directory has DOS change to the directory, reads the place back with
 * current_place and returns with go_back.
 */
#include "shell/paths.h"

#include "shell/dos_calls.h"
#include "shell/messages.h"

#include <cstring>

namespace {

void copy_cut(char* out, const char* text, size_t n) {
    if (n >= path_text_size) n = path_text_size - 1;
    std::memcpy(out, text, n);
    out[n] = 0;
}

void append_cut(char* out, const char* text) {
    size_t have = std::strlen(out);
    size_t n = std::strlen(text);
    // `have` is at most 127, so this cannot wrap: after 100 characters, 27 more fit.
    if (have + n >= path_text_size) n = path_text_size - 1 - have;
    std::memcpy(out + have, text, n);
    out[have + n] = 0;
}

} // namespace

path_parts split_path(const char* typed) {
    path_parts out{};
    const char* cut = std::strrchr(typed, '\\');
    bool colon_only = false;
    if (!cut) {
        cut = std::strrchr(typed, ':');
        colon_only = cut != nullptr;
    }
    if (cut) {
        copy_cut(out.directory, typed, size_t(cut - typed) + 1);
        // "B:CAT.GIF" becomes "B:\" and "CAT.GIF", so it means the root, not the drive's current
        // directory.
        if (colon_only) append_cut(out.directory, "\\");
        copy_cut(out.pattern, cut + 1, std::strlen(cut + 1));
    } else {
        copy_cut(out.pattern, typed, std::strlen(typed));
    }
    if (out.pattern[0] == 0) copy_cut(out.pattern, "*.*", 3);
    copy_cut(out.path, out.directory, std::strlen(out.directory));
    append_cut(out.path, out.pattern);
    return out;
}

const char* ext_of(const char* path) {
    // The dot counts only in the last name of the path, not in a directory before it.
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == ':') name = p + 1;
    const char* dot = std::strrchr(name, '.');
    // "A.JPEG" gives nullptr, but "A." gives an empty text, so callers must tell the two apart.
    if (!dot || std::strlen(dot + 1) > 3) return nullptr;
    return dot + 1;
}

dos_place current_place() {
    dos_place p{};
    p.drive = current_drive();
    char text[64];
    current_directory(0, text);
    // DOS gives the directory without its leading backslash, hence the one byte more in the field
    // than in `text`.
    join_strings(p.directory, {"\\", text});
    return p;
}

void go_back(const dos_place& p) {
    // The drive comes first, because a directory without a drive letter applies to the current
    // drive.
    select_drive(p.drive);
    change_directory(p.directory);
}

bool full_directory(const char* path, char* out) {
    char directory[96];
    copy_text(directory, sizeof directory, path);
    size_t n = std::strlen(directory);
    // "D:\PICS\" loses its last backslash for the directory change; "\" and "D:\" keep theirs,
    // since they name a root.
    if (n > 1 && directory[n - 1] == '\\' && directory[n - 2] != ':') directory[n - 1] = 0;
    dos_place before = current_place();
    const char* rest = directory;
    bool ok = true;
    dos_place drive_before = before;
    if (directory[0] && directory[1] == ':') {
        uint8_t drive = uint8_t((directory[0] | 0x20) - 'a');
        select_drive(drive);
        // Reading the drive back shows whether the selection took effect.
        ok = current_drive() == drive;
        drive_before = current_place();
        rest = directory + 2;
    }
    // A bare "D:" leaves nothing to change to and resolves to that drive's current directory.
    if (ok && rest[0]) ok = change_directory(rest);
    if (ok) {
        dos_place there = current_place();
        char drive[3] = {char('A' + there.drive), ':', 0};
        join_strings(out, {drive, there.directory});
    }
    // Each drive has its own current directory, so the named drive gets its directory back before
    // the first drive is selected again.
    go_back(drive_before);
    go_back(before);
    return ok;
}
