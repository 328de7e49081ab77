// The command interpreter that COMSPEC names (C:\COMMAND.COM): a stand-in that runs one
// command line, "/C COPY source [destination] [/A /B /V /Y] [> NUL]", with host file calls.
// Names are DOS names taken as they stand and resolved through the drives; nothing of the
// command line ever reaches a host shell.
#include "platform/dos_internal.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pc::dos {

namespace {

constexpr uint8_t command_done = 0;
constexpr uint8_t command_failed = 1;
// Both copy loops move at most this much per read: 0x8000 is 32768 bytes.
constexpr size_t copy_chunk = 0x8000;

char upper(char c) {
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

// Folds only ASCII a to z, and the sizes must match first, so one index serves both strings.
bool same_letters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (upper(a[i]) != upper(b[i])) return false;
    return true;
}

// Blank or empty text gives an empty view. The result points into the caller's characters and must
// not outlive them.
std::string_view trimmed(std::string_view text) {
    size_t start = text.find_first_not_of(" \t");
    if (start == std::string_view::npos) return {};
    size_t end = text.find_last_not_of(" \t");
    return text.substr(start, end - start + 1);
}

std::vector<std::string_view> words_of(std::string_view text) {
    std::vector<std::string_view> words;
    size_t at = 0;
    while ((at = text.find_first_not_of(" \t", at)) != std::string_view::npos) {
        // The last word has no blank after it, so find_first_of gives npos and min turns that into
        // the text's end: in "COPY A.TXT" the second word runs from 5 to 10.
        size_t end = std::min(text.find_first_of(" \t", at), text.size());
        words.push_back(text.substr(at, end - at));
        at = end;
    }
    return words;
}

uint8_t bad_command() {
    console_text("Bad command or file name\r\n");
    return command_failed;
}

// What the command prints goes to the console unless it was sent to NUL.
struct command_output {
    bool shown = true;
    void say(std::string_view text) const {
        if (shown) console_text(text);
    }
    // Returns the exit code as well, so a caller can report and leave in one statement.
    uint8_t failed(std::string_view text) const {
        say(text);
        say("\r\n        0 file(s) copied\r\n");
        return command_failed;
    }
};

bool copy_bytes(int from, int to) {
    std::vector<char> chunk(copy_chunk);
    for (;;) {
        ssize_t n = read(from, chunk.data(), chunk.size());
        if (n < 0) return false;
        if (n == 0) return true;
        // A write may take fewer bytes than asked: if 20000 of 32768 go out, the next turn offers
        // the remaining 12768 from there. A write of 0 counts as failure, otherwise this loop
        // could spin for ever.
        for (ssize_t done = 0; done < n;) {
            ssize_t written = write(to, chunk.data() + done, size_t(n - done));
            if (written <= 0) return false;
            done += written;
        }
    }
}

void show_bytes(int from) {
    std::vector<char> chunk(copy_chunk);
    ssize_t n = 0;
    while ((n = read(from, chunk.data(), chunk.size())) > 0)
        console_text(std::string_view(chunk.data(), size_t(n)));
}

// COPY source [destination]: one file; a destination that is a folder (or none: the current
// directory) takes the source's name.
uint8_t copy_command(std::span<const std::string_view> names, const command_output& out) {
    if (names.empty()) return out.failed("Required parameter missing");
    if (names.size() > 2) return out.failed("Too many parameters");
    for (std::string_view name : names)
        if (name.find('+') != std::string_view::npos) return bad_command();

    dos_path source;
    located from;
    // The order matters: locate needs a parsed path, and entry() is read only once index is known
    // not to be negative.
    if (parse_path(names[0], false, source) != 0 || !source.has_name ||
        locate(source, false, from) != 0 || from.index < 0 || from.entry().directory) {
        return out.failed("File not found - " + std::string(names[0]));
    }

    dos_path target;
    located to;
    if (parse_path(names.size() == 2 ? names[1] : "", false, target) != 0 ||
        locate(target, true, to) != 0) {
        return out.failed("Invalid directory");
    }
    // With SUB an existing folder, COPY A.TXT SUB moves SUB into the folders and the block below
    // fills in A.TXT. The second locate is needed because `to` still describes SUB.
    if (target.has_name && to.index >= 0 && to.entry().directory) {
        target.folders.push_back(target.name);
        target.has_name = false;
    }
    if (!target.has_name) {
        target.name = source.name;
        target.has_name = true;
        if (locate(target, true, to) != 0) return out.failed("Invalid directory");
    }

    // O_NONBLOCK keeps the open from hanging on a FIFO. The type is then checked on the
    // descriptor, so it holds for the very file that will be read.
    int in = open(from.host_path().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    struct stat source_stat;
    if (in < 0 || fstat(in, &source_stat) != 0 || !S_ISREG(source_stat.st_mode)) {
        if (in >= 0) close(in);
        return out.failed("File not found - " + std::string(names[0]));
    }
    // Tested after the name is settled and before anything is created, so a device name does not
    // become a host file. Only CON gets the bytes.
    if (device unit = device_named(target.name); unit != device::none) {
        if (unit == device::con) show_bytes(in);
        close(in);
        out.say("        1 file(s) copied\r\n");
        return command_done;
    }
    struct stat target_stat;
    // Device and inode together identify a host file, so two different names for the same file are
    // caught too.
    if (to.index >= 0 && stat(to.host_path().c_str(), &target_stat) == 0 &&
        target_stat.st_dev == source_stat.st_dev && target_stat.st_ino == source_stat.st_ino) {
        close(in);
        return out.failed("File cannot be copied onto itself");
    }
    // The copy goes to a temporary beside the target, which keeps its old bytes until the copy
    // is complete.
    uint16_t error = 0;
    replacement copy;
    if (!create_host_file(to, target.name, 0, copy, error)) {
        close(in);
        return out.failed("File creation error");
    }
    bool copied = copy_bytes(in, copy.fd);
    if (copied) {
        // Gives the copy the source's modification time and leaves its access time alone. It comes
        // after the last write, which would set the time anew.
        timespec times[2] = {{0, UTIME_OMIT}, source_stat.st_mtim};
        futimens(copy.fd, times);
    }
    close(in);
    // finish_replacement runs after a failed copy as well, so the flag has to be set before the
    // call.
    copy.failed = !copied;
    if (!finish_replacement(copy)) return out.failed("Insufficient disk space");
    out.say("        1 file(s) copied\r\n");
    return command_done;
}

} // namespace

// Both names are compared in the form parse_name produces, and only the root of C: matches.
bool is_command_interpreter(const dos_path& program) {
    fcb_name command;
    parse_name("COMMAND.COM", false, command);
    return program.drive == drive_c && program.folders.empty() && program.has_name &&
           program.name == command;
}

// For " /C COPY A.TXT B.TXT > NUL", trimming and dropping "/C" leave the COPY part, which is split
// at the first '>': the left side becomes words, the right side must be NUL or CON.
uint8_t run_command_interpreter(std::string_view tail) {
    std::string_view line = trimmed(tail);
    if (line.size() < 2 || line[0] != switch_character || upper(line[1]) != 'C') {
        return bad_command();
    }
    line.remove_prefix(2);

    command_output out;
    size_t redirect = line.find('>');
    std::string_view command = line.substr(0, redirect);
    if (redirect != std::string_view::npos) {
        std::string_view target = line.substr(redirect + 1);
        // ">>" is treated like ">", since neither accepted target keeps anything to append to.
        if (!target.empty() && target[0] == '>') target.remove_prefix(1);
        target = trimmed(target);
        if (same_letters(target, "NUL")) {
            out.shown = false;
        } else if (!same_letters(target, "CON")) {
            return bad_command();
        }
    }
    // Only the part before '>' needs this test: a '|' after it already makes the target differ
    // from NUL and CON.
    if (command.find_first_of("<|") != std::string_view::npos) return bad_command();

    std::vector<std::string_view> words = words_of(command);
    if (words.empty() || !same_letters(words[0], "COPY")) return bad_command();
    std::vector<std::string_view> names;
    for (size_t i = 1; i < words.size(); ++i) {
        std::string_view w = words[i];
        if (w[0] != switch_character) {
            names.push_back(w);
            continue;
        }
        // Accepted switches have no effect and may stand anywhere among the names. Joined ones
        // such as "/Y/B" are refused by the length test.
        if (w.size() != 2 || std::string_view("ABVY").find(upper(w[1])) == std::string_view::npos) {
            return out.failed("Invalid switch - " + std::string(w));
        }
    }
    return copy_command(names, out);
}

} // namespace pc::dos
