// The configurator's run: find the viewer's mode table, build a new one from the configuration
// file, and write it over the old one.  The executable is written only at the very end, in one
// write of the whole table, so every failure leaves it as it was.
#include "configurator/czelk.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

const char* filename = nullptr;
FILE* view = nullptr;
FILE* config = nullptr;
uint8_t* filebuf = nullptr;
size_t filebytes = 0;
char* linebuf = nullptr;
mode_block_record* disp = nullptr;

namespace {

constexpr const char* viewer_dos_name = "zelk.exe";
constexpr const char* viewer_name = "zelk"; // the viewer's file on this system
constexpr const char* default_config = "vga.cfg";
constexpr const char* config_ext = ".cfg";
constexpr char dos_end_of_file = 0x1A;

// Opens the viewer's executable: "zelk.exe" or, when there is no such file, "zelk".  `filename`
// is the name to report: "zelk.exe" unless "zelk" exists.
void open_viewer() {
    filename = viewer_dos_name;
    view = std::fopen(viewer_dos_name, "rb+");
    if (view != nullptr || errno != ENOENT) return;
    view = std::fopen(viewer_name, "rb+");
    if (view != nullptr || errno != ENOENT) filename = viewer_name;
}

// Ends the run: closes what is open, frees the buffers, returns the status.
int finish(int status) {
    if (config) std::fclose(config);
    if (view) std::fclose(view);
    std::free(filebuf);
    std::free(linebuf);
    std::free(disp);
    config = view = nullptr;
    filebuf = nullptr;
    linebuf = nullptr;
    disp = nullptr;
    std::fflush(stdout);
    return status;
}

int fail(const char* message, const char* name = "") {
    std::printf("%s%s\n", message, name);
    return finish(status_failure);
}

// Copies a line into a text field, cut so that the field keeps its NUL.
template <size_t N>
void put_text(char (&field)[N], const char* line) {
    std::strncpy(field, line, N - 1);
    field[N - 1] = 0;
}

// The list a mode line belongs to, chosen by its first character: 0 the 256-colour list, 1 the
// 16-colour list, 2 the hi-colour list.
int list_for(unsigned char first) {
    if (first == '1') return 0;
    return first < '2' ? 1 : 2;
}

} // namespace

int configure_viewer(int argc, char** argv, void* (*allocate)(size_t)) {
    open_viewer();
    if (view == nullptr) return fail("Can't open ", filename);

    filebuf = static_cast<uint8_t*>(allocate(filebuf_size));
    linebuf = static_cast<char*>(allocate(linebuf_size));
    disp = static_cast<mode_block_record*>(allocate(sizeof(mode_block_record)));
    if (filebuf == nullptr || linebuf == nullptr || disp == nullptr) {
        std::printf("Not enough near memory\n");
        return finish(status_no_memory);
    }

    const long offset = find_block();
    if (offset < 0) return fail("No mode table in ", filename);
    if (std::fseek(view, offset, SEEK_SET) != 0 ||
        std::fread(disp, 1, sizeof *disp, view) != sizeof *disp)
        return finish(status_failure);

    std::string config_file = argc > 1 ? argv[1] : default_config;
    if (get_ext(config_file.c_str()) == nullptr) config_file += config_ext;
    std::printf("Configuring %s with %s\n", filename, config_file.c_str());
    config = std::fopen(config_file.c_str(), "rb");
    if (config == nullptr) return fail("Can't open ", config_file.c_str());

    auto* bytes = reinterpret_cast<uint8_t*>(disp);
    std::memset(bytes + marker_size, 0, sizeof *disp - marker_size);

    char* line = getline(0);
    if (line == nullptr) return fail("Configuration file error");
    put_text(disp->description, line);
    if ((line = getline(1)) == nullptr) return fail("Configuration file error");
    put_text(disp->chipset, line);
    if ((line = getline(1)) == nullptr) return fail("Configuration file error");
    disp->video_mem = getnum(&line);
    if ((line = getline(1)) == nullptr) return fail("Configuration file error");
    disp->menu_attr = uint8_t(getnum(&line));

    mode_entry* const lists[] = {disp->modes256, disp->modes16, disp->modes_hi};
    size_t used[] = {0, 0, 0};
    while ((line = getline(1)) != nullptr && line[0] != dos_end_of_file) {
        const int l = list_for(static_cast<unsigned char>(line[0]));
        // A list holds ten modes; an eleventh would run into the next field.
        if (used[l] == mode_list_slots) return fail("Configuration file error");
        lists[l][used[l]++] = read_mode(line);
    }
    std::fclose(config);
    config = nullptr;

    for (int l = 0; l < 3; ++l)
        std::qsort(lists[l], used[l], sizeof(mode_entry), compare_mode);

    bool written = std::fseek(view, offset, SEEK_SET) == 0 &&
                   std::fwrite(disp, 1, sizeof *disp, view) == sizeof *disp;
    written = std::fclose(view) == 0 && written;
    view = nullptr;
    if (!written) return fail("Can't write ", filename);
    return finish(status_ok);
}
