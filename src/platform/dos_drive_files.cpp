// The files the program keeps of each drive (its directory tree): a name of the program's own
// directory stands for a file of the host folder a drive letter maps, kept in a host folder of
// their own (the user's cache; a folder in it for each host folder, named by its real path), so
// that they never lie among the pictures or beside the program, and a folder's file is never
// taken for another folder's.
#include "platform/dos_internal.h"

#include <filesystem>
#include <sys/stat.h>
#include <system_error>

namespace pc::dos {

namespace {

std::string base_text;
std::string host_folder;
dos_path program_place;
bool have_place = false;

// The host folder's real path as one host file name: "%" and "/" written as "%25" and "%2F".
std::string escaped(const std::string& root) {
    std::string out;
    for (char c : root) {
        if (c == '%')
            out += "%25";
        else if (c == '/')
            out += "%2F";
        else
            out += c;
    }
    return out;
}

} // namespace

void keep_drive_files(const machine_setup& setup, const std::string& program) {
    base_text = setup.drive_file_base;
    host_folder = setup.drive_file_folder;
    have_place = !base_text.empty() && parse_path(program, false, program_place) == 0;
}

uint16_t locate_drive_file(const dos_path& path, bool writing, located& out, bool& found) {
    found = false;
    if (!have_place || !path.has_name || path.drive != program_place.drive ||
        path.folders != program_place.folders) {
        return 0;
    }
    std::string text = name_text(path.name);
    if (text.size() != base_text.size() + 1 || text.compare(0, base_text.size(), base_text) != 0)
        return 0;
    char letter = text.back();
    if (letter < 'A' || letter > 'Z') return 0;
    found = true;
    const drive_state& d = drive_at(letter - 'A');
    if (host_folder.empty() || d.kind != drive_kind::folder) return error_path_not_found;
    out = located{};
    out.folder = host_join(host_folder, escaped(d.root));
    std::error_code failure;
    if (writing) std::filesystem::create_directories(out.folder, failure);
    std::string host = host_spelling(path.name);
    struct stat st;
    if (lstat(host_join(out.folder, host).c_str(), &st) == 0) {
        out.entries = std::make_shared<const std::vector<dir_entry>>(
            1, dir_entry{host, path.name, S_ISDIR(st.st_mode), false});
        out.index = 0;
    }
    return 0;
}

} // namespace pc::dos
