// The menu's keys: the bar's movement at the edges of the list and the page, the first-letter
// search, tagging and its colours, the setting keys and the status-line words, the help screen
// and the mode list, and mouse clicks on entries and words.
#include "menu_fixture.h"

namespace menu_test {
namespace {

class KeysTest : public MenuTest {
  protected:
    void files(int n) {
        for (int i = 0; i < n; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "F%03d.GIF", i);
            file(name, 0);
        }
    }
    // The bar: the row and column of the entry whose first cell has the bar's colours.
    std::pair<int, int> bar(const text_screen& s) {
        for (int column = 0; column < 4; ++column)
            for (int row = 2; row < 22; ++row) {
                uint8_t a = s.attribute(row, column * 20);
                if (a == (menu_attr() ^ 0x77) || a == ((background() + 13) ^ 0x77))
                    return {row, column * 20};
            }
        return {-1, -1};
    }
};

TEST_F(KeysTest, CursorMovesAndPages) {
    struct row {
        int files;
        std::vector<std::string> keys;
        uint16_t cursor, top, bottom;
    };
    std::vector<std::string> downs79(79, "Down");
    std::vector<std::string> to50(50, "Down");
    std::vector<row> rows = {
        {80, {"Up"}, 0, 0, 79},              // at the first entry Up stays
        {80, {"Left", "PgUp"}, 0, 0, 79},    // so do Left and PgUp
        {80, {"Right", "Right"}, 40, 0, 79}, // a column at a time
        {80, {"PgDn"}, 79, 0, 79},           // clamped to the last entry
        {80, {"PgDn", "Down"}, 79, 0, 79},   // and Down stays there
        {100, {"PgDn", "PgDn"}, 99, 20, 99}, // the last page ends with the last entry
        {3, {"Right"}, 2, 0, 2},             // a short list: to its last entry
    };
    std::vector<std::string> d79 = downs79;
    d79.push_back("Down");
    rows.push_back({81, downs79, 79, 0, 79});
    rows.push_back({81, d79, 80, 20, 80}); // Down past the page turns it by one column
    std::vector<std::string> p50 = to50;
    p50.push_back("PgDn");
    rows.push_back({100, p50, 99, 20, 99});
    for (const row& r : rows) {
        fs::remove_all(pics);
        fs::create_directories(pics);
        files(r.files);
        start();
        std::vector<step> steps;
        for (const std::string& k : r.keys)
            steps.push_back(key(k));
        ASSERT_EQ(run(steps), -100);
        std::string what = std::to_string(r.files) + " files, " + r.keys.back();
        EXPECT_EQ(file_list.cursor, r.cursor) << what;
        EXPECT_EQ(file_list.top, r.top) << what;
        EXPECT_EQ(file_list.bottom, r.bottom) << what;
        text_screen s = read_screen();
        // The page shows top..bottom, and the bar sits on the cursor's entry.
        char first[name_size];
        entry_name(r.top, first);
        EXPECT_EQ(page_names(s).front(), first) << what;
        auto [bar_row, bar_column] = bar(s);
        EXPECT_EQ(bar_row, 2 + (r.cursor - r.top) % 20) << what;
        EXPECT_EQ(bar_column, 20 * ((r.cursor - r.top) / 20)) << what;
    }
}

TEST_F(KeysTest, FirstLetterStepsThroughTheNames) {
    for (const char* name : {"A1.GIF", "A2.GIF", "B1.GIF", "C1.GIF"})
        file(name);
    start();
    std::vector<uint16_t> seen;
    auto note = act([&] { seen.push_back(file_list.cursor); });
    ASSERT_EQ(run({key("B"), note, key("A"), note, key("A"), note, key("A"), note, key("Down"),
                   key("A"), note, key("Q"), note}),
              -100);
    // B1; A1 (B1's successor is not an A); A2; A1 again; from A2 (next is B1) A1; Q: nothing.
    EXPECT_EQ(seen, (std::vector<uint16_t>{2, 0, 1, 0, 0, 0}));
}

TEST_F(KeysTest, TaggingColoursAndOrder) {
    for (const char* name : {"A.GIF", "B.GIF", "C.GIF"})
        file(name);
    start();
    text_screen after_space;
    ASSERT_EQ(
        run({key("Space"), act([&] { after_space = read_screen(); }), key("Down"), key("Space")}),
        -100);
    uint8_t tagged = uint8_t(background() + 13);
    // Space tags A and moves the bar down; tagging C (the last) keeps the bar on it.
    EXPECT_EQ(after_space.attribute(2, 0), tagged);
    EXPECT_EQ(after_space.attribute(3, 0), menu_attr() ^ 0x77);
    text_screen s = read_screen();
    EXPECT_EQ(s.attribute(2, 0), tagged);
    EXPECT_EQ(s.attribute(3, 0), menu_attr());
    EXPECT_EQ(s.attribute(4, 0), tagged ^ 0x77) << "a bar on a tagged entry";
    ASSERT_EQ(tag_list.count, 2);
    EXPECT_EQ(tag_list.index[0], 0);
    EXPECT_EQ(tag_list.index[1], 2);

    // Space on a tagged entry untags it; Alt_T tags all with the bar on the first; Alt_U none.
    start();
    ASSERT_EQ(run({key("Space"), key("Up"), key("Space")}), -100);
    EXPECT_EQ(tag_list.count, 0);
    EXPECT_EQ(read_screen().attribute(2, 0), menu_attr());
    start();
    ASSERT_EQ(run(keys({"Down", "Down", "Alt+T"})), -100);
    s = read_screen();
    EXPECT_EQ(tag_list.count, 3);
    EXPECT_EQ(file_list.cursor, 0);
    EXPECT_EQ(s.attribute(2, 0), tagged ^ 0x77);
    EXPECT_EQ(s.attribute(4, 0), tagged);
    start();
    ASSERT_EQ(run(keys({"Alt+T", "Alt+U"})), -100);
    EXPECT_EQ(tag_list.count, 0);
    EXPECT_EQ(read_screen().attribute(4, 0), menu_attr());
}

TEST_F(KeysTest, SettingKeysAndTheirWords) {
    file("A.GIF");
    start();
    text_screen s;
    auto shot = act([&] { s = read_screen(); });
    // F4: the 16-colour list; F7 cycles LOCK, AUTO, normal; F8 WAIT; Alt_G RESIZE.
    ASSERT_EQ(run({key("F4"), shot}), -100);
    EXPECT_EQ(s.text(0, 0, 37), "1024K Tseng ET-4000 Hi Color 16 Color");
    EXPECT_EQ(s.text(1, 0, 10), "640x350");
    EXPECT_FALSE(options.color256);
    start();
    std::vector<std::string> words;
    auto word = act([&] { words.push_back(read_screen().text(0, 63)); });
    ASSERT_EQ(run({key("F7"), word, key("F7"), word, key("F7"), word, key("F8"), word, key("Alt+G"),
                   word, key("F8"), key("Alt+G"), word}),
              -100);
    EXPECT_EQ(words, (std::vector<std::string>{"       LOCK", "       AUTO", "", "            WAIT",
                                               "RESIZE      WAIT", ""}));
}

TEST_F(KeysTest, ResolutionKeysStopAtTheEndsOfTheList) {
    file("A.GIF");
    start();
    std::vector<int16_t> seen;
    auto note = act([&] { seen.push_back(options.index256); });
    // The 256-colour list of the shipped board: 320x200 ... 1024x768, 640x480 selected.
    ASSERT_EQ(
        run({key("F6"), note, key("F6"), note, key("F6"), note, key("F6"), note, key("F5"), note}),
        -100);
    EXPECT_EQ(seen, (std::vector<int16_t>{4, 5, 5, 5, 4})) << "F6 on the highest changes nothing";
    EXPECT_EQ(read_screen().attribute(1, 40), background() + 14);
    start();
    seen.clear();
    ASSERT_EQ(run({key("F5"), key("F5"), key("F5"), key("F5"), note, key("F5"), note}), -100);
    EXPECT_EQ(seen, (std::vector<int16_t>{0, 0}));
    EXPECT_EQ(read_screen().attribute(1, 0), background() + 14);
}

TEST_F(KeysTest, PromptsChangeTheSettings) {
    file("A.GIF");
    start();
    std::string z1, z2;
    ASSERT_EQ(run(keys({"Alt+D"}) + typed("12") + key("Alt+Z") +
                  act([&] { z1 = read_screen().text(22, 0, 60); }) + key("Alt+Z") +
                  act([&] { z2 = read_screen().text(22, 0, 60); }) + key("Alt+L") + typed("7") +
                  typed("a") + key("Alt+F7") + key("9") + key("3")),
              -100);
    EXPECT_EQ(options.slide_delay, 12);
    EXPECT_EQ(z1, "Name display now off");
    EXPECT_EQ(z2, "Name display now on");
    EXPECT_EQ(options.x_margin_set, 1);
    EXPECT_EQ(options.x_margin, 7);
    EXPECT_EQ(options.y_margin_set, 0);
    EXPECT_EQ(options.hicolor, 3) << "the digit 9 is not taken";

    // ESC at the second margin prompt leaves both margins; a delay that is no number is 0.
    start();
    ASSERT_EQ(run(key("Alt+L") + typed("5") + key("Esc") + key("Alt+D") + typed("x")), -100);
    EXPECT_EQ(options.x_margin_set, 0);
    EXPECT_EQ(options.slide_delay, 0);
}

TEST_F(KeysTest, PathChangeAndShowPath) {
    file("TOP.GIF");
    file("DEEP.GIF", 10, pics / "sub");
    start();
    std::string shown;
    ASSERT_EQ(run(key("F9") + typed("SUB") + key("F10") +
                  act([&] { shown = read_screen().text(22, 0, 60); })),
              -100);
    EXPECT_EQ(page_names(read_screen()), (std::vector<std::string>{"DEEP.GIF"}));
    EXPECT_EQ(shown, "SUB\\*.*");
    // ESC at the prompt keeps the file specification.
    start();
    ASSERT_EQ(run(key("F9") + typed("SUB") + key("F9") + key("X") + key("Esc") + key("F10")), -100);
    EXPECT_EQ(read_screen().text(22, 0, 60), "SUB\\*.*");
}

TEST_F(KeysTest, HelpScreenAndModeList) {
    file("A.GIF");
    start();
    text_screen help, modes;
    ASSERT_EQ(run({key("F1"), act([&] { help = read_screen(); }), key("Enter"), key("Alt+F6"),
                   act([&] { modes = read_screen(); }), key("Esc")}),
              -100);
    EXPECT_EQ(help.text(0, 2), "ZELK ver 1.0");
    EXPECT_EQ(help.text(1, 22), "Press any key to return");
    EXPECT_EQ(help.text(2), "Handles up to 2000 files using mouse or keyboard.");
    EXPECT_EQ(help.text(24),
              "Configuring ZELK: 'config' or 'czelk configfile[.ext]' where default ext is CFG");
    EXPECT_EQ(help.attribute(10, 0), menu_attr());
    EXPECT_EQ(modes.text(0), "The following 16 color modes are in effect:");
    EXPECT_EQ(modes.text(1), "640x350   640x480   800x600   1024x768");
    EXPECT_EQ(modes.text(3), "The following 256 color modes are in effect:");
    EXPECT_EQ(modes.text(6), "The following hi-color modes are in effect:");
    EXPECT_NE(modes.text(7).find("x32K"), std::string::npos);
    EXPECT_EQ(read_screen().text(23, 0, 5), "SPACE") << "back in the menu";

    // A key other than Enter or ESC leaves the help screen and is carried out: F3 on A.GIF.
    start();
    ASSERT_EQ(run(keys({"F1", "F3"})), -100);
    EXPECT_EQ(read_screen().text(22, 0, 60).substr(0, 14), "File error in ");
}

TEST_F(KeysTest, MouseClicksOnEntriesAndWords) {
    for (const char* name : {"A.GIF", "B.GIF", "C.GIF"})
        file(name);
    start();
    ASSERT_TRUE(display.mouse_present);
    // A right click tags the entry under it and leaves the bar; a click on "Auto" sets auto.
    ASSERT_EQ(run({click_cell(4, 3, 2), click_cell(24, 22)}), -100);
    EXPECT_EQ(tag_list.count, 1);
    EXPECT_EQ(tag_list.index[0], 2);
    EXPECT_EQ(file_list.cursor, 0);
    EXPECT_EQ(options.auto_res, 1);
    EXPECT_EQ(read_screen().text(0, 70), "AUTO");
    // A click on F3=Info gives the information on the file at the cursor.
    start();
    ASSERT_EQ(run({key("Down"), click_cell(23, 56)}), -100);
    EXPECT_EQ(read_screen().text(22, 0, 60).substr(0, 14), "File error in ") << "no picture";
    EXPECT_NE(read_screen().text(22, 0, 60).find("B.GIF"), std::string::npos);
    // Both buttons end the menu.
    start();
    EXPECT_EQ(run({click_cell(10, 10, 3)}), 0);
}

TEST_F(KeysTest, StatusLineWordsActAsTheirKeys) {
    for (const char* name : {"A.GIF", "B.GIF"})
        file(name);
    struct row {
        int line, column;
        const char* what;
        std::function<bool(const text_screen&)> done;
    };
    std::vector<row> rows = {
        {23, 2, "SPACE tags", [](const text_screen&) { return tag_list.count == 1; }},
        {23, 47, "F2 without tags",
         [](const text_screen& s) { return s.text(22, 0, 60) == "No files marked for slides"; }},
        {23, 75, "<- stays on the first column",
         [](const text_screen&) { return file_list.cursor == 0; }},
        {23, 78, "->", [](const text_screen&) { return file_list.cursor == 1; }},
        {24, 17, "Lock", [](const text_screen& s) { return s.text(0, 70) == "LOCK"; }},
        {24, 27, "Norm", [](const text_screen& s) { return s.text(0, 63).empty(); }},
        {24, 33, "F8 Wait", [](const text_screen& s) { return s.text(0, 75) == "WAIT"; }},
        {24, 60, "F10 shows the path",
         [](const text_screen& s) { return s.text(22, 0, 60) == "*.*"; }},
        {24, 77, "PgDn", [](const text_screen&) { return file_list.cursor == 1; }},
        {0, 5, "F4 on the first row",
         [](const text_screen& s) { return s.text(0, 29, 8) == "16 Color"; }},
        {1, 45, "a resolution", [](const text_screen&) { return options.index256 == 4; }},
    };
    for (const row& r : rows) {
        start();
        ASSERT_EQ(run({click_cell(r.line, r.column)}), -100) << r.what;
        EXPECT_TRUE(r.done(read_screen())) << r.what;
    }
}

} // namespace
} // namespace menu_test
