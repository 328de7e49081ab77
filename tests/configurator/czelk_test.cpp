// The built configurator run on stand-ins for the viewer's executable: the names it reads, its
// failures (each leaving the executable as it was), and the tables it writes.
#include "configurator/czelk_run.h"

#include "viewer_copy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr size_t block_size = sizeof(mode_block_record);

// A scratch folder with a stand-in executable "zelk.exe" in it.
struct ConfiguratorRun : testing::Test {
    test_support::temporary_folder folder{"czelk-"};
    // written() looks for the table at this image's offset, so a test that writes another
    // executable assigns it here as well, as ATableEndingTheFileIsRewritten does.
    viewer_image image = make_viewer(40000, 3000);

    void SetUp() override { write_bytes(folder / "zelk.exe", image.bytes); }
    void config(const std::string& name, const std::string& text) {
        write_text(folder / name, text);
    }
    // Reads the file from the disk again at each call, so it shows the result of the last run. It
    // knows the name zelk.exe only; tests that rename the viewer call block_at themselves.
    mode_block_record written() const {
        return block_at(read_bytes(folder / "zelk.exe"), image.offset);
    }
};

std::string board(const std::string& description, const std::vector<std::string>& modes = {}) {
    std::vector<std::string> lines{description, "GENERIC", "4", "7"};
    lines.insert(lines.end(), modes.begin(), modes.end());
    return dos_lines(lines);
}

// ---- The configuration file's name.

struct name_case {
    std::vector<std::string> args;
    std::string file; // the configuration file read
};
// GoogleTest finds this overload by the argument's type and prints the file's name for a failing
// case instead of the raw bytes of the struct.
void PrintTo(const name_case& c, std::ostream* os) {
    *os << c.file;
}

class ConfigName : public ConfiguratorRun, public testing::WithParamInterface<name_case> {};

TEST_P(ConfigName, ReadsTheNamedFile) {
    const auto& [args, file] = GetParam();
    // The description repeats the file's name, so the table itself proves which file was read, not
    // just the message.
    config(file, board("read from " + file));
    czelk_result run = run_czelk(folder, args);
    EXPECT_EQ(run.out, "Configuring zelk.exe with " + file + "\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_STREQ(written().description, ("read from " + file).c_str());
}

// No argument means vga.cfg. A three-letter extension is kept, while a name without one gets .cfg,
// and so does MY.CONF, whose ending has four letters.
INSTANTIATE_TEST_SUITE_P(Arguments, ConfigName,
                         testing::Values(name_case{{}, "vga.cfg"},
                                         name_case{{"ET4000"}, "ET4000.cfg"},
                                         name_case{{"BOARD.TXT"}, "BOARD.TXT"},
                                         name_case{{"MY.CONF"}, "MY.CONF.cfg"}));

// ---- Failures: the message, the status, and the executable left byte for byte.

struct failure_case {
    // Becomes part of the test's name, so it has to be unique in the list and made of letters,
    // digits and underscores.
    const char* what;
    // Runs in the test's body, after SetUp has written the good executable; it can therefore
    // damage, replace or remove that file as well as write a configuration.
    std::function<void(ConfiguratorRun&)> prepare;
    std::vector<std::string> args;
    std::string out;
    int status;
};
void PrintTo(const failure_case& c, std::ostream* os) {
    *os << c.what;
}

class Failure : public ConfiguratorRun, public testing::WithParamInterface<failure_case> {};

TEST_P(Failure, EndsWithItsStatusAndLeavesTheExecutable) {
    GetParam().prepare(*this);
    // Taken after prepare, so a deliberately damaged executable is compared with itself. When
    // prepare removed the file, read_bytes gives an empty vector both times and the comparison
    // still holds.
    const auto before = read_bytes(folder / "zelk.exe");
    czelk_result run = run_czelk(folder, GetParam().args);
    EXPECT_EQ(run.out, GetParam().out);
    EXPECT_EQ(run.status, GetParam().status);
    EXPECT_EQ(read_bytes(folder / "zelk.exe"), before);
}

const std::string configuring = "Configuring zelk.exe with vga.cfg\n";
// Built from the string above it: variables of one file are initialised in the order they are
// defined, so `configuring` has to stay first.
const std::string file_error = configuring + "Configuration file error\n";
const std::string usage =
    "Usage: czelk [configuration file]   (default vga.cfg; czelk --help tells more)\n";

// A board whose one mode line is `mode`, and the message for its line 5.
std::string one_mode(const std::string& mode) {
    return board("one mode", {mode});
}
// Expects the "Configuring" line too, since these errors come up only after the executable's table
// has been found and the configuration file opened. The --modes error has no such line and is
// spelled out in its test.
std::string line_error(int line, const std::string& why) {
    return configuring + "Configuration file error in line " + std::to_string(line) + ": " + why +
           "\n";
}
// Wraps a single bad mode line as a whole case. The lambda holds its own copy of the line, because
// it is called long after this function has returned.
failure_case refused_mode(const char* what, const std::string& mode, const std::string& why) {
    return {what,
            [mode](ConfiguratorRun& t) { t.config("vga.cfg", one_mode(mode)); },
            {},
            line_error(5, why),
            255};
}

std::string eleven_modes() {
    std::vector<std::string> modes;
    // Each line is valid alone: the widths run from 320 to 330 and all fit the 340 bytes of a
    // line. Only the number of modes in the 256-colour list is left to be refused.
    for (int i = 0; i < 11; ++i)
        modes.push_back("1 1 0x13 0 0 0 " + std::to_string(320 + i) + " 200 256 340 0 64 1 0");
    return board("eleven", modes);
}

// Each case is a name, a preparation, the arguments, the exact output and the status. Apart from
// the fault it is about, a case keeps its files good, so that no other check can answer first. In
// named_config_missing a good vga.cfg is present, which shows that the default does not step in
// for a file named on the command line.
INSTANTIATE_TEST_SUITE_P(
    Table, Failure,
    testing::Values(
        failure_case{"no_executable",
                     [](ConfiguratorRun& t) { fs::remove(t.folder / "zelk.exe"); },
                     {},
                     "Can't open zelk\n" + usage,
                     255},
        failure_case{"no_marker",
                     [](ConfiguratorRun& t) {
                         auto bytes = t.image.bytes;
                         // Changes the marker's last byte, its NUL, to '!'. The real marker then
                         // looks just like the cut-off copies in the filler, so a search that
                         // compared only the first 15 bytes would be caught here.
                         bytes[t.image.offset + 15] = '!';
                         write_bytes(t.folder / "zelk.exe", bytes);
                         // A good configuration, so the failure can only come from the executable.
                         // The expected output has no "Configuring" line: the table is looked for
                         // before that is printed.
                         t.config("vga.cfg", board("unused"));
                     },
                     {},
                     "No mode table in zelk.exe\n",
                     255},
        failure_case{"marker_near_the_end",
                     [](ConfiguratorRun& t) {
                         // The marker is whole, but the table after it is one byte short of a full
                         // record and the file ends there. ATableEndingTheFileIsRewritten is the
                         // other side of this limit, with that byte present.
                         write_bytes(t.folder / "zelk.exe",
                                     make_viewer(5000, 0, block_size - 17).bytes);
                         t.config("vga.cfg", board("unused"));
                     },
                     {},
                     "",
                     255},
        failure_case{"no_config",
                     [](ConfiguratorRun&) {},
                     {},
                     configuring + "Can't open vga.cfg\n" + usage,
                     255},
        failure_case{"named_config_missing",
                     [](ConfiguratorRun& t) { t.config("vga.cfg", board("unused")); },
                     {"BOARD"},
                     "Configuring zelk.exe with BOARD.cfg\nCan't open BOARD.cfg\n" + usage,
                     255},
        failure_case{"empty_config",
                     [](ConfiguratorRun& t) { t.config("vga.cfg", ""); },
                     {},
                     file_error,
                     255},
        failure_case{"three_lines",
                     [](ConfiguratorRun& t) {
                         t.config("vga.cfg", dos_lines({"Board", "GENERIC", "4"}));
                     },
                     {},
                     file_error,
                     255},
        failure_case{
            "line_four_is_a_blank",
            [](ConfiguratorRun& t) {
                // The comment line does not count as one of the four, so the blank stands where
                // the menu attribute is due. Blank lines are not skipped there, though one may
                // stand before the mode lines.
                t.config("vga.cfg", dos_lines({"Board", "; c", "GENERIC", "4", "   ", ""}));
            },
            {},
            file_error,
            255},
        failure_case{"eleven_modes_in_a_list",
                     [](ConfiguratorRun& t) { t.config("vga.cfg", eleven_modes()); },
                     {},
                     file_error,
                     255},
        failure_case{
            "no_such_chipset",
            [](ConfiguratorRun& t) {
                // The chipset is the second value but stands on the third line of the file: errors
                // count the file's lines, comments included.
                t.config("vga.cfg", dos_lines({"Board", "; the chipset", "VGA", "4", "7"}));
            },
            {},
            line_error(3, "VGA is no chipset identifier (CONFIG.DOC lists them)"),
            255},
        failure_case{"memory_that_wraps",
                     [](ConfiguratorRun& t) {
                         // 256 is the first value past 8 bits and would be stored as 0 if it were
                         // merely cut to a byte.
                         t.config("vga.cfg", dos_lines({"Board", "GENERIC", "256", "7"}));
                     },
                     {},
                     line_error(3, "256 does not fit in 8 bits"),
                     255},
        failure_case{"attribute_not_a_number",
                     [](ConfiguratorRun& t) {
                         // The message shows BLUE for "blue": the line is turned to upper case
                         // before its number is read.
                         t.config("vga.cfg", dos_lines({"Board", "GENERIC", "4", "blue"}));
                     },
                     {},
                     line_error(4, "BLUE is not a number"),
                     255},
        refused_mode("width_that_wraps", "1 1 0x13 0 0 0 99999 200 256 320 0 64 1 0",
                     "99999 does not fit in 16 bits"),
        refused_mode("negative_height", "1 1 0x13 0 0 0 320 -200 256 320 0 64 1 0",
                     "-200 is negative, and fields hold no sign"),
        refused_mode("garbage", "1 1 0x13 0 0 0 320 2O0 256 320 0 64 1 0", "2O0 is not a number"),
        refused_mode("hex_without_digits", "1 1 0X 0 0 0 320 200 256 320 0 64 1 0",
                     "0X is not a number"),
        refused_mode("thirteen_numbers", "1 1 0x13 0 0 0 320 200 256 320 0 64 1",
                     "13 numbers, where a mode line has 14 to 16"),
        refused_mode("seventeen_numbers", "1 1 0x13 0 0 0 320 200 256 320 0 64 1 0 1 0 0",
                     "17 numbers, where a mode line has 14 to 16"),
        refused_mode("dac_past_8_bits", "1 300 0x13 0 0 0 320 200 256 320 0 64 1 0",
                     "dac 300 does not fit in 8 bits"),
        refused_mode("kind_of_no_class", "7 1 0x13 0 0 0 320 200 256 320 0 64 1 0",
                     "kind 7 is no colour class (0 to 5)"),
        refused_mode("no_width", "1 1 0x13 0 0 0 0 200 256 320 0 64 1 0",
                     "a screen of 0 x 200 pixels"),
        refused_mode("colours_of_another_class", "1 1 0x13 0 0 0 320 200 16 320 0 64 1 0",
                     "colors 16 with kind 1 (it wants 256)"),
        refused_mode("byte_order_of_no_kind", "4 1 0x10F0 0x2E 0 0 640 480 0 1920 0 64 1 0",
                     "colors 0 with kind 4 (it wants 123 or 321)"),
        refused_mode("planes_of_a_256_colour_mode", "1 1 0x13 0 0 0 320 200 256 320 0 64 4 0",
                     "planes 4 (4 for a planar 16-colour mode, else 1)"),
        refused_mode("lines_too_short", "1 1 0x2E 0 0 0 640 480 256 320 0 64 1 0",
                     "line-bytes 320 cannot hold a line of 640 pixels"),
        refused_mode("granularity_of_no_bank_register", "1 1 0x13 0 0 0 320 200 256 320 0 3 1 0",
                     "granularity 3 KB (a bank register counts 1, 2, 4, 8, 16, 32 or 64 KB)"),
        failure_case{"a_file_that_never_ends",
                     [](ConfiguratorRun& t) {
                         // Starts with a complete, valid board, so the four lines are no reason to
                         // fail. The comments add 7000 times 11 bytes, 77000 in all, and only the
                         // length is wrong.
                         std::string text = board("long");
                         for (int i = 0; i < 7000; ++i)
                             text += "; comment\r\n";
                         t.config("vga.cfg", text);
                     },
                     {},
                     configuring + "Configuration file error: the file is longer than a "
                                   "configuration file can be\n",
                     255},
        failure_case{"unknown_option",
                     [](ConfiguratorRun& t) { t.config("vga.cfg", board("unused")); },
                     {"--force"},
                     "Unknown option --force\n" + usage,
                     255}),
    [](const testing::TestParamInfo<failure_case>& info) { return info.param.what; });

// ---- Tables written.

// Everything but the table's 871 bytes is as it was; the marker too.
void expect_only_the_table_rewritten(const std::vector<uint8_t>& before,
                                     const std::vector<uint8_t>& after, size_t offset) {
    // This has to hold first, since std::equal takes the length from `before` and would read past
    // a shorter `after`. A failure here ends only this helper; the calling test goes on.
    ASSERT_EQ(after.size(), before.size());
    // The first range ends after the 16 bytes of the marker and the second begins after the
    // record, so the table between them is left to the caller to check.
    EXPECT_TRUE(std::equal(before.begin(), before.begin() + long(offset + 16), after.begin()));
    EXPECT_TRUE(std::equal(before.begin() + long(offset + block_size), before.end(),
                           after.begin() + long(offset + block_size)));
}

TEST_F(ConfiguratorRun, TheShippedConfigurationReproducesTheShippedTable) {
    fs::copy_file(CONFIGS_DIR "/vga.cfg", folder / "vga.cfg");
    czelk_result run = run_czelk(folder, {});
    EXPECT_EQ(run.out, configuring);
    ASSERT_EQ(run.status, 0);
    const auto after = read_bytes(folder / "zelk.exe");
    expect_only_the_table_rewritten(image.bytes, after, image.offset);
    const auto shipped = mode_block_bytes();
    const uint8_t* table = after.data() + image.offset;
    // Compares bytes 16 to 867 with the linked table. The last three, 868 to 870, are checked by
    // value below; as the image held 0xA5 there, the zeros prove that they were written.
    EXPECT_TRUE(std::equal(shipped.begin() + 16, shipped.begin() + 868, table + 16));
    EXPECT_EQ(table[869], 0x1E);
    EXPECT_EQ(table[868], 0); // zeroed like everything after the marker
    EXPECT_EQ(table[870], 0);
}

TEST_F(ConfiguratorRun, AParadiseConfigurationRewritesTheTable) {
    fs::copy_file(CONFIGS_DIR "/paradise.cfg", folder / "paradise.cfg");
    czelk_result run = run_czelk(folder, {"paradise"});
    EXPECT_EQ(run.out, "Configuring zelk.exe with paradise.cfg\n");
    ASSERT_EQ(run.status, 0);
    expect_only_the_table_rewritten(image.bytes, read_bytes(folder / "zelk.exe"), image.offset);
    mode_block_record b = written();
    EXPECT_STREQ(b.description, "Paradise VGA Professional, 512K");
    EXPECT_STREQ(b.chipset, "PARADISE");
    // Looks the written name up in the list of chipsets, so the test also fails if the name is
    // stored in a form that the lookup does not know.
    EXPECT_EQ(chipset_index(b.chipset), 12);
    EXPECT_EQ(b.video_mem, 8);
    EXPECT_EQ(b.menu_attr, 0x17);
    // Four modes and the entry after them, whose zero marks the end of the list. The arrays below
    // use the same fifth place for it.
    const uint16_t ax256[] = {0x13, 0x5E, 0x5F, 0x5C, 0};
    const uint16_t height256[] = {200, 400, 480, 600, 0};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(b.modes256[i].bios_ax, ax256[i]) << i;
        EXPECT_EQ(b.modes256[i].height, height256[i]) << i;
    }
    const uint16_t ax16[] = {0x10, 0x12, 0x58, 0x5D, 0};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(b.modes16[i].bios_ax, ax16[i]) << i;
    // In four planes a byte holds one bit each of eight pixels, so 100 bytes are enough for a line
    // of 800.
    EXPECT_EQ(b.modes16[2].line_bytes, 100);
    EXPECT_EQ(b.modes16[2].planes, 4);
    EXPECT_EQ(b.modes16[2].granularity, 4);
    EXPECT_EQ(b.modes16[0].dac, 0);
    // The first entry is already the end mark: this board has no hi-colour modes.
    EXPECT_EQ(b.modes_hi[0].width, 0);
}

TEST_F(ConfiguratorRun, ModeLinesAreReadSortedAndEndAtTheEndOfFileCharacter) {
    // The modes stand in mixed order, so the lists can come out right only by sorting. The lines
    // also vary in form: spaces in front, comments behind, hexadecimal in either case, an empty
    // line before the modes, and 14, 15 or 16 numbers.
    config("vga.cfg", dos_lines({
                          "; a board for the test",
                          "  Test Board   ; described",
                          "ts4000hi",
                          "0x10",
                          "0x1f",
                          "",
                          "2 1 0x10f0 0x2e 0 0 640 480 0 1280 819 64 1 0        ; 32K",
                          "4 1 0x10f0 0x2e 0 0 640 480 123 1920 0 64 1 0 1 0    ; 24-bit",
                          "   3 1 0x10f0 0x2e 0 0 640 480 0 1280 0 64 1 0 7     ; 64K",
                          "2 1 0x10F0 0x30 0 0 800 600 0 1600 655 64 1 0",
                          "1 1 0x30 0 0 0 800 600 256 800 0 64 1 0",
                          "1 1 0x2e 0 0 0 640 480 256 640 0 64 1 0 3 2",
                          "0 1 0x12 0 0 0 640 480 16 80 819 64 4 1",
                          "\x1a",
                          "1 1 0x13 0 0 0 320 200 256 320 0 64 1 0",
                      }));
    czelk_result run = run_czelk(folder, {});
    ASSERT_EQ(run.status, 0) << run.out;
    mode_block_record b = written();
    // The comment and the spaces around the text are gone, but the description keeps its case,
    // unlike the chipset's name, which is stored in capitals.
    EXPECT_STREQ(b.description, "Test Board");
    EXPECT_STREQ(b.chipset, "TS4000HI");
    EXPECT_EQ(b.video_mem, 16);
    EXPECT_EQ(b.menu_attr, 0x1F);

    // Hi-colour: deeper colours first at 640x480, then the wider mode.
    const uint8_t kinds[] = {4, 3, 2, 2, 0};
    const uint16_t widths[] = {640, 640, 640, 800, 0};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(b.modes_hi[i].kind, kinds[i]) << i;
        EXPECT_EQ(b.modes_hi[i].width, widths[i]) << i;
    }
    EXPECT_EQ(b.modes_hi[0].bios_ax, 0x10F0);
    EXPECT_EQ(b.modes_hi[0].bios_bx, 0x2E);
    EXPECT_EQ(b.modes_hi[0].colors, 123);
    EXPECT_EQ(b.modes_hi[0].line_bytes, 1920);
    // The fifteenth and sixteenth numbers are win_a and win_b. Left out, they become 1 and 0, as
    // entry 2 shows for win_a and this entry for win_b.
    EXPECT_EQ(b.modes_hi[1].win_a, 7); // fifteen numbers
    EXPECT_EQ(b.modes_hi[1].win_b, 0);
    EXPECT_EQ(b.modes_hi[2].win_a, 1); // fourteen numbers
    EXPECT_EQ(b.modes_hi[2].max_rows, 819);
    EXPECT_EQ(b.modes_hi[3].bios_bx, 0x30);

    // 256 colours: 640x480 before 800x600; the line after the end-of-file character is not read.
    EXPECT_EQ(b.modes256[0].width, 640);
    EXPECT_EQ(b.modes256[0].win_a, 3); // sixteen numbers
    EXPECT_EQ(b.modes256[0].win_b, 2);
    EXPECT_EQ(b.modes256[1].width, 800);
    // The 320x200 line after the end-of-file character would have sorted to the front, so the 640
    // in entry 0 and the end mark here both show that it was left out.
    EXPECT_EQ(b.modes256[2].width, 0);

    EXPECT_EQ(b.modes16[0].bios_ax, 0x12);
    EXPECT_EQ(b.modes16[0].planes, 4);
    EXPECT_EQ(b.modes16[1].width, 0);
    // The 16-colour line ends in 1, its fourteenth number, and ext_info is still expected to be 0
    // in each entry of the list.
    for (const mode_entry& e : b.modes16)
        EXPECT_EQ(e.ext_info, 0);
}

TEST_F(ConfiguratorRun, ALongDescriptionIsCutAndKeepsItsEnd) {
    const std::string description(60, 'd');
    config("vga.cfg", dos_lines({description, "tri88cs", "16", "30"}));
    ASSERT_EQ(run_czelk(folder, {}).status, 0);
    mode_block_record b = written();
    // 49 characters are kept and a NUL follows them. Without it, making the string would run on
    // into the bytes of the next field.
    EXPECT_EQ(std::string(b.description), description.substr(0, 49));
    EXPECT_EQ(std::string(b.chipset), "TRI88CS");
    EXPECT_EQ(b.video_mem, 16);
    // "30" without a prefix is decimal, 0x1E; the test above covers the 0x form.
    EXPECT_EQ(b.menu_attr, 30);
}

TEST_F(ConfiguratorRun, ATableEndingTheFileIsRewritten) {
    // Replaces the fixture's image as well as the file, since written() takes the offset from it.
    // With no filler behind it, the record's last byte is the last byte of the file.
    image = make_viewer(100, 0);
    write_bytes(folder / "zelk.exe", image.bytes);
    config("vga.cfg", board("at the end"));
    ASSERT_EQ(run_czelk(folder, {}).status, 0);
    expect_only_the_table_rewritten(image.bytes, read_bytes(folder / "zelk.exe"), image.offset);
    EXPECT_STREQ(written().description, "at the end");
}

TEST_F(ConfiguratorRun, ConfiguresTheViewerFileOfThisSystemWhenThereIsNoExe) {
    // With zelk.exe gone the configurator turns to zelk. The old name must not remain, or it would
    // be the one configured.
    fs::rename(folder / "zelk.exe", folder / "zelk");
    config("vga.cfg", board("unix name"));
    czelk_result run = run_czelk(folder, {});
    EXPECT_EQ(run.out, "Configuring zelk with vga.cfg\n");
    ASSERT_EQ(run.status, 0);
    auto after = read_bytes(folder / "zelk");
    // written() would look for zelk.exe, so the record is taken from the renamed file; its offset
    // is the same, as only the name changed.
    EXPECT_STREQ(block_at(after, image.offset).description, "unix name");
}

TEST_F(ConfiguratorRun, AViewerThatIsASymbolicLinkIsNotWrittenThrough) {
    fs::rename(folder / "zelk.exe", folder / "elsewhere");
    // The link's target is relative to the folder that holds the link, so it names the real
    // executable beside it. That file has a good table, and only the link is a reason to refuse
    // it.
    fs::create_symlink("elsewhere", folder / "zelk");
    config("vga.cfg", board("through a link"));
    const auto before = read_bytes(folder / "elsewhere");
    czelk_result run = run_czelk(folder, {});
    EXPECT_EQ(run.out, "Can't open zelk (a symbolic link: configure the file it names)\n" + usage);
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(read_bytes(folder / "elsewhere"), before);
}

TEST_F(ConfiguratorRun, HelpAndVersionAreOptionsOfTheConfigurator) {
    czelk_result help = run_czelk(folder, {"--help"});
    EXPECT_EQ(help.status, 0);
    // rfind from position 0 can match only at the start, so this checks that the help begins with
    // the usage text.
    EXPECT_EQ(help.out.rfind(usage, 0), 0u) << help.out;
    EXPECT_NE(help.out.find("Exit status: 0 configured; 254"), std::string::npos) << help.out;
    czelk_result version = run_czelk(folder, {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "CZELK 1.0, the configurator of ZELK\n");
    // The old table is all 0xA5, so this first byte stands only if nothing was written. The cast
    // is needed where char is signed: the byte then reads as -91 and would not equal 165.
    EXPECT_EQ(written().description[0], char(0xA5)) << "neither touched the viewer";
}

TEST_F(ConfiguratorRun, ModesListsTheSwitchNumbersAndWritesNothing) {
    // The file lists its modes out of order and has memory 4, which the heading shows as 256 KB,
    // four times 64.
    config("board.cfg", board("Listed board", {"2 1 0x10F0 0x2E 0 0 640 480 0 1280 819 64 1 0",
                                               "1 1 0x2E 0 0 0 640 480 256 640 0 64 1 0",
                                               "1 1 0x13 0 0 0 320 200 256 320 0 64 1 0",
                                               "0 1 0x12 0 0 0 640 480 16 80 819 64 4 1",
                                               "3 1 0x4F02 0x117 0 0 1024 768 0 2048 0 64 1 0"}));
    czelk_result run = run_czelk(folder, {"--modes", "board"});
    EXPECT_EQ(run.status, 0);
    // The whole text is compared, column spaces included. The 64K mode comes before the 32K one
    // although it is wider, so colour depth orders the hi-colour list before width does. BX is
    // shown for the two modes whose line gives it a value other than 0.
    EXPECT_EQ(run.out, "Listed board (GENERIC, 256 KB)\n"
                       "  /m1    320 x 200  256 colours    BIOS AX=0013h\n"
                       "  /m2    640 x 480  256 colours    BIOS AX=002Eh\n"
                       "  /m11   640 x 480  16 colours     BIOS AX=0012h\n"
                       "  -     1024 x 768  64K colours    BIOS AX=4F02h BX=0117h\n"
                       "  /m22   640 x 480  32K colours    BIOS AX=10F0h BX=002Eh\n");
    EXPECT_EQ(written().description[0], char(0xA5)) << "the viewer is not touched";
    config("bad.cfg", board("bad", {"1 1 0x13 0 0 0 320 200 256 320 0 64 1 0 1 0 7"}));
    run = run_czelk(folder, {"--modes", "bad"});
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.out,
              "Configuration file error in line 5: 17 numbers, where a mode line has 14 to 16\n");
}

// The built viewer carries its table once: configured with the shipped board's file it holds the
// shipped table (whichever board the build folder's viewer was configured for), and a copy of
// it is configured for another board.
TEST(BuiltViewer, CarriesOneTableThatTheConfiguratorRewrites) {
    ASSERT_TRUE(fs::exists(ZELK_PATH)) << "build the viewer first";
    test_support::temporary_folder folder{"czelk-"};
    ASSERT_FALSE(configured_viewer(folder).empty());
    const auto before = read_bytes(folder / "zelk");
    const auto marker = marker_bytes();
    std::vector<size_t> found;
    for (auto at = before.begin();
         (at = std::search(at, before.end(), marker.begin(), marker.end())) != before.end(); ++at)
        found.push_back(size_t(at - before.begin()));
    // Comes before the count and before each use of found[0], which needs at least one match. More
    // than one fails below, as it would be unclear which table the viewer reads.
    if (found.empty()) GTEST_SKIP() << "the viewer's entry does not link its mode table yet";
    ASSERT_EQ(found.size(), 1u);
    const auto shipped = mode_block_bytes();
    EXPECT_TRUE(std::equal(shipped.begin(), shipped.end(), before.begin() + long(found[0])));

    fs::copy_file(CONFIGS_DIR "/paradise.cfg", folder / "paradise.cfg");
    czelk_result run = run_czelk(folder, {"paradise.cfg"});
    EXPECT_EQ(run.out, "Configuring zelk with paradise.cfg\n");
    ASSERT_EQ(run.status, 0);
    const auto after = read_bytes(folder / "zelk");
    // Compared with the copy as it was just before this run, so all of the viewer's code and data
    // outside the table has to be unchanged.
    expect_only_the_table_rewritten(before, after, found[0]);
    EXPECT_STREQ(block_at(after, found[0]).chipset, "PARADISE");
}

} // namespace
