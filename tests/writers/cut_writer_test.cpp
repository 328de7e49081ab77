// The CUT writer on every kind of screen it writes: the CUT file with its palette file decodes
// with ImageMagick and our own reader to the pixels the screen shows; the palette file's header
// and blocks and the packed lines are as the field tables give them (the largest red, green and
// blue are those of the 8-bit values written); cancelled, refused and failed saves.
#include "saved_picture.h"

#include "display/put_line.h"

namespace {

using namespace saved_picture;

// Every test here follows one order: a screen is started, the picture's corner is set where it
// matters, the save runs with its scripted answers, and only then are the files in the test's
// folder read.
class CutWriter : public SavedPicture {
  protected:
    // A picture of `rows` rows of these pixels at the screen's top-left corner.
    void draw(const std::vector<uint8_t>& row, uint16_t rows) {
        start(screen_kind::colour256, uint16_t(row.size()), rows);
        for (uint16_t y = 0; y < rows; ++y) {
            // The row goes to the screen through the shared line buffer, which is filled again
            // before each call so that every row gets the same pixels.
            std::memcpy(line_buffer, row.data(), row.size());
            put_line(0xA000, 0, y, 0, uint16_t(row.size()), 0);
        }
        display_state.left = display_state.top = 0;
    }
};

class CutEveryKind : public CutWriter, public testing::WithParamInterface<screen_kind> {};

TEST_P(CutEveryKind, TheFilesHoldThePixelsOfTheScreen) {
    // An odd width and a corner 13 pixels in (8 + 5) put both edges of the picture off the 8-pixel
    // byte boundaries of a planar screen.
    start(GetParam(), 301, 203);
    display_state.left = 13;
    display_state.top = 29;
    shown_area a = picture_area();
    // Taken before the save, so both decoders are compared with the pixels the writer had to read.
    rgb_image screen = shown(a);
    // The first yes answers the palette file's dialog, the second the picture file's.
    fs::path file = save(write_cut, "PIC", "cut", {yes, yes});
    ASSERT_TRUE(fs::exists(file));
    ASSERT_TRUE(fs::exists(folder / "pic.pal"));
    EXPECT_TRUE(six_bits(imagemagick("pic.cut")) == screen) << "ImageMagick sees the screen";
    EXPECT_TRUE(viewed(file, a.width, a.rows) == screen) << "our reader shows the screen";

    std::vector<uint8_t> f = file_bytes(file);
    EXPECT_EQ(le16_at(f, 0), 301);
    EXPECT_EQ(le16_at(f, 2), 203);
    EXPECT_EQ(le16_at(f, 4), 0);
    size_t at = 6;
    // After the 6-byte header each line is a count word and that many bytes. The bound keeps a
    // wrong count from leading to a read past the end.
    for (int row = 0; row < 203 && at + 2 <= f.size(); ++row)
        at += 2 + le16_at(f, at);
    EXPECT_EQ(at, f.size()) << "every line's count word counts the bytes after it";
}

// The 32K-colour kind is left out because the writer refuses it, as the last test checks.
INSTANTIATE_TEST_SUITE_P(Screens, CutEveryKind,
                         testing::Values(screen_kind::planar, screen_kind::ega, screen_kind::packed,
                                         screen_kind::colour256, screen_kind::adapter));

TEST_F(CutWriter, ThePaletteFileHasItsHeaderAndBlocks) {
    struct palette_case {
        screen_kind kind;
        uint16_t colours;
        size_t length;
        uint16_t board, mode;
    };
    // The lengths are whole 512-byte blocks. 256 colours take 78 + 85 + 85 + 8, so four blocks or
    // 2048 bytes; 16 colours end at 40 + 16 * 6 = 136, inside the first.
    const palette_case cases[] = {
        {screen_kind::colour256, 256, 2048, 0x3C, 0xC3},
        {screen_kind::planar, 16, 512, 0x15, 0xFFC8},
    };
    for (const palette_case& c : cases) {
        SCOPED_TRACE(c.colours);
        start(c.kind, 20, 4);
        save(write_cut, "PAL", "cut", {yes, yes});
        std::vector<uint8_t> p = file_bytes(folder / "pal.pal");
        ASSERT_EQ(p.size(), c.length);
        // Words are stored low byte first, so mode 0xFFC8 gives C8 FF. The colour count is stored
        // as the last index, 255 or 15.
        std::vector<uint8_t> head = {'A',
                                     'H',
                                     0xE2,
                                     0,
                                     0,
                                     0,
                                     0x0A,
                                     0,
                                     uint8_t(c.board),
                                     uint8_t(c.board >> 8),
                                     uint8_t(c.mode),
                                     uint8_t(c.mode >> 8),
                                     uint8_t(c.colours - 1),
                                     uint8_t((c.colours - 1) >> 8),
                                     255,
                                     0,
                                     255,
                                     0,
                                     255,
                                     0,
                                     'D',
                                     'r',
                                     '.',
                                     ' ',
                                     'H',
                                     'a',
                                     'l',
                                     'o'};
        // The 28 bytes listed are filled with zeros up to byte 40, where the colours start.
        head.resize(40, 0);
        EXPECT_EQ(std::vector<uint8_t>(p.begin(), p.begin() + 40), head);
        // The colours, 78 in the first block and 85 in each other, each block's tail zero.
        size_t at = 40;
        for (uint16_t i = 0; i < c.colours; ++i) {
            // A colour's 6 bytes never straddle two blocks: after 78 colours the position is 40 +
            // 468 = 508, and 508 + 6 passes 512, so colour 78 moves to 512.
            if (at % 512 + 6 > 512) at = (at / 512 + 1) * 512;
            for (int k = 0; k < 3; ++k) {
                // Each component is a word whose low byte holds the palette's value and whose high
                // byte is zero.
                ASSERT_EQ(p[at + 2 * k], working_palette[3 * i + k]) << i;
                ASSERT_EQ(p[at + 2 * k + 1], 0) << i;
            }
            at += 6;
        }
        EXPECT_EQ(std::count(p.begin() + long(at), p.end(), 0), long(p.size() - at));
        if (c.colours == 256) {
            EXPECT_EQ(p[512], working_palette[78 * 3]) << "colour 78 starts block 1";
        }
        // Both files go before the next case, which saves under the same name and has no answers
        // ready for a name already in use.
        fs::remove_all(folder / "pal.pal");
        fs::remove_all(folder / "pal.cut");
    }
}

TEST_F(CutWriter, LinesPackIntoRunsAndLiterals) {
    struct line_case {
        const char* what;
        std::vector<uint8_t> row;
        std::vector<uint8_t> packed; // the count word, the packets and the end byte
    };
    std::vector<uint8_t> alternating;
    for (int i = 0; i < 10; ++i)
        alternating.push_back(uint8_t(1 + i % 2));
    std::vector<uint8_t> literal(2 + 1 + 10 + 1, 0);
    literal[0] = 12;
    literal[2] = 0x0A;
    std::copy(alternating.begin(), alternating.end(), literal.begin() + 3);
    // A packet byte with the high bit set is a run of its low 7 bits, otherwise a count of literal
    // pixels. 300 pixels split into 127 + 127 + 46, giving FF, FF and AE; the count word 7 is
    // three 2-byte packets and the zero end byte. Two equal pixels are enough for a run, 0x82.
    const line_case cases[] = {
        {"300 equal pixels", std::vector<uint8_t>(300, 9), {7, 0, 0xFF, 9, 0xFF, 9, 0xAE, 9, 0}},
        {"alternating pixels", alternating, literal},
        {"a literal closed by a run", {4, 5, 5, 6}, {7, 0, 1, 4, 0x82, 5, 1, 6, 0}},
    };
    for (const line_case& c : cases) {
        SCOPED_TRACE(c.what);
        // With one row, everything after the 6-byte header is that single packed line.
        draw(c.row, 1);
        std::vector<uint8_t> f = file_bytes(save(write_cut, "LINE", "cut", {yes, yes}));
        EXPECT_EQ(std::vector<uint8_t>(f.begin() + 6, f.end()), c.packed);
        fs::remove_all(folder / "line.pal");
        fs::remove_all(folder / "line.cut");
    }
}

TEST_F(CutWriter, NarrowAndShortPicturesOpenInImageMagick) {
    // One pixel a line, a single line, and a width that needs both bytes of its word.
    const std::pair<uint16_t, uint16_t> sizes[] = {{1, 30}, {37, 1}, {333, 3}};
    for (auto [w, h] : sizes) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        start(screen_kind::colour256, w, h);
        display_state.left = display_state.top = 0;
        rgb_image screen = shown(picture_area());
        save(write_cut, "SMALL", "cut", {yes, yes});
        EXPECT_TRUE(six_bits(imagemagick("small.cut")) == screen);
        fs::remove_all(folder / "small.pal");
        fs::remove_all(folder / "small.cut");
    }
}

TEST_F(CutWriter, CancelledRefusedAndFailedSaves) {
    auto files = [&](const char* extension) {
        int n = 0;
        for (const auto& entry : fs::directory_iterator(folder))
            n += entry.path().extension() == extension;
        return n;
    };
    start(screen_kind::hicolour);
    save(write_cut, "HI", "cut", {enter}); // no questions: the report's key only
    EXPECT_EQ(files(".pal") + files(".cut"), 0);
    start(screen_kind::colour256);
    save(write_cut, "NO", "cut", {no});
    EXPECT_EQ(files(".pal") + files(".cut"), 0) << "the palette file's dialog cancelled";
    // The palette file comes first, so cancelling the second dialog leaves it on disk.
    save(write_cut, "HALF", "cut", {yes, no});
    EXPECT_TRUE(fs::exists(folder / "half.pal")) << "the picture file's dialog cancelled";
    EXPECT_EQ(files(".cut"), 0);
    {
        // The 2048-byte palette file fits under the limit, so it is the picture file that runs out
        // of room. Enter answers the error report, and the limit's object ends with this block.
        disk_limit full(20000);
        save(write_cut, "FULL", "cut", {yes, yes, enter});
    }
    // The `::` is needed because the fixture's own save() hides the global of that name.
    EXPECT_STREQ(::save.message, "File error, disk probably full");
    EXPECT_FALSE(fs::exists(folder / "full.cut"));
    // The folder is not emptied between these saves, so this count covers temporary files left by
    // any of them.
    EXPECT_EQ(files(".$$$"), 0);
}

} // namespace
