// The Pictor writer on every kind of screen it writes: the Pictor and PC Paint files decode with
// ffmpeg and our own reader to the pixels the screen shows; the header, palette and blocks are
// as the field table gives them; each block is packed with its own marker and goes out at 8000
// bytes and at the end of each plane; the 16-colour forms are written whole bytes wide; the
// question, refusals, a cancelled save and a full disk.
#include "saved_picture.h"

#include "display/palette.h"
#include "display/put_line.h"
#include "readers/pictor_records.h"

#include <numeric>

namespace {

using namespace saved_picture;
using bytes = std::vector<uint8_t>;

struct block_fields {
    uint16_t size = 0;
    uint16_t unpacked = 0;
    uint8_t marker = 0;
    bytes packed;
    bool operator==(const block_fields&) const = default;
};

// The blocks of a Pictor file, walked by their size fields from behind the palette; `end` gets
// the offset where the walk stopped.
std::vector<block_fields> blocks_of(const bytes& f, size_t& end) {
    std::vector<block_fields> blocks;
    size_t at = 17 + le16_at(f, 15) + 2;
    while (at + 5 <= f.size()) {
        block_fields b{le16_at(f, at), le16_at(f, at + 2), f[at + 4], {}};
        if (b.size < 5 || at + b.size > f.size()) break;
        b.packed.assign(f.begin() + long(at) + 5, f.begin() + long(at) + b.size);
        blocks.push_back(b);
        at += b.size;
    }
    end = at;
    return blocks;
}

// The number of blocks the file says it holds.
uint16_t block_count(const bytes& f) {
    return le16_at(f, 17 + le16_at(f, 15));
}

class PictorWriter : public SavedPicture {
  protected:
    // The files a save leaves in the folder: the pictures and the temporary files.
    std::vector<std::string> saved_files() {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().extension() == ".pic" || entry.path().extension() == ".$$$")
                names.push_back(entry.path().filename().string());
        return names;
    }

    // The first 16 colours made the EGA colours of 16 different register values: the colours
    // the PC Paint form keeps as they are.  The EGA screen takes them from the registers; on
    // the others the registers' copy is left holding 0-15, which the form must not write.
    void ega_palette() {
        for (uint8_t i = 0; i < 16; ++i)
            ega_values[i] = ega_registers[i] = uint8_t((i * 13 + 5) & 63);
        ega_rgb(working_palette);
        load_palette(working_palette);
        if (display_state.dac)
            for (uint8_t i = 0; i < 16; ++i)
                ega_registers[i] = i;
    }
    uint8_t ega_values[16] = {};

    // Rows of palette indexes at the screen's top-left corner, the picture as large.
    void draw(screen_kind kind, const std::vector<bytes>& rows) {
        start(kind, uint16_t(rows[0].size()), uint16_t(rows.size()));
        ega_palette();
        for (size_t y = 0; y < rows.size(); ++y) {
            std::memcpy(line_buffer, rows[y].data(), rows[y].size());
            put_line(0xA000, 0, uint16_t(y), 0, uint16_t(rows[y].size()), 0);
        }
        display_state.left = display_state.top = 0;
    }

    // A save in the Pictor form (the 16-colour screens' answer Y) or the PC Paint form (N).
    fs::path save_as(bool pictor, const char* base = "PIC") {
        if (options.color256) return save(write_pictor, base, "pic", {yes});
        return save(write_pictor, base, "pic", {yes, pictor ? yes : no});
    }

    // The pixels of the screen from (left, top), `width` of a row, those from column `shown`
    // on taking colour 0 (at the 6-bit precision of the DAC).
    rgb_image expected(uint16_t left, uint16_t top, uint16_t width, uint16_t rows,
                       uint16_t shown_w) {
        rgb_image i = shown({left, top, width, rows});
        uint32_t zero =
            picture_runs::rgb(working_palette[0], working_palette[1], working_palette[2]) &
            0xFCFCFC;
        for (int y = 0; y < rows; ++y)
            for (int x = shown_w; x < width; ++x)
                i.set(x, y, zero);
        return i;
    }
};

struct kind_case {
    const char* what;
    screen_kind kind;
    bool pictor;         // the answer to the form's question on the 16-colour screens
    bool ega_colours;    // the first 16 colours are EGA colours (see ega_palette)
    uint16_t file_width; // of a picture 301 pixels wide at x = 13
    uint16_t file_left;  // the screen column of the file's first one
    uint8_t plane_info;  // offset 10
    char video_mode;     // offset 12
    uint16_t palette_type;
    uint16_t palette_length;
};

class PictorEveryKind : public PictorWriter, public testing::WithParamInterface<kind_case> {};

TEST_P(PictorEveryKind, TheFileHoldsThePixelsOfTheScreen) {
    const kind_case& c = GetParam();
    start(c.kind, 301, 203);
    if (c.ega_colours) ega_palette();
    display_state.left = 13;
    display_state.top = 29;
    rgb_image screen = expected(c.file_left, 29, c.file_width, 203, c.file_width);
    fs::path file = save_as(c.pictor);
    ASSERT_TRUE(fs::exists(file));
    EXPECT_TRUE(six_bits(ffmpeg("pic.pic")) == screen) << "ffmpeg sees the screen";
    EXPECT_TRUE(viewed(file, c.file_width, 203) == screen) << "our reader shows the screen";

    bytes f = file_bytes(file);
    ASSERT_GT(f.size(), 17u + c.palette_length + 2);
    EXPECT_EQ(le16_at(f, 0), 0x1234);
    EXPECT_EQ(le16_at(f, 2), c.file_width);
    EXPECT_EQ(le16_at(f, 4), 203);
    EXPECT_EQ(le16_at(f, 6), 0);
    EXPECT_EQ(le16_at(f, 8), 0);
    EXPECT_EQ(f[10], c.plane_info);
    EXPECT_EQ(f[11], 0xFF);
    EXPECT_EQ(f[12], uint8_t(c.video_mode));
    EXPECT_EQ(le16_at(f, 13), c.palette_type);
    EXPECT_EQ(le16_at(f, 15), c.palette_length);
    bytes palette(f.begin() + 17, f.begin() + 17 + c.palette_length);
    bytes held;
    if (c.palette_type == 3) {
        held.assign(ega_values, ega_values + 16);
    } else {
        for (uint16_t i = 0; i < c.palette_length; ++i)
            held.push_back(uint8_t(working_palette[i] / 4));
    }
    EXPECT_EQ(palette, held);
    size_t end = 0;
    std::vector<block_fields> blocks = blocks_of(f, end);
    EXPECT_EQ(end, f.size()) << "the block sizes chain to the end of the file";
    EXPECT_EQ(block_count(f), blocks.size());
    uint32_t row_bytes = c.plane_info == pictor_one_byte_planes ? c.file_width
                         : c.plane_info == pictor_nibble_plane  ? c.file_width / 2u
                                                                : c.file_width / 8u * 4;
    uint32_t unpacked = 0;
    for (const block_fields& b : blocks)
        unpacked += b.unpacked;
    EXPECT_EQ(unpacked, row_bytes * 203);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, PictorEveryKind,
    testing::Values(
        kind_case{"colour256", screen_kind::colour256, true, false, 301, 13, 0x08, 'L', 4, 768},
        kind_case{"adapter_8514", screen_kind::adapter, true, false, 301, 13, 0x08, 'L', 4, 768},
        kind_case{"planar_pictor", screen_kind::planar, true, false, 296, 8, 0x31, 'M', 4, 48},
        kind_case{"planar_pc_paint", screen_kind::planar, false, true, 302, 8, 0x04, 'G', 3, 16},
        kind_case{"ega_pictor", screen_kind::ega, true, true, 296, 8, 0x31, 'G', 3, 16},
        kind_case{"ega_pc_paint", screen_kind::ega, false, true, 302, 8, 0x04, 'G', 3, 16},
        kind_case{"packed_pictor", screen_kind::packed, true, false, 296, 8, 0x31, 'M', 4, 48},
        kind_case{"packed_pc_paint", screen_kind::packed, false, true, 302, 8, 0x04, 'G', 3, 16}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(PictorWriter, EachFormHasTheFieldsOfItsTable) {
    // Colours 0-7 over colours 8-15: the bottom row is stored first.
    const std::vector<bytes> rows = {{0, 1, 2, 3, 4, 5, 6, 7}, {8, 9, 10, 11, 12, 13, 14, 15}};
    struct form_case {
        const char* what;
        screen_kind kind;
        bool pictor;
        std::vector<bytes> rows;
        bytes head; // offsets 2-16
        bool rgb_palette;
        bytes data; // from the block count on
    };
    const form_case cases[] = {
        {"256 colours",
         screen_kind::colour256,
         true,
         {{1, 2, 3}, {4, 5, 6}},
         {3, 0, 2, 0, 0, 0, 0, 0, 0x08, 0xFF, 'L', 4, 0, 0x00, 0x03},
         true,
         {1, 0, 11, 0, 6, 0, 0, 4, 5, 6, 1, 2, 3}},
        // The planes of the bottom row (colours 8-15) and the top one: 55h, 33h, 0Fh, FFh and
        // 55h, 33h, 0Fh, 00h; each plane a block of its own.  In the last one 0 occurs and 1
        // does not.
        {"Pictor with the colours in the DAC",
         screen_kind::planar,
         true,
         rows,
         {8, 0, 2, 0, 0, 0, 0, 0, 0x31, 0xFF, 'M', 4, 0, 48, 0},
         true,
         {4,    0, 7, 0, 2, 0, 0,  0x55, 0x55, 7, 0, 2, 0, 0,    0x33,
          0x33, 7, 0, 2, 0, 0, 15, 15,   7,    0, 2, 0, 1, 0xFF, 0x00}},
        {"Pictor with the EGA registers",
         screen_kind::ega,
         true,
         rows,
         {8, 0, 2, 0, 0, 0, 0, 0, 0x31, 0xFF, 'G', 3, 0, 16, 0},
         false,
         {4,    0, 7, 0, 2, 0, 0,  0x55, 0x55, 7, 0, 2, 0, 0,    0x33,
          0x33, 7, 0, 2, 0, 0, 15, 15,   7,    0, 2, 0, 1, 0xFF, 0x00}},
        {"PC Paint",
         screen_kind::planar,
         false,
         {{1, 2, 3, 4, 5, 6, 7, 8}, {9, 10, 11, 12, 13, 14, 15, 0}},
         {8, 0, 2, 0, 0, 0, 0, 0, 0x04, 0xFF, 'G', 3, 0, 16, 0},
         false,
         {1, 0, 13, 0, 8, 0, 0, 0x9A, 0xBC, 0xDE, 0xF0, 0x12, 0x34, 0x56, 0x78}},
    };
    for (const form_case& c : cases) {
        SCOPED_TRACE(c.what);
        draw(c.kind, c.rows);
        if (c.rgb_palette) {
            // Colours that no EGA colour is: the DAC's own.
            for (size_t i = 0; i < palette_bytes; ++i)
                working_palette[i] = uint8_t(i * 7 + 3);
            load_palette(working_palette);
        }
        bytes f = file_bytes(save_as(c.pictor, "FIELDS"));
        bytes expected = {0x34, 0x12};
        expected.insert(expected.end(), c.head.begin(), c.head.end());
        uint16_t length = le16_at(c.head, 13);
        for (uint16_t i = 0; i < length; ++i)
            expected.push_back(c.rgb_palette ? uint8_t(working_palette[i] >> 2) : ega_values[i]);
        expected.insert(expected.end(), c.data.begin(), c.data.end());
        EXPECT_EQ(f, expected);
        fs::remove(folder / "fields.pic");
    }
}

TEST_F(PictorWriter, EachBlockIsPackedWithItsOwnMarker) {
    // The bytes of one block, as the rows of a 256-colour picture `width` pixels wide store
    // them (bottom row first).
    struct pack_case {
        const char* what;
        bytes stored;
        uint16_t width;
        block_fields block;
    };
    // Every value twice, but 9 and 7 only once: 7 is the marker (the lowest of the least
    // frequent), its one byte written as marker, 1, marker.
    bytes every;
    for (int pass = 0; pass < 2; ++pass)
        for (int v = 0; v < 256; ++v)
            if (pass == 0 || (v != 7 && v != 9)) every.push_back(uint8_t(v));
    bytes every_packed;
    for (uint8_t v : every) {
        if (v == 7)
            every_packed.insert(every_packed.end(), {7, 1, 7});
        else
            every_packed.push_back(v);
    }
    bytes runs; // runs of 3, 2, 1, 255 and 256, no 0 among them
    runs.insert(runs.end(), 3, 5);
    runs.insert(runs.end(), 2, 6);
    runs.insert(runs.end(), 1, 7);
    runs.insert(runs.end(), 255, 8);
    runs.insert(runs.end(), 256, 4);
    // The marker 0 in runs of one, two and three, every other value more often: three rows.
    bytes marker_runs = {0, 9, 0, 0, 9, 0, 0, 0};
    bytes marker_packed = {0, 1, 0, 9, 0, 2, 0, 9, 0, 3, 0};
    for (int v = 1; v < 255; ++v) {
        marker_runs.insert(marker_runs.end(), 7, uint8_t(v));
        marker_packed.insert(marker_packed.end(), {0, 7, uint8_t(v)});
    }
    marker_runs.resize(3 * 640, 255);
    marker_packed.insert(marker_packed.end(), {0, 134, 255});
    const pack_case cases[] = {
        {"every value", every, 510, {uint16_t(5 + every_packed.size()), 510, 7, every_packed}},
        {"no 0", {1, 2, 3, 2, 1}, 5, {10, 5, 0, {1, 2, 3, 2, 1}}},
        {"a run of 300", bytes(300, 9), 300, {10, 300, 0, {0, 0, 0x2C, 0x01, 9}}},
        {"runs", runs, 517, {19, 517, 0, {0, 3, 5, 6, 6, 7, 0, 255, 8, 0, 0, 0x00, 0x01, 4}}},
        {"runs of the marker",
         marker_runs,
         640,
         {uint16_t(5 + marker_packed.size()), 1920, 0, marker_packed}},
    };
    for (const pack_case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<bytes> rows;
        for (size_t at = 0; at < c.stored.size(); at += c.width)
            rows.insert(rows.begin(),
                        bytes(c.stored.begin() + long(at), c.stored.begin() + long(at + c.width)));
        draw(screen_kind::colour256, rows);
        bytes f = file_bytes(save_as(true, "PACK"));
        size_t end = 0;
        std::vector<block_fields> blocks = blocks_of(f, end);
        ASSERT_EQ(blocks.size(), 1u);
        EXPECT_EQ(block_count(f), 1);
        EXPECT_EQ(end, f.size());
        EXPECT_TRUE(blocks[0] == c.block)
            << "size " << blocks[0].size << ", unpacked " << blocks[0].unpacked << ", marker "
            << int(blocks[0].marker);
        EXPECT_TRUE(six_bits(ffmpeg("pack.pic")) == shown(picture_area()));
        fs::remove(folder / "pack.pic");
    }
}

TEST_F(PictorWriter, BlocksGoOutAt8000BytesAndAtTheEndOfEachPlane) {
    struct block_case {
        screen_kind kind;
        std::vector<uint16_t> unpacked; // of the blocks in order
    };
    // 256 colours: thirteen rows of 640 bytes pass 8000; 480 rows make 36 such blocks and the
    // 12 rows left.  Planes: 100 rows of 80 bytes are 8000; each plane is four such blocks and
    // its last 80 rows.
    std::vector<uint16_t> bytes256(36, 8320);
    bytes256.push_back(7680);
    std::vector<uint16_t> planes;
    for (int p = 0; p < 4; ++p)
        planes.insert(planes.end(), {8000, 8000, 8000, 8000, 6400});
    const block_case cases[] = {{screen_kind::colour256, bytes256}, {screen_kind::planar, planes}};
    for (const block_case& c : cases) {
        start(c.kind);
        display_state.left = display_state.top = 0;
        rgb_image screen = shown(picture_area());
        bytes f = file_bytes(save_as(true, "BLOCKS"));
        size_t end = 0;
        std::vector<uint16_t> unpacked;
        for (const block_fields& b : blocks_of(f, end))
            unpacked.push_back(b.unpacked);
        EXPECT_EQ(unpacked, c.unpacked);
        EXPECT_EQ(block_count(f), c.unpacked.size());
        EXPECT_EQ(end, f.size());
        EXPECT_TRUE(six_bits(ffmpeg("blocks.pic")) == screen);
        fs::remove(folder / "blocks.pic");
    }
}

TEST_F(PictorWriter, A16ColourPictureOfWidth644IsWritten640Wide) {
    start(screen_kind::packed, 644, 100);
    display_state.left = display_state.top = 0;
    ASSERT_EQ(picture_area().width, 644);
    rgb_image screen = shown({0, 0, 640, 100});
    bytes f = file_bytes(save_as(true));
    EXPECT_EQ(le16_at(f, 2), 640);
    size_t end = 0;
    uint32_t unpacked = 0;
    for (const block_fields& b : blocks_of(f, end))
        unpacked += b.unpacked;
    EXPECT_EQ(unpacked, 4u * 80 * 100) << "plane rows of 80 bytes";
    EXPECT_TRUE(six_bits(ffmpeg("pic.pic")) == screen);
    EXPECT_TRUE(viewed(folder / "pic.pic", 640, 100) == screen);
}

TEST_F(PictorWriter, NarrowShortAndOddPicturesOpenInFfmpeg) {
    struct size_case {
        screen_kind kind;
        bool pictor;
        uint16_t width, height;
        uint16_t file_width; // the columns past `width` in colour 0
    };
    const size_case cases[] = {
        {screen_kind::colour256, true, 1, 30, 1},  {screen_kind::colour256, true, 37, 1, 37},
        {screen_kind::planar, true, 1, 9, 8},      {screen_kind::planar, true, 5, 1, 8},
        {screen_kind::planar, true, 333, 1, 328},  {screen_kind::planar, false, 1, 9, 2},
        {screen_kind::planar, false, 333, 2, 334}, {screen_kind::planar, false, 36, 1, 36},
        {screen_kind::packed, false, 7, 3, 8},     {screen_kind::ega, true, 3, 4, 8},
    };
    for (const size_case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) +
                     (c.pictor ? " Pictor" : " PC Paint"));
        start(c.kind, c.width, c.height);
        ega_palette();
        display_state.left = display_state.top = 0;
        rgb_image screen = expected(0, 0, c.file_width, c.height, c.width);
        fs::path file = save_as(c.pictor, "SMALL");
        bytes f = file_bytes(file);
        ASSERT_GT(f.size(), 4u);
        EXPECT_EQ(le16_at(f, 2), c.file_width);
        EXPECT_EQ(le16_at(f, 4), c.height);
        EXPECT_TRUE(six_bits(ffmpeg("small.pic")) == screen);
        EXPECT_TRUE(viewed(file, c.file_width, c.height) == screen);
        fs::remove(file);
    }
}

// The pixels of text row `row` of the screen, as the monitor shows them.
std::vector<uint32_t> row_pixels(int16_t row) {
    pc::vga::screen_image s = pc::vga::scan_out();
    auto from = s.pixels.begin() + long(row * display.char_height * s.width);
    return {from, from + long(display.char_height * s.width)};
}

// The text row as it was seen (`seen`, the other boxes aside) is the row with a box of `text`
// over the picture.  Every box is closed after it.
void expect_box_text(int16_t row, const std::string& text, const std::vector<uint32_t>& seen) {
    close_all_boxes();
    show_box(row, 0, text.c_str());
    EXPECT_TRUE(row_pixels(row) == seen) << text;
    close_all_boxes();
}

TEST_F(PictorWriter, TheFormIsAskedOnTheSixteenColourScreensOnly) {
    const std::string question = "Do you want a Pictor file?  ";
    struct ask_case {
        screen_kind kind;
        std::vector<key> keys;
        bool asked;
        const char* label; // of the notice; none: cancelled
        uint8_t plane_info;
    };
    const ask_case cases[] = {
        {screen_kind::planar, {yes, yes}, true, "Pictor", 0x31},
        {screen_kind::planar, {yes, no}, true, "PC Paint", 0x04},
        {screen_kind::packed, {yes, no}, true, "PC Paint", 0x04},
        {screen_kind::planar, {yes, esc}, true, nullptr, 0},
        {screen_kind::colour256, {yes}, false, "Pictor", 0x08},
        {screen_kind::colour256, {no}, false, nullptr, 0},
    };
    for (const ask_case& c : cases) {
        start(c.kind, 64, 40);
        box_row = 2;
        size_t typed = 0;
        std::vector<uint32_t> asked;
        std::string notice;
        pc::set_idle_handler([&](pc::wait_kind kind) {
            if (kind != pc::wait_kind::input) {
                if (notice.empty()) notice = ::save.message;
                return pc::clock_advance(10000);
            }
            if (typed == c.keys.size()) throw unscripted_wait{};
            if (typed == 1) {
                // The box of the question: at box_row + 3, as long as it and five columns more.
                const box_slot& b = boxes[open_boxes - 1];
                EXPECT_EQ(b.top, (box_row + 3) * display.char_height);
                EXPECT_EQ(b.right, (question.size() + 5) * 8);
                asked = row_pixels(int16_t(box_row + 3));
            }
            key k = c.keys[typed++];
            pc::keyboard::push(k.ascii, k.scan);
        });
        char name[save_base_size] = "ASK";
        EXPECT_EQ(write_pictor(name), 0);
        pc::set_idle_handler({});
        close_all_boxes();
        EXPECT_EQ(typed, c.keys.size());
        EXPECT_EQ(!asked.empty(), c.asked);
        if (c.asked) expect_box_text(int16_t(box_row + 3), question, asked);
        if (!c.label) {
            EXPECT_TRUE(saved_files().empty()) << "a cancelled save leaves no file";
            EXPECT_EQ(open_boxes, 0);
            continue;
        }
        EXPECT_EQ(notice, std::string("Packing data into ") + c.label + " format");
        bytes f = file_bytes(folder / "ask.pic");
        ASSERT_GT(f.size(), 10u);
        EXPECT_EQ(f[10], c.plane_info);
        fs::remove(folder / "ask.pic");
    }
}

TEST_F(PictorWriter, RefusedAndFailedSavesLeaveNoFile) {
    start(screen_kind::hicolour);
    type({enter}); // no dialog: the report's key only
    char name[save_base_size] = "HI";
    EXPECT_EQ(write_pictor(name), 0);
    EXPECT_FALSE(pc::keyboard::key_waiting());
    expect_box_text(box_row, "This mode not supported.", row_pixels(box_row));
    EXPECT_TRUE(saved_files().empty());

    start(screen_kind::colour256);
    {
        disk_limit full(20000);
        save(write_pictor, "FULL", "pic", {yes, enter});
    }
    EXPECT_STREQ(::save.message, "File error, disk probably full");
    EXPECT_TRUE(saved_files().empty()) << "neither the file nor its temporary one";
}

} // namespace
