// What a user of the host meets in the terminal: the text left on the screen, the DOS names that
// host file names become, screenshot names refused before the run, and the exit statuses.
#include "child.h"
#include "host/dos_arguments.h"
#include "host/host.h"
#include "host/text_screen.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

class HostTerminal : public testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "host_terminal_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override { fs::remove_all(folder); }

    child_result probe(std::vector<std::string> args, const fs::path& in = {}) {
        args.insert(args.begin(), HOST_PROBE);
        child_options options;
        options.folder = (in.empty() ? folder : in).string();
        return run_child(args, options);
    }
    void touch(const fs::path& name) const {
        fs::create_directories((folder / name).parent_path());
        std::ofstream(folder / name) << "x";
    }

    fs::path folder;
};

struct terminal_case {
    std::vector<std::string> args;
    const char* out; // standard output after the probe's "started" line
    int status;
};

TEST_F(HostTerminal, TheTextScreenLeftBehindIsPrintedInUtf8) {
    const terminal_case cases[] = {
        // DOS output lands on the text screen, and the screen reaches the terminal once.
        {{"--headless", "print"}, "Hello, DOS\nline two\n", 0},
        // Rows above the first written one and below the last one, and the blanks at the ends
        // of rows, are dropped; PC characters become UTF-8 (00h a blank).
        {{"--headless", "screen"}, "Caf\u00e9 \u2550\u256c \u263a !\n\n    end\n", 0},
        // In a graphics mode the text written through DOS is printed instead.
        {{"--headless", "graphics-print"}, "drawn over\n", 0},
        // An empty screen prints nothing, whatever the status.
        {{"--headless", "status", "7"}, "", 7},
    };
    for (const terminal_case& c : cases) {
        SCOPED_TRACE(c.args[1]);
        child_result r = probe(c.args);
        EXPECT_EQ(r.out, std::string("started\n") + c.out) << r.err;
        EXPECT_EQ(r.status, c.status);
    }
}

TEST(HostTerminalCharset, EveryPcCharacterHasAGlyph) {
    EXPECT_EQ(host::pc_character(0x00), uint32_t(' '));
    EXPECT_EQ(host::pc_character('A'), uint32_t('A'));
    EXPECT_EQ(host::pc_character(0x03), 0x2665u); // heart
    EXPECT_EQ(host::pc_character(0x7F), 0x2302u); // house
    EXPECT_EQ(host::pc_character(0x80), 0x00C7u); // C cedilla
    EXPECT_EQ(host::pc_character(0xB3), 0x2502u); // the single vertical line
    EXPECT_EQ(host::pc_character(0xE1), 0x00DFu); // sharp s
    EXPECT_EQ(host::pc_character(0xFE), 0x25A0u); // the square
    EXPECT_EQ(host::pc_character(0xFF), uint32_t(' '));
}

struct name_case {
    std::string arg;
    std::string seen; // by the program
};

TEST_F(HostTerminal, HostFileNamesReachTheProgramAsDosPaths) {
    touch("my pic.gif");
    touch("Gr\u00fc\u00dfe.gif");
    touch("SUNSET.GIF");
    touch("sub/deep name.gif");
    touch("long folder name/x.gif");
    touch(".hidden.gif");
    fs::create_directories(folder / "pics");
    // Run in sub/, with the test's folder as drive Q:.
    const name_case cases[] = {
        {"deep name.gif", "DEEPNA~1.GIF"},
        {"../my pic.gif", "Q:\\MYPIC~1.GIF"},
        {(folder / "Gr\u00fc\u00dfe.gif").string(), "Q:\\GR____~1.GIF"},
        {(folder / "SUNSET.GIF").string(), "Q:\\SUNSET.GIF"},
        {"../long folder name/x.gif", "Q:\\LONGFO~1\\X.GIF"},
        {"../.hidden.gif", "Q:\\HIDDEN.GIF"},
        {"../pics", "Q:\\PICS"},
        {"../pics/", "Q:\\PICS"},
        {"..", "Q:\\"},
        // Switch forms stay switches; what names no host file passes unchanged.
        {"/a", "/a"},
        {"/m11", "/m11"},
        {"/rn", "/rn"},
        {"/@SHOW", "/@SHOW"},
        {"nosuch.gif", "nosuch.gif"},
        {"C:\\PICS\\CAT.GIF", "C:\\PICS\\CAT.GIF"},
        {"../sub/nosuch.gif", "../sub/nosuch.gif"},
    };
    std::vector<std::string> line = {"--headless", "--drive", "Q=" + folder.string(), "args"};
    std::string expected = "started\narg [args]\n";
    for (const name_case& c : cases) {
        line.push_back(c.arg);
        expected += "arg [" + c.seen + "]\n";
    }
    child_result r = probe(line, folder / "sub");
    EXPECT_EQ(r.out, expected) << r.err;
    EXPECT_EQ(r.status, 0);
}

TEST(HostSwitchForms, ASlashWithNoOtherSlashIsASwitch) {
    for (const char* arg : {"/a", "/m11", "/rn", "/@SHOW", "/?", "/", "/x10"})
        EXPECT_TRUE(host::is_switch_form(arg)) << arg;
    for (const char* arg : {"/tmp/a.gif", "a/b", "pic.gif", "", "//"})
        EXPECT_FALSE(host::is_switch_form(arg)) << arg;
}

struct refused_shot {
    std::vector<std::string> args;
    const char* message;
};

TEST_F(HostTerminal, AScreenshotNameThatIsNotPngIsRefusedBeforeTheRun) {
    const std::string gif = (folder / "SUNSET.GIF").string();
    std::ofstream(gif) << "GIF89a the user's picture";
    const refused_shot cases[] = {
        {{"--screenshot", gif, "draw"},
         "--screenshot writes a PNG file: its name must end in .png, not \""},
        {{"--screenshot=shot.PNG.gif", "draw"},
         "--screenshot writes a PNG file: its name must end in .png, not \"shot.PNG.gif\""},
        {{"--screenshot", ".png", "draw"},
         "--screenshot writes a PNG file: its name must end in .png, not \".png\""},
        {{"--keys", "shot:" + gif, "draw"},
         "--keys: shot: writes a PNG file: its name must end in .png, not \""},
    };
    for (const refused_shot& c : cases) {
        std::vector<std::string> line = c.args;
        line.insert(line.begin(), "--headless");
        SCOPED_TRACE(c.message);
        child_result r = probe(line);
        EXPECT_EQ(r.status, host::status_bad_option);
        EXPECT_EQ(r.out, "") << "the program never started";
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    EXPECT_EQ(read_file(gif), "GIF89a the user's picture");
    // Upper case is a PNG name too.
    child_result r = probe({"--headless", "--screenshot", "SHOT.PNG", "status", "0"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists(folder / "SHOT.PNG"));
}

TEST_F(HostTerminal, TheHostsStatusesAreApartFromTheProgramsAndListedInHelp) {
    const int host_statuses[] = {host::status_stopped, host::status_machine_fault,
                                 host::status_time_cap, host::status_host_failure,
                                 host::status_bad_option};
    child_result help = probe({"--help"});
    for (int status : host_statuses) {
        // Apart from the program's failures (245-255), its critical error (2) and its results.
        EXPECT_TRUE(status > 127 && status < 245) << status;
        EXPECT_NE(help.out.find("  " + std::to_string(status) + " "), std::string::npos)
            << status << " is not in --help";
    }
    EXPECT_NE(host::status_time_cap, 124) << "the status of coreutils' timeout";
}

} // namespace
