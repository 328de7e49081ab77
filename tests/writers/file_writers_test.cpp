// The BMP, PCX, TIFF and Targa writers on every kind of screen: each file, in each of its kinds
// (plain or packed, palette or true colour), decodes with independent decoders to the pixels the
// screen shows; the header fields are those of the format; the packets are the format's; odd
// sizes open; a cancelled save and a full disk leave no file.
#include "writer_files.h"

#include "display/picture_info.h"
#include "shell/line_buffer.h"
#include "shell/messages.h"
#include "shell/options.h"

#include <gtest/gtest.h>

namespace {

using namespace screen_fixture;
using namespace writer_files;

// The tests put a known picture on an emulated screen, answer a writer's questions with keys, and
// check the file it leaves. The usual path is start, then written_area and screen_pixels for the
// expected pixels, then save, then check_header and decodes on the result. The global
// display_state ties these together: the questions, the area, the precision and the expected
// header are derived from it, so start has to come before the helpers that read it. Other tests
// compare the packed bytes one by one, or check question boxes, cancelling, a full disk and the
// saving call that asks nothing.
enum class format { bmp, pcx, tiff, targa };

// One kind of file a writer makes: the answers to its questions.
struct file_kind {
    const char* what;
    format f;
    bool deep;   // 24-bit colour asked for (where the writer asks)
    bool packed; // compression asked for (where the writer asks)
};

// PCX and TIFF have no packed rows because their writers are never asked about compression. BMP
// has no row that is both deep and packed, because answering yes to 24 bits skips the compression
// question. On screens where a question is not asked, its flag has no effect and several rows give
// the same sort of file.
const file_kind file_kinds[] = {
    {"bmp", format::bmp, false, false},          {"bmp_rle", format::bmp, false, true},
    {"bmp_24", format::bmp, true, false},        {"pcx", format::pcx, false, false},
    {"pcx_24", format::pcx, true, false},        {"tiff", format::tiff, false, false},
    {"tiff_24", format::tiff, true, false},      {"targa_16", format::targa, false, false},
    {"targa_24", format::targa, true, false},    {"targa_16_rle", format::targa, false, true},
    {"targa_24_rle", format::targa, true, true},
};

const char* extension(format f) {
    switch (f) {
    case format::bmp: return "bmp";
    case format::pcx: return "pcx";
    case format::tiff: return "tif";
    default: return "tga";
    }
}

// A key is an ASCII code with its keyboard scan code; 0x15 is the Y key and 0x31 the N key.
key yes_no(bool yes) {
    return yes ? key{'y', 0x15} : key{'n', 0x31};
}

// The answers a user gives on this screen: each question the writer asks here.
std::vector<key> answers(const file_kind& k) {
    // The screen decides the questions, so this is right only after start has set the mode. For
    // bmp_rle, a 256-colour screen (kind 1) gives yes, no, yes; a 16-colour screen (kind 0) gives
    // yes, yes; a hi-colour screen gives the first yes alone. One key too many or too few would
    // answer the wrong question or leave the writer waiting.
    int kind = display_state.kind;
    std::vector<key> keys{yes_no(true)}; // "Do you want to convert to ...?"
    switch (k.f) {
    case format::bmp:
        if (kind == 1) keys.push_back(yes_no(k.deep));
        if (kind == 0 || (kind == 1 && !k.deep)) keys.push_back(yes_no(k.packed));
        break;
    case format::pcx:
    case format::tiff:
        if (kind == 1) keys.push_back(yes_no(k.deep));
        break;
    case format::targa:
        // Targa asks both questions whatever the screen, so its two flags hold in all modes.
        keys.push_back(yes_no(k.deep));
        keys.push_back(yes_no(k.packed));
        break;
    }
    return keys;
}

int16_t run_writer(format f, char* name) {
    switch (f) {
    case format::bmp: return write_bmp(name);
    case format::pcx: return write_pcx(name);
    case format::tiff: return write_tiff(name);
    default: return write_targa(name);
    }
}

// The part of the screen a writer reads: in the 16-colour modes whole bytes of each plane.
shown_area written_area() {
    shown_area a = picture_area();
    if (display_state.kind == 0) {
        // The left edge moves down to a multiple of 8 and the width grows by the same distance
        // before it is rounded up, so no column of the picture is lost. With left 13 and width 10,
        // left becomes 8 and the width (10 + 5 + 7) & ~7 = 16, which covers columns 8 to 23.
        uint16_t left = uint16_t(a.left & ~7);
        a.width = uint16_t((a.width + (a.left - left) + 7) & ~7);
        a.left = left;
    }
    return a;
}

// The screen's pixels of the area at the 6-bit precision of the DAC (8 bits a component in the
// hi-colour modes); on the 8514/A its frame through the working palette.
rgb_image screen_pixels(const shown_area& a) {
    rgb_image r{a.width, a.rows, {}};
    if (is_8514()) {
        // Rows of this frame are 1024 bytes apart whatever the picture's width, and each byte is
        // an index to three palette bytes.
        std::vector<uint8_t> frame = video();
        for (int y = 0; y < a.rows; ++y)
            for (int x = 0; x < a.width; ++x)
                for (int c = 0; c < 3; ++c)
                    r.pixels.push_back(
                        working_palette[frame[size_t(a.top + y) * 1024 + a.left + x] * 3 +
                                        size_t(c)]);
        return r;
    }
    pc::vga::screen_image s = pc::vga::scan_out();
    for (int y = 0; y < a.rows; ++y)
        for (int x = 0; x < a.width; ++x) {
            // The scan-out's own width is the row stride, not the area's. A pixel holds red in
            // bits 16 to 23, green in 8 to 15 and blue in 0 to 7, so the shifts push the
            // components in the order red, green, blue.
            uint32_t p = s.pixels[size_t(a.top + y) * s.width + a.left + x];
            for (int shift : {16, 8, 0})
                r.pixels.push_back(uint8_t(p >> shift));
        }
    return r;
}

// The precision at which a file of this kind keeps the screen's colours: 6 bits (the DAC), or
// 5 for 16-bit Targa files and from the screens of 15 and 16 bits a pixel.
int precision_shift(const file_kind& k) {
    // A 24-bit Targa file of a palette screen keeps 6 bits, while a hi-colour screen has only 5 to
    // give whatever the file can hold. The result is the number of low bits to ignore in an 8-bit
    // component: 8 - 3 = 5 bits or 8 - 2 = 6 bits.
    bool five =
        (k.f == format::targa && !k.deep) || display_state.kind == 2 || display_state.kind == 3;
    return five ? 3 : 2;
}

class FileWriters : public screen_test {
  protected:
    // Rows of palette indexes put on the screen at its top left corner, the picture
    // shown there being as wide and as high.
    void put_rows(const std::vector<std::vector<uint8_t>>& rows) {
        // Call this after start, with at least one row and with rows of equal length, since the
        // shown width is taken from the first. The line buffer is shared, so a row must be put on
        // the screen before the next is copied in.
        for (size_t y = 0; y < rows.size(); ++y) {
            std::memcpy(line_buffer, rows[y].data(), rows[y].size());
            put_line(0xA000, 0, uint16_t(y), 0, uint16_t(rows[y].size()), 0);
        }
        // The writers and written_area take their limits from these fields; without them a save
        // would cover the picture that start made rather than these rows.
        display_state.left = display_state.top = 0;
        display_state.shown_w = uint16_t(rows[0].size());
        display_state.shown_h = display_state.rows_held = uint16_t(rows.size());
    }

    // A save of this kind through the keys a user types; the file's path.
    fs::path save(const file_kind& k, const char* base = "OUT") {
        std::string file = base;
        for (char& c : file)
            c = char(std::tolower(uint8_t(c)));
        // The file on disk has a lower-case name though the base is given in capitals. A file left
        // from an earlier save would raise a question that answers() has no key for, and the later
        // keys would then go to the wrong questions.
        fs::remove(folder / (file + "." + extension(k.f))); // no "exists" question
        std::vector<key> keys = answers(k);
        for (key key : keys)
            type({key});
        char name[save_base_size];
        copy_text(name, sizeof name, base);
        // Zero alone does not prove that a file was written: a cancelled save and a full disk
        // return it too. The callers therefore look for the file or read its bytes.
        EXPECT_EQ(run_writer(k.f, name), 0);
        EXPECT_FALSE(pc::keyboard::key_waiting()) << "every answer was read";
        close_all_boxes(); // as the viewing commands do before the next key
        return folder / (file + "." + extension(k.f));
    }
};

// The decoders that read the format.
std::vector<std::pair<const char*, rgb_image>> decodes(format f, const fs::path& file) {
    // ImageMagick reads all four formats; the switch adds at least one decoder of other origin, so
    // that an error that one reader forgives can still show in another.
    std::vector<std::pair<const char*, rgb_image>> d{{"ImageMagick", imagemagick(file)}};
    switch (f) {
    case format::bmp: d.emplace_back("bmptopnm", netpbm("bmptopnm", file)); break;
    case format::pcx: d.emplace_back("pcxtoppm", netpbm("pcxtoppm", file)); break;
    case format::tiff: d.emplace_back("tifftopnm", netpbm("tifftopnm", file)); break;
    case format::targa:
        d.emplace_back("tgatoppm", netpbm("tgatoppm", file));
        d.emplace_back("ffmpeg", ffmpeg_decoded(file));
        break;
    }
    return d;
}

// The header fields that tell the kind of file.
void check_header(const file_kind& k, const std::vector<uint8_t>& f, const shown_area& a) {
    int kind = display_state.kind;
    // Hi-colour screens give 24-bit files without being asked, so the flag counts only on a
    // 256-colour screen. The Targa checks use k.deep directly, because there the question is
    // always asked.
    bool deep = kind >= 2 || (kind == 1 && k.deep);
    switch (k.f) {
    case format::bmp: {
        ASSERT_GE(f.size(), 54u);
        EXPECT_EQ(f[0], 'B');
        EXPECT_EQ(le32_at(f, 2), f.size()) << "the file size in bytes";
        // The pixel data starts at 54, 118 or 1078, each 2 more than a multiple of 4, and unpacked
        // rows are multiples of 4. The total is therefore a multiple of 4 only with two more bytes
        // at the end.
        EXPECT_EQ(f.size() % 4, 0u);
        uint32_t bits = deep ? 24 : kind == 0 ? 4 : 8;
        EXPECT_EQ(le16_at(f, 28), bits);
        bool packed = k.packed && !deep;
        // In the BMP header 1 means RLE8, 2 means RLE4 and 0 means unpacked.
        EXPECT_EQ(le32_at(f, 30), packed ? (bits == 4 ? 2u : 1u) : 0u);
        uint32_t offset = le32_at(f, 10);
        // The two headers take 14 + 40 = 54 bytes, and a palette adds 4 bytes a colour: 54 + 64 =
        // 118 for 16 colours, 54 + 1024 = 1078 for 256.
        EXPECT_EQ(offset, deep ? 54u : 54u + 4u * (1u << bits));
        EXPECT_EQ(le32_at(f, 46), deep ? 0u : 1u << bits);
        uint32_t image = le32_at(f, 34);
        if (!packed) {
            // Rows are padded to 4 bytes: 13 pixels of 8 bits take 16 bytes, and 5 pixels of 24
            // bits take 15, padded to 16. At 4 bits the division is exact, as written_area makes
            // the width a multiple of 8.
            uint32_t row = (a.width * bits / 8 + 3) & ~3u;
            EXPECT_EQ(image, row * a.rows) << "padded rows";
        }
        // Up to 3 padding bytes may follow the data. The subtraction is unsigned, so data said to
        // run past the end of the file wraps to a huge number and fails as well.
        EXPECT_LT(f.size() - (offset + image), 4u) << "the pixel data fills the file";
        break;
    }
    case format::pcx: {
        ASSERT_GE(f.size(), 128u);
        uint32_t planes = deep ? 3 : kind == 0 ? 4 : 1;
        EXPECT_EQ(f[0], 10);
        EXPECT_EQ(f[1], 5);
        EXPECT_EQ(f[3], kind == 0 ? 1 : 8);
        // These two fields hold the last column and row, counted from zero, and so are one less
        // than the size.
        EXPECT_EQ(le16_at(f, 8), a.width - 1u);
        EXPECT_EQ(le16_at(f, 10), a.rows - 1u);
        EXPECT_EQ(f[65], planes);
        // A plane's line is rounded up to whole bytes and then to an even count; the
        // one-byte-a-pixel lines keep the plain width, even when it is odd.
        uint32_t line = kind == 0 ? ((a.width + 7) / 8 + 1) & ~1u : a.width;
        EXPECT_EQ(le16_at(f, 66), line);
        // The trailer is a byte 12 and then 768 palette bytes. It depends on the screen and not on
        // k.deep, so a 24-bit file saved from a 256-colour screen is expected to have it too.
        bool trailer = kind == 1;
        EXPECT_EQ(f[f.size() - 769] == 12, trailer);
        if (trailer) {
            EXPECT_TRUE(std::equal(f.end() - 768, f.end(), working_palette));
        }
        break;
    }
    case format::tiff: {
        ASSERT_GE(f.size(), 140u);
        EXPECT_EQ(le16_at(f, 8), 10u) << "ten entries";
        // The directory ends at 8 + 2 + 10 * 12 + 4 = 134. A colour map of three 16-bit values a
        // colour follows, 96 or 1536 bytes; a 24-bit file has instead the 6 bytes of its three
        // bits-per-sample values. The pixels come next, with nothing after them.
        uint32_t map = deep ? 6 : 6u * (kind == 0 ? 16 : 256);
        uint32_t row = deep ? 3u * a.width : kind == 0 ? a.width / 2u : a.width;
        EXPECT_EQ(f.size(), 134 + map + row * a.rows);
        break;
    }
    case format::targa: {
        ASSERT_GE(f.size(), 18u);
        // Type 2 is plain true colour and type 10 is run-length true colour. Palette screens get
        // these types too, so no colour map is expected between the 18-byte header and the pixels.
        EXPECT_EQ(f[2], k.packed ? 10 : 2);
        EXPECT_EQ(le16_at(f, 12), a.width);
        EXPECT_EQ(le16_at(f, 14), a.rows);
        EXPECT_EQ(f[16], k.deep ? 24 : 16);
        EXPECT_EQ(f[17], 0) << "bottom row first";
        if (!k.packed) {
            EXPECT_EQ(f.size(), 18u + a.width * a.rows * (k.deep ? 3u : 2u));
        }
        break;
    }
    }
}

struct kind_case {
    const char* what;
    screen_kind kind;
};

class EveryScreen : public FileWriters, public testing::WithParamInterface<kind_case> {};

TEST_P(EveryScreen, EachKindOfFileDecodesToThePixelsOfTheScreen) {
    for (const file_kind& k : file_kinds) {
        SCOPED_TRACE(k.what);
        start(GetParam().kind);
        shown_area a = written_area();
        // The expected pixels are taken before the save, while no question box is open on the
        // screen.
        rgb_image shown = reduced(screen_pixels(a), precision_shift(k));
        fs::path file = save(k);
        ASSERT_TRUE(fs::exists(file));
        check_header(k, file_bytes(file), a);
        for (const auto& [decoder, pixels] : decodes(k.f, file)) {
            SCOPED_TRACE(decoder);
            EXPECT_EQ(pixels.width, a.width);
            EXPECT_EQ(pixels.height, a.rows);
            EXPECT_TRUE(reduced(pixels, precision_shift(k)) == shown);
        }
        fs::remove(file);
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, EveryScreen,
                         testing::Values(kind_case{"planar", screen_kind::planar},
                                         kind_case{"ega", screen_kind::ega},
                                         kind_case{"packed", screen_kind::packed},
                                         kind_case{"colour256", screen_kind::colour256},
                                         kind_case{"hicolour", screen_kind::hicolour},
                                         kind_case{"adapter_8514", screen_kind::adapter}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(FileWriters, NarrowShortAndOddPicturesOpenInTheDecoders) {
    struct size_case {
        screen_kind kind;
        uint16_t width, rows;
    };
    // The widths need row padding in one format or another: a 13-pixel BMP row grows to 16 bytes.
    // The planar widths 1 and 11 are saved as 8 and 16 pixels, because written_area rounds them to
    // whole bytes.
    const size_case sizes[] = {
        {screen_kind::colour256, 1, 9}, {screen_kind::colour256, 13, 1},
        {screen_kind::colour256, 7, 5}, {screen_kind::planar, 1, 6},
        {screen_kind::planar, 11, 1},   {screen_kind::hicolour, 3, 3},
    };
    for (const size_case& s : sizes)
        for (const file_kind& k : file_kinds) {
            SCOPED_TRACE(std::string(k.what) + " " + std::to_string(s.width) + "x" +
                         std::to_string(s.rows) + " kind " + std::to_string(int(s.kind)));
            start(s.kind, s.width, s.rows);
            display_state.left = display_state.top = 0;
            shown_area a = written_area();
            rgb_image shown = reduced(screen_pixels(a), precision_shift(k));
            fs::path file = save(k);
            ASSERT_TRUE(fs::exists(file));
            for (const auto& [decoder, pixels] : decodes(k.f, file)) {
                SCOPED_TRACE(decoder);
                EXPECT_TRUE(reduced(pixels, precision_shift(k)) == shown);
            }
            fs::remove(file);
        }
}

// The packed bytes of a file's first row.
std::vector<uint8_t> bytes_from(const std::vector<uint8_t>& f, size_t at) {
    // The copy runs to the end of the file, so a comparison with it also catches stray bytes after
    // the last packet.
    return {f.begin() + long(at), f.end()};
}

TEST_F(FileWriters, BmpPacketsAreRunsAndLiteralsOfTheRow) {
    const file_kind rle{"bmp_rle", format::bmp, false, true};
    start(screen_kind::colour256, 8, 1);
    put_rows({{1, 1, 1, 2, 3, 4, 4, 4}});
    std::vector<uint8_t> f = file_bytes(save(rle));
    ASSERT_EQ(f.size(), 1078u + 14u);
    // After 0, the counts 0, 1 and 2 are escape codes, so a literal needs at least three pixels.
    // That is why the first 4 joins 2 and 3 in the literal and only two are left for the last run.
    // The literal's three bytes get one zero byte to make them even.
    EXPECT_EQ(bytes_from(f, 1078), std::vector<uint8_t>({3, 1, 0, 3, 2, 3, 4, 0, 2, 4, 0, 0, 0, 1}))
        << "run, padded literal, run, end of line, end of picture";
    EXPECT_EQ(le32_at(f, 34), 14u) << "the packed data's size";

    start(screen_kind::colour256, 2, 1);
    put_rows({{7, 9}});
    f = file_bytes(save(rle));
    // Two differing pixels are too few for a literal, so each becomes a run of one. The packets
    // take 8 bytes, and 1078 + 8 = 1086 needs two more to reach 1088.
    EXPECT_EQ(bytes_from(f, 1078), std::vector<uint8_t>({1, 7, 1, 9, 0, 0, 0, 1, 0, 0}))
        << "two runs of one, padded to a multiple of 4 bytes";

    // RLE4: a run holds the pixel in both halves, a literal two pixels a byte.
    start(screen_kind::planar, 16, 1);
    // Five 5s make the run 5, 0x55. The values 1 to 7 and the first 8 make a literal of eight
    // pixels in four bytes, already even and so without padding. The remaining three 8s make the
    // run 3, 0x88.
    std::vector<uint8_t> pixels{5, 5, 5, 5, 5, 1, 2, 3, 4, 5, 6, 7, 8, 8, 8, 8};
    put_rows({pixels});
    f = file_bytes(save(rle));
    ASSERT_EQ(le16_at(f, 28), 4u);
    EXPECT_EQ(bytes_from(f, 118),
              std::vector<uint8_t>({5, 0x55, 0, 8, 0x12, 0x34, 0x56, 0x78, 3, 0x88, 0, 0, 0, 1}));
    rgb_image decoded = imagemagick(folder / "out.bmp");
    // Here the screen is read after the save, so this also relies on the closed boxes having given
    // the picture back.
    EXPECT_TRUE(reduced(decoded, 2) == reduced(screen_pixels(written_area()), 2));
}

TEST_F(FileWriters, PcxRunsEndAt63AndHighBytesAreMarked) {
    const file_kind pcx{"pcx", format::pcx, false, false};
    std::vector<uint8_t> row{0xC5};
    row.insert(row.end(), 63, 9);
    row.insert(row.end(), 64, 0xD0);
    row.push_back(0x21);
    start(screen_kind::colour256, uint16_t(row.size()), 1);
    put_rows({row});
    std::vector<uint8_t> f = file_bytes(save(pcx));
    // The slice drops the 128-byte header and the 769-byte palette trailer. A byte with its top
    // two bits set is a count, so the highest run is 0xC0 + 63 = 0xFF and the 64 bytes of 0xD0
    // need a second packet. Single 0xC5 and 0xD0 need the count 0xC1 before them, while 0x21
    // stands alone.
    EXPECT_EQ(std::vector<uint8_t>(f.begin() + 128, f.end() - 769),
              std::vector<uint8_t>({0xC1, 0xC5, 0xFF, 9, 0xFF, 0xD0, 0xC1, 0xD0, 0x21}));
    EXPECT_EQ(le16_at(f, 66), row.size()) << "bytes per line: the width";

    // A 16-colour picture 72 pixels wide: 9 bytes a plane, rounded up to 10.
    start(screen_kind::planar, 72, 4);
    display_state.left = display_state.top = 0;
    f = file_bytes(save(pcx));
    EXPECT_EQ(le16_at(f, 66), 10u);
    EXPECT_EQ(le16_at(f, 8), 71u);
    EXPECT_TRUE(reduced(imagemagick(folder / "out.pcx"), 2) ==
                reduced(screen_pixels(written_area()), 2));
}

TEST_F(FileWriters, TargaPacketsAndThe16BitColour) {
    const file_kind packed16{"targa_16_rle", format::targa, false, true};
    start(screen_kind::colour256, 204, 1);
    // The entry is changed after start and before the save, so that the writer sees a colour whose
    // 16-bit value can be worked out by hand.
    working_palette[3 * 3] = 255;
    working_palette[3 * 3 + 1] = 128;
    working_palette[3 * 3 + 2] = 0;
    std::vector<uint8_t> row(204, 5);
    std::fill(row.begin(), row.begin() + 200, 3);
    row[200] = 4;
    put_rows({row});
    std::vector<uint8_t> f = file_bytes(save(packed16));
    auto colour = [](int i) {
        // Five bits a component, the low three cut off and not rounded: red in bits 10 to 14,
        // green in 5 to 9, blue in 0 to 4. For (255, 128, 0) this is 0x7C00 + 0x0200 = 0x7E00,
        // stored low byte first.
        uint16_t v =
            uint16_t((working_palette[3 * i] & 0xF8) << 7 |
                     (working_palette[3 * i + 1] & 0xF8) << 2 | working_palette[3 * i + 2] >> 3);
        return std::vector<uint8_t>{uint8_t(v), uint8_t(v >> 8)};
    };
    EXPECT_EQ(colour(3), std::vector<uint8_t>({0x00, 0x7E})) << "(255, 128, 0)";
    // A packet's first byte is the count less one, with the top bit set for a run. So 0xFF is 128
    // pixels, 0xC7 is 72, 0x01 is two raw pixels and 0x81 a run of two. The first 5 goes into the
    // raw packet with the 4, and 128 + 72 + 2 + 2 = 204.
    std::vector<uint8_t> expected{0xFF};
    for (const auto& part :
         {colour(3), {0xC7}, colour(3), {0x01}, colour(4), colour(5), {0x81}, colour(5)})
        expected.insert(expected.end(), part.begin(), part.end());
    EXPECT_EQ(bytes_from(f, 18), expected)
        << "runs of 128 and 72, a raw packet of two, a run of two";
}

TEST_F(FileWriters, TiffLayoutAndTags) {
    const file_kind tiff{"tiff", format::tiff, false, false};
    start(screen_kind::colour256);
    std::vector<uint8_t> f = file_bytes(save(tiff));
    std::string tags = zelk_runs::output_of("tiffdump '" + (folder / "out.tif").string() + "'");
    // The strip starts at 134 + 256 * 6 = 1670 and holds 640 * 480 = 307200 bytes.
    for (const char* tag :
         {"ImageWidth (256) SHORT (3) 1<640>", "ImageLength (257) SHORT (3) 1<480>",
          "BitsPerSample (258) SHORT (3) 1<8>", "Photometric (262) SHORT (3) 1<3>",
          "StripOffsets (273) LONG (4) 1<1670>", "StripByteCounts (279) LONG (4) 1<307200>",
          "Colormap (320) SHORT (3) 768<"})
        EXPECT_NE(tags.find(tag), std::string::npos) << tag << "\n" << tags;
    // Multiplying by 257 repeats the byte in both halves, so 255 becomes 65535, the full 16-bit
    // range.
    EXPECT_EQ(le16_at(f, 134), working_palette[0] * 257u) << "16-bit colour map values";
    // The map holds 256 reds, then the greens, then the blues; 256 reds of 2 bytes put the first
    // green 512 bytes in.
    EXPECT_EQ(le16_at(f, 134 + 512), working_palette[1] * 257u) << "the greens";

    const file_kind deep{"tiff_24", format::tiff, true, false};
    start(screen_kind::colour256, 5, 2);
    display_state.left = display_state.top = 0;
    f = file_bytes(save(deep));
    tags = zelk_runs::output_of("tiffdump '" + (folder / "out.tif").string() + "'");
    for (const char* tag : {"BitsPerSample (258) SHORT (3) 3<8 8 8>", "SamplesPerPixel (277)",
                            "StripOffsets (273) LONG (4) 1<140>"})
        EXPECT_NE(tags.find(tag), std::string::npos) << tag << "\n" << tags;
    EXPECT_EQ(f.size(), 140u + 5 * 2 * 3);
}

TEST_F(FileWriters, EachQuestionHasItsRowAndEscAtTheLastWritesNothing) {
    struct question_case {
        format f;
        screen_kind kind;
        std::vector<std::pair<int, std::string>> prompts; // box row, text
    };
    const question_case cases[] = {
        {format::bmp,
         screen_kind::colour256,
         {{2, "Do you want a 24 bit file? "}, {3, "Do you want a compressed file?  "}}},
        {format::bmp, screen_kind::planar, {{3, "Do you want a compressed file?  "}}},
        {format::pcx, screen_kind::colour256, {{3, "Do you want a 24 bit PCX file? "}}},
        {format::tiff, screen_kind::colour256, {{3, "Do you want a TIFF 24 file? "}}},
        {format::targa,
         screen_kind::planar,
         {{3, "Do you want a Targa 24 file? "}, {4, "Do you want a compressed file? "}}},
    };
    for (const question_case& c : cases) {
        SCOPED_TRACE(extension(c.f));
        // ESC at the last question: nothing is written, every box is closed.
        start(c.kind);
        // The first key accepts the conversion, no goes to the questions before the last, and Esc
        // to the last. The no matters for the 256-colour BMP: a yes to 24 bits would skip the
        // compression question.
        std::vector<key> keys{{'y', 0x15}};
        for (size_t i = 1; i < c.prompts.size(); ++i)
            keys.push_back({'n', 0x31});
        keys.push_back(esc);
        size_t asked = 0;
        pc::set_idle_handler([&](pc::wait_kind kind) {
            // Waits for anything but input just move the clock on, so that timed waits can end.
            if (kind != pc::wait_kind::input) return pc::clock_advance(10000);
            // A question beyond the script ends the test with an exception instead of waiting for
            // ever.
            if (asked == keys.size()) throw unscripted_wait{};
            key k = keys[asked++];
            // The first key answers the conversion question, which the table does not list, so the
            // second key belongs to prompts[0].
            if (asked >= 2) {
                // The box of the question being answered: at its row, as long as its prompt
                // and five columns more.
                const auto& [row, text] = c.prompts[asked - 2];
                const box_slot& b = boxes[open_boxes - 1];
                EXPECT_EQ(b.top, (box_row + row) * display.char_height) << text;
                // The right edge is compared in bytes: a prompt of 29 characters takes (29 + 5) *
                // 8 = 272 pixels, times the bytes a pixel.
                EXPECT_EQ(b.right, (text.size() + 5) * 8 * display_state.bytes_pp) << text;
            }
            pc::keyboard::push(k.ascii, k.scan);
        });
        char name[save_base_size] = "ASK";
        EXPECT_EQ(run_writer(c.f, name), 0);
        EXPECT_EQ(asked, keys.size());
        EXPECT_EQ(open_boxes, 0);
        EXPECT_TRUE(fs::is_empty(folder));
    }
}

TEST_F(FileWriters, AFullDiskLeavesNoFile) {
    for (const file_kind& k : file_kinds) {
        SCOPED_TRACE(k.what);
        start(screen_kind::colour256);
        std::vector<key> keys = answers(k);
        keys.push_back(enter); // the report's key
        for (key key : keys)
            type({key});
        char name[save_base_size] = "FULL";
        {
            // The limit lasts only for this block, around the writer's run, and is gone before the
            // folder is examined. The picture has to make a file larger than the limit in all the
            // kinds, or the save would succeed.
            disk_limit full(20000);
            EXPECT_EQ(run_writer(k.f, name), 0);
        }
        EXPECT_FALSE(pc::keyboard::key_waiting()) << "the report read its key";
        EXPECT_TRUE(fs::is_empty(folder)) << "no partial file";
    }
}

} // namespace

TEST_F(FileWriters, TheStartUpConversionAsksNothingAndDrawsNothing) {
    for (screen_kind kind : {screen_kind::planar, screen_kind::colour256, screen_kind::hicolour}) {
        SCOPED_TRACE(int(kind));
        start(kind);
        shown_area a = written_area();
        // The deep flag does not change the precision of a PCX file; only the hi-colour screen
        // lowers it to 5 bits.
        rgb_image shown =
            reduced(screen_pixels(a), precision_shift({"pcx", format::pcx, true, false}));
        std::vector<uint32_t> before = shot();
        char name[save_base_size] = "DIRECT.PCX";
        EXPECT_EQ(write_pcx_direct(name), 0);
        EXPECT_EQ(shot(), before) << "no box, no notice";
        fs::path file = folder / "direct.pcx";
        ASSERT_TRUE(fs::exists(file));
        std::vector<uint8_t> f = file_bytes(file);
        // With no question asked, the 256-colour screen gives the palette file of one plane, not
        // the 24-bit one.
        EXPECT_EQ(f[65], kind == screen_kind::planar     ? 4
                         : kind == screen_kind::hicolour ? 3
                                                         : 1)
            << "planes: the hi-colour screen gives a 24-bit file";
        for (const auto& [decoder, pixels] : decodes(format::pcx, file)) {
            SCOPED_TRACE(decoder);
            EXPECT_TRUE(reduced(pixels, precision_shift({"pcx", format::pcx, true, false})) ==
                        shown);
        }
        fs::remove(file);
    }
}
