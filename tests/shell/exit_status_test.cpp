// The exit statuses: one table that --help and zelk(1) give row for row, each status once, and
// a run of the built viewer (or of the host's probe program) that ends with each of them.
#include "shell/exit_status.h"

#include "readers/gif_builder.h"
#include "viewing/zelk_runs.h"

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace {

using namespace zelk_runs;

struct listed_row {
    std::string status; // "255", or "other"
    std::string meaning;
    bool operator==(const listed_row&) const = default;
};

void PrintTo(const listed_row& row, std::ostream* os) {
    *os << row.status << ": " << row.meaning;
}

std::string status_text(const exit_status_row& row) {
    return row.status == any_other_status ? "other" : std::to_string(row.status);
}

std::vector<listed_row> table_rows() {
    std::vector<listed_row> rows;
    for (const exit_status_row& row : exit_statuses)
        rows.push_back({status_text(row), std::string(row.meaning)});
    return rows;
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The rows of the manual page's EXIT STATUS section: ".TP", then ".B N" (or ".I other"), then
// the meaning's lines, read back as plain text.
std::vector<listed_row> manual_rows() {
    std::ifstream in(std::string(SOURCE_DIR) + "/doc/zelk.1");
    std::vector<listed_row> rows;
    bool inside = false;
    std::string line;
    while (std::getline(in, line)) {
        if (line.starts_with(".SH")) {
            if (inside) break;
            inside = line == ".SH EXIT STATUS";
            continue;
        }
        if (!inside) continue;
        if (line.starts_with(".TP")) {
            rows.push_back({});
        } else if (!rows.empty() && rows.back().status.empty() &&
                   (line.starts_with(".B ") || line.starts_with(".I "))) {
            rows.back().status = line.substr(3);
        } else if (!rows.empty()) {
            std::string& meaning = rows.back().meaning;
            if (!meaning.empty()) meaning += ' ';
            meaning += line;
        }
    }
    for (listed_row& row : rows)
        row.meaning =
            replaced(replaced(replaced(row.meaning, "\\-", "-"), "\\(lq", "\""), "\\(rq", "\"");
    return rows;
}

// The rows after "Exit status:" in --help: a row begins with two blanks and its status, the
// lines of its meaning follow indented.
std::vector<listed_row> help_rows(const std::string& help) {
    std::vector<listed_row> rows;
    std::istringstream in(help.substr(help.find("\nExit status:\n") + 14));
    std::string line;
    const std::regex row_start("  (\\S+) +(.*)"), continued(" {9}(\\S.*)");
    std::smatch m;
    while (std::getline(in, line)) {
        if (std::regex_match(line, m, row_start))
            rows.push_back({m[1], m[2]});
        else if (!rows.empty() && std::regex_match(line, m, continued))
            rows.back().meaning.append(" ").append(m[1].str());
        else
            rows.push_back({"?", line});
    }
    return rows;
}

TEST(ExitStatusTable, EachStatusOnceAndHelpAndTheManualPageGiveTheSameRows) {
    std::set<int> statuses;
    std::set<std::string_view> names;
    for (const exit_status_row& row : exit_statuses) {
        EXPECT_TRUE(statuses.insert(row.status).second) << row.status << " twice";
        EXPECT_TRUE(names.insert(row.name).second) << row.name << " twice";
        EXPECT_TRUE(row.status == any_other_status || (row.status >= 0 && row.status <= 255));
    }
    EXPECT_EQ(manual_rows(), table_rows());
    std::string help = zelk_runs::output_of(zelk_runs::quoted(ZELK_PATH) + " --help");
    EXPECT_EQ(help_rows(help), table_rows());
}

// The small files that make the program fail in each of its ways.
using gif_test::bytes;
using gif_test::put16;

void put32(bytes& out, uint32_t value) {
    put16(out, int(value & 0xFFFF));
    put16(out, int(value >> 16));
}

// A GIF89a file of a 2 x 2 screen of two colours with one image whose code size is `root` and
// whose data after it is `blocks`.
bytes gif_image(int root, const bytes& blocks) {
    return gif_test::gif_file("89a", 2, 2, gif_test::test_palette(2))
        .image_data(0, 0, 2, 2, root, blocks)
        .data;
}

// A Targa header of image type 4 (no such type), 4 x 4 pixels of 24 bits.
bytes targa_of_type_4() {
    bytes out{0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    put16(out, 4);
    put16(out, 4);
    out.insert(out.end(), {24, 0});
    out.resize(out.size() + 48);
    return out;
}

// An uncompressed grey TIFF of one column and 16384 rows, one row a strip: more strip offsets
// than the reader's memory holds.
bytes tiff_of_many_strips() {
    constexpr uint32_t rows = 16384;
    struct entry {
        uint16_t tag, type;
        uint32_t count, value;
    };
    const uint32_t ifd = 8, entries = 8, offsets = ifd + 2 + 12 * entries + 4,
                   counts = offsets + 4 * rows, data = counts + 4 * rows;
    const entry table[entries] = {{256, 3, 1, 1}, {257, 3, 1, rows},     {258, 3, 1, 8},
                                  {259, 3, 1, 1}, {262, 3, 1, 1},        {273, 4, rows, offsets},
                                  {278, 3, 1, 1}, {279, 4, rows, counts}};
    bytes out{'I', 'I', 42, 0};
    put32(out, ifd);
    put16(out, entries);
    for (const entry& e : table) {
        put16(out, e.tag);
        put16(out, e.type);
        put32(out, e.count);
        put32(out, e.value);
    }
    put32(out, 0);
    for (uint32_t i = 0; i < rows; ++i)
        put32(out, data + i);
    for (uint32_t i = 0; i < rows; ++i)
        put32(out, 1);
    out.resize(out.size() + rows, 0x80);
    return out;
}

class ExitStatusRuns : public ZelkRuns {
  protected:
    void write(const std::string& name, const bytes& content) {
        std::ofstream(folder / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(content.data()), std::streamsize(content.size()));
    }
};

struct status_case {
    const char* row; // the table's name of the status
    std::vector<std::string> args;
    const char* viewer = "zelk"; // "zelk8514": the copy with an 8514/A mode (/m5)
};

TEST_F(ExitStatusRuns, EveryStatusOfTheTableEndsARun) {
    make("convert-im6.q16 -size 64x32 xc:red P.GIF");
    write("CS.GIF", gif_image(12, {1, 0, 0, 0x3B}));
    write("BC.GIF", gif_image(2, {1, 0x3C, 0, 0x3B})); // a clear code, then code 7
    write("DE.GIF", gif_image(2, {}));
    write("SC.GIF", gif_test::gif_file("89a", 16, 16, gif_test::test_palette(2))
                        .plain_text(0, 0, 100, 16, 8, 16, 1, 0, "hi") // wider than the screen
                        .trailer()
                        .data);
    // Taller than a headless run lets a poll go without taking a key: Esc stops it.
    write("TALL.GIF", gif_test::gif_file("89a", 2, 20000, gif_test::test_palette(4))
                          .image(0, 0, 2, 20000, bytes(40000, 1), 2)
                          .trailer()
                          .data);
    write("NV.GIF", bytes(200, 'N'));
    write("MS.TGA", targa_of_type_4());
    write("NM.TIF", tiff_of_many_strips());
    write("SHORT.SLD", {'D', ' ', '3', '0', '0', '0', '0', '\r', '\n', 'P', '.', 'G', 'I', 'F'});
    write("FE.GIF", {'G', 'I', 'F'});
    ASSERT_FALSE(configured_viewer(folder, "vga.cfg", "zelk8514",
                                   "1 1 0x2142 1 0 0 640 480 256 640 0 64 1 0\r\n")
                     .empty());
    const std::vector<status_case> cases = {
        {"ok", {"P.GIF"}},
        {"critical_error", {"A:X.GIF"}},
        {"stopped", {"--keys", "Ctrl+Break", "P.GIF"}},
        {"fatal", {std::string(49, 'A') + ".GIF"}}, // "Filespec too long"
        {"not_valid", {"NV.GIF"}},
        {"file_error", {"FE.GIF"}},
        {"no_output", {"/s", "NODIR\\X.PCX"}},
        {"no_memory", {"NM.TIF"}},
        {"size_conflict", {"SC.GIF"}},
        {"not_supported", {"MS.TGA"}},
        {"no_8514", {"/m5", "P.GIF"}, "zelk8514"},
        {"bad_code_size", {"CS.GIF"}},
        {"bad_code", {"BC.GIF"}},
        {"data_ended", {"DE.GIF"}},
        {"run_result", {"--keys", "Esc", "/r", "TALL.GIF"}},
        {"time_cap", {"/@SHORT"}},
        {"no_such_path", {"no/such/folder/X.GIF"}},
        {"host_failure", {"--screenshot", "no/such/folder/s.png", "P.GIF"}},
        {"bad_option", {"--no-such-option", "P.GIF"}},
    };
    ASSERT_EQ(run({"/r", "P.GIF"}), 0) << "the state file for /s";
    std::map<std::string_view, int> expected;
    for (const exit_status_row& row : exit_statuses)
        expected[row.name] = row.status == any_other_status ? 27 : row.status;
    std::set<std::string_view> covered;
    fs::path shipped = zelk;
    for (const status_case& c : cases) {
        SCOPED_TRACE(c.row);
        zelk = folder / c.viewer;
        ASSERT_TRUE(expected.contains(c.row));
        EXPECT_EQ(run(c.args), expected[c.row]);
        covered.insert(c.row);
    }
    zelk = shipped;
    // The host's machine fault: no run of the viewer does what no PC survives, the probe does.
    std::string probe = quoted(HOST_PROBE) + " --headless fault >/dev/null 2>&1";
    int status = std::system(probe.c_str());
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, expected["machine_fault"]);
    covered.insert("machine_fault");
    // The converter is a mode of its own, named first on the command line.
    std::string convert = "cd " + quoted(folder.string()) + " && " + quoted(zelk.string()) +
                          " --convert NV.GIF >/dev/null 2>&1";
    status = std::system(convert.c_str());
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, expected["not_all_converted"]);
    covered.insert("not_all_converted");
    for (const exit_status_row& row : exit_statuses)
        EXPECT_TRUE(covered.contains(row.name)) << row.name << " has no case";
}

} // namespace
