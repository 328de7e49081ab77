// Handles: the system file table of open files and devices, the process's 20-entry handle
// table in its PSP (PSP:18h, one byte per handle: the file table entry or FFh), and the file
// functions of int 21h over host files.
#include "platform/dos_internal.h"

#include "platform/memory.h"
#include "platform/replace_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace pc::dos {

namespace {

enum class file_kind : uint8_t { closed, host_file, device };

struct file_record {
    file_kind kind = file_kind::closed;
    device unit = device::none;
    int fd = -1;
    uint8_t users = 0;  // handles that refer to it
    uint8_t access = 0; // 0 read, 1 write, 2 both
    uint8_t drive = 0;
    bool written = false;
    uint32_t position = 0;
    std::optional<time_t> stamp; // set by 57h: the date and time the file keeps when closed
    // The bytes DOS read ahead of the program, in the entry's sector buffer: `ahead_size` bytes
    // of the file from `ahead_at` on, and all of the rest of it when `ahead_to_end`.
    uint32_t ahead_at = 0;
    uint32_t ahead_size = 0;
    bool ahead_to_end = false;
    // A file 3Ch made: its bytes go to a temporary that takes the name `name` in `folder` when
    // the file is closed after writes that all succeeded.  Until then the name keeps what it
    // held; 41h of the name calls the new file off.
    bool replacing = false;
    pc::replacement pending;
    std::string folder;
    fcb_name name{};
};

// A read from the host takes at least this much, as DOS fills its buffers a cluster at a time.
constexpr size_t read_ahead_size = 16384;

constexpr size_t file_table_size = 40; // FILES=40
constexpr uint16_t handle_count = 20;
constexpr uint8_t no_file = 0xFF;
constexpr uint16_t psp_handle_table = 0x18;
constexpr uint8_t access_read = 0;
constexpr uint8_t access_write = 1;
constexpr uint8_t access_both = 2;
constexpr uint32_t largest_position = 0x7FFFFFFF;

// The standard handles: 0-2 CON, 3 AUX, 4 PRN.
constexpr size_t con_entry = 0;
constexpr size_t aux_entry = 1;
constexpr size_t prn_entry = 2;

std::array<file_record, file_table_size> files;

// The sector buffers, one an entry of the file table: their storage stays from file to file and
// from machine to machine, as DOS keeps its buffers, and only grows for a read larger than any
// before it.  What a buffer holds is its file record's.
struct sector_buffer {
    std::unique_ptr<uint8_t[]> bytes;
    size_t capacity = 0;

    uint8_t* room(size_t size) {
        if (size > capacity) {
            bytes = std::make_unique_for_overwrite<uint8_t[]>(size);
            capacity = size;
        }
        return bytes.get();
    }
};

std::array<sector_buffer, file_table_size> sector_buffers;

// 44h/00h device information: bit 7 a device; devices: bit 0 console input, 1 console output,
// 2 NUL, 4 int 29h output, 6 not at end of input; files: bits 0-5 the drive, bit 6 not written.
struct device_row {
    device unit;
    uint16_t information;
};
constexpr std::array<device_row, 4> device_information{{
    {device::con, 0x80D3},
    {device::nul, 0x8084},
    {device::aux, 0x80C0},
    {device::prn, 0xA8C0},
}};

uint32_t handle_slot(uint16_t handle) {
    return linear(psp_segment, uint16_t(psp_handle_table + handle));
}

file_record* file_of(uint16_t handle) {
    if (handle >= handle_count) return nullptr;
    uint8_t entry = peek8(handle_slot(handle));
    if (entry >= file_table_size || files[entry].kind == file_kind::closed) return nullptr;
    return &files[entry];
}

int free_handle() {
    for (uint16_t h = 0; h < handle_count; ++h)
        if (peek8(handle_slot(h)) == no_file) return h;
    return -1;
}

int free_entry() {
    for (size_t i = 0; i < file_table_size; ++i)
        if (files[i].kind == file_kind::closed) return int(i);
    return -1;
}

// Gives an open file the lowest free handle: AX, or error 4 (the host descriptor is closed).
void hand_out(regs& r, const file_record& file) {
    int handle = free_handle();
    int entry = free_entry();
    if (handle < 0 || entry < 0) {
        if (file.fd >= 0) close(file.fd);
        return fail(r, error_too_many_open_files);
    }
    files[size_t(entry)] = file;
    files[size_t(entry)].users = 1;
    poke8(handle_slot(uint16_t(handle)), uint8_t(entry));
    r.ax = uint16_t(handle);
}

file_record device_record(device unit, uint8_t access) {
    file_record file;
    file.kind = file_kind::device;
    file.unit = unit;
    file.access = access;
    return file;
}

void open_device(regs& r, device unit, uint8_t access) {
    hand_out(r, device_record(unit, access));
}

file_record host_file_record(int fd, uint8_t access, int drive) {
    file_record file;
    file.kind = file_kind::host_file;
    file.fd = fd;
    file.access = access;
    file.drive = uint8_t(drive);
    return file;
}

void hand_out_host_file(regs& r, int fd, uint8_t access, int drive) {
    hand_out(r, host_file_record(fd, access, drive));
}

// Opens a host file, never waiting on what is not a regular file.
int open_regular(const std::string& path, int flags) {
    int fd = open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        errno = EACCES;
        return -1;
    }
    return fd;
}

// Drops a handle's hold on its file; the last one closes it, and a file 3Ch made then takes its
// name: false when it could not (the name keeps what it held).
bool release(file_record& file) {
    if (--file.users > 0) return true;
    bool done = true;
    if (file.kind == file_kind::host_file) {
        if (file.stamp) {
            timespec times[2] = {{0, UTIME_OMIT}, {*file.stamp, 0}};
            futimens(file.fd, times);
        }
        if (file.replacing) {
            done = pc::finish_replacement(file.pending);
            forget_read_ahead(); // the name now holds other bytes
        } else {
            close(file.fd);
        }
    }
    file = {};
    return done;
}

bool free_handle_slot(uint16_t handle) {
    file_record* file = file_of(handle);
    poke8(handle_slot(handle), no_file);
    return file ? release(*file) : true;
}

uint16_t device_info(const file_record& file) {
    if (file.kind == file_kind::host_file) return uint16_t(file.drive | (file.written ? 0 : 0x40));
    for (const device_row& row : device_information)
        if (row.unit == file.unit) return row.information;
    return 0x8080;
}

// Host file names for a hidden mark set or cleared.
std::string with_hidden_mark(const dir_entry& entry, bool hidden) {
    if (entry.hidden == hidden) return entry.host;
    return hidden ? "." + entry.host : entry.host.substr(1);
}

bool rename_keeping(const std::string& from, const std::string& to) {
    return renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
}

// read_path and locate for a file call's name: a drive file of the program is found in its own
// host folder.
uint16_t locate_file(const regs& r, bool writing, dos_path& path, located& at) {
    if (uint16_t error = read_path(r.ds, r.dx, false, path)) return error;
    if (!path.has_name) return error_path_not_found;
    bool found = false;
    uint16_t error = locate_drive_file(path, writing, at, found);
    return found ? error : locate(path, writing, at);
}

// Drops the bytes read ahead of one file.
void forget_ahead(file_record& file) {
    file.ahead_at = 0;
    file.ahead_size = 0;
    file.ahead_to_end = false;
}

// Whether the bytes read ahead hold the next `count` bytes of the file at its pointer.
bool holds(const file_record& file, size_t count) {
    uint32_t at = file.position;
    if (at < file.ahead_at) return false;
    size_t into = at - file.ahead_at;
    return file.ahead_to_end ? true : into + count <= file.ahead_size;
}

// The next `count` bytes of the file at its pointer (fewer at its end), from the bytes read
// ahead, which are filled from the host when they do not hold them; false when the host fails.
bool read_ahead(file_record& file, size_t count, std::span<const uint8_t>& out) {
    sector_buffer& buffer = sector_buffers[size_t(&file - files.data())];
    uint32_t at = file.position;
    if (!holds(file, count)) {
        size_t size = std::max(count, read_ahead_size);
        ssize_t n = pread(file.fd, buffer.room(size), size, off_t(at));
        if (n < 0) {
            forget_read_ahead();
            return false;
        }
        file.ahead_to_end = size_t(n) < size;
        file.ahead_size = uint32_t(n);
        file.ahead_at = at;
    }
    size_t into = std::min<size_t>(at - file.ahead_at, file.ahead_size);
    out = std::span<const uint8_t>(buffer.bytes.get() + into,
                                   std::min<size_t>(count, file.ahead_size - into));
    return true;
}

} // namespace

void forget_read_ahead() {
    for (file_record& file : files)
        forget_ahead(file);
}

void reset_files() {
    for (file_record& file : files) {
        if (file.replacing)
            pc::abandon_replacement(file.pending);
        else if (file.kind == file_kind::host_file)
            close(file.fd);
    }
    files = {};
    files[con_entry] = device_record(device::con, access_both);
    files[con_entry].users = 3;
    files[aux_entry] = device_record(device::aux, access_both);
    files[aux_entry].users = 1;
    files[prn_entry] = device_record(device::prn, access_write);
    files[prn_entry].users = 1;
    fill_block(handle_slot(0), no_file, handle_count);
    poke8(handle_slot(0), con_entry);
    poke8(handle_slot(1), con_entry);
    poke8(handle_slot(2), con_entry);
    poke8(handle_slot(3), aux_entry);
    poke8(handle_slot(4), prn_entry);
}

void close_process_files() {
    for (uint16_t h = 0; h < handle_count; ++h)
        if (peek8(handle_slot(h)) != no_file) free_handle_slot(h);
}

bool create_host_file(const located& at, const fcb_name& name, uint8_t attributes,
                      pc::replacement& out, uint16_t& error) {
    error = error_access_denied;
    if (attributes & (attr_volume | attr_directory)) return false;
    std::string target;
    if (at.index >= 0) {
        const dir_entry& e = at.entry();
        entry_info info;
        if (e.directory || e.hidden || !read_entry_info(at.host_path(), e.hidden, info) ||
            (info.attributes & attr_read_only)) {
            return false;
        }
        target = at.host_path(); // the host name as it stands
    } else {
        target = host_join(at.folder, host_spelling(name, attributes & attr_hidden));
    }
    if (!pc::begin_replacement(target, out)) {
        error = host_error(errno);
        return false;
    }
    if (attributes & attr_read_only) out.mode &= ~0222;
    return true;
}

// 3Ch: create or truncate the file DS:DX with the attributes CX; AX = handle.
void create_handle(regs& r) {
    dos_path path;
    located at;
    if (uint16_t error = locate_file(r, true, path, at)) return fail(r, error);
    if (device unit = device_named(path.name); unit != device::none) {
        return open_device(r, unit, access_both);
    }
    if (free_handle() < 0 || free_entry() < 0) return fail(r, error_too_many_open_files);
    file_record file = host_file_record(-1, access_both, path.drive);
    uint16_t error = 0;
    if (!create_host_file(at, path.name, r.cl(), file.pending, error)) return fail(r, error);
    file.fd = file.pending.fd;
    file.replacing = true;
    file.folder = at.folder;
    file.name = path.name;
    hand_out(r, file);
}

namespace {

// The program's own file under the path its environment names, when no drive reaches it: for
// reading, that path is the program whatever the folder holds under its name.  False for any
// other path or access.
bool open_unreached_program(regs& r, uint8_t access) {
    dos_path path;
    if (access != access_read || read_path(r.ds, r.dx, false, path) != 0) return false;
    std::string host = unreached_program_file(path);
    if (host.empty()) return false;
    if (free_handle() < 0) {
        fail(r, error_too_many_open_files);
    } else if (int fd = open_regular(host, O_RDONLY); fd < 0) {
        fail(r, host_error(errno));
    } else {
        hand_out_host_file(r, fd, access, path.drive);
    }
    return true;
}

} // namespace

// 3Dh: open the file DS:DX; AL bits 0-2: 0 read, 1 write, 2 both (sharing bits are not
// looked at); AX = handle.
void open_handle(regs& r) {
    static constexpr int host_access[] = {O_RDONLY, O_WRONLY, O_RDWR};
    uint8_t access = r.al() & 0x07;
    if (access > access_both) return fail(r, error_invalid_access_code);
    if (open_unreached_program(r, access)) return;
    dos_path path;
    located at;
    if (uint16_t error = locate_file(r, access != access_read, path, at)) {
        return fail(r, error);
    }
    if (device unit = device_named(path.name); unit != device::none) {
        return open_device(r, unit, access);
    }
    if (at.index < 0) return fail(r, error_file_not_found);
    entry_info info;
    if (at.entry().directory || !read_entry_info(at.host_path(), at.entry().hidden, info)) {
        return fail(r, error_access_denied);
    }
    if (access != access_read && (info.attributes & attr_read_only)) {
        return fail(r, error_access_denied);
    }
    if (free_handle() < 0) return fail(r, error_too_many_open_files);
    // Writing goes to no file a symbolic link names, even one inside the drive.
    int fd = open_regular(at.host_path(),
                          host_access[access] | (access != access_read ? O_NOFOLLOW : 0));
    if (fd < 0) return fail(r, host_error(errno));
    hand_out_host_file(r, fd, access, path.drive);
}

// 3Eh: close handle BX; a file 3Ch made that cannot take its name (a write failed, the disk is
// full) fails with error 5 and leaves the name as it was.
void close_handle(regs& r) {
    if (!file_of(r.bx)) return fail(r, error_invalid_handle);
    if (!free_handle_slot(r.bx)) fail(r, error_access_denied);
}

// 3Fh: read CX bytes from handle BX to DS:DX; AX = bytes read (0 at the end of the file).
void read_handle(regs& r) {
    file_record* file = file_of(r.bx);
    if (!file) return fail(r, error_invalid_handle);
    if (file->access == access_write) return fail(r, error_access_denied);
    uint32_t address = linear(r.ds, r.dx);
    if (file->kind == file_kind::device) {
        r.ax = file->unit == device::con ? console_read(address, r.cx, r) : 0;
        return;
    }
    // A read of a sector buffer or more that the bytes read ahead do not hold goes from the host
    // straight into conventional memory, and leaves nothing read ahead.
    uint8_t* view = r.cx >= read_ahead_size && !holds(*file, r.cx) && address + r.cx <= video_base
                        ? memory_view(address, r.cx)
                        : nullptr;
    if (view) {
        ssize_t n = pread(file->fd, view, r.cx, off_t(file->position));
        forget_ahead(*file);
        if (n < 0) {
            forget_read_ahead();
            return fail(r, error_access_denied);
        }
        file->position += uint32_t(n);
        r.ax = uint16_t(n);
        return;
    }
    std::span<const uint8_t> bytes;
    if (!read_ahead(*file, r.cx, bytes)) return fail(r, error_access_denied);
    // Into conventional memory the bytes go straight; elsewhere (video memory, ROM, a block
    // that wraps at 1 MB) the way of the CPU's writes.
    if (uint8_t* view = memory_view(address, uint32_t(bytes.size()));
        view && address + bytes.size() <= video_base) {
        std::copy(bytes.begin(), bytes.end(), view);
    } else if (!bytes.empty()) {
        write_block(address, bytes.data(), bytes.size());
    }
    file->position += uint32_t(bytes.size());
    r.ax = uint16_t(bytes.size());
}

// 40h: write CX bytes from DS:DX to handle BX; AX = bytes written (fewer: the disk is full).
// CX = 0 cuts or extends the file at the file pointer.
void write_handle(regs& r) {
    file_record* file = file_of(r.bx);
    if (!file) return fail(r, error_invalid_handle);
    if (file->access == access_read) return fail(r, error_access_denied);
    std::vector<uint8_t> bytes(r.cx);
    if (!bytes.empty()) read_block(linear(r.ds, r.dx), bytes.data(), bytes.size());
    if (file->kind == file_kind::device) {
        if (file->unit == device::con)
            for (uint8_t c : bytes)
                console_out(c);
        r.ax = r.cx;
        return;
    }
    file->written = true;
    forget_read_ahead(); // this file, or another handle's view of it, changes
    if (r.cx == 0) {
        if (ftruncate(file->fd, off_t(file->position)) != 0) return fail(r, error_access_denied);
        r.ax = 0;
        return;
    }
    r.ax = 0;
    ssize_t n = file->position > largest_position - r.cx
                    ? 0
                    : pwrite(file->fd, bytes.data(), bytes.size(), off_t(file->position));
    // A file 3Ch made that misses bytes never takes its name.
    if (n < ssize_t(bytes.size()) && file->replacing) file->pending.failed = true;
    if (n <= 0) return;
    file->position += uint32_t(n);
    r.ax = uint16_t(n);
}

// 41h: delete the file DS:DX.  The name of a file 3Ch made and no close has ended yet is the
// new file's: deleting it calls the new file off, and the name keeps what it held before.
void delete_file(regs& r) {
    dos_path path;
    located at;
    if (uint16_t error = locate_file(r, true, path, at)) return fail(r, error);
    if (device_named(path.name) != device::none) return fail(r, error_access_denied);
    bool called_off = false;
    for (file_record& file : files) {
        if (file.replacing && file.folder == at.folder && file.name == path.name) {
            file.pending.failed = true;
            called_off = true;
        }
    }
    if (called_off) return;
    if (at.index < 0 || at.entry().directory) return fail(r, error_file_not_found);
    entry_info info;
    if (!read_entry_info(at.host_path(), at.entry().hidden, info) ||
        (info.attributes & attr_read_only)) {
        return fail(r, error_access_denied);
    }
    if (unlink(at.host_path().c_str()) != 0) fail(r, host_error(errno));
}

// 42h: move the file pointer of handle BX by CX:DX from the start (AL=0), the pointer (1) or
// the end (2); DX:AX = the new position.
void seek_handle(regs& r) {
    file_record* file = file_of(r.bx);
    if (!file) return fail(r, error_invalid_handle);
    if (r.al() > 2) return fail(r, error_invalid_function);
    if (file->kind == file_kind::device) {
        r.ax = r.dx = 0;
        return;
    }
    int64_t base = 0;
    if (r.al() == 1) base = file->position;
    struct stat st;
    if (r.al() == 2) base = fstat(file->fd, &st) == 0 ? st.st_size : 0;
    auto offset = int32_t(uint32_t(r.cx) << 16 | r.dx);
    file->position = uint32_t(base + offset);
    r.ax = uint16_t(file->position);
    r.dx = uint16_t(file->position >> 16);
}

// 43h: AL=0: CX = the attributes of DS:DX; AL=1: set them from CX (read-only and hidden; the
// archive and system bits are not kept).
void file_attributes(regs& r) {
    if (r.al() > 1) return fail(r, error_invalid_function);
    dos_path path;
    located at;
    if (uint16_t error = locate_name(r.ds, r.dx, r.al() == 1, path, at)) return fail(r, error);
    if (at.index < 0) return fail(r, error_file_not_found);
    const dir_entry& e = at.entry();
    entry_info info;
    if (!read_entry_info(at.host_path(), e.hidden, info)) return fail(r, error_file_not_found);
    if (r.al() == 0) {
        r.cx = info.attributes;
        return;
    }
    if ((r.cx & attr_volume) || ((r.cx & attr_directory) && !e.directory)) {
        return fail(r, error_access_denied);
    }
    if (!e.directory) {
        struct stat st;
        if (lstat(at.host_path().c_str(), &st) != 0 || S_ISLNK(st.st_mode)) {
            return fail(r, error_access_denied);
        }
        mode_t mode = r.cx & attr_read_only ? st.st_mode & ~0222 : st.st_mode | S_IWUSR;
        if (chmod(at.host_path().c_str(), mode) != 0) return fail(r, host_error(errno));
    }
    std::string host = with_hidden_mark(e, r.cx & attr_hidden);
    if (host != e.host && !rename_keeping(at.host_path(), host_join(at.folder, host))) {
        fail(r, error_access_denied);
    }
}

// 44h: device control.  00h: DX = the information word of handle BX; 01h: set it (devices);
// 06h/07h: AL = FFh when handle BX is ready for input / output; 08h: AX = 0 when drive BL
// (0 = current) has removable media, 1 when it is fixed.
void device_control(regs& r) {
    uint8_t function = r.al();
    if (function == 0x08) {
        int drive = r.bl() == 0 ? current_drive() : r.bl() - 1;
        if (drive >= drive_count || drive_at(drive).kind == drive_kind::absent) {
            return fail(r, error_invalid_drive);
        }
        r.ax = drive_at(drive).kind == drive_kind::not_ready ? 0 : 1;
        return;
    }
    file_record* file = file_of(r.bx);
    if (!file) return fail(r, error_invalid_handle);
    switch (function) {
    case 0x00: r.dx = device_info(*file); return;
    case 0x01:
        if (file->kind != file_kind::device || r.dh() != 0) return fail(r, error_invalid_function);
        return;
    case 0x06: {
        bool ready = file->unit == device::con && console_input_ready();
        struct stat st;
        if (file->kind == file_kind::host_file)
            ready = fstat(file->fd, &st) == 0 && file->position < uint64_t(st.st_size);
        r.set_al(ready ? 0xFF : 0x00);
        return;
    }
    case 0x07: r.set_al(0xFF); return;
    default: fail(r, error_invalid_function);
    }
}

// 56h: rename DS:DX to ES:DI on the same drive; a file may move to another folder, a folder
// keeps its place.
void rename_file(regs& r) {
    dos_path old_path;
    located old_at;
    if (uint16_t error = locate_name(r.ds, r.dx, true, old_path, old_at)) return fail(r, error);
    dos_path new_path;
    if (uint16_t error = read_path(r.es, r.di, false, new_path)) return fail(r, error);
    if (!new_path.has_name) return fail(r, error_path_not_found);
    if (new_path.drive != old_path.drive) return fail(r, error_not_same_device);
    if (old_at.index < 0 || device_named(old_path.name) != device::none) {
        return fail(r, error_file_not_found);
    }
    located new_at;
    if (uint16_t error = locate(new_path, true, new_at)) return fail(r, error);
    const dir_entry& e = old_at.entry();
    if (new_at.index >= 0 || device_named(new_path.name) != device::none ||
        (e.directory && new_at.folder != old_at.folder)) {
        return fail(r, error_access_denied);
    }
    std::string host = host_spelling(new_path.name, e.hidden);
    if (!rename_keeping(old_at.host_path(), host_join(new_at.folder, host))) {
        fail(r, host_error(errno));
    }
}

// 57h: AL=0: CX = time, DX = date of handle BX; AL=1: set them (kept when the file closes).
void file_date_time(regs& r) {
    file_record* file = file_of(r.bx);
    if (!file) return fail(r, error_invalid_handle);
    if (r.al() > 1 || file->kind != file_kind::host_file) return fail(r, error_invalid_function);
    if (r.al() == 0) {
        struct stat st;
        if (fstat(file->fd, &st) != 0) return fail(r, error_access_denied);
        dos_stamp(file->stamp ? *file->stamp : st.st_mtime, r.cx, r.dx);
        return;
    }
    file->stamp = host_moment(r.cx, r.dx);
    timespec times[2] = {{0, UTIME_OMIT}, {*file->stamp, 0}};
    futimens(file->fd, times);
}

} // namespace pc::dos

namespace pc::dos {

std::string host_name_of_handle(uint16_t handle) {
    const file_record* file = file_of(handle);
    if (!file || file->kind != file_kind::host_file) return {};
    std::error_code failure;
    std::filesystem::path path =
        std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(file->fd), failure);
    if (failure) return {};
    std::filesystem::path here = std::filesystem::current_path(failure);
    if (failure) return path.string();
    std::filesystem::path below = path.lexically_relative(here);
    bool inside = !below.empty() && *below.begin() != "..";
    return inside ? below.string() : path.string();
}

} // namespace pc::dos
