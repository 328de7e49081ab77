// Slide scripts and their playback in virtual time: the lines of a script, the delays and the
// order of the pictures, ESC and Space in the pauses and while decoding, pictures that cannot be
// shown, F2 on the menu's tagged files and the scripts Alt_S writes.
#include "../menu/menu_fixture.h"

#include "shell/messages.h"

#include <csignal>
#include <sys/resource.h>

namespace menu_test {
namespace {

class SlidesTest : public MenuTest {
  protected:
    void TearDown() override {
        rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &unlimited);
        MenuTest::TearDown();
    }
    void picture(const std::string& name, const std::string& colour) {
        std::string command =
            "convert-im6.q16 -size 16x8 xc:'" + colour + "' '" + (pics / name).string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    std::vector<slide_entry> parse(std::string text) {
        std::vector<slide_entry> table(slide_limit);
        text.push_back(0);
        uint16_t n = read_script(text.data(), table.data());
        table.resize(n);
        return table;
    }
    // Notes each new picture on the screen (its top-left colour) and the tick count then.
    void watch_pictures() {
        shown.clear();
        shown_at.clear();
        on_idle = [this] {
            if (!display.graphics_active) return;
            uint32_t colour = pc::vga::scan_out().pixels[0] & 0xF0F0F0;
            if (!shown.empty() && shown.back() == colour) return;
            shown.push_back(colour);
            shown_at.push_back(pc::bios_ticks());
        };
    }
    void script_file(const std::string& name, const std::string& text) {
        shell_test::write_host_file(pics / name, {text.begin(), text.end()});
    }
    int slides(const std::string& name, std::vector<step> steps = {}) {
        feed(std::move(steps));
        options.slide_show = 1;
        try {
            return run_slides(name.c_str());
        } catch (const keys_done&) {
            return -100;
        } catch (const pc::process_exit& end) {
            return 1000 + end.status;
        }
    }
    std::vector<uint32_t> shown;
    std::vector<uint32_t> shown_at;
    static constexpr uint32_t red = 0xF00000, green = 0x00F000, blue = 0x0000F0;
};

TEST_F(SlidesTest, ScriptLines) {
    start();
    std::vector<slide_entry> t = parse("; holiday pictures\r\n"
                                       "P C:\\FIRST\r\n"
                                       "p c:\\pics ; the second P line wins\r\n"
                                       "\r\n"
                                       "BEACH\r\n"
                                       "D 10\r\n"
                                       "sunset.pcx 2 a4\r\n"
                                       "D 0X1E\r\n"
                                       "  HOUSE.TGA 33 A\r\n"
                                       "DOG.GIF 200\r\n"
                                       "D x\r\n"
                                       "PIC.PCX 15\r\n"
                                       "QUIT\r\n"
                                       "LAST");
    EXPECT_STREQ(slide_dir, "C:\\PICS\\");
    struct row {
        const char* name;
        int resolution, animation, delay;
    };
    std::vector<row> expected = {{"BEACH.GIF", 0, 0, 5},   {"SUNSET.PCX", 2, 4, 10},
                                 {"HOUSE.TGA", 33, 8, 30}, {"DOG.GIF", 0, 0, 30},
                                 {"PIC.PCX", 15, 0, -2},   {"QUIT", 0, 0, -2},
                                 {"LAST.GIF", 0, 0, -2}};
    ASSERT_EQ(t.size(), expected.size());
    for (size_t i = 0; i < t.size(); ++i) {
        EXPECT_STREQ(t[i].name, expected[i].name) << i;
        EXPECT_EQ(t[i].resolution, expected[i].resolution) << t[i].name << ": 200 is no resolution";
        EXPECT_EQ(t[i].animation, expected[i].animation) << t[i].name;
        EXPECT_EQ(t[i].delay, expected[i].delay) << t[i].name;
    }
}

TEST_F(SlidesTest, LimitsOfAScript) {
    start();
    // 120 picture lines: the first 100.
    std::string many;
    for (int i = 0; i < 120; ++i) {
        char line[16];
        std::snprintf(line, sizeof line, "P%d\r\n", i);
        many += line;
    }
    std::vector<slide_entry> t = parse(many);
    ASSERT_EQ(t.size(), 100u);
    EXPECT_STREQ(t[99].name, "P99.GIF");
    // A name too long for an entry, a P line too long for the directory, a delay past 16 bits.
    std::string long_name(10, 'N');
    std::string long_path = "P C:\\" + std::string(90, 'Q') + "\r\n";
    t = parse(long_name + ".GIF\r\n" + long_path + "D 70000\r\nSHORT\r\n");
    ASSERT_EQ(t.size(), 1u);
    EXPECT_STREQ(t[0].name, "SHORT.GIF");
    EXPECT_EQ(t[0].delay, int16_t(70000 - 65536));
    EXPECT_STREQ(slide_dir, "");
    // A 10 000-character line: the buffer's 3400 bytes hold no whole name.
    script_file("LONG.SLD", std::string(10000, 'X') + "\r\nQUIT\r\n");
    EXPECT_EQ(slides("LONG"), 0);
}

TEST_F(SlidesTest, BadDelayEndsTheProgram) {
    script_file("BAD.SLD", "D 12X\r\nA.GIF\r\n");
    start();
    EXPECT_EQ(slides("BAD"), 1255);
    EXPECT_NE(console.find("Bad delay spec"), std::string::npos);
    // A script name that the 49 characters of the current path cannot hold is refused.
    start();
    EXPECT_EQ(slides(std::string(46, 'S')), 1255);
    EXPECT_NE(console.find("Filespec too long"), std::string::npos) << console;
    start();
    EXPECT_EQ(slides("NONE"), 1255);
    EXPECT_NE(console.find("Can't open NONE.sld"), std::string::npos) << console;
}

TEST_F(SlidesTest, PicturesFollowTheirDelaysInVirtualTime) {
    picture("A.GIF", "#ff0000");
    picture("B.GIF", "#00ff00");
    picture("C.GIF", "#0000ff");
    std::string ten;
    for (int i = 0; i < 10; ++i)
        ten += std::string(1, char('A' + i % 3)) + "\r\n";
    script_file("SHOW.SLD", "D 5\r\n" + ten + "QUIT\r\n");
    start();
    watch_pictures();
    uint32_t before = pc::bios_ticks();
    EXPECT_EQ(slides("SHOW"), 0);
    uint32_t ticks = pc::bios_ticks() - before;
    std::vector<uint32_t> order;
    for (int i = 0; i < 10; ++i)
        order.push_back(i % 3 == 0 ? red : i % 3 == 1 ? green : blue);
    EXPECT_EQ(shown, order);
    // Ten pictures of 5 seconds: nine pauses between them and the one before QUIT.
    EXPECT_GE(ticks, 10u * 5 * 18);
    EXPECT_LE(ticks, 10u * 5 * 18 + 40);
    for (size_t i = 1; i < shown_at.size(); ++i)
        EXPECT_NEAR(double(shown_at[i] - shown_at[i - 1]), 90.0, 3.0) << i;
    EXPECT_FALSE(display.graphics_active) << "text mode after the show";
    EXPECT_EQ(options.slide_show, 0);
}

TEST_F(SlidesTest, AnimationCyclesTheColoursForTheDelay) {
    std::string command = "convert-im6.q16 -size 64x8 gradient:red-blue -colors 64 '" +
                          (pics / "G.GIF").string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    picture("B.GIF", "#00ff00");
    script_file("CYCLE.SLD", "D 3\r\nG A2\r\nB\r\nQUIT\r\n");
    start();
    std::vector<uint32_t> corner;
    std::vector<uint32_t> corner_at;
    on_idle = [&] {
        if (!display.graphics_active) return;
        uint32_t colour = pc::vga::scan_out().pixels[8];
        if (!corner.empty() && corner.back() == colour) return;
        corner.push_back(colour);
        corner_at.push_back(pc::bios_ticks());
    };
    EXPECT_EQ(slides("CYCLE"), 0);
    // G's colours change while they cycle for three seconds, and B follows at once: the
    // animation took the picture's pause.
    ASSERT_GE(corner.size(), 3u) << ::testing::PrintToString(corner);
    EXPECT_NE(corner[1], corner[0]);
    EXPECT_EQ(corner.back() & 0xF0F0F0, 0x00F000u);
    EXPECT_NEAR(double(corner_at.back() - corner_at[0]), 3 * 18.0, 4.0);
}

TEST_F(SlidesTest, KeysInThePauses) {
    picture("A.GIF", "#ff0000");
    picture("B.GIF", "#00ff00");
    script_file("AB.SLD", "D 5\r\nA\r\nB\r\n");
    // ESC in the first pause ends the show after A (it has no end of its own).
    start();
    watch_pictures();
    EXPECT_EQ(slides("AB", {wait_ms(2000), key("Esc")}), 27);
    EXPECT_EQ(shown, (std::vector<uint32_t>{red}));
    // Space pauses: B then waits for a key, which comes 60 seconds later; ESC there ends it.
    start();
    watch_pictures();
    EXPECT_EQ(slides("AB", {key("Space"), wait_ms(60000), key("X"), wait_ms(1000), key("Esc")}),
              27);
    ASSERT_EQ(shown.size(), 2u) << ::testing::PrintToString(shown);
    EXPECT_GE(shown_at[1] - shown_at[0], 60u * 18) << ::testing::PrintToString(shown_at);
    // Space typed during the first decode: A waits for a key (X, 30 seconds in), and then for
    // one more, Space, which resumes the timing.
    start();
    watch_pictures();
    pc::keyboard::push(' ', 0x39);
    uint32_t began = pc::bios_ticks();
    EXPECT_EQ(slides("AB", {wait_ms(30000), key("X"), key("Space"), wait_ms(1000), key("Esc")}),
              27);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_GE(shown_at[0] - began, 30u * 18);
    // ESC typed before the show: the first decode's poll sees it.
    start();
    watch_pictures();
    pc::keyboard::push(27, 1);
    EXPECT_EQ(slides("AB"), 27);
    EXPECT_TRUE(shown.empty());
}

TEST_F(SlidesTest, PicturesThatCannotBeShown) {
    picture("A.GIF", "#ff0000");
    file("BAD.GIF", 30);
    // A missing file, a file that is no picture and a mode the board lacks (a 24-bit mode):
    // messages, and the show goes on to QUIT.
    script_file("MIX.SLD", "D 1\r\nMISSING\r\nBAD\r\nA 45\r\nA\r\nQUIT\r\n");
    start();
    std::vector<std::string> messages;
    on_idle = [&] {
        if (display.graphics_active) return;
        std::string m = read_screen().text(22, 0, 60);
        if (!m.empty() && (messages.empty() || messages.back() != m)) messages.push_back(m);
    };
    EXPECT_EQ(slides("MIX"), 0);
    ASSERT_GE(messages.size(), 2u);
    EXPECT_NE(messages[0].find("MISSING.GIF"), std::string::npos) << messages[0];
    EXPECT_NE(messages[1].find("BAD.GIF"), std::string::npos) << messages[1];
    // Every file missing: the messages go round until ESC.
    script_file("GONE.SLD", "X1\r\nX2\r\n");
    start();
    EXPECT_EQ(slides("GONE", {wait_ms(30000), key("Esc")}), 27);
}

TEST_F(SlidesTest, F2PlaysTheTaggedFiles) {
    picture("A.GIF", "#ff0000");
    picture("B.GIF", "#00ff00");
    picture("C.GIF", "#0000ff");
    start();
    watch_pictures();
    int16_t auto_res = options.auto_res;
    // Tagged C then A: shown C, A, C, ... until ESC 12 seconds in.
    ASSERT_EQ(run({key("Down"), key("Down"), key("Space"), key("Up"), key("Up"), key("Space"),
                   key("F2"), wait_ms(12000), key("Esc")}),
              -100);
    ASSERT_GE(shown.size(), 3u) << ::testing::PrintToString(shown);
    EXPECT_EQ(std::vector<uint32_t>(shown.begin(), shown.begin() + 3),
              (std::vector<uint32_t>{blue, red, blue}));
    EXPECT_EQ(options.slide_show, 0);
    EXPECT_EQ(options.auto_res, auto_res);
    EXPECT_EQ(read_screen().text(23, 0, 5), "SPACE") << "the menu again";
    // Without tags: the message.
    start();
    ASSERT_EQ(run(keys({"F2"})), -100);
    EXPECT_EQ(read_screen().text(22, 0, 60), "No files marked for slides");
}

TEST_F(SlidesTest, AltSWritesAScriptThatPlaysTheSamePictures) {
    picture("A.GIF", "#ff0000");
    picture("B.GIF", "#00ff00");
    // C: holds the pictures' folder and the other one the script is played from.
    const std::vector<pc::drive_mapping> c_above = {{'C', root.string()}};
    start({}, c_above);
    // Tagged B, A with delay 7.
    ASSERT_EQ(run(keys({"Down", "Space", "Up", "Space", "Alt+D"}) + typed("7") + key("Alt+S") +
                  typed("TRIP")),
              -100);
    EXPECT_EQ(read_screen().text(22, 0, 60), "File saved as TRIP.SLD");
    std::vector<uint8_t> bytes = shell_test::read_host_file(pics / "trip.sld");
    std::string text(bytes.begin(), bytes.end());
    std::string pictures = entry.picture_dir; // C:\...\PICS\ in full
    EXPECT_EQ(text, "d 7\np " + pictures + "\nB.GIF\r\nA.GIF\r\n");
    // A menu on "C:*.GIF" (the drive's current directory) names that directory in full too.
    start({"*.GIF"}, c_above);
    ASSERT_EQ(run(keys({"Space", "Alt+S"}) + typed("ONE")), -100);
    bytes = shell_test::read_host_file(pics / "one.sld");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "d 5\np " + pictures + "\nA.GIF\r\n");
    // Played from another directory, it shows B then A, 7 seconds each.
    fs::create_directories(root / "other");
    fs::copy_file(pics / "trip.sld", root / "other" / "trip.sld");
    start({}, c_above);
    watch_pictures();
    ASSERT_TRUE(change_directory("..\\OTHER"));
    EXPECT_EQ(slides("TRIP", {wait_ms(20000), key("Esc")}), 27);
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(std::vector<uint32_t>(shown.begin(), shown.begin() + 3),
              (std::vector<uint32_t>{green, red, green}));
    EXPECT_NEAR(double(shown_at[1] - shown_at[0]), 7 * 18.0, 3.0);
}

TEST_F(SlidesTest, AltSAsksBeforeReplacingAndLeavesNoHalfScript) {
    file("A.GIF");
    std::string old = "a picture";
    shell_test::write_host_file(pics / "KEEP.SLD", {old.begin(), old.end()});
    start();
    std::string question;
    ASSERT_EQ(run(keys({"Space", "Alt+S"}) + typed("KEEP") +
                  act([&] { question = read_screen().text(22, 0, 60); }) + key("N")),
              -100);
    EXPECT_EQ(question, "KEEP.SLD exists. Overwrite?");
    std::vector<uint8_t> kept = shell_test::read_host_file(pics / "KEEP.SLD");
    EXPECT_EQ(std::string(kept.begin(), kept.end()), old);
    start();
    ASSERT_EQ(run(keys({"Space", "Alt+S"}) + typed("KEEP") + key("Y")), -100);
    kept = shell_test::read_host_file(pics / "KEEP.SLD");
    EXPECT_EQ(std::string(kept.begin(), kept.end()).substr(0, 4), "d 5\n");
    // A write that stops short: the file is gone and the menu ends with -3.
    start();
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{6, RLIM_INFINITY};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    EXPECT_EQ(run(keys({"Space", "Alt+S"}) + typed("HALF")), -3);
    EXPECT_FALSE(fs::exists(pics / "half.sld"));
    // The same over the script that is there: it stays as it was, and the end of the run names
    // the script.
    std::vector<uint8_t> before = shell_test::read_host_file(pics / "KEEP.SLD");
    start();
    EXPECT_EQ(run(keys({"Space", "Alt+S"}) + typed("KEEP") + key("Y")), -3);
    EXPECT_EQ(shell_test::read_host_file(pics / "KEEP.SLD"), before);
    char message[80];
    EXPECT_STREQ(error_message(result_file_error, entry.current_path, message),
                 "File error in KEEP.SLD");
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(pics))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"A.GIF", "KEEP.SLD"})) << "no temporary left";
}

} // namespace
} // namespace menu_test
