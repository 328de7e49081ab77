// Drives and paths: the drive table over host folders, the parsing of DOS paths, their
// resolution name by name inside a drive's folder, the critical-error call for the floppy
// drives without a disk, and the drive and directory functions of int 21h.
#include "platform/dos_internal.h"

#include "platform/memory.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace pc::dos {

namespace {

std::array<drive_state, drive_count> drives;
int current = drive_c;
// Links the host named on its command line (their paths in their real folders): DOS reads
// through them wherever their targets lie.
std::set<std::string> named_links;

constexpr size_t path_text_limit = 128;
constexpr size_t current_directory_limit = 63; // 47h hands out 64 bytes with the NUL
constexpr int first_free_letter = 3;           // D:
constexpr int lowest_last_drive = 5;           // LASTDRIVE=E

// Critical error: AH bits 5-3 ignore, retry and fail allowed, bits 2-1 the disk area (10b: the
// directory), bit 0 a write; DI 0002h "drive not ready"; the answers in AL.
constexpr uint8_t critical_directory_read = 0x3C;
constexpr uint16_t critical_drive_not_ready = 0x0002;
constexpr uint8_t answer_retry = 1;
constexpr uint8_t answer_abort = 2;
constexpr int retry_limit = 3;
constexpr uint16_t floppy_header = 0x0000; // at dos_data_segment

constexpr uint16_t bytes_per_sector = 512;
constexpr uint16_t sectors_per_cluster = 64;

bool separator(char c) {
    return c == '\\' || c == '/';
}

std::string real_folder(const std::string& folder) {
    char* real = realpath(folder.c_str(), nullptr);
    if (!real) return {};
    std::string text = real;
    std::free(real);
    struct stat st;
    if (stat(text.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
    return text;
}

// A drive's volume label: its folder's own name, as much of it as a label holds.
std::string label_of(const std::string& root) {
    std::string label;
    for (char c : root.substr(root.rfind('/') + 1)) {
        fcb_name probe;
        if (label.size() < 11 && parse_name(std::string(1, c), false, probe)) label += probe[0];
    }
    return label;
}

void map_folder(int drive, const std::string& folder) {
    drives[size_t(drive)] = {};
    std::string root = real_folder(folder);
    if (root.empty()) return;
    drives[size_t(drive)] = {drive_kind::folder, root, {}, label_of(root)};
}

// The folder names that lead from a drive's root to a real host folder inside it; false when a
// step is not a folder DOS can see.
bool folders_to(const drive_state& d, const std::string& real, std::vector<fcb_name>& out) {
    out.clear();
    std::string at = d.root;
    std::string rest = real.substr(std::min(real.size(), d.root.size()));
    size_t start = 0;
    while (start < rest.size()) {
        size_t end = rest.find('/', start);
        if (end == std::string::npos) end = rest.size();
        std::string host = rest.substr(start, end - start);
        start = end + 1;
        if (host.empty()) continue;
        dir_entry found;
        if (!entry_of_host(at, d.root, host, found) || !found.directory) return false;
        out.push_back(found.name);
        at = host_join(at, host);
    }
    return true;
}

// "C:\" and the folders, each followed by a backslash ("C:\PICS\CATS\").
std::string drive_text(int drive, std::span<const fcb_name> folders) {
    std::string text{char('A' + drive), ':', '\\'};
    for (const fcb_name& f : folders)
        text.append(name_text(f)).append(1, '\\');
    return text;
}

// Where a host folder is for DOS: the drive whose folder holds it most closely, and the
// folder names inside it.  A folder no drive reaches, one deeper than DOS keeps as a current
// directory, or one whose full DOS path ("C:\PICS\") would be longer than `text_limit`,
// becomes the root of a drive of its own (the first free letter from D:) when `own_drive`
// allows it.  -1: no such folder, or no drive for it.
int place_folder(const std::string& folder, std::vector<fcb_name>& out, size_t text_limit,
                 bool own_drive) {
    std::string real = real_folder(folder);
    if (real.empty()) return -1;
    int best = -1;
    for (int i = 0; i < drive_count; ++i) {
        const drive_state& d = drives[size_t(i)];
        if (d.kind != drive_kind::folder || !inside_root(d.root, real)) continue;
        if (best < 0 || d.root.size() > drives[size_t(best)].root.size()) best = i;
    }
    if (best >= 0 && folders_to(drives[size_t(best)], real, out) &&
        folder_text(out).size() <= current_directory_limit &&
        drive_text(best, out).size() <= text_limit) {
        return best;
    }
    out.clear();
    if (!own_drive) return -1;
    for (int i = first_free_letter; i < drive_count; ++i)
        if (drives[size_t(i)].kind == drive_kind::folder && drives[size_t(i)].root == real)
            return i;
    for (int i = first_free_letter; i < drive_count; ++i) {
        if (drives[size_t(i)].kind != drive_kind::absent) continue;
        map_folder(i, real);
        return i;
    }
    return -1;
}

// The full DOS path ("C:\PICS\CAT.GIF") of the entry `host` in folder `folders` of a drive;
// empty when the folder holds no such entry.
std::string entry_text(int drive, std::span<const fcb_name> folders, const std::string& host) {
    const drive_state& d = drives[size_t(drive)];
    std::string at = d.root;
    dir_entry found;
    for (const fcb_name& f : folders) {
        if (!entry_named(at, d.root, f, found)) return {};
        at = host_join(at, found.host);
    }
    if (!entry_of_host(at, d.root, host, found)) return {};
    return drive_text(drive, folders).append(name_text(found.name));
}

std::string working_folder() {
    char* cwd = getcwd(nullptr, 0);
    if (!cwd) return "/";
    std::string text = cwd;
    std::free(cwd);
    return text;
}

uint8_t ask_critical_error_handler(int drive, bool writing) {
    regs r;
    r.ax = uint16_t((critical_directory_read | (writing ? 1 : 0)) << 8 | drive);
    r.di = critical_drive_not_ready;
    r.bp = dos_data_segment;
    r.si = floppy_header;
    int86(0x24, r);
    return r.al();
}

int last_drive_count() {
    int count = lowest_last_drive;
    for (int i = 0; i < drive_count; ++i)
        if (drives[size_t(i)].kind != drive_kind::absent) count = std::max(count, i + 1);
    return count;
}

// A drive number as 36h, 44h and 47h take it: 0 the current drive, 1 A:; -1 when there is no
// such drive.
int drive_of_number(uint8_t number) {
    int drive = number == 0 ? current : number - 1;
    if (drive >= drive_count || drives[size_t(drive)].kind == drive_kind::absent) return -1;
    return drive;
}

// The block device header of the floppy drives, which the critical-error handler receives.
void write_floppy_header() {
    uint32_t at = linear(dos_data_segment, floppy_header);
    fill_block(at, 0, 18);
    poke32(at, 0xFFFFFFFF); // no next driver
    poke16(at + 4, 0x0800); // block device, removable media
    poke8(at + 10, 2);      // two units
}

} // namespace

void reset_drives(const machine_setup& setup) {
    drives = {};
    named_links.clear();
    drives[0].kind = drive_kind::not_ready;
    drives[1].kind = drive_kind::not_ready;
    std::string start = setup.current_folder.empty() ? working_folder() : setup.current_folder;
    map_folder(drive_c, start);
    if (drives[drive_c].kind == drive_kind::absent) map_folder(drive_c, "/");
    for (const drive_mapping& m : setup.drives) {
        int letter = (m.letter & ~0x20) - 'A';
        if (letter >= 0 && letter < drive_count) map_folder(letter, m.folder);
    }
    write_floppy_header();
    current = drive_c;
    std::vector<fcb_name> folders;
    int at = place_folder(start, folders, SIZE_MAX, true);
    if (at >= 0) {
        current = at;
        drives[size_t(at)].current = folders;
    }
}

drive_state& drive_at(int drive) {
    return drives[size_t(drive)];
}

int current_drive() {
    return current;
}

bool named_link(const std::string& host_path) {
    return named_links.contains(host_path);
}

std::string dos_path_of_file(const std::string& host_file) {
    size_t slash = host_file.rfind('/');
    std::string folder = slash == std::string::npos ? "." : host_file.substr(0, slash + 1);
    std::vector<fcb_name> folders;
    int drive = place_folder(folder, folders, SIZE_MAX, false);
    return drive < 0 ? std::string{} : entry_text(drive, folders, host_file.substr(slash + 1));
}

std::string dos_path_for_host(const std::string& host_path, size_t limit) {
    std::error_code failure;
    std::filesystem::path given = std::filesystem::absolute(host_path, failure);
    if (failure) return {};
    std::string full;
    std::vector<fcb_name> folders;
    if (std::filesystem::is_directory(given, failure)) {
        int drive = place_folder(given.string(), folders, limit, true);
        if (drive < 0) return {};
        full = drive_text(drive, folders);
    } else {
        // A file under the name given: a link stays itself, in the folder that holds it.
        std::string host = given.filename().string();
        std::string folder = real_folder(given.parent_path().string());
        if (folder.empty() || host.empty()) return {};
        if (std::filesystem::is_symlink(given, failure))
            named_links.insert(host_join(folder, host));
        int drive = place_folder(folder, folders, SIZE_MAX, true);
        if (drive < 0) return {};
        full = entry_text(drive, folders, host);
        // Too long for the program: the file's folder on a drive of its own.
        if (full.size() > limit && !folders.empty()) {
            drive = place_folder(folder, folders, 0, true);
            if (drive < 0) return {};
            full = entry_text(drive, folders, host);
        }
    }
    if (full.empty()) return {};
    std::string here = drive_text(current, drives[size_t(current)].current);
    if (full.size() > here.size() && full.starts_with(here)) return full.substr(here.size());
    return full;
}

std::string folder_text(std::span<const fcb_name> folders) {
    std::string text;
    for (const fcb_name& f : folders) {
        if (!text.empty()) text += '\\';
        text += name_text(f);
    }
    return text;
}

uint16_t parse_path(std::string_view text, bool wildcards, dos_path& out) {
    out = {};
    out.drive = current;
    if (text.size() >= 2 && text[1] == ':') {
        int letter = (text[0] & ~0x20) - 'A';
        if (letter < 0 || letter >= drive_count) return error_invalid_drive;
        out.drive = letter;
        text.remove_prefix(2);
    }
    if (drives[size_t(out.drive)].kind == drive_kind::absent) return error_invalid_drive;
    if (!text.empty() && separator(text[0])) {
        text.remove_prefix(1);
    } else {
        out.folders = drives[size_t(out.drive)].current;
    }
    bool ends_at_folder = true;
    while (!text.empty()) {
        size_t end = std::find_if(text.begin(), text.end(), separator) - text.begin();
        std::string_view part = text.substr(0, end);
        bool last = end >= text.size();
        text.remove_prefix(last ? text.size() : end + 1);
        if (part.empty()) return error_path_not_found; // two separators in a row
        ends_at_folder = part == "." || part == "..";
        if (part == ".") continue;
        if (part == "..") {
            if (!out.folders.empty()) out.folders.pop_back();
            continue;
        }
        fcb_name name;
        if (!parse_name(part, wildcards && last, name)) return error_path_not_found;
        out.folders.push_back(name);
        if (!last && text.empty()) ends_at_folder = true; // a trailing separator
    }
    if (!ends_at_folder) {
        out.name = out.folders.back();
        out.folders.pop_back();
        out.has_name = true;
    }
    return 0;
}

uint16_t read_path(uint16_t segment, uint16_t offset, bool wildcards, dos_path& out) {
    std::string text;
    for (size_t i = 0; i < path_text_limit; ++i) {
        uint8_t c = peek8(linear(segment, uint16_t(offset + i)));
        if (c == 0) return parse_path(text, wildcards, out);
        text += char(c);
    }
    return error_path_not_found;
}

uint16_t reach_drive(int drive, bool writing) {
    const drive_state& d = drives[size_t(drive)];
    if (d.kind == drive_kind::absent) return error_invalid_drive;
    if (d.kind == drive_kind::folder) return 0;
    for (int retries = 0;; ++retries) {
        uint8_t answer = ask_critical_error_handler(drive, writing);
        if (answer == answer_abort) end_process(0);
        if (answer != answer_retry || retries == retry_limit) return error_not_ready;
    }
}

uint16_t locate(const dos_path& path, bool writing, located& out) {
    out = {};
    if (uint16_t error = reach_drive(path.drive, writing)) return error;
    const drive_state& d = drives[size_t(path.drive)];
    out.folder = d.root;
    dir_entry found;
    for (const fcb_name& f : path.folders) {
        if (!entry_named(out.folder, d.root, f, found) || !found.directory) {
            return error_path_not_found;
        }
        out.folder = host_join(out.folder, found.host);
    }
    if (!path.has_name) return 0;
    // A name without wildcards has one entry at most: it is all a search for it finds.
    if (std::find(path.name.begin(), path.name.end(), '?') != path.name.end()) {
        out.entries = list_folder(out.folder, d.root);
        out.index = find_entry(*out.entries, path.name);
    } else if (entry_named(out.folder, d.root, path.name, found)) {
        out.entries = std::make_shared<const std::vector<dir_entry>>(1, std::move(found));
        out.index = 0;
    }
    return 0;
}

uint16_t locate_name(uint16_t segment, uint16_t offset, bool writing, dos_path& path,
                     located& out) {
    if (uint16_t error = read_path(segment, offset, false, path)) return error;
    if (!path.has_name) return error_path_not_found;
    return locate(path, writing, out);
}

std::string host_path_for_dos(std::string_view text, bool& folder) {
    folder = false;
    dos_path path;
    located at;
    if (parse_path(text, false, path) != 0 ||
        drives[size_t(path.drive)].kind != drive_kind::folder || locate(path, false, at) != 0)
        return {};
    if (!path.has_name) {
        folder = true;
        return at.folder;
    }
    if (at.index < 0) return {};
    folder = at.entry().directory;
    return at.host_path();
}

// 0Eh: select drive DL (0 = A); AL = the number of drive letters.
void select_disk(regs& r) {
    if (r.dl() < drive_count && drives[r.dl()].kind != drive_kind::absent) current = r.dl();
    r.set_al(uint8_t(last_drive_count()));
}

// 19h: AL = the current drive (0 = A).
void current_disk(regs& r) {
    r.set_al(uint8_t(current));
}

// 36h: free space of drive DL (0 = current): AX sectors per cluster, BX free clusters, CX bytes
// per sector, DX clusters; AX = FFFFh for a drive that cannot answer.
void free_space(regs& r) {
    int drive = drive_of_number(r.dl());
    struct statvfs fs;
    if (drive < 0 || reach_drive(drive, false) != 0 ||
        statvfs(drives[size_t(drive)].root.c_str(), &fs) != 0) {
        r.ax = 0xFFFF;
        return;
    }
    uint64_t cluster = uint64_t(bytes_per_sector) * sectors_per_cluster;
    uint64_t total = std::min<uint64_t>(uint64_t(fs.f_blocks) * fs.f_frsize / cluster, 0xFFFF);
    uint64_t available = std::min<uint64_t>(uint64_t(fs.f_bavail) * fs.f_frsize / cluster, total);
    r.ax = sectors_per_cluster;
    r.bx = uint16_t(available);
    r.cx = bytes_per_sector;
    r.dx = uint16_t(total);
}

// 39h: create the folder DS:DX.
void make_directory(regs& r) {
    dos_path path;
    located at;
    if (uint16_t error = locate_name(r.ds, r.dx, true, path, at)) return fail(r, error);
    if (at.index >= 0 || device_named(path.name) != device::none) {
        return fail(r, error_access_denied);
    }
    if (mkdir(host_join(at.folder, host_spelling(path.name)).c_str(), 0777) != 0) {
        fail(r, host_error(errno));
    }
}

// 3Ah: remove the empty folder DS:DX; not the current directory of its drive.
void remove_directory(regs& r) {
    dos_path path;
    located at;
    if (uint16_t error = locate_name(r.ds, r.dx, true, path, at)) return fail(r, error);
    if (at.index < 0 || !at.entry().directory) return fail(r, error_path_not_found);
    std::vector<fcb_name> folder = path.folders;
    folder.push_back(path.name);
    if (drives[size_t(path.drive)].current == folder) return fail(r, error_current_directory);
    if (rmdir(at.host_path().c_str()) != 0) fail(r, error_access_denied);
}

// 3Bh: make DS:DX the current directory of its drive.
void change_directory(regs& r) {
    dos_path path;
    if (uint16_t error = read_path(r.ds, r.dx, false, path)) return fail(r, error);
    if (path.has_name) {
        path.folders.push_back(path.name);
        path.has_name = false;
    }
    located at;
    if (uint16_t error = locate(path, false, at)) return fail(r, error);
    if (folder_text(path.folders).size() > current_directory_limit) {
        return fail(r, error_path_not_found);
    }
    drives[size_t(path.drive)].current = path.folders;
}

// 47h: the current directory of drive DL (0 = current) at DS:SI, without drive and leading
// backslash; AX = 0100h.
void current_directory(regs& r) {
    int drive = drive_of_number(r.dl());
    if (drive < 0) return fail(r, error_invalid_drive);
    if (uint16_t error = reach_drive(drive, false)) return fail(r, error);
    std::string text = folder_text(drives[size_t(drive)].current);
    write_block(linear(r.ds, r.si), text.c_str(), text.size() + 1);
    r.ax = 0x0100;
}

} // namespace pc::dos
