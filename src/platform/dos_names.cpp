// 8.3 names over host folders: the names DOS allows, the aliases of host names that are not
// 8.3 names, and what DOS reports of a host entry (attributes, size, date and time).
#include "platform/dos_internal.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace pc::dos {

namespace {

constexpr size_t base_width = 8;
constexpr size_t extension_width = 3;
constexpr std::string_view name_punctuation = "!#$%&'()-@^_`{}~";

struct device_row {
    std::string_view name;
    device kind;
};

constexpr std::array<device_row, 11> device_table{{
    {"CON", device::con},
    {"NUL", device::nul},
    {"AUX", device::aux},
    {"COM1", device::aux},
    {"COM2", device::aux},
    {"COM3", device::aux},
    {"COM4", device::aux},
    {"PRN", device::prn},
    {"LPT1", device::prn},
    {"LPT2", device::prn},
    {"LPT3", device::prn},
}};

// The order of a listing: visible entries first, each group in byte order of the host names.
bool listed_before(std::string_view a, std::string_view b) {
    bool a_hidden = !a.empty() && a[0] == '.';
    bool b_hidden = !b.empty() && b[0] == '.';
    return a_hidden != b_hidden ? b_hidden : a < b;
}

// The aliases given so far in a folder: the entries of its last listing (sorted by
// `listed_before`), and which of them go by an alias.  An alias stays with its host name for the
// whole run, whatever comes and goes in the folder beside it.
struct given_names {
    folder_entries entries;
    std::vector<bool> aliased;
};
std::map<std::string, given_names> given_aliases;

// The alias given to a host name of a folder; none when it has none.
const fcb_name* alias_given(const given_names* given, std::string_view host) {
    if (!given) return nullptr;
    const std::vector<dir_entry>& entries = *given->entries;
    auto at = std::lower_bound(
        entries.begin(), entries.end(), host,
        [](const dir_entry& e, std::string_view name) { return listed_before(e.host, name); });
    if (at == entries.end() || at->host != host) return nullptr;
    return given->aliased[size_t(at - entries.begin())] ? &at->name : nullptr;
}

uint8_t upper(uint8_t c) {
    return c >= 'a' && c <= 'z' ? uint8_t(c - 'a' + 'A') : c;
}

uint8_t lower(uint8_t c) {
    return c >= 'A' && c <= 'Z' ? uint8_t(c - 'A' + 'a') : c;
}

bool name_char(uint8_t c) {
    c = upper(c);
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           name_punctuation.find(char(c)) != std::string_view::npos;
}

// One field of an 8.3 name, cut to its width; after "*" the field is all "?".
bool fill_field(std::string_view text, bool wildcards, char* field, size_t width) {
    size_t at = 0;
    for (char ch : text) {
        uint8_t c = upper(uint8_t(ch));
        if (wildcards && c == '*') {
            while (at < width)
                field[at++] = '?';
            continue;
        }
        if (!name_char(c) && !(wildcards && c == '?')) return false;
        if (at < width) field[at++] = char(c);
    }
    return true;
}

std::string trimmed_field(const char* field, size_t width) {
    std::string text(field, width);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// The DOS name of a host name that is an 8.3 name as it stands (no cutting, any case).
bool plain_name(std::string_view host, fcb_name& out) {
    size_t dot = host.find('.');
    std::string_view base = host.substr(0, dot);
    std::string_view extension = dot == std::string_view::npos ? "" : host.substr(dot + 1);
    if (base.empty() || base.size() > base_width || extension.size() > extension_width) {
        return false;
    }
    if (dot != std::string_view::npos && extension.empty()) return false;
    if (!parse_name(host, false, out)) return false;
    return device_named(out) == device::none;
}

// What an alias keeps of a host name: up to `most` of its characters upper-cased, blanks and
// dots dropped, anything DOS cannot hold made "_"; gives how many it kept.
size_t alias_characters(std::string_view text, char* out, size_t most) {
    size_t kept = 0;
    for (char ch : text) {
        if (kept == most) break;
        uint8_t c = upper(uint8_t(ch));
        if (c == ' ' || c == '.') continue;
        out[kept++] = name_char(c) ? char(c) : '_';
    }
    return kept;
}

// What the aliases of a host name are made of: the characters of its name before the last dot
// and of its extension, as many as an alias can hold.
struct alias_stem {
    std::array<char, base_width - 2> base;
    size_t base_size = 0;
    std::array<char, extension_width> extension;
    size_t extension_size = 0;
};

alias_stem stem_of(std::string_view host) {
    size_t dot = host.rfind('.');
    if (dot == 0) dot = std::string_view::npos;
    alias_stem stem;
    stem.base_size = alias_characters(host.substr(0, dot), stem.base.data(), stem.base.size());
    if (dot != std::string_view::npos) {
        stem.extension_size =
            alias_characters(host.substr(dot + 1), stem.extension.data(), stem.extension.size());
    }
    return stem;
}

// The alias number `number` of a host name: up to six characters of the name before its last
// dot, "~" and the number, and up to three of the extension (longfilename.gif: LONGFI~1.GIF).
fcb_name make_alias(const alias_stem& stem, int number) {
    // The base keeps as many characters as leave room for "~" and the number ("_" when none).
    char digits[12];
    size_t digit_count = 0;
    for (int rest = number; rest > 0 || digit_count == 0; rest /= 10)
        digits[digit_count++] = char('0' + rest % 10);
    std::reverse(digits, digits + digit_count);
    size_t kept = std::min(stem.base_size, base_width - 1 - digit_count);
    fcb_name alias;
    alias.fill(' ');
    auto out = std::copy_n(stem.base.begin(), kept, alias.begin());
    if (kept == 0) *out++ = '_';
    *out++ = '~';
    std::copy_n(digits, digit_count, out);
    std::copy_n(stem.extension.begin(), stem.extension_size, alias.begin() + base_width);
    return alias;
}

// 8.3 names and a number each, for the names a listing gives out: open addressing over twice
// as many slots as names go in, so that no name takes an allocation of its own.
class name_table {
  public:
    explicit name_table(size_t most) {
        size_t size = 16;
        while (size < most * 2)
            size *= 2;
        slots_.resize(size);
    }
    // The number of a name; none when the name is not in the table.
    int* find(const fcb_name& name) {
        slot& s = slot_of(name);
        return s.name[0] ? &s.number : nullptr;
    }
    // The number of a name, 0 when it comes in.
    int& operator[](const fcb_name& name) {
        slot& s = slot_of(name);
        s.name = name;
        return s.number;
    }

  private:
    struct slot {
        fcb_name name{}; // no name starts with NUL: a free slot
        int number = 0;
    };
    slot& slot_of(const fcb_name& name) {
        uint64_t hash = 14695981039346656037u; // FNV-1a
        for (char c : name)
            hash = (hash ^ uint8_t(c)) * 1099511628211u;
        size_t mask = slots_.size() - 1;
        for (size_t i = size_t(hash) & mask;; i = (i + 1) & mask)
            if (!slots_[i].name[0] || slots_[i].name == name) return slots_[i];
    }
    std::vector<slot> slots_;
};

// The name a host entry goes by before its hidden mark: ".notes" is "notes".
std::string_view dos_spelling(const dir_entry& entry) {
    return entry.hidden ? std::string_view(entry.host).substr(1) : std::string_view(entry.host);
}

// Names every entry of a folder, sorted as a listing is: aliases given earlier first, then the
// host names that are 8.3 names, then new aliases for the rest.
void assign_names(const std::string& folder, const std::shared_ptr<std::vector<dir_entry>>& list) {
    std::vector<dir_entry>& entries = *list;
    auto given = given_aliases.find(folder);
    name_table taken(entries.size());
    std::vector<bool> named(entries.size(), false);
    std::vector<bool> aliased(entries.size(), false);
    if (given != given_aliases.end()) {
        // The entries given names before are in the same order: one walk through both.
        const std::vector<dir_entry>& before = *given->second.entries;
        size_t j = 0;
        for (size_t i = 0; i < entries.size(); ++i) {
            while (j < before.size() && listed_before(before[j].host, entries[i].host))
                ++j;
            if (j == before.size() || before[j].host != entries[i].host ||
                !given->second.aliased[j]) {
                continue;
            }
            entries[i].name = before[j].name;
            taken[before[j].name] = 1;
            named[i] = aliased[i] = true;
        }
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        fcb_name plain;
        if (named[i] || !plain_name(dos_spelling(entries[i]), plain) || taken.find(plain)) {
            continue;
        }
        entries[i].name = plain;
        taken[plain] = 1;
        named[i] = true;
    }
    // Each name takes the lowest number whose alias is free.  Names whose first aliases are the
    // same have the same alias for every number, and a number found taken stays taken, so the
    // search for the next such name starts after the number the last one took.
    name_table next_number(entries.size()); // by the alias number 1; 0: none taken yet
    for (size_t i = 0; i < entries.size(); ++i) {
        if (named[i]) continue;
        alias_stem stem = stem_of(dos_spelling(entries[i]));
        int& number = next_number[make_alias(stem, 1)];
        for (number = std::max(number, 1);; ++number) {
            fcb_name alias = make_alias(stem, number);
            if (taken.find(alias)) continue;
            entries[i].name = alias;
            taken[alias] = 1;
            aliased[i] = true;
            ++number;
            break;
        }
    }
    // The folder's aliases are now those of its present entries.
    if (std::find(aliased.begin(), aliased.end(), true) == aliased.end()) {
        if (given != given_aliases.end()) given_aliases.erase(given);
    } else {
        given_aliases[folder] = {list, std::move(aliased)};
    }
}

std::string real_path(const std::string& path) {
    char* real = realpath(path.c_str(), nullptr);
    if (!real) return {};
    std::string text = real;
    std::free(real);
    return text;
}

// Whether a host entry exists for DOS, and as what: regular files and folders only, and
// symbolic links only when they lead to one inside the drive or the host named them.
bool visible_kind(const std::string& folder, std::string_view name, unsigned char type,
                  const std::string& root, bool& directory) {
    if (type == DT_REG || type == DT_DIR) {
        directory = type == DT_DIR;
        return true;
    }
    std::string path = host_join(folder, name);
    // Every target is inside a drive whose root is the host's root.
    if (root != "/") {
        struct stat link;
        if (lstat(path.c_str(), &link) != 0) return false;
        if (S_ISLNK(link.st_mode)) {
            std::string target = real_path(path);
            if (target.empty() || (!inside_root(root, target) && !named_link(path))) return false;
        }
    }
    struct stat target;
    if (stat(path.c_str(), &target) != 0) return false;
    if (!S_ISREG(target.st_mode) && !S_ISDIR(target.st_mode)) return false;
    directory = S_ISDIR(target.st_mode);
    return true;
}

} // namespace

bool parse_name(std::string_view text, bool wildcards, fcb_name& out) {
    out.fill(' ');
    size_t dot = text.find('.');
    std::string_view base = text.substr(0, dot);
    std::string_view extension = dot == std::string_view::npos ? "" : text.substr(dot + 1);
    if (base.empty() || extension.find('.') != std::string_view::npos) return false;
    return fill_field(base, wildcards, out.data(), base_width) &&
           fill_field(extension, wildcards, out.data() + base_width, extension_width);
}

std::string name_text(const fcb_name& name) {
    std::string base = trimmed_field(name.data(), base_width);
    std::string extension = trimmed_field(name.data() + base_width, extension_width);
    return extension.empty() ? base : base + "." + extension;
}

std::string host_spelling(const fcb_name& name, bool hidden) {
    std::string text(hidden ? 1 : 0, '.');
    for (char c : name_text(name))
        text.push_back(char(lower(uint8_t(c))));
    return text;
}

bool name_matches(const fcb_name& pattern, const fcb_name& name) {
    for (size_t i = 0; i < pattern.size(); ++i)
        if (pattern[i] != '?' && pattern[i] != name[i]) return false;
    return true;
}

device device_named(const fcb_name& name) {
    std::string base = trimmed_field(name.data(), base_width);
    for (const device_row& row : device_table)
        if (base == row.name) return row.kind;
    return device::none;
}

namespace {

// A folder's last listing, kept while the folder is as it was: a run looks at the folder of its
// pictures many times (every open, every search, every name it shows).  A folder is unchanged
// while its device, inode and times are; its modification time says so only once it is older
// than any file system's time step (FAT's 2 s), so that a change in the same step as the listing
// cannot hide behind an equal time.  Entries that are symbolic links are looked at again, as
// their targets can change without the folder.
constexpr time_t settled_seconds = 3;
constexpr size_t kept_listings = 8;

struct folder_stamp {
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified{};
    timespec changed{};
    bool operator==(const folder_stamp& o) const {
        return device == o.device && inode == o.inode && modified.tv_sec == o.modified.tv_sec &&
               modified.tv_nsec == o.modified.tv_nsec && changed.tv_sec == o.changed.tv_sec &&
               changed.tv_nsec == o.changed.tv_nsec;
    }
};

struct link_entry {
    std::string host;
    bool visible;
    bool directory;
};

struct folder_listing {
    std::string folder;
    std::string root;
    folder_stamp stamp;
    std::vector<link_entry> links;
    folder_entries entries;
};

std::vector<folder_listing> listings; // the most recent last

bool stamp_of(const std::string& folder, folder_stamp& out) {
    struct stat st;
    if (stat(folder.c_str(), &st) != 0) return false;
    out = {st.st_dev, st.st_ino, st.st_mtim, st.st_ctim};
    return true;
}

bool links_unchanged(const folder_listing& l) {
    for (const link_entry& link : l.links) {
        bool directory = false;
        bool visible = visible_kind(l.folder, link.host, DT_LNK, l.root, directory);
        if (visible != link.visible || (visible && directory != link.directory)) return false;
    }
    return true;
}

// The listing kept of a folder while the folder is as it was; none otherwise.
folder_entries kept_listing(const std::string& folder, const std::string& root) {
    auto kept = std::find_if(listings.begin(), listings.end(), [&](const folder_listing& l) {
        return l.folder == folder && l.root == root;
    });
    if (kept == listings.end()) return nullptr;
    folder_stamp stamp;
    if (stamp_of(folder, stamp) && kept->stamp == stamp && links_unchanged(*kept)) {
        return kept->entries;
    }
    listings.erase(kept);
    return nullptr;
}

// The listing of a folder: the one kept, or a new one.
folder_entries listing_of(const std::string& folder, const std::string& root) {
    if (folder_entries kept = kept_listing(folder, root)) return kept;
    folder_stamp stamp;
    bool stamped = stamp_of(folder, stamp);
    auto entries = std::make_shared<std::vector<dir_entry>>();
    std::vector<link_entry> links;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return entries;
    while (dirent* d = readdir(dir)) {
        std::string_view host = d->d_name;
        if (host == "." || host == "..") continue;
        bool directory = false;
        bool visible = visible_kind(folder, host, d->d_type, root, directory);
        if (d->d_type != DT_REG && d->d_type != DT_DIR) {
            links.push_back({std::string(host), visible, directory});
        }
        if (!visible) continue;
        entries->push_back({std::string(host), {}, directory, host[0] == '.'});
    }
    closedir(dir);
    std::sort(entries->begin(), entries->end(), [](const dir_entry& a, const dir_entry& b) {
        return a.hidden != b.hidden ? b.hidden : a.host < b.host; // listed_before
    });
    assign_names(folder, entries);
    if (stamped && stamp.modified.tv_sec + settled_seconds < std::time(nullptr)) {
        if (listings.size() == kept_listings) listings.erase(listings.begin());
        listings.push_back({folder, root, stamp, std::move(links), entries});
    }
    return entries;
}

// ---- one entry without a listing -----------------------------------------------------------
//
// Only a listing of the whole folder says for sure which name an entry goes by, and listing a
// folder of thousands of names costs the host far more than looking up a few.  A name without
// "~" is no alias: the entry that goes by it is the first in byte order of the host names that
// spell it in some case and have no alias given earlier, and no other entry can take it (hidden
// ones come after all others).  So the spellings of a name are looked up one by one in byte
// order, 64 at most (a name of six letters in any case).  The answer is left to the listing
// (a kept one is looked at first) for a name with "~", a hidden entry, a name not found among
// those spellings, a spelling found beside one that differs in case only (or a file system
// that ignores case: there every spelling is found) and a folder the host does not let us list.

constexpr size_t most_spellings = 64;

// The spellings of an 8.3 name's text that differ from it in the case of letters only, in byte
// order: spelling m has the i-th of its k letters in lower case when bit k-1-i of m is set.
class case_spellings {
  public:
    explicit case_spellings(std::string_view text) : text_(text) {
        for (size_t i = 0; i < text_.size(); ++i)
            if (lower(uint8_t(text_[i])) != upper(uint8_t(text_[i]))) letters_.push_back(i);
    }
    size_t count() const { return size_t(1) << letters_.size(); }
    std::string at(size_t m) const {
        std::string text = text_;
        for (size_t i = 0; i < letters_.size(); ++i) {
            uint8_t c = uint8_t(text[letters_[i]]);
            bool small = (m >> (letters_.size() - 1 - i)) & 1;
            text[letters_[i]] = char(small ? lower(c) : upper(c));
        }
        return text;
    }
    size_t index_of(std::string_view spelling) const {
        size_t m = 0;
        for (size_t i : letters_)
            m = m << 1 | (uint8_t(spelling[i]) >= 'a' ? 1 : 0);
        return m;
    }

  private:
    std::string text_;
    std::vector<size_t> letters_;
};

enum class presence : uint8_t { absent, present, unsure };

// Whether the host name is in the folder, and as what entry.
presence look_up(const std::string& folder, const std::string& root, const std::string& host,
                 bool& visible, bool& directory) {
    struct stat st;
    if (lstat(host_join(folder, host).c_str(), &st) != 0) {
        return errno == ENOENT ? presence::absent : presence::unsure;
    }
    unsigned char type = S_ISREG(st.st_mode) ? DT_REG : S_ISDIR(st.st_mode) ? DT_DIR : DT_LNK;
    visible = visible_kind(folder, host, type, root, directory);
    return presence::present;
}

const given_names* aliases_given(const std::string& folder) {
    auto given = given_aliases.find(folder);
    return given == given_aliases.end() ? nullptr : &given->second;
}

// Whether the host lets the folder be listed: in one it does not, DOS sees no entry, whatever a
// lookup by name would find.
bool listable(const std::string& folder) {
    return access(folder.c_str(), R_OK) == 0;
}

// A name no alias can hold: no "~", no device.
bool plain_only(const fcb_name& name) {
    return std::find(name.begin(), name.end(), '~') == name.end() &&
           std::find(name.begin(), name.end(), '?') == name.end() &&
           device_named(name) == device::none;
}

// What looking up a few names tells of an entry: found (in `out`), none, or only the listing
// can say.
enum class answer : uint8_t { found, none, unsure };

// The entry that goes by `name`, when the spellings of the name settle it.
answer settle_named(const std::string& folder, const std::string& root, const fcb_name& name,
                    dir_entry& out) {
    if (!plain_only(name) || !listable(folder)) return answer::unsure;
    case_spellings spellings(name_text(name));
    const auto* given = aliases_given(folder);
    bool case_told = false; // a spelling was found absent beside a present one
    size_t count = std::min(spellings.count(), most_spellings);
    for (size_t m = 0; m < count; ++m) {
        std::string host = spellings.at(m);
        bool visible = false, directory = false;
        presence p = look_up(folder, root, host, visible, directory);
        if (p == presence::unsure) return answer::unsure;
        if (p == presence::absent) {
            case_told = true;
            continue;
        }
        if (!visible || alias_given(given, host)) continue;
        if (!case_told && spellings.count() > 1) {
            // Every spelling so far is there: is the next one too (a file system that ignores
            // case)?
            bool v = false, d = false;
            if (m + 1 == spellings.count() ||
                look_up(folder, root, spellings.at(m + 1), v, d) != presence::absent) {
                return answer::unsure;
            }
        }
        out = {std::move(host), name, directory, false};
        return answer::found;
    }
    return answer::unsure;
}

// The DOS name of the entry `host`, when its spellings settle it (as above).
answer settle_host(const std::string& folder, const std::string& root, const std::string& host,
                   dir_entry& out) {
    fcb_name plain;
    if (host.empty() || host[0] == '.' || !listable(folder)) return answer::unsure;
    bool visible = false, directory = false;
    presence p = look_up(folder, root, host, visible, directory);
    if (p == presence::unsure) return answer::unsure;
    if (p == presence::absent || !visible) return answer::none;
    if (const fcb_name* alias = alias_given(aliases_given(folder), host)) {
        out = {host, *alias, directory, false};
        return answer::found;
    }
    if (!plain_name(host, plain) || !plain_only(plain)) return answer::unsure;
    case_spellings spellings(host);
    size_t before = spellings.index_of(host);
    if (before >= most_spellings) return answer::unsure;
    // Any spelling before it that is there may take the name; with none before it, the next
    // one must be absent to tell that the file system sees case.
    bool v = false, d = false;
    for (size_t m = 0; m < before; ++m)
        if (look_up(folder, root, spellings.at(m), v, d) != presence::absent) return answer::unsure;
    if (before == 0 && spellings.count() > 1 &&
        look_up(folder, root, spellings.at(1), v, d) != presence::absent) {
        return answer::unsure;
    }
    out = {host, plain, directory, false};
    return answer::found;
}

// The entry a few lookups settle, else the one of the folder's listing that `matches`.
template <typename settle, typename match>
bool find_in_folder(const std::string& folder, const std::string& root, dir_entry& out,
                    settle settled, match matches) {
    folder_entries entries = kept_listing(folder, root);
    if (!entries) {
        answer a = settled();
        if (a != answer::unsure) return a == answer::found;
        entries = listing_of(folder, root);
    }
    auto found = std::find_if(entries->begin(), entries->end(), matches);
    if (found == entries->end()) return false;
    out = *found;
    return true;
}

} // namespace

folder_entries list_folder(const std::string& folder, const std::string& root) {
    return listing_of(folder, root);
}

bool entry_named(const std::string& folder, const std::string& root, const fcb_name& name,
                 dir_entry& out) {
    return find_in_folder(
        folder, root, out, [&] { return settle_named(folder, root, name, out); },
        [&](const dir_entry& e) { return e.name == name; });
}

bool entry_of_host(const std::string& folder, const std::string& root, const std::string& host,
                   dir_entry& out) {
    return find_in_folder(
        folder, root, out, [&] { return settle_host(folder, root, host, out); },
        [&](const dir_entry& e) { return e.host == host; });
}

int find_entry(const std::vector<dir_entry>& entries, const fcb_name& name) {
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].name == name) return int(i);
    return -1;
}

std::string host_join(const std::string& folder, std::string_view name) {
    std::string path = folder;
    if (path.empty() || path.back() != '/') path += '/';
    path += name;
    return path;
}

bool inside_root(const std::string& root, const std::string& real) {
    if (root == "/") return !real.empty() && real[0] == '/';
    return real == root || (real.size() > root.size() && real.compare(0, root.size(), root) == 0 &&
                            real[root.size()] == '/');
}

void forget_aliases() {
    given_aliases.clear();
    listings.clear();
}

bool read_entry_info(const std::string& host_path, bool hidden, entry_info& out) {
    struct stat st;
    if (stat(host_path.c_str(), &st) != 0) return false;
    bool directory = S_ISDIR(st.st_mode);
    out.attributes = directory ? attr_directory : attr_archive;
    if (!directory && !(st.st_mode & S_IWUSR)) out.attributes |= attr_read_only;
    if (hidden) out.attributes |= attr_hidden;
    out.size = directory ? 0 : uint32_t(std::min<uint64_t>(uint64_t(st.st_size), UINT32_MAX));
    dos_stamp(st.st_mtime, out.time, out.date);
    return true;
}

// Date: bits 9-15 year - 1980, 5-8 month, 0-4 day; time: bits 11-15 hours, 5-10 minutes, 0-4
// seconds / 2; in local time, from 1980 to 2107.
void dos_stamp(time_t moment, uint16_t& time, uint16_t& date) {
    tm local{};
    localtime_r(&moment, &local);
    int year = local.tm_year + 1900;
    if (year < 1980) {
        date = 1 << 5 | 1;
        time = 0;
        return;
    }
    if (year > 2107) {
        date = uint16_t(127 << 9 | 12 << 5 | 31);
        time = uint16_t(23 << 11 | 59 << 5 | 29);
        return;
    }
    date = uint16_t((year - 1980) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
    time = uint16_t(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
}

time_t host_moment(uint16_t time, uint16_t date) {
    tm local{};
    local.tm_year = (date >> 9) + 80;
    local.tm_mon = ((date >> 5) & 0x0F) - 1;
    local.tm_mday = date & 0x1F;
    local.tm_hour = time >> 11;
    local.tm_min = (time >> 5) & 0x3F;
    local.tm_sec = (time & 0x1F) * 2;
    local.tm_isdst = -1;
    return mktime(&local);
}

uint16_t host_error(int error_number) {
    switch (error_number) {
    case ENOENT:
    case ENOTDIR: return error_path_not_found;
    case EMFILE:
    case ENFILE: return error_too_many_open_files;
    default: return error_access_denied;
    }
}

} // namespace pc::dos
