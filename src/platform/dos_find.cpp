// Find first / find next (4Eh/4Fh) with the disk transfer area as DOS fills it.
//
// The DTA: 00h-14h reserved for DOS (here: 00h the drive, 01h the 11-character pattern, 0Ch the
// search attributes, 0Dh the index of the next match, 0Fh the search slot, 11h the slot's
// serial number), 15h the attribute, 16h the time, 18h the date, 1Ah the size (32 bits), 1Eh
// the name (13 bytes, ASCIIZ).  A search takes its matches when it starts, so find next only
// hands them out.  Symbolic links to folders are left out of every search.
#include "platform/dos_internal.h"

#include "platform/memory.h"

#include <sys/stat.h>

namespace pc::dos {

namespace {

constexpr uint16_t dta_drive = 0x00;
constexpr uint16_t dta_pattern = 0x01;
constexpr uint16_t dta_search_attributes = 0x0C;
constexpr uint16_t dta_next = 0x0D;
constexpr uint16_t dta_slot = 0x0F;
constexpr uint16_t dta_serial = 0x11;
constexpr uint16_t dta_attribute = 0x15;
constexpr uint16_t dta_time = 0x16;
constexpr uint16_t dta_date = 0x18;
constexpr uint16_t dta_size = 0x1A;
constexpr uint16_t dta_name = 0x1E;
constexpr size_t dta_name_size = 13;

struct match {
    fcb_name name;
    entry_info info;
};

struct search {
    uint32_t serial = 0;
    std::vector<match> matches;
};

constexpr size_t search_slots = 16;
std::array<search, search_slots> searches;
uint32_t next_serial = 1;
size_t next_slot = 0;

// Normal, read-only and archived entries are always found; hidden, system and directory
// entries only when the search asks for them.
bool wanted(uint8_t search_attributes, uint8_t attributes) {
    uint8_t special = attr_hidden | attr_system | attr_directory;
    return (attributes & special & ~search_attributes) == 0;
}

fcb_name dot_name(size_t dots) {
    fcb_name name;
    name.fill(' ');
    for (size_t i = 0; i < dots; ++i)
        name[i] = '.';
    return name;
}

fcb_name label_name(const std::string& label) {
    fcb_name name;
    name.fill(' ');
    std::copy_n(label.begin(), std::min(label.size(), name.size()), name.begin());
    return name;
}

std::string parent_folder(const std::string& folder) {
    size_t slash = folder.rfind('/');
    return slash == 0 ? "/" : folder.substr(0, slash);
}

// A symbolic link to a folder: a search never reports one, so that a walk through the folders
// it finds (the directory tree's scan) never goes round a loop.
bool folder_link(const std::string& host_path) {
    struct stat link;
    return lstat(host_path.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
}

void add_if_matching(search& s, const fcb_name& pattern, uint8_t attributes, fcb_name name,
                     const std::string& host_path, bool hidden) {
    match m{name, {}};
    if (!name_matches(pattern, name) || !read_entry_info(host_path, hidden, m.info)) return;
    if (wanted(attributes, m.info.attributes)) s.matches.push_back(m);
}

// The matches of a search in a folder: "." and ".." in every folder but a root, then the
// entries; a search for attribute 08h alone finds the volume label of the root and nothing else.
void collect(search& s, const dos_path& path, const located& at, uint8_t attributes) {
    const drive_state& d = drive_at(path.drive);
    bool root = path.folders.empty();
    if (root && (attributes & attr_volume) && !d.label.empty()) {
        fcb_name label = label_name(d.label);
        match m{label, {}};
        if (name_matches(path.name, label) && read_entry_info(d.root, false, m.info)) {
            m.info.attributes = attr_volume;
            s.matches.push_back(m);
        }
    }
    if (attributes == attr_volume) return;
    if (!root) {
        add_if_matching(s, path.name, attributes, dot_name(1), at.folder, false);
        add_if_matching(s, path.name, attributes, dot_name(2), parent_folder(at.folder), false);
    }
    if (!at.entries) return;
    for (const dir_entry& e : *at.entries) {
        if (!name_matches(path.name, e.name)) continue;
        std::string host_path = host_join(at.folder, e.host);
        if (e.directory && folder_link(host_path)) continue;
        add_if_matching(s, path.name, attributes, e.name, host_path, e.hidden);
    }
}

void report(uint32_t dta, const match& m) {
    poke8(dta + dta_attribute, m.info.attributes);
    poke16(dta + dta_time, m.info.time);
    poke16(dta + dta_date, m.info.date);
    poke32(dta + dta_size, m.info.size);
    std::string name = name_text(m.name);
    name.resize(dta_name_size, '\0');
    write_block(dta + dta_name, name.data(), dta_name_size);
}

} // namespace

void reset_searches() {
    searches = {};
    next_serial = 1;
    next_slot = 0;
}

// 4Eh: the first entry matching DS:DX with the attributes CX, into the DTA.
void find_first(regs& r) {
    dos_path path;
    if (uint16_t error = read_path(r.ds, r.dx, true, path)) return fail(r, error);
    if (!path.has_name) return fail(r, error_path_not_found);
    located at;
    if (uint16_t error = locate(path, false, at)) return fail(r, error);
    auto attributes = uint8_t(r.cx);
    search s;
    collect(s, path, at, attributes);
    if (s.matches.empty()) return fail(r, error_no_more_files);
    s.serial = next_serial++;
    size_t slot = next_slot;
    next_slot = (next_slot + 1) % search_slots;
    far_ptr area = disk_transfer_area();
    uint32_t dta = linear(area.segment, area.offset);
    poke8(dta + dta_drive, uint8_t(path.drive + 1));
    write_block(dta + dta_pattern, path.name.data(), path.name.size());
    poke8(dta + dta_search_attributes, attributes);
    poke16(dta + dta_next, 1);
    poke16(dta + dta_slot, uint16_t(slot));
    poke32(dta + dta_serial, s.serial);
    report(dta, s.matches[0]);
    searches[slot] = std::move(s);
}

// 4Fh: the next match of the search whose DTA is current.
void find_next(regs& r) {
    far_ptr area = disk_transfer_area();
    uint32_t dta = linear(area.segment, area.offset);
    uint16_t slot = peek16(dta + dta_slot);
    uint32_t serial = peek32(dta + dta_serial);
    uint16_t next = peek16(dta + dta_next);
    if (slot >= search_slots || serial == 0 || searches[slot].serial != serial ||
        next >= searches[slot].matches.size()) {
        return fail(r, error_no_more_files);
    }
    report(dta, searches[slot].matches[next]);
    poke16(dta + dta_next, uint16_t(next + 1));
}

} // namespace pc::dos
