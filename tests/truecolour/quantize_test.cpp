// The median-cut quantizer over a picture's rows (fetched through the row dispatcher from a test
// row source) and over a list of colours, the lookup it leaves for the second pass, and the
// quantized palette on the screen.
#include "../display/display_fixture.h"

#include "display/palette.h"
#include "display/screen_palette.h"
#include "platform/dos.h"
#include "platform/vga/vga.h"
#include "shell/dos_calls.h"
#include "shell/work.h"
#include "support/temporary_folder.h"
#include "truecolour/convert.h"
#include "truecolour/palette_map.h"
#include "truecolour/quantize.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

using colour = std::array<uint8_t, 3>;
using picture_rows = std::vector<std::vector<colour>>;

// The picture the test row fetch delivers, red first, one row per fetch from the top.
picture_rows picture;
int fetches = 0;
// Each fetch also moves the picture file on by this many bytes (as a reader's fetch would).
int32_t file_step = 0;

int16_t picture_row(source_desc_record& source) {
    const std::vector<colour>& row = picture[source.height - source.rows_left];
    size_t bytes = std::min(row.size() * 3, line_buffer_size);
    std::memcpy(source.row_buffer, row.data(), bytes);
    if (file_step && picture_file) seek_file(picture_file, file_step, 1);
    ++fetches;
    return int16_t(row.size()); // its pixels, as a reader's fetch answers
}

uint16_t rgb15(const colour& c) {
    return uint16_t((c[0] & 0xF8) << 7 | (c[1] & 0xF8) << 2 | c[2] >> 3);
}

colour cleared(const colour& c) {
    return {uint8_t(c[0] & 0xF8), uint8_t(c[1] & 0xF8), uint8_t(c[2] & 0xF8)};
}

// The palette index lookup_row gives a 15-bit colour.
uint8_t looked_up(uint16_t rgb) {
    uint8_t row[2] = {uint8_t(rgb), uint8_t(rgb >> 8)};
    lookup_row(row, 1);
    return row[0];
}

uint8_t looked_up(const colour& c) {
    return looked_up(rgb15(c));
}

colour scratch_entry(int i) {
    return {scratch_palette[i * 3], scratch_palette[i * 3 + 1], scratch_palette[i * 3 + 2]};
}

class Quantize : public testing::Test {
  protected:
    void SetUp() override {
        display_fixture::start_shipped();
        kept = registered_row_fetch(source_targa);
        register_row_fetch(source_targa, picture_row);
        fetches = 0;
        file_step = 0;
    }
    void TearDown() override { register_row_fetch(source_targa, kept); }

    // The row source of a 24-bit Targa picture shown through the quantizer.
    void use_picture(picture_rows rows) {
        picture = std::move(rows);
        picture_info.width = uint16_t(picture[0].size());
        picture_info.height = uint16_t(picture.size());
        source_desc_record& s = picture_info.source_desc;
        s.row_buffer = line_buffer;
        s.source_kind = source_targa;
        s.source_class = class_rgb24;
        s.rgb_order = red_first;
        s.width = picture_info.width;
        s.height = picture_info.height;
        s.first_call = 1;
        s.rows_left = s.height;
        s.colour_mode = 3;
    }

    // A picture of `rows` rows of `width` pixels that repeats the colours.
    void use_colours(const std::vector<colour>& colours, uint16_t width, uint16_t rows) {
        picture_rows p(rows, std::vector<colour>(width));
        for (uint16_t y = 0; y < rows; ++y)
            for (uint16_t x = 0; x < width; ++x)
                p[y][x] = colours[(x * 7 + y) % colours.size()];
        use_picture(std::move(p));
    }

    row_fetch_function kept = nullptr;
};

TEST_F(Quantize, TenDistinctColoursMakeTenBoxesOfOneColourEach) {
    const std::vector<colour> colours = {
        {13, 200, 77}, {250, 3, 9},   {0, 0, 0},     {255, 255, 255}, {100, 101, 102},
        {7, 250, 130}, {64, 64, 200}, {129, 0, 255}, {33, 66, 99},    {200, 150, 100},
    };
    use_colours(colours, 6, 5);
    EXPECT_EQ(median_cut(0, 256, nullptr, 1), 10);
    EXPECT_EQ(fetches, 5);

    std::set<colour> expected;
    for (const colour& c : colours)
        expected.insert(cleared(c));
    std::vector<colour> palette;
    for (int i = 0; i < 10; ++i)
        palette.push_back(scratch_entry(i));
    EXPECT_EQ(palette, std::vector<colour>(expected.begin(), expected.end()));

    ASSERT_NE(colour_lookup, nullptr);
    for (const colour& c : colours) {
        uint8_t index = looked_up(c);
        ASSERT_LT(index, 10);
        EXPECT_EQ(scratch_entry(index), cleared(c));
    }
    EXPECT_EQ(picture_info.colours, 256);
}

TEST_F(Quantize, ABoxOfBlackAndRedSplitsOnRed) {
    const uint8_t list[] = {248, 0, 0, 0, 0, 0, 251, 6, 7};
    uint16_t dos_room = dos_largest_block();
    EXPECT_EQ(median_cut(3, 16, list, 0), 2);
    EXPECT_EQ(scratch_entry(0), (colour{0, 0, 0}));
    EXPECT_EQ(scratch_entry(1), (colour{248, 0, 0}));
    EXPECT_EQ(pixel_map[0], 1);
    EXPECT_EQ(pixel_map[1], 0);
    EXPECT_EQ(pixel_map[2], 1);
    EXPECT_EQ(picture_info.colours, 16);
    EXPECT_EQ(colour_lookup, nullptr);
    EXPECT_EQ(dos_largest_block(), dos_room);
}

// 32 levels of red into 16 boxes: the box with the most colours is halved each time, so every
// box ends with two neighbouring levels and its colour between them.
TEST_F(Quantize, BoxesAreHalvedByTheirColourCount) {
    std::vector<colour> reds;
    for (int i = 0; i < 32; ++i)
        reds.push_back({uint8_t(i * 8 + 3), 0, 0});
    use_colours(reds, 32, 3);
    EXPECT_EQ(median_cut(0, 16, nullptr, 1), 16);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(scratch_entry(i), (colour{uint8_t(16 * i + 4), 0, 0}));
        EXPECT_EQ(looked_up(reds[size_t(2 * i)]), i);
        EXPECT_EQ(looked_up(reds[size_t(2 * i + 1)]), i);
    }
}

// Colours of no box take the nearest entry within 50 on every component, the first on ties.
TEST_F(Quantize, ColoursOfNoBoxTakeTheNearestEntryWithin50) {
    struct fill_case {
        const char* what;
        std::vector<colour> picture;
        colour asked;
        uint8_t index;
    };
    const fill_case cases[] = {
        // Entry 0 (0, 0, 56) has the smaller sum but is 56 away on blue.
        {"an entry 51 or more away is passed over", {{0, 0, 56}, {40, 40, 40}}, {0, 0, 0}, 1},
        {"the smaller sum wins", {{0, 0, 56}, {40, 40, 40}}, {0, 0, 48}, 0},
        {"a box colour is its own entry", {{0, 0, 56}, {40, 40, 40}}, {40, 40, 40}, 1},
        {"the first entry wins a tie", {{0, 248, 0}, {16, 0, 8}, {16, 8, 0}}, {16, 0, 0}, 1},
        {"nothing within 50 gives entry 0", {{0, 0, 56}, {40, 40, 40}}, {248, 248, 248}, 0},
    };
    for (const fill_case& c : cases) {
        SCOPED_TRACE(c.what);
        use_colours(c.picture, 4, 2);
        ASSERT_EQ(median_cut(0, 256, nullptr, 1), int16_t(c.picture.size()));
        EXPECT_EQ(looked_up(c.asked), c.index);
    }
}

// Two boxes of three colours: black, and red to magenta (248, 0, 0 to 248, 0, 248), whose colour is
// (248, 0, 124).  A colour of the second box's bounds takes it although no entry is within 50 of
// it; a colour just outside the bounds is left to the nearest-colour rule.
TEST_F(Quantize, AColourInsideABoxTakesTheBoxHoweverFarItsColourIs) {
    use_colours({{0, 0, 0}, {248, 0, 0}, {248, 0, 248}}, 4, 2);
    ASSERT_EQ(median_cut(0, 2, nullptr, 1), 2);
    ASSERT_EQ(scratch_entry(1), (colour{248, 0, 124}));
    EXPECT_EQ(looked_up({248, 0, 48}), 1);
    EXPECT_EQ(looked_up({248, 0, 200}), 1);
    EXPECT_EQ(looked_up({240, 0, 48}), 0);
    EXPECT_EQ(looked_up({240, 0, 120}), 1);
}

// The nearest entry of the plain rule: every palette entry in turn, within 50 on every
// component, the least sum of squares, the first of equal sums; 0 when none is within 50.
uint8_t nearest_by_rule(int index, const std::vector<colour>& palette) {
    const int wanted[3] = {(index >> 10 & 31) * 8, (index >> 5 & 31) * 8, (index & 31) * 8};
    int best = -1;
    uint8_t winner = 0;
    for (size_t e = 0; e < palette.size(); ++e) {
        int sum = 0;
        bool near = true;
        for (int c = 0; c < 3; ++c) {
            int d = wanted[c] - palette[e][size_t(c)];
            near = near && d >= -50 && d <= 50;
            sum += d * d;
        }
        if (near && (best < 0 || sum < best)) {
            best = sum;
            winner = uint8_t(e);
        }
    }
    return winner;
}

// Whole palettes of 256 entries against the plain rule, entry by entry over all 32768 colours,
// looked up a row at a time in a scattered order (an entry is found when its colour is first
// met) and then once more each; entries that already hold an index (those of the boxes) keep it.
TEST_F(Quantize, TheLookupOfAFullPaletteFollowsTheNearestColourRule) {
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t range) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % range;
    };
    struct palette_case {
        const char* what;
        int unreached; // at least this many colours have no entry within 50
        std::vector<colour> palette;
    };
    std::vector<palette_case> cases = {
        {"scattered colours", 0, {}},
        {"40 colours on the lookup's grid, each many times over (ties everywhere)", 0, {}},
        {"colours in one corner, most of the space farther than 50 from all", 20000, {}},
    };
    std::vector<colour> grid;
    for (int i = 0; i < 40; ++i)
        grid.push_back({uint8_t(next(32) * 8), uint8_t(next(32) * 8), uint8_t(next(32) * 8)});
    for (int e = 0; e < 256; ++e) {
        cases[0].palette.push_back({uint8_t(next(256)), uint8_t(next(256)), uint8_t(next(256))});
        cases[1].palette.push_back(grid[next(40)]);
        cases[2].palette.push_back({uint8_t(next(61)), uint8_t(next(61)), uint8_t(next(61))});
    }

    ASSERT_TRUE(hold_colour_lookup());
    for (const palette_case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> palette;
        for (const colour& entry : c.palette)
            palette.insert(palette.end(), entry.begin(), entry.end());
        for (uint32_t i = 0; i < colour_lookup_size; ++i)
            colour_lookup[i] = i % 7 == 0 ? uint8_t(1 + i % 255) : 0;
        fill_nearest(palette.data(), 256);
        auto expected = [&c](int i) {
            return i % 7 == 0 ? uint8_t(1 + i % 255) : nearest_by_rule(i, c.palette);
        };
        // Each colour twice in a row: the second is the run's.  The row ends three pixels
        // into a step of eight, so that its last pixels are looked up one by one.
        constexpr int row_pixels = int(line_buffer_size / 2) - 5;
        for (int first = 0; first < int(colour_lookup_size); first += row_pixels / 2) {
            auto colour_at = [first](int x) {
                return (first + x / 2) * 7919 % int(colour_lookup_size);
            };
            for (int x = 0; x < row_pixels; ++x) {
                line_buffer[x * 2] = uint8_t(colour_at(x));
                line_buffer[x * 2 + 1] = uint8_t(colour_at(x) >> 8);
            }
            lookup_row(line_buffer, row_pixels);
            for (int x = 0; x < row_pixels; ++x)
                ASSERT_EQ(line_buffer[x], expected(colour_at(x))) << "colour " << colour_at(x);
        }
        int zeros = 0;
        for (int i = 0; i < int(colour_lookup_size); ++i) {
            ASSERT_EQ(looked_up(uint16_t(i)), expected(i)) << "colour " << i;
            zeros += expected(i) == 0;
        }
        EXPECT_GE(zeros, c.unreached);
    }
}

TEST_F(Quantize, ThePictureFileIsPutBackAfterTheFirstPass) {
    test_support::temporary_folder folder{"zq"};
    std::filesystem::path file = folder / "picture.tga";
    std::ofstream(file, std::ios::binary) << std::string(2000, 'x');
    std::string dos_name = pc::dos::dos_path_for_host(file.string());
    picture_file = open_file(dos_name.c_str(), 0);
    ASSERT_NE(picture_file, 0);
    ASSERT_EQ(seek_file(picture_file, 300, 0), 300);

    file_step = 40;
    use_colours({{1, 2, 3}, {200, 100, 50}}, 8, 10);
    EXPECT_EQ(median_cut(0, 16, nullptr, 1), 2);
    EXPECT_EQ(seek_file(picture_file, 0, 1), 300);
    close_file(picture_file);
    picture_file = 0;
}

// A true-colour picture on the EGA's 640 x 350 mode: the quantized colours go into the EGA
// register values and the attribute controller, and the second pass finds their indexes.
TEST_F(Quantize, APictureOnTheEgaModeGetsEgaRegisterValues) {
    detect_adapter();
    const mode_entry* ega = display_fixture::find_entry(mode_block.modes16, 640, 350, 16);
    ASSERT_NE(ega, nullptr);
    ASSERT_EQ(ega->dac, 0);
    use_colours({{255, 255, 255}, {128, 0, 0}, {100, 0, 0}}, 3, 4);
    display_fixture::show(*ega, 3, 4);
    display.palette_applicable = 1;

    EXPECT_EQ(quantize_picture(), 1);
    const uint8_t values[] = {0x20, 0x04, 0x3F}; // (96, 0, 0), (128, 0, 0), (248, 248, 248)
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ega_registers[i], values[i]);
        EXPECT_EQ(pc::vga::card().attr[size_t(i)], values[i]);
    }
    EXPECT_EQ(std::vector<uint8_t>(working_palette, working_palette + 9),
              (std::vector<uint8_t>{96, 0, 0, 128, 0, 0, 248, 248, 248}));
    EXPECT_EQ(contrast_index, 2);
    EXPECT_EQ(brightest_index, 2);
    EXPECT_EQ(picture_info.colours, 16);
    EXPECT_EQ(picture_info.load_palette, 1);

    source_desc_record& s = picture_info.source_desc;
    EXPECT_EQ(s.colour_mode, 3);
    EXPECT_EQ(s.palette_ref, working_palette);
    EXPECT_EQ(s.first_call, 1);
    ASSERT_EQ(s.rows_left, 4);
    fetch_row(s);
    lookup_row(line_buffer, picture_info.width);
    uint8_t first[3];
    std::memcpy(first, line_buffer, 3);
    EXPECT_EQ(std::vector<uint8_t>(first, first + 3), (std::vector<uint8_t>{2, 1, 0}));
}

TEST_F(Quantize, A256ColourPictureLoadsItsPaletteIntoTheDac) {
    detect_adapter();
    const mode_entry* vga = display_fixture::find_entry(mode_block.modes256, 320, 200, 256);
    ASSERT_NE(vga, nullptr);
    use_colours({{0, 0, 255}, {252, 128, 4}}, 5, 2);
    display_fixture::show(*vga, 5, 2);
    display.palette_applicable = 1;
    options.color256 = 1;

    quantize_picture();
    EXPECT_EQ(picture_info.colours, 256);
    const auto& dac = pc::vga::card().dac;
    const uint8_t loaded[] = {0, 0, 248 / 4, 248 / 4, 128 / 4, 0};
    EXPECT_TRUE(std::equal(loaded, loaded + 6, dac.begin()));
}

TEST_F(Quantize, NoMemoryForTheBoxTableOrTheLookup) {
    // No near memory for 16 boxes: nothing else happens.
    std::vector<void*> taken;
    while (pc::near_heap_available() >= 16 * 12)
        taken.push_back(pc::near_alloc(pc::near_heap_available()));
    uint16_t dos_room = dos_largest_block();
    const uint8_t list[] = {0, 0, 0, 248, 0, 0};
    picture_info.colours = 7;
    EXPECT_EQ(median_cut(2, 16, list, 0), -5);
    EXPECT_EQ(dos_largest_block(), dos_room);
    EXPECT_EQ(picture_info.colours, 7);
    for (void* block : taken)
        pc::near_free(block);

    // No DOS block for the lookup: no palette, and the box table is given back.
    std::vector<uint16_t> blocks;
    while (dos_largest_block() >= colour_lookup_size / 16) {
        uint16_t segment = 0;
        ASSERT_EQ(dos_allocate(dos_largest_block(), segment), 0);
        blocks.push_back(segment);
    }
    size_t near_free = pc::near_heap_available();
    EXPECT_EQ(median_cut(2, 16, list, 0), 0);
    EXPECT_EQ(colour_lookup, nullptr);
    EXPECT_EQ(pc::near_heap_available(), near_free);
    for (uint16_t segment : blocks)
        dos_free(segment);
}

// A picture wider than the row buffer holds as 15-bit values: the first pass reads and writes
// nothing past the 4096 bytes of `line_buffer`.
// A picture of many colours (a smooth part with runs, a noisy part with nearly every 15-bit
// colour, widths that end inside a step of the row routines) through both passes of the
// quantizer as a reader's decode runs them: each row's 15-bit values are those of its 24-bit
// pixels, each pixel's index is what the lookup gives its colour alone, and the palette and
// the indexes are those this quantizer has always made (FNV-1a of the palette's bytes and of
// every row's indexes, made before the row routines went several pixels at a time).
TEST_F(Quantize, ManyColoursMapAsTheyAlwaysDidPixelByPixel) {
    struct many_case {
        uint16_t width, rows;
        int16_t boxes;
        int16_t order;
        uint32_t palette_hash, index_hash;
    };
    const many_case cases[] = {
        {1021, 300, 256, red_first, 2562225109u, 3288073478u},
        {1024, 200, 256, blue_first, 654055845u, 2569325799u},
        {333, 101, 16, red_first, 2965754205u, 1210543738u},
    };
    auto fnv = [](uint32_t h, const uint8_t* p, size_t n) {
        for (size_t i = 0; i < n; ++i)
            h = (h ^ p[i]) * 16777619u;
        return h;
    };
    for (const many_case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.rows);
        uint32_t seed = 99;
        picture_rows rows(c.rows, std::vector<colour>(c.width));
        for (uint16_t y = 0; y < c.rows; ++y)
            for (uint16_t x = 0; x < c.width; ++x) {
                seed = seed * 1103515245u + 12345u;
                rows[y][x] = x < c.width / 2
                                 ? colour{uint8_t(x / 3), uint8_t(y), uint8_t(x + y)}
                                 : colour{uint8_t(seed >> 24), uint8_t(seed >> 17 & 127),
                                          uint8_t(y / 2 + (seed >> 8 & 15))};
            }
        use_picture(rows);
        picture_info.source_desc.rgb_order = uint16_t(c.order);
        if (c.order == blue_first)
            for (std::vector<colour>& row : picture)
                for (colour& p : row)
                    std::swap(p[0], p[2]);
        int16_t k = median_cut(0, c.boxes, nullptr, 1);
        ASSERT_GT(k, 0);
        uint32_t palette_hash = fnv(2166136261u, scratch_palette, size_t(k) * 3);
        fill_nearest(scratch_palette, k);
        source_desc_record& s = picture_info.source_desc;
        s.first_call = 1;
        s.rows_left = s.height;
        uint32_t index_hash = 2166136261u;
        for (uint16_t y = 0; y < c.rows; ++y) {
            ASSERT_EQ(fetch_row(s), c.width * 2);
            for (uint16_t x = 0; x < c.width; ++x) {
                uint16_t rgb = uint16_t(line_buffer[x * 2] | line_buffer[x * 2 + 1] << 8);
                ASSERT_EQ(rgb, rgb15(rows[y][x])) << "row " << y << " pixel " << x;
            }
            lookup_row(line_buffer, c.width);
            for (uint16_t x = 0; x < c.width; ++x)
                ASSERT_EQ(line_buffer[x], looked_up(rgb15(rows[y][x])))
                    << "row " << y << " pixel " << x;
            index_hash = fnv(index_hash, line_buffer, c.width);
        }
        EXPECT_EQ(palette_hash, c.palette_hash);
        EXPECT_EQ(index_hash, c.index_hash);
    }
}

TEST_F(Quantize, APictureWiderThanTheRowBufferStaysInsideIt) {
    auto* guard = static_cast<uint8_t*>(pc::near_alloc(64));
    ASSERT_EQ(pc::near_offset(guard), pc::near_offset(line_buffer) + line_buffer_size);
    std::memset(guard, 0xEE, 64);
    use_colours({{10, 20, 30}, {90, 80, 70}, {250, 0, 250}}, 5000, 3);
    EXPECT_EQ(median_cut(0, 256, nullptr, 1), 3);
    EXPECT_TRUE(std::all_of(guard, guard + 64, [](uint8_t b) { return b == 0xEE; }));
    pc::near_free(guard);
}

} // namespace
