// The file list on the menu screen: which files are listed for a pattern, the entries' text and
// sizes, their order and the 2000-entry limit, and the rows and colours of the screen around them.
#include "menu_fixture.h"

namespace menu_test {
namespace {

using ListTest = MenuTest;

TEST_F(ListTest, EntryTextHasTheNameTheSizeInThousandsAndK) {
    struct row {
        uint32_t size;
        const char* text;
    };
    for (row r : {row{0, "   0K"}, row{499, "   0K"}, row{500, "   1K"}, row{1499, "   1K"},
                  row{1500, "   2K"}, row{123456, " 123K"}, row{9999499, "9999K"},
                  // five digits would overwrite the name's last column: the text is capped
                  row{9999500, "9999K"}, row{4000000000u, "9999K"}}) {
        file_entry e = make_entry("ABCDEFGH.GIF", r.size);
        EXPECT_EQ(std::string(e.text, 12), "ABCDEFGH.GIF") << r.size;
        EXPECT_EQ(e.text[12], ' ') << r.size;
        EXPECT_EQ(std::string(e.text + 13, 5), r.text) << r.size;
        EXPECT_EQ(e.text[18], 0);
    }
}

TEST_F(ListTest, MenuScreenRowsAndColours) {
    file("CAT.GIF", 123456);
    file("DOG.PCX", 500);
    file("NOTES.TXT", 10);
    start();
    ASSERT_EQ(run(keys({})), -100);
    text_screen s = read_screen();
    uint8_t b = background();
    EXPECT_EQ(s.text(0, 0, 40), "1024K Tseng ET-4000 Hi Color 256 Color");
    EXPECT_EQ(s.text(0, 40), "*.* FILES");
    EXPECT_EQ(s.attribute(0, 0), b + 12) << "the first row is in the info colour";
    EXPECT_EQ(s.attribute(0, 40), menu_attr()) << "the title is in the menu colour";
    EXPECT_EQ(s.text(1, 0, 10), "320x200");
    EXPECT_EQ(s.text(1, 30, 10), "640x480");
    EXPECT_EQ(s.attribute(1, 30), b + 14) << "the selected resolution";
    EXPECT_EQ(s.attribute(1, 0), b + 9);
    // The pattern *.* lists the picture extensions only; CAT.GIF comes first and has the bar.
    EXPECT_EQ(s.row(2).substr(0, 18), "CAT.GIF       123K");
    EXPECT_EQ(s.row(3).substr(0, 18), "DOG.PCX         1K");
    EXPECT_EQ(page_names(s), (std::vector<std::string>{"CAT.GIF", "DOG.PCX"}));
    EXPECT_EQ(s.attribute(2, 0), menu_attr() ^ 0x77) << "the bar";
    EXPECT_EQ(s.attribute(3, 0), menu_attr());
    EXPECT_EQ(s.text(22, 65), "Memory=" + std::to_string(dos_largest_block() * 16UL));
    EXPECT_EQ(s.attribute(22, 65), b + 12);
    EXPECT_EQ(s.row(23),
              "SPACE=Tag/UnTag ENTER=Show ESC=Quit F1=Help F2=Slides F3=Info F4=EGA/VGA  <-  ->");
    EXPECT_EQ(s.row(24),
              "F5/F6=+/-Res F7=Lock/Auto/Norm F8=Wait F9=Path AltF9=DIRS F10=ShowPath PgUp PgDn");
}

TEST_F(ListTest, PatternsChooseTheFiles) {
    for (const char* name : {"FOO.GIF", "FOO.PCX", "FOO.TXT", "BAR.GIF", "A.HRZ", "B.BMP"})
        file(name);
    struct row {
        const char* pattern;
        std::vector<std::string> names;
    };
    for (const row& r : {row{"*.*", {"A.HRZ", "B.BMP", "BAR.GIF", "FOO.GIF", "FOO.PCX"}},
                         row{"FOO.*", {"FOO.GIF", "FOO.PCX"}}, row{"*.TXT", {"FOO.TXT"}},
                         row{"*.GIF", {"BAR.GIF", "FOO.GIF"}}}) {
        start({r.pattern});
        ASSERT_EQ(run(keys({})), -100) << r.pattern;
        EXPECT_EQ(page_names(read_screen()), r.names) << r.pattern;
        EXPECT_EQ(read_screen().text(0, 40), std::string(r.pattern) + " FILES");
    }
}

TEST_F(ListTest, HiddenFilesOnlyWithTheHSwitch) {
    file("SEEN.GIF");
    file(".secret.gif"); // a hidden file for DOS
    start();
    ASSERT_EQ(run(keys({})), -100);
    EXPECT_EQ(page_names(read_screen()), (std::vector<std::string>{"SEEN.GIF"}));
    start({"/h"});
    ASSERT_EQ(run(keys({})), -100);
    EXPECT_EQ(page_names(read_screen()), (std::vector<std::string>{"SECRET.GIF", "SEEN.GIF"}));
}

TEST_F(ListTest, NoFilesFoundAndEnterLeaves) {
    start();
    ASSERT_EQ(run(keys({})), -100);
    EXPECT_EQ(read_screen().text(22, 0, 60), "No files found.");
    EXPECT_EQ(read_screen().attribute(22, 0), background() + 12);
    start();
    EXPECT_EQ(run(keys({"Enter"})), 0) << "Enter on an empty list ends the menu";
}

TEST_F(ListTest, AtMost2000Entries) {
    for (int i = 0; i < 2001; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "F%04d.GIF", i);
        file(name, 0);
    }
    start();
    // PgDn to the end: the last page ends with the 2000th file found; the 2001st is not listed.
    std::vector<step> steps;
    for (int i = 0; i < 26; ++i)
        steps.push_back(key("PgDn"));
    ASSERT_EQ(run(steps), -100);
    EXPECT_EQ(file_list.count, 2000);
    std::vector<std::string> names = page_names(read_screen());
    ASSERT_EQ(names.size(), 80u);
    EXPECT_EQ(names.front(), "F1920.GIF");
    EXPECT_EQ(names.back(), "F1999.GIF");
    EXPECT_EQ(find_entry("F2000.GIF"), -1);
    // The message row says how many are left out, of every extension the menu lists.
    start();
    ASSERT_EQ(run(keys({})), -100);
    EXPECT_EQ(read_screen().text(22, 0, 60), "1 more file not listed: the list holds 2000");
    file("LAST.BMP", 0);
    file("LAST.PCX", 0);
    start();
    ASSERT_EQ(run(keys({})), -100);
    EXPECT_EQ(file_list.count, 2000);
    EXPECT_EQ(read_screen().text(22, 0, 60), "3 more files not listed: the list holds 2000");
    // Alt_T tags as many as the tag list holds: the first 500.
    start();
    ASSERT_EQ(run(keys({"Alt+T"})), -100);
    EXPECT_EQ(tag_list.count, 500);
    EXPECT_STREQ(tag_list.name[499], "F0499.GIF");
}

TEST_F(ListTest, ListIsSortedByName) {
    for (const char* name : {"ZZ.GIF", "A.GIF", "MM.PCX", "AB.BMP"})
        file(name);
    start();
    ASSERT_EQ(run(keys({})), -100);
    EXPECT_EQ(page_names(read_screen()),
              (std::vector<std::string>{"A.GIF", "AB.BMP", "MM.PCX", "ZZ.GIF"}));
}

} // namespace
} // namespace menu_test
