// The directory tree of a fixture drive: the records in tree order with their line characters,
// the tree file written, reused and checked, Alt_S, Enter, the drive letters and the bar kept
// for the next opening; and the drive table of start-up.
#include "menu_fixture.h"

#include <csignal>
#include <sys/resource.h>

namespace menu_test {
namespace {

class TreeTest : public MenuTest {
  protected:
    void SetUp() override {
        MenuTest::SetUp();
        drive_d = root / "d";
        for (const char* folder : {"B", "A/X"})
            fs::create_directories(drive_d / folder);
        file("IN_X.GIF", 10, drive_d / "A" / "X");
    }
    void TearDown() override {
        rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &unlimited);
        MenuTest::TearDown();
    }
    // C: is the temporary folder (the pictures in C:\PICS), D: the fixture drive.
    void start_on(const std::string& spec, std::vector<pc::drive_mapping> more = {}) {
        std::vector<pc::drive_mapping> drives = {{'C', root.string()}, {'D', drive_d.string()}};
        drives.insert(drives.end(), more.begin(), more.end());
        start({spec}, drives);
    }
    // The tree file of a drive in the cache folder, in the folder named by the drive's host
    // folder.
    fs::path tree_file(char drive) const {
        std::string folder;
        for (char c : fs::canonical(drive == 'D' ? drive_d : root).string())
            folder += c == '/' ? "%2F" : c == '%' ? "%25" : std::string(1, c);
        return root / "cache" / folder / (std::string("$$drive") + char(std::tolower(drive)));
    }
    void write_tree_file(char drive, const std::vector<uint8_t>& bytes) const {
        fs::create_directories(tree_file(drive).parent_path());
        shell_test::write_host_file(tree_file(drive), bytes);
    }
    static std::vector<uint8_t>
    records(std::initializer_list<std::pair<const char*, uint8_t>> list) {
        std::vector<uint8_t> out;
        for (auto [name, depth] : list) {
            uint8_t r[14] = {};
            std::memcpy(r, name, std::strlen(name));
            r[13] = depth;
            out.insert(out.end(), r, r + 14);
        }
        return out;
    }
    // The tree's page: the lines as shown.
    static std::vector<std::string> lines(const text_screen& s) { return page_lines(s, 19); }
    std::vector<uint8_t> tree_bytes(char drive) const {
        return shell_test::read_host_file(tree_file(drive));
    }

    fs::path drive_d;
};

// An entry at depth n starts with n - 1 times `down` and one `branch`, two characters each; the
// root has neither. X at depth 2 therefore reads down + branch + "X".
const std::string down = "\xB3 ", branch = "\xC3 ";

TEST_F(TreeTest, RecordsInTreeOrderAndTheScreen) {
    start_on("D:\\");
    text_screen tree;
    ASSERT_EQ(run({key("Alt+F9"), act([&] { tree = read_screen(); })}), -100);
    EXPECT_EQ(lines(tree),
              (std::vector<std::string>{"D:", branch + "A", down + branch + "X", branch + "B"}));
    EXPECT_EQ(tree.text(0, 33), "Directory Tree");
    EXPECT_EQ(tree.attribute(0, 33), background() + 12);
    EXPECT_EQ(tree.text(1), "A: B: C: D:");
    EXPECT_EQ(tree.attribute(1, 9), background() + 14) << "the current drive";
    EXPECT_EQ(tree.attribute(1, 6), background() + 9);
    EXPECT_EQ(tree.text(23, 0, 20), "ENTER to Select");
    EXPECT_EQ(tree.text(23, 74), "<-  ->");
    EXPECT_EQ(tree.text(24, 0, 20), "Alt_S Scan Drive");
    EXPECT_EQ(tree.text(24, 71), "PgUp/PgDn");
    EXPECT_EQ(tree.attribute(2, 0), menu_attr() ^ 0x77) << "the bar on the root";
    EXPECT_EQ(tree.attribute(3, 0), menu_attr());
    // The tree file holds the four records.
    EXPECT_EQ(tree_bytes('D'), records({{"D:", 0}, {"A", 1}, {"X", 2}, {"B", 1}}));
}

// Links to folders (one back to the drive's root, one across to a sibling) are not followed:
// the scan ends with each folder once.
TEST_F(TreeTest, TheScanFollowsNoLinkToAFolder) {
    fs::create_directory_symlink("../..", drive_d / "A" / "X" / "ROOT");
    fs::create_directory_symlink("../A", drive_d / "B" / "TO_A");
    fs::create_directory_symlink(".", drive_d / "SELF");
    start_on("D:\\");
    text_screen tree;
    ASSERT_EQ(run({key("Alt+F9"), act([&] { tree = read_screen(); })}), -100);
    EXPECT_EQ(lines(tree),
              (std::vector<std::string>{"D:", branch + "A", down + branch + "X", branch + "B"}));
    EXPECT_EQ(tree_bytes('D'), records({{"D:", 0}, {"A", 1}, {"X", 2}, {"B", 1}}));
}

// Without --drive, C: is the folder the run starts in: its tree is that folder's, and a link in
// it back to the folder above or to itself is not walked.
TEST_F(TreeTest, TheTreeOfDriveCIsTheStartFolder) {
    fs::create_directories(pics / "CATS" / "SMALL");
    fs::create_directory_symlink("..", pics / "UP");
    fs::create_directory_symlink("../..", pics / "CATS" / "HOME");
    start({});
    text_screen tree;
    ASSERT_EQ(run({key("Alt+F9"), act([&] { tree = read_screen(); })}), -100);
    EXPECT_EQ(lines(tree),
              (std::vector<std::string>{"C:", branch + "CATS", down + branch + "SMALL"}));
    EXPECT_EQ(tree.text(1), "A: B: C:");
}

TEST_F(TreeTest, EnterListsTheDirectoryAndTheBarIsKept) {
    start_on("D:\\");
    std::string path;
    ASSERT_EQ(run({key("Alt+F9"), key("Down"), key("Down"), key("Enter"), key("F10"),
                   act([&] { path = read_screen().text(22, 0, 60); }), key("Alt+F9"), key("Esc")}),
              -100);
    EXPECT_EQ(path, "D:\\A\\X\\*.*");
    EXPECT_EQ(page_names(read_screen()), (std::vector<std::string>{"IN_X.GIF"}))
        << "ESC in the tree keeps the directory";
    // A left click on a line picks it as Enter does; a click on a drive letter opens that drive.
    start_on("D:\\");
    ASSERT_EQ(
        run({key("Alt+F9"), click_cell(1, 6), click_cell(1, 9), click_cell(4, 2), key("F10")}),
        -100);
    EXPECT_EQ(read_screen().text(22, 0, 60), "D:\\A\\X\\*.*");
    // The second opening had the bar on X again.
    start_on("D:\\");
    text_screen second;
    ASSERT_EQ(run({key("Alt+F9"), key("Down"), key("Down"), key("Enter"), key("Alt+F9"),
                   act([&] { second = read_screen(); })}),
              -100);
    EXPECT_EQ(second.attribute(4, 0), menu_attr() ^ 0x77);
    EXPECT_EQ(second.attribute(2, 0), menu_attr());
}

TEST_F(TreeTest, EachHostFolderOfADriveHasItsOwnTreeFileInTheCache) {
    start_on("D:\\");
    ASSERT_EQ(run(keys({"Alt+F9", "Esc"})), -100);
    EXPECT_EQ(tree_bytes('D'), records({{"D:", 0}, {"A", 1}, {"X", 2}, {"B", 1}}));
    // Another host folder as D: is scanned; the first folder's tree is never shown for it.
    fs::path first = drive_d;
    drive_d = root / "other";
    fs::create_directories(drive_d / "Q");
    start_on("D:\\");
    std::vector<std::string> shown;
    ASSERT_EQ(run({key("Alt+F9"), act([&] { shown = lines(read_screen()); })}), -100);
    EXPECT_EQ(shown, (std::vector<std::string>{"D:", branch + "Q"}));
    EXPECT_EQ(tree_bytes('D'), records({{"D:", 0}, {"Q", 1}}));
    // Nothing among the pictures, on the drives or beside the program.
    for (const fs::path& place : {root.path(), pics, first, drive_d})
        for (const auto& e : fs::directory_iterator(place))
            EXPECT_NE(e.path().filename().string().substr(0, 2), "$$") << e.path();
}

TEST_F(TreeTest, TreeFileIsReusedUntilAltS) {
    start_on("D:\\");
    ASSERT_EQ(run(keys({"Alt+F9", "Esc"})), -100);
    fs::create_directories(drive_d / "C");
    std::vector<std::string> before, after;
    start_on("D:\\");
    ASSERT_EQ(run({key("Alt+F9"), act([&] { before = lines(read_screen()); }), key("Alt+S"),
                   act([&] { after = lines(read_screen()); })}),
              -100);
    EXPECT_EQ(before.size(), 4u) << "a directory made after the scan is not there";
    EXPECT_EQ(after, (std::vector<std::string>{"D:", branch + "A", down + branch + "X",
                                               branch + "B", branch + "C"}));
    EXPECT_EQ(tree_bytes('D').size(), 5u * 14);
}

TEST_F(TreeTest, TreeFilesAreCheckedBeforeUse) {
    struct row {
        const char* what;
        std::vector<uint8_t> bytes;
        std::vector<std::string> shown;
    };
    std::vector<uint8_t> five = records({{"D:", 0}, {"P", 1}, {"Q", 2}, {"R", 1}, {"S", 1}});
    std::vector<uint8_t> half = five;
    half.resize(five.size() + 7, 'Z');
    std::vector<uint8_t> unended = records({{"D:", 0}, {"A", 1}});
    std::fill(unended.begin() + 14, unended.begin() + 27, 'N');
    std::vector<std::string> loaded = {"D:", branch + "P", down + branch + "Q", branch + "R",
                                       branch + "S"};
    std::vector<std::string> scanned = {"D:", branch + "A", down + branch + "X", branch + "B"};
    for (const row& r : {
             row{"five records", five, loaded},
             row{"an incomplete last record is left out", half, loaded},
             row{"no records", {}, scanned},
             row{"no root", records({{"A", 1}, {"X", 2}}), scanned},
             row{"another drive's root", records({{"C:", 0}, {"A", 1}}), scanned},
             row{"a depth that jumps", records({{"D:", 0}, {"A", 3}}), scanned},
             row{"a name without its end", unended, scanned},
         }) {
        write_tree_file('D', r.bytes);
        start_on("D:\\");
        text_screen s;
        ASSERT_EQ(run({key("Alt+F9"), act([&] { s = read_screen(); })}), -100) << r.what;
        EXPECT_EQ(lines(s), r.shown) << r.what;
    }
    // More records than the area holds: the first 1428 (the root and N0000 to N1426).
    std::vector<uint8_t> many = records({{"D:", 0}});
    many.resize(14 * 1501);
    for (int i = 0; i < 1500; ++i) {
        uint8_t* r = &many[size_t(14 * (i + 1))];
        std::snprintf(reinterpret_cast<char*>(r), 13, "N%04d", i);
        r[13] = 1;
    }
    write_tree_file('D', many);
    start_on("D:\\");
    std::vector<step> steps = {key("Alt+F9")};
    for (int i = 0; i < 20; ++i)
        steps.push_back(key("PgDn"));
    ASSERT_EQ(run(steps), -100);
    std::vector<std::string> last_page = lines(read_screen());
    ASSERT_EQ(last_page.size(), 68u) << "entries 1360 to 1427";
    EXPECT_EQ(last_page.back(), branch + "N1426");
}

TEST_F(TreeTest, RememberedBarIsClampedToASmallerTree) {
    for (int i = 0; i < 30; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "M%d", i);
        fs::create_directories(root / "many" / name);
    }
    start_on("C:\\");
    // Enter far down C's tree, then open D's tree of four lines.
    ASSERT_EQ(run(keys({"Alt+F9", "PgDn", "Enter", "F9"}) + typed("D:\\") + key("Alt+F9")), -100);
    text_screen s = read_screen();
    EXPECT_EQ(lines(s).size(), 4u);
    int bars = 0;
    for (int row = 2; row < 6; ++row)
        bars += s.attribute(row, 0) == (menu_attr() ^ 0x77);
    EXPECT_EQ(bars, 1);
}

TEST_F(TreeTest, DeepDirectories) {
    fs::remove_all(drive_d);
    fs::create_directories(drive_d / "AAAAAAAA" / "BBBBBBBB" / "CCCCCCCC" / "DDDDDDDD" /
                           "EEEEEEEE" / "FFFFFFFF");
    start_on("D:\\");
    text_screen tree;
    // PgDn puts the bar on FFFFFFFF; its path with "*.*" would not fit the 49 characters of a
    // file specification.
    ASSERT_EQ(run({key("Alt+F9"), act([&] { tree = read_screen(); }), key("PgDn"), key("Enter")}),
              -100);
    std::vector<std::string> shown = lines(tree);
    ASSERT_EQ(shown.size(), 7u);
    EXPECT_EQ(shown[5], down + down + down + down + branch + "EEEEEEEE");
    EXPECT_EQ(shown[6], down + down + down + down + down + branch + "FFFFFF")
        << "a line is cut at its 18 characters";
    EXPECT_EQ(read_screen().text(22, 0, 60), "Filespec too long");
    EXPECT_EQ(read_screen().text(0, 33), "Directory Tree") << "the tree stays";
}

TEST_F(TreeTest, DriveLetters) {
    start_on("D:\\");
    std::vector<std::string> c_lines;
    // Q is no drive: nothing; C: its tree.
    ASSERT_EQ(
        run({key("Alt+F9"), key("Q"), key("C"), act([&] { c_lines = lines(read_screen()); })}),
        -100);
    ASSERT_FALSE(c_lines.empty());
    EXPECT_EQ(c_lines[0], "C:");
    EXPECT_EQ(read_screen().attribute(1, 6), background() + 14);
    // A: has no disk: the critical-error path ends the program.
    start_on("D:\\");
    EXPECT_EQ(run(keys({"Alt+F9", "A"})), 1000 + status_critical_error);
    EXPECT_NE(console.find("File read/write error-drive may be open or disk unformatted"),
              std::string::npos);
}

TEST_F(TreeTest, DriveTableStopsAtTheFirstMissingDrive) {
    fs::create_directories(root / "f");
    start_on("D:\\", {{'F', (root / "f").string()}});
    EXPECT_EQ(std::vector<uint8_t>(drive_table, drive_table + 6),
              (std::vector<uint8_t>{1, 1, 1, 1, 0, 0}))
        << "F: is not probed after E: is missing";
    EXPECT_EQ(probe_drive(1), 1) << "A: is there but not ready";
    EXPECT_EQ(probe_drive(5), 2);
    EXPECT_EQ(probe_drive(4), 0);
    EXPECT_EQ(dos_get_vector(0x24), handlers.on_critical) << "the program's handler is back";
}

TEST_F(TreeTest, ShortTreeFileIsDeletedAndSaid) {
    start_on("D:\\");
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{20, RLIM_INFINITY};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    std::string message;
    ASSERT_EQ(run({key("Alt+F9"), act([&] { message = read_screen().text(22, 0, 64); })}), -100);
    EXPECT_FALSE(fs::exists(tree_file('D')));
    EXPECT_EQ(message.substr(0, 12), "Can't write ");
    EXPECT_EQ(lines(read_screen()).size(), 4u) << "the tree is used from memory";
}

} // namespace
} // namespace menu_test
