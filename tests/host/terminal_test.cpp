// What a user of the host meets in the terminal: the text left on the screen, the DOS names that
// host file names become, screenshot names refused before the run, and the exit statuses.
#include "../support/temporary_folder.h"
#include "child.h"
#include "host/dos_arguments.h"
#include "host/host.h"
#include "host/text_screen.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

class HostTerminal : public testing::Test {
  protected:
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

    test_support::temporary_folder folder{"host_terminal_"};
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
    // Run in sub/ (drive C:), with the test's folder as drive Q:.
    const name_case cases[] = {
        {"deep name.gif", "DEEPNA~1.GIF"},
        {"../my pic.gif", "Q:\\MYPIC~1.GIF"},
        {(folder / "Gr\u00fc\u00dfe.gif").string(), "Q:\\GR____~1.GIF"},
        {(folder / "SUNSET.GIF").string(), "Q:\\SUNSET.GIF"},
        {"../long folder name/x.gif", "Q:\\LONGFO~1\\X.GIF"},
        {"../.hidden.gif", "Q:\\HIDDEN.GIF"},
        // A folder with its closing backslash: the program lists it, whatever files beside it
        // are called.
        {"../pics", "Q:\\PICS\\"},
        {"../pics/", "Q:\\PICS\\"},
        {"..", "Q:\\"},
        {".", "C:\\"},
        // Switch forms stay switches; what names no host file and has no "/" passes unchanged.
        {"/a", "/a"},
        {"/m11", "/m11"},
        {"/rn", "/rn"},
        {"/@SHOW", "/@SHOW"},
        {"nosuch.gif", "nosuch.gif"},
        {"C:\\PICS\\CAT.GIF", "C:\\PICS\\CAT.GIF"},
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

TEST(HostSwitchForms, OnlyTheProgramsSwitchFormsAreSwitches) {
    for (const char* arg : {"/a", "/R", "/m11", "/x10", "/y", "/rn", "/RN", "/@SHOW", "/@", "/?"})
        EXPECT_TRUE(host::is_switch_form(arg)) << arg;
    for (const char* arg : {"/tmp", "/opt", "/root", "/ab", "/m1x", "/", "//", "/1", "/tmp/a.gif",
                            "a/b", "pic.gif", ""})
        EXPECT_FALSE(host::is_switch_form(arg)) << arg;
}

// Top-level folders are folders, each on a drive of its own after the --drive ones; a switch
// form stays a switch even when a host path of that name exists.
TEST_F(HostTerminal, TopLevelFoldersAreFoldersAndSwitchesStaySwitches) {
    touch("a");
    fs::create_directories(folder / "e");
    child_result r = probe({"--headless", "--drive", "D=" + (folder / "e").string(), "args", "/tmp",
                            "/usr", "/tmp/", "/", "./a", "/a"});
    EXPECT_EQ(r.out, "started\narg [args]\narg [E:\\]\narg [F:\\]\narg [E:\\]\narg [G:\\]\n"
                     "arg [A]\narg [/a]\n")
        << r.err;
    EXPECT_EQ(r.status, 0);
}

struct deep_case {
    std::string start; // the folder the run starts in
    std::string arg;
    std::string seen; // by the program; empty: not checked, only read
};

// A file at any depth opens from any folder: C: is the start folder, and a file whose DOS path
// would pass the 48 characters a path may have is named on a drive of its own.
TEST_F(HostTerminal, FilesAtAnyDepthOpenFromEveryFolder) {
    const std::string deep = "home/alice/Pictures/retro/1993/bbs-downloads";
    fs::create_directories(folder / deep);
    fs::create_directories(folder / "other");
    std::ofstream(folder / deep / "SUNSET.GIF") << "the sunset";
    const std::string file = (folder / deep / "SUNSET.GIF").string();
    const std::string in = folder.string();
    const deep_case cases[] = {
        {"/", file, "D:\\SUNSET.GIF"},
        {"/tmp", file, "D:\\SUNSET.GIF"},
        {in, file, "D:\\SUNSET.GIF"},
        {in, deep + "/SUNSET.GIF", "D:\\SUNSET.GIF"},
        {in + "/home/alice", "Pictures/retro/1993/bbs-downloads/SUNSET.GIF",
         "PICTURES\\RETRO\\1993\\BBS-DO~1\\SUNSET.GIF"},
        {in + "/home/alice/Pictures/retro", "1993/bbs-downloads/SUNSET.GIF",
         "1993\\BBS-DO~1\\SUNSET.GIF"},
        {in + "/" + deep, "SUNSET.GIF", "SUNSET.GIF"},
        {in + "/" + deep, "./SUNSET.GIF", "SUNSET.GIF"},
        {in + "/" + deep, "../../../../../../" + deep + "/SUNSET.GIF", "SUNSET.GIF"},
        {in + "/home", "../" + deep + "/SUNSET.GIF",
         "ALICE\\PICTURES\\RETRO\\1993\\BBS-DO~1\\SUNSET.GIF"}, // 48 with "C:\\"
        {in + "/other", "../" + deep + "/SUNSET.GIF", "D:\\SUNSET.GIF"},
    };
    for (const deep_case& c : cases) {
        SCOPED_TRACE(c.start + " " + c.arg);
        child_result seen = probe({"--headless", "args", c.arg}, c.start);
        EXPECT_EQ(seen.out, "started\narg [args]\narg [" + c.seen + "]\n") << seen.err;
        child_result read = probe({"--headless", "file", c.arg}, c.start);
        EXPECT_EQ(read.out, "started\nread \"the sunset\"\n") << read.err;
        EXPECT_EQ(read.status, 0);
    }
    // A folder too deep for the "*.*" the program adds is a drive of its own too.
    child_result r = probe({"--headless", "args", folder / deep, folder / "home"}, "/");
    std::string alias = folder.filename().string().substr(0, 6) + "~1";
    for (char& c : alias)
        c = char(std::toupper(uint8_t(c)));
    EXPECT_EQ(r.out, "started\narg [args]\narg [D:\\]\narg [TMP\\" + alias + "\\HOME\\]\n")
        << r.err;
}

// An argument with a "/" that names nothing: a file of its folder with the name in other
// letters, or a pattern in its folder; else the host's message and its own status, before the
// program starts.
TEST_F(HostTerminal, APathThatNamesNothing) {
    touch("pics/im_640.gif");
    touch("pics/CAT.GIF");
    touch("pics/cat.gif");
    touch("pics/Sunset at the Lake.gif");
    fs::create_directories(folder / "pics" / "Old");
    const std::string pics = (folder / "pics").string();
    const name_case found[] = {
        {"pics/IM_640.GIF", "PICS\\IM_640.GIF"},
        {pics + "/Im_640.Gif", "PICS\\IM_640.GIF"},
        // Two names differ only in case: the first in byte order, the one DOS finds by name.
        {"pics/Cat.gif", "PICS\\CAT.GIF"},
        {"pics/SUNSET AT THE LAKE.GIF", "PICS\\SUNSET~1.GIF"},
        {"pics/OLD", "PICS\\OLD\\"},
        // A pattern: the menu on its folder.
        {pics + "/*.gif", "PICS\\*.gif"},
        {"pics/Im_64?.GIF", "PICS\\Im_64?.GIF"},
        {"/tmp/*.tif", "D:\\*.tif"},
        // After /s the name of the file it writes.
        {"/s", "/s"},
        {"pics/NEW.PCX", "PICS\\NEW.PCX"},
        // Without "/": the program's own rules.
        {"NOSUCH.GIF", "NOSUCH.GIF"},
    };
    std::vector<std::string> line = {"--headless", "args"};
    std::string expected = "started\narg [args]\n";
    for (const name_case& c : found) {
        line.push_back(c.arg);
        expected += "arg [" + c.seen + "]\n";
    }
    child_result r = probe(line);
    EXPECT_EQ(r.out, expected) << r.err;
    EXPECT_EQ(r.status, 0);

    for (const std::string& missing :
         {(folder / "nowhere" / "missing.gif").string(), std::string("pics/nosuch.gif"),
          std::string("nowhere/*.gif"), std::string("/nosuch"), std::string("pics/im_640.gif/")}) {
        SCOPED_TRACE(missing);
        child_result m = probe({"--headless", "args", "pics/CAT.GIF", missing});
        EXPECT_EQ(m.status, host::status_no_such_path);
        EXPECT_EQ(m.out, "") << "the program never started";
        EXPECT_EQ(m.err, "hostprobe: " + missing + ": no such file or folder\n");
    }
}

// A link named on the command line is the name the user gave: its folder is the one that holds
// the link, on the drive that folder is on, and DOS reads through it.
TEST_F(HostTerminal, ALinkNamedOnTheCommandLineStaysInItsFolder) {
    fs::create_directories(folder / "out");
    fs::create_directories(folder / "pics");
    std::ofstream(folder / "out" / "OUT.GIF") << "outside";
    fs::create_symlink("../out/OUT.GIF", folder / "pics" / "LINK.GIF");
    const std::string drive = "C=" + (folder / "pics").string();
    const name_case cases[] = {
        {"LINK.GIF", "LINK.GIF"},
        {"./LINK.GIF", "LINK.GIF"},
        {(folder / "pics" / "LINK.GIF").string(), "LINK.GIF"},
    };
    for (const name_case& c : cases) {
        SCOPED_TRACE(c.arg);
        child_result seen = probe({"--headless", "--drive", drive, "args", c.arg}, folder / "pics");
        EXPECT_EQ(seen.out, "started\narg [args]\narg [" + c.seen + "]\n") << seen.err;
        child_result read = probe({"--headless", "--drive", drive, "file", c.arg}, folder / "pics");
        EXPECT_EQ(read.out, "started\nread \"outside\"\n") << read.err;
    }
    // From the folder above, C: is still pics/ and the start folder is D:.
    child_result seen = probe({"--headless", "--drive", drive, "args", "pics/LINK.GIF"});
    EXPECT_EQ(seen.out, "started\narg [args]\narg [C:\\LINK.GIF]\n") << seen.err;
    // A link no argument names stays outside the drive.
    child_result other = probe({"--headless", "--drive", drive, "file", "C:\\LINK.GIF"});
    EXPECT_EQ(other.out, "started\nopen failed 2\n");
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
    const int host_statuses[] = {host::status_stopped,    host::status_machine_fault,
                                 host::status_time_cap,   host::status_host_failure,
                                 host::status_bad_option, host::status_no_such_path};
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
