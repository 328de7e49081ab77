// The LBM writer on every kind of screen it writes: the ILBM and PBM files, plain and packed,
// decode with ilbmtoppm, ffmpeg and our own reader to the pixels the screen shows; the bitmap
// header, the colour map and the chunk lengths are as decoders expect them (a PBM file says 8
// planes); packed rows pack each plane line on its own, a line of an odd count with its pad in
// its last code; refusals, a cancelled save and a full disk leave no file.
#include "saved_picture.h"

#include "readers/packbits.h"

namespace {

using namespace saved_picture;

class LbmWriter : public SavedPicture {
  protected:
    rgb_image netpbm(const fs::path& file) {
        return test_support::pnm_of("ilbmtoppm " + zelk_runs::quoted(file.string()));
    }
};

struct lbm_case {
    const char* what;
    screen_kind kind;
    bool enhanced;
    bool compressed;
};

class LbmEveryKind : public LbmWriter, public testing::WithParamInterface<lbm_case> {};

TEST_P(LbmEveryKind, TheFileHoldsThePixelsOfTheScreen) {
    const lbm_case& c = GetParam();
    start(c.kind, 301, 203); // an odd width, a left edge in the middle of a byte
    display_state.left = 13;
    display_state.top = 29;
    shown_area a = picture_area();
    if (!options.color256) {
        // Bit planes of whole bytes: the left edge down to a multiple of 8, the width up.
        a.width = uint16_t((a.width + a.left % 8 + 7) & ~7);
        a.left = uint16_t(a.left & ~7);
    }
    rgb_image screen = shown(a);
    fs::path file =
        options.color256
            ? save(write_lbm, "PIC", "lbm", {yes, c.enhanced ? yes : no, c.compressed ? yes : no})
            : save(write_lbm, "PIC", "lbm", {yes, c.compressed ? yes : no});
    ASSERT_TRUE(fs::exists(file));
    std::vector<uint8_t> f = file_bytes(file);
    ASSERT_GT(f.size(), 48u);
    EXPECT_EQ(std::string(f.begin() + 8, f.begin() + 12), c.enhanced ? "PBM " : "ILBM");
    EXPECT_EQ(f[28], options.color256 ? 8 : 4) << "planes";
    EXPECT_EQ(f[30], c.compressed ? 1 : 0);
    EXPECT_EQ(be32_at(f, 4), f.size() - 8) << "form length";
    // ilbmtoppm reads the rows of a PBM file without the pad byte of an odd width.
    if (!c.enhanced) {
        EXPECT_TRUE(six_bits(netpbm(file)) == screen) << "ilbmtoppm sees the screen";
    }
    EXPECT_TRUE(six_bits(ffmpeg("pic.lbm")) == screen) << "ffmpeg sees the screen";
    EXPECT_TRUE(viewed(file, a.width, a.rows) == screen) << "our reader shows the screen";
}

INSTANTIATE_TEST_SUITE_P(
    Screens, LbmEveryKind,
    testing::Values(lbm_case{"planar", screen_kind::planar, false, false},
                    lbm_case{"planar_packed", screen_kind::planar, false, true},
                    lbm_case{"ega_packed", screen_kind::ega, false, true},
                    lbm_case{"packed16", screen_kind::packed, false, true},
                    lbm_case{"colour256", screen_kind::colour256, false, false},
                    lbm_case{"colour256_packed", screen_kind::colour256, false, true},
                    lbm_case{"enhanced", screen_kind::colour256, true, false},
                    lbm_case{"enhanced_packed", screen_kind::colour256, true, true},
                    lbm_case{"adapter_8514_packed", screen_kind::adapter, false, true}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(LbmWriter, AWholeSixteenColourScreenHasTheLengthsOfItsFields) {
    start(screen_kind::planar);
    std::vector<uint8_t> f = file_bytes(save(write_lbm, "FULL", "lbm", {yes, no}));
    ASSERT_EQ(f.size(), 48u + 48 + 8 + 153600);
    EXPECT_EQ(std::string(f.begin(), f.begin() + 4), "FORM");
    EXPECT_EQ(be32_at(f, 4), 153696u);
    EXPECT_EQ(std::string(f.begin() + 12, f.begin() + 16), "BMHD");
    EXPECT_EQ(be32_at(f, 16), 20u);
    EXPECT_EQ(f[20] << 8 | f[21], 640);
    EXPECT_EQ(f[22] << 8 | f[23], 480);
    EXPECT_EQ(f[34], 1);
    EXPECT_EQ(f[35], 1);
    EXPECT_EQ(f[36] << 8 | f[37], 640);
    EXPECT_EQ(f[38] << 8 | f[39], 480);
    EXPECT_EQ(std::string(f.begin() + 40, f.begin() + 44), "CMAP");
    EXPECT_EQ(be32_at(f, 44), 48u);
    EXPECT_EQ(std::vector<uint8_t>(f.begin() + 48, f.begin() + 96),
              std::vector<uint8_t>(working_palette, working_palette + 48));
    EXPECT_EQ(std::string(f.begin() + 96, f.begin() + 100), "BODY");
    EXPECT_EQ(be32_at(f, 100), 153600u);
}

TEST_F(LbmWriter, PackedRowsPackEachPlaneLineOnItsOwn) {
    // Colour 15 all over: every plane line is 5 bytes of FFh, padded to 6 inside its run; a run
    // across the planes of a row would be one code.
    start(screen_kind::planar, 40, 2);
    for (uint8_t& b : pc::vga::card().vram)
        b = 0xFF;
    std::vector<uint8_t> f = file_bytes(save(write_lbm, "RUNS", "lbm", {yes, yes}));
    ASSERT_EQ(f.size(), 104u + 2 * 4 * 2);
    EXPECT_EQ(be32_at(f, 100), 16u);
    for (size_t line = 0; line < 8; ++line) {
        SCOPED_TRACE(line);
        std::vector<uint8_t> code(f.begin() + 104 + long(line) * 2,
                                  f.begin() + 106 + long(line) * 2);
        EXPECT_EQ(code, (std::vector<uint8_t>{0xFB, 0xFF}));
    }
}

TEST_F(LbmWriter, APackedRowOfAnOddWidthCarriesItsPadInItsLastCode) {
    // Decoders differ on a packed PBM row of an odd width: ffmpeg unpacks the width, our reader
    // the width rounded up to even.  With the pad inside the row's last code both end where the
    // row does.  A body of an odd count is made even with a 0 that its length counts.
    struct pad_case {
        const char* what;
        std::vector<std::vector<uint8_t>> rows;
        std::vector<uint8_t> body;
    };
    const pad_case cases[] = {
        {"a literal takes the pad, and the body a 0",
         {{1, 2, 3, 4, 5}},
         {0x05, 1, 2, 3, 4, 5, 0, 0}},
        {"a run takes one copy more, and the next row starts after it",
         {{1, 2, 7, 7, 7}, {1, 2, 3, 4, 5}},
         {0x01, 1, 2, 0xFD, 7, 0x05, 1, 2, 3, 4, 5, 0}},
    };
    for (const pad_case& c : cases) {
        SCOPED_TRACE(c.what);
        auto rows = uint16_t(c.rows.size());
        start(screen_kind::colour256, 5, rows);
        for (uint16_t y = 0; y < rows; ++y) {
            std::memcpy(line_buffer, c.rows[y].data(), 5);
            put_line(0xA000, 0, y, 0, 5, 0);
        }
        display_state.left = display_state.top = 0;
        rgb_image screen = shown(picture_area());
        fs::path file = save(write_lbm, "PAD", "lbm", {yes, yes, yes});
        std::vector<uint8_t> f = file_bytes(file);
        size_t body_at = 48 + 768 + 8;
        ASSERT_EQ(f.size(), body_at + c.body.size());
        EXPECT_EQ(be32_at(f, body_at - 4), c.body.size());
        EXPECT_EQ(be32_at(f, 4), f.size() - 8) << "form length";
        EXPECT_EQ(std::vector<uint8_t>(f.begin() + long(body_at), f.end()), c.body);
        EXPECT_TRUE(six_bits(ffmpeg("pad.lbm")) == screen) << "ffmpeg sees the screen";
        EXPECT_TRUE(viewed(file, 5, rows) == screen) << "our reader shows the screen";
        fs::remove(file);
    }
}

TEST_F(LbmWriter, NarrowAndShortPicturesOpenInTheDecoders) {
    struct size_case {
        screen_kind kind;
        uint16_t width, height;
        std::initializer_list<key> keys;
        bool netpbm; // not for PBM files of odd widths (see above)
    };
    const size_case cases[] = {
        {screen_kind::colour256, 1, 30, {yes, yes, no}, false},
        {screen_kind::colour256, 37, 1, {yes, yes, yes}, false},
        {screen_kind::colour256, 36, 1, {yes, yes, yes}, true},
        {screen_kind::colour256, 1, 30, {yes, no, yes}, true},
        {screen_kind::planar, 1, 9, {yes, yes}, true},
        {screen_kind::planar, 333, 1, {yes, no}, true},
    };
    for (const size_case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        start(c.kind, c.width, c.height);
        display_state.left = display_state.top = 0;
        shown_area a = picture_area();
        if (!options.color256) a.width = uint16_t((a.width + 7) & ~7);
        rgb_image screen = shown(a);
        fs::path file = save(write_lbm, "SMALL", "lbm", c.keys);
        if (c.netpbm) {
            EXPECT_TRUE(six_bits(netpbm(file)) == screen);
        }
        EXPECT_TRUE(six_bits(ffmpeg("small.lbm")) == screen);
        EXPECT_TRUE(viewed(file, a.width, a.rows) == screen);
        fs::remove(file);
    }
}

TEST_F(LbmWriter, RefusedCancelledAndFailedSavesLeaveNoFile) {
    start(screen_kind::hicolour);
    save(write_lbm, "HI", "lbm", {enter}); // no questions: the report's key only
    start(screen_kind::colour256);
    save(write_lbm, "NO", "lbm", {no});
    save(write_lbm, "ESC", "lbm", {yes, esc});
    {
        disk_limit full(20000);
        save(write_lbm, "FULL", "lbm", {yes, no, no, enter});
    }
    EXPECT_STREQ(::save.message, "File error, disk probably full");
    for (const auto& entry : fs::directory_iterator(folder))
        EXPECT_NE(entry.path().extension(), ".lbm") << entry.path();
    for (const auto& entry : fs::directory_iterator(folder))
        EXPECT_NE(entry.path().extension(), ".$$$") << entry.path();
}

} // namespace
