// Showing from the menu: the file at the cursor, the tagged files round and round (Alt_Enter
// steps back), Ctrl+Enter, the information of F3, the GIF comments offered afterwards, and the
// settings a single picture leaves as they were.
#include "menu_fixture.h"

namespace menu_test {
namespace {

class ShowTest : public MenuTest {
  protected:
    // A one-colour GIF made by ImageMagick.
    void picture(const std::string& name, const std::string& colour,
                 const std::string& extra = "") {
        std::string command = "convert-im6.q16 -size 16x8 xc:'" + colour + "' " + extra + " '" +
                              (pics / name).string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    // Notes the colour of the screen's top-left pixel when it runs.
    step note() {
        return act([this] {
            pc::vga::screen_image s = pc::vga::scan_out();
            seen.push_back(display.graphics_active ? s.pixels[0] & 0xF0F0F0 : 0);
        });
    }
    std::vector<uint32_t> seen;
    static constexpr uint32_t red = 0xF00000, green = 0x00F000, blue = 0x0000F0;
};

TEST_F(ShowTest, EnterShowsTheFileAtTheCursorAndTheMenuComesBack) {
    picture("A.GIF", "#ff0000");
    picture("B.GIF", "#00ff00");
    start();
    ASSERT_EQ(run({key("Down"), key("Enter"), note(), key("Enter")}), -100);
    EXPECT_EQ(seen, (std::vector<uint32_t>{green}));
    EXPECT_FALSE(display.graphics_active);
    text_screen s = read_screen();
    EXPECT_EQ(s.text(2, 0, 13), "A.GIF");
    EXPECT_EQ(s.attribute(3, 0), menu_attr() ^ 0x77) << "the bar is where it was";
}

TEST_F(ShowTest, LeftClickOnAnEntryShowsIt) {
    picture("A.GIF", "#ff0000");
    picture("B.GIF", "#00ff00");
    start();
    ASSERT_EQ(run({click_cell(3, 4), note(), key("Enter")}), -100);
    EXPECT_EQ(seen, (std::vector<uint32_t>{green}));
    EXPECT_EQ(file_list.cursor, 1) << "the click moved the bar first";
}

TEST_F(ShowTest, TaggedFilesInTaggingOrderRoundAndRound) {
    picture("A.GIF", "#ff0000");
    picture("B.GIF", "#00ff00");
    picture("C.GIF", "#0000ff");
    start();
    // Tagged C, A, B; Enter shows C, A, B, C; Alt_Enter on C goes back to B, then ESC.
    ASSERT_EQ(run({key("Down"), key("Down"), key("Space"), key("Up"), key("Up"), key("Space"),
                   key("Space"), key("Enter"), note(), key("Enter"), note(), key("Enter"), note(),
                   key("Enter"), note(), key("Alt+Enter"), note(), key("Esc")}),
              -100);
    EXPECT_EQ(seen, (std::vector<uint32_t>{blue, red, green, blue, green}));
    EXPECT_EQ(read_screen().text(23, 0, 5), "SPACE") << "the menu after ESC";

    // Ctrl+Enter shows only the file at the cursor, tags or not.
    seen.clear();
    start();
    ASSERT_EQ(run({key("Space"), key("Space"), key("Ctrl+Enter"), note(), key("Enter"), note()}),
              -100);
    EXPECT_EQ(seen, (std::vector<uint32_t>{blue, 0})) << "C, at the cursor, and then the menu";
}

TEST_F(ShowTest, FileDeletedWhileShownLeavesTheOtherTagsOnTheirFiles) {
    picture("A.GIF", "#ff0000");
    picture("B.GIF", "#00ff00");
    picture("C.GIF", "#0000ff");
    start();
    // The viewing commands delete B while it is shown (as their Alt_X does): C comes next, and
    // the rebuilt list keeps the tags on A and C.
    auto delete_shown = act([this] {
        fs::remove(pics / "B.GIF");
        menu_flags.dir_changed = menu_flags.file_deleted = true;
        --menu_flags.file_count;
    });
    ASSERT_EQ(run({key("Alt+T"), key("Enter"), note(), key("Enter"), note(), delete_shown,
                   key("Enter"), note(), key("Enter"), note(), key("Esc")}),
              -100);
    EXPECT_EQ(seen, (std::vector<uint32_t>{red, green, blue, red}));
    EXPECT_EQ(page_names(read_screen()), (std::vector<std::string>{"A.GIF", "C.GIF"}));
    ASSERT_EQ(tag_list.count, 2);
    EXPECT_STREQ(tag_list.name[0], "A.GIF");
    EXPECT_STREQ(tag_list.name[1], "C.GIF");
    EXPECT_EQ(tag_list.index[1], 1);
    EXPECT_EQ(read_screen().attribute(3, 0), background() + 13);
}

TEST_F(ShowTest, TaggedFilesThatAllFailEndOnEsc) {
    file("X.GIF", 10); // not a GIF
    file("Y.GIF", 10);
    start();
    std::vector<std::string> messages;
    auto message = act([&] { messages.push_back(read_screen().text(22, 0, 60)); });
    ASSERT_EQ(run({key("Alt+T"), key("Enter"), message, key("Space"), message, key("Esc")}), -100);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(messages[0].find("X.GIF"), std::string::npos) << messages[0];
    EXPECT_NE(messages[1].find("Y.GIF"), std::string::npos) << messages[1];
    EXPECT_EQ(read_screen().text(23, 0, 5), "SPACE");
}

TEST_F(ShowTest, SinglePictureKeepsTheMenuResolution) {
    picture("A.GIF", "#ff0000");
    start();
    int16_t index = options.index256;
    // The picture changes the selection while it is shown; the menu's stays.
    ASSERT_EQ(run({key("Enter"), act([] { options.index256 = 0; }), key("Enter")}), -100);
    EXPECT_EQ(options.index256, index);
    EXPECT_EQ(read_screen().attribute(1, 10 * index), background() + 14);
}

TEST_F(ShowTest, InformationOfF3) {
    ASSERT_NO_FATAL_FAILURE(picture("A.GIF", "#ff0000"));
    file("B.GIF", 10);
    start();
    std::string info, failure;
    ASSERT_EQ(run({key("F3"), act([&] { info = read_screen().text(22, 0, 60); }), key("Down"),
                   key("F3"), act([&] { failure = read_screen().text(22, 0, 60); })}),
              -100);
    EXPECT_EQ(info.substr(0, 21), "Pic = 16x8x2 colors G") << info;
    EXPECT_FALSE(display.graphics_active);
    EXPECT_EQ(failure.substr(0, 14), "File error in ");
}

TEST_F(ShowTest, GifCommentsAfterThePicture) {
    picture("A.GIF", "#ff0000", "-set comment 'first line'");
    start();
    std::string question;
    text_screen comments;
    ASSERT_EQ(
        run({key("Enter"), key("Enter"), act([&] { question = read_screen().text(22, 0, 60); }),
             key("Y"), act([&] { comments = read_screen(); }), key("Enter")}),
        -100);
    EXPECT_EQ(question, "Want to see comments?");
    EXPECT_EQ(comments.text(0), "first line");
    EXPECT_EQ(comments.attribute(0, 0), 0x07);
    EXPECT_EQ(comments.text(1, 28), "Press Enter to continue");
    EXPECT_EQ(read_screen().text(23, 0, 5), "SPACE") << "the menu after the comments";
    EXPECT_EQ(gif_comment, nullptr);

    // Any key but Y or N is a menu key: F10 shows the path.
    start();
    ASSERT_EQ(run(keys({"Enter", "Enter", "F10"})), -100);
    EXPECT_EQ(read_screen().text(22, 0, 60), "*.*");
    EXPECT_EQ(gif_comment, nullptr);
}

} // namespace
} // namespace menu_test
