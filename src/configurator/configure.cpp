// The configurator's run: find the viewer's mode table, build a new one from the configuration
// file, and write it over the old one.  The executable is written only at the very end, in one
// write of the whole table, so every failure leaves it as it was.
#include "configurator/czelk.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

const char* filename = nullptr;
FILE* view = nullptr;
FILE* config = nullptr;
uint8_t* filebuf = nullptr;
size_t filebytes = 0;
char* linebuf = nullptr;
mode_block_record* disp = nullptr;
unsigned config_line = 0;
size_t config_bytes = 0;

const char* const usage_line =
    "Usage: czelk [configuration file]   (default vga.cfg; czelk --help tells more)";

namespace {

constexpr const char* viewer_dos_name = "zelk.exe";
constexpr const char* viewer_name = "zelk"; // the viewer's file on this system
constexpr const char* default_config = "vga.cfg";
constexpr const char* config_ext = ".cfg";
constexpr char dos_end_of_file = 0x1A;

// Opens the viewer's executable: "zelk.exe" when there is such a file, else "zelk", the name
// reported in every message.  A symbolic link is not written through: the file it names may be
// any file of the system.
void open_viewer() {
    struct stat exe;
    filename = lstat(viewer_dos_name, &exe) == 0 ? viewer_dos_name : viewer_name;
    int fd = open(filename, O_RDWR | O_NOFOLLOW);
    view = fd < 0 ? nullptr : fdopen(fd, "rb+");
    if (fd >= 0 && !view) close(fd);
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

// A line whose values cannot be used: which line, and why.
int fail_line(const std::string& why) {
    std::printf("Configuration file error in line %u: %s\n", config_line, why.c_str());
    return finish(status_failure);
}

// The number of line 3 or 4, checked to fit its field of `bits` bits.
bool checked_number(const char* line, unsigned bits, uint16_t& value, std::string& why) {
    std::vector<uint32_t> values;
    if (!line_numbers(line, values, why)) return false;
    if (values.size() != 1) {
        why = std::string("\"") + line + "\" is not one number";
        return false;
    }
    if (values[0] >> bits) {
        why = std::to_string(values[0]) + " does not fit in " + std::to_string(bits) + " bits";
        return false;
    }
    value = uint16_t(values[0]);
    return true;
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

// Reads the configuration file into `disp` after its marker, every line checked, and sorts the
// lists; status_ok, or the status of the failure it reported.
int read_board(const std::string& config_file) {
    config_line = 0;
    config_bytes = 0;
    config = std::fopen(config_file.c_str(), "rb");
    if (config == nullptr) {
        std::printf("Can't open %s\n%s\n", config_file.c_str(), usage_line);
        return finish(status_failure);
    }

    auto* bytes = reinterpret_cast<uint8_t*>(disp);
    std::memset(bytes + marker_size, 0, sizeof *disp - marker_size);

    std::string why;
    char* line = getline(0);
    if (line == nullptr) return fail("Configuration file error");
    put_text(disp->description, line);
    if ((line = getline(1)) == nullptr) return fail("Configuration file error");
    if (!known_chipset(line))
        return fail_line(std::string(line) + " is no chipset identifier (CONFIG.DOC lists them)");
    put_text(disp->chipset, line);
    if ((line = getline(1)) == nullptr) return fail("Configuration file error");
    uint16_t memory = 0;
    if (!checked_number(line, 8, memory, why)) return fail_line(why);
    disp->video_mem = memory;
    if ((line = getline(1)) == nullptr) return fail("Configuration file error");
    uint16_t attribute = 0;
    if (!checked_number(line, 8, attribute, why)) return fail_line(why);
    disp->menu_attr = uint8_t(attribute);

    mode_entry* const lists[] = {disp->modes256, disp->modes16, disp->modes_hi};
    size_t used[] = {0, 0, 0};
    std::vector<uint32_t> values;
    while ((line = getline(1)) != nullptr && line[0] != dos_end_of_file) {
        if (!line_numbers(line, values, why)) return fail_line(why);
        if (std::string fault = mode_fault(values); !fault.empty()) return fail_line(fault);
        const int l = list_for(static_cast<unsigned char>(line[0]));
        // A list holds ten modes; an eleventh would run into the next field.
        if (used[l] == mode_list_slots) return fail("Configuration file error");
        lists[l][used[l]++] = read_mode(line);
    }
    if (config_bytes > config_size_limit)
        return fail("Configuration file error: the file is longer than a configuration file "
                    "can be");
    std::fclose(config);
    config = nullptr;

    for (int l = 0; l < 3; ++l)
        std::qsort(lists[l], used[l], sizeof(mode_entry), compare_mode);
    return status_ok;
}

} // namespace

std::string config_name(int argc, char** argv) {
    std::string name = argc > 1 ? argv[1] : default_config;
    if (get_ext(name.c_str()) == nullptr) name += config_ext;
    return name;
}

int configure_viewer(int argc, char** argv, void* (*allocate)(size_t)) {
    open_viewer();
    if (view == nullptr) {
        std::printf("Can't open %s%s\n%s\n", filename,
                    errno == ELOOP ? " (a symbolic link: configure the file it names)" : "",
                    usage_line);
        return finish(status_failure);
    }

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

    std::string config_file = config_name(argc, argv);
    std::printf("Configuring %s with %s\n", filename, config_file.c_str());
    if (int status = read_board(config_file); status != status_ok) return status;

    bool written = std::fseek(view, offset, SEEK_SET) == 0 &&
                   std::fwrite(disp, 1, sizeof *disp, view) == sizeof *disp;
    written = std::fclose(view) == 0 && written;
    view = nullptr;
    if (!written) return fail("Can't write ", filename);
    return finish(status_ok);
}

int list_modes(int argc, char** argv, void* (*allocate)(size_t)) {
    linebuf = static_cast<char*>(allocate(linebuf_size));
    disp = static_cast<mode_block_record*>(allocate(sizeof(mode_block_record)));
    if (linebuf == nullptr || disp == nullptr) {
        std::printf("Not enough near memory\n");
        return finish(status_no_memory);
    }
    std::memset(disp, 0, sizeof *disp);
    if (int status = read_board(config_name(argc, argv)); status != status_ok) return status;
    print_modes(*disp);
    return finish(status_ok);
}
