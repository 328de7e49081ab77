// The Targa reader: files built byte by byte from the header record (the four origin orders,
// packets across row ends, colour maps of every entry size, the image ID, damaged and oversized
// fields) decoded into a picture frame; files written by ImageMagick and Pillow shown as a user
// starts the viewer, compared with the picture the tool was given; variants no tool writes
// built and compared with their pixels, which Pillow's and ImageMagick's decoders agree with.
#include "../writers/screen_fixture.h"
#include "picture_view.h"
#include "reader_fixture.h"

#include "readers/targa.h"
#include "readers/targa_expand.h"
#include "readers/targa_records.h"
#include "shell/messages.h"

#include <algorithm>
#include <cstring>

namespace {

using picture_view::rgb_image;
using reader_test::bytes;

// ---- A Targa file built from its records ------------------------------------------------------

struct targa_spec {
    uint8_t type = targa_true_colour;
    uint16_t width = 0, height = 0;
    uint8_t depth = 24;
    uint8_t descriptor = 0;
    bytes id;
    uint8_t map_bits = 0; // 0: no colour map
    bytes map;            // the entries as they stand in the file
    uint16_t map_length = 0;
    bytes pixels; // top row first, left to right, `depth` / 8 bytes a pixel (as in the file)
    bool row_packets = false; // every packet ends with its row (else packets run on across)
};

targa_spec spec_of(uint8_t type, uint16_t width, uint16_t height, uint8_t depth,
                   uint8_t descriptor = 0) {
    targa_spec t;
    t.type = type;
    t.width = width;
    t.height = height;
    t.depth = depth;
    t.descriptor = descriptor;
    return t;
}

void put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// The pixels in the file's order: bottom row first unless the descriptor says top first, each
// row right to left when it says so; packed into packets that run on across row ends unless
// `row_packets` is set.
bytes targa_file(const targa_spec& t) {
    targa_header_record h{};
    h.id_length = uint8_t(t.id.size());
    h.colour_map_type = t.map_bits ? 1 : 0;
    h.image_type = t.type;
    put16(h.map_length, t.map_length);
    h.map_entry_bits = t.map_bits;
    put16(h.width, t.width);
    put16(h.height, t.height);
    h.depth = t.depth;
    h.descriptor = t.descriptor;
    // Header, identification and colour map in one allocation (g++ 12 misjudges the bounds of
    // a vector grown from an 18-byte start in a Release build).
    bytes out(sizeof h + t.id.size() + t.map.size());
    std::memcpy(out.data(), &h, sizeof h);
    std::copy(t.id.begin(), t.id.end(), out.begin() + long(sizeof h));
    std::copy(t.map.begin(), t.map.end(), out.begin() + long(sizeof h + t.id.size()));

    size_t size = (t.depth + 7) / 8;
    std::vector<bytes> order;
    for (int r = 0; r < t.height; ++r) {
        int y = t.descriptor & targa_top_first ? r : t.height - 1 - r;
        for (int c = 0; c < t.width; ++c) {
            int x = t.descriptor & targa_right_first ? t.width - 1 - c : c;
            auto at = t.pixels.begin() + long((size_t(y) * t.width + x) * size);
            order.emplace_back(at, at + long(size));
        }
    }
    if (t.type < targa_packed) {
        for (const bytes& p : order)
            out.insert(out.end(), p.begin(), p.end());
        return out;
    }
    for (size_t i = 0; i < order.size();) {
        size_t end = t.row_packets ? (i / t.width + 1) * t.width : order.size();
        size_t run = 1;
        while (i + run < end && run < 128 && order[i + run] == order[i])
            ++run;
        if (run >= 2) {
            out.push_back(uint8_t(targa_run | (run - 1)));
            out.insert(out.end(), order[i].begin(), order[i].end());
            i += run;
            continue;
        }
        size_t n = 1;
        while (i + n < end && n < 128 && !(i + n + 1 < end && order[i + n] == order[i + n + 1]))
            ++n;
        out.push_back(uint8_t(n - 1));
        for (size_t k = 0; k < n; ++k)
            out.insert(out.end(), order[i + k].begin(), order[i + k].end());
        i += n;
    }
    return out;
}

// Colour map entries of `bits` bits for the colours (0xRRGGBB): 15-bit words, or blue, green,
// red (and a zero byte).
bytes map_entries(const std::vector<uint32_t>& colours, uint8_t bits) {
    bytes out;
    for (uint32_t c : colours) {
        uint8_t r = uint8_t(c >> 16), g = uint8_t(c >> 8), b = uint8_t(c);
        if (bits <= 16) {
            uint16_t w = uint16_t((r >> 3) << 10 | (g >> 3) << 5 | b >> 3);
            out.insert(out.end(), {uint8_t(w), uint8_t(w >> 8)});
            continue;
        }
        out.insert(out.end(), {b, g, r});
        if (bits == 32) out.push_back(0);
    }
    return out;
}

// A colour as a 15-bit map entry shows it (5 bits, widened).
uint32_t through_15_bits(uint32_t c) {
    uint32_t out = 0;
    for (int k = 16; k >= 0; k -= 8) {
        uint32_t v = (c >> k & 0xFF) >> 3;
        out = out << 8 | (v << 3 | v >> 2);
    }
    return out;
}

// ---- Decoded into a picture frame -------------------------------------------------------------

class TargaTest : public reader_test::ReaderPassTest {
  protected:
    TargaTest() : ReaderPassTest(read_targa, "PIC.TGA") {}
};

TEST_F(TargaTest, EveryOriginOrderShowsThePictureTheRightWayUp) {
    std::vector<uint32_t> colours = picture_view::colour_set(40, 1, 3);
    bytes pixels = reader_test::pattern(23, 9, 40, 0, 0, 4);
    for (size_t i = 0; i < pixels.size(); i += 3)
        pixels[i] = pixels[i / 2]; // some runs, some of them across row ends
    for (uint8_t type : {targa_mapped, uint8_t(targa_mapped | targa_packed)})
        for (uint8_t descriptor : {0x00, 0x10, 0x20, 0x30}) {
            SCOPED_TRACE(testing::Message()
                         << "type " << int(type) << ", descriptor " << int(descriptor));
            targa_spec t = spec_of(type, 23, 9, 8, descriptor);
            t.map_bits = 24;
            t.map_length = 40;
            t.map = map_entries(colours, 24);
            t.pixels = pixels;
            ASSERT_EQ(header(targa_file(t)), 1);
            EXPECT_EQ(picture_info.rle_targa, type >= targa_packed);
            EXPECT_EQ(decode(), 0);
            EXPECT_EQ(frame(), pixels);
        }
    EXPECT_STREQ(picture_info.info_text, "compressed Targa 8 with a color map");
}

TEST_F(TargaTest, ColourMapsOfEveryEntrySizeAndTheImageIdAreReadOrPassedOver) {
    std::vector<uint32_t> colours = picture_view::colour_set(20, 1, 8);
    bytes mapped = reader_test::pattern(7, 4, 20, 0, 0, 2);
    bytes rgb(7 * 4 * 3);
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = uint8_t(i * 7);
    struct map_case {
        const char* what;
        uint8_t type, depth, map_bits;
        size_t id_length;
        int16_t kind;
        bool palette; // the palette holds the map's colours
    };
    const map_case cases[] = {
        {"8-bit pixels, 24-bit entries", targa_mapped, 8, 24, 0, 1, true},
        {"8-bit pixels, 32-bit entries, a 26-byte image ID", targa_mapped, 8, 32, 26, 1, true},
        {"8-bit pixels, 15-bit entries of two bytes", targa_mapped, 8, 15, 0, 1, true},
        {"8-bit pixels, 16-bit entries", targa_mapped, 8, 16, 3, 1, true},
        {"24-bit pixels pass over a 15-bit map", targa_true_colour, 24, 15, 0, 0, false},
        {"24-bit pixels pass over a 24-bit map", targa_true_colour, 24, 24, 5, 0, false},
    };
    for (const map_case& c : cases) {
        SCOPED_TRACE(c.what);
        targa_spec t = spec_of(c.type, 7, 4, c.depth, targa_top_first);
        t.id = bytes(c.id_length, 'I');
        t.map_bits = c.map_bits;
        t.map_length = uint16_t(colours.size());
        t.map = map_entries(colours, c.map_bits);
        t.pixels = c.depth == 8 ? mapped : rgb;
        ASSERT_EQ(header(targa_file(t)), c.kind);
        for (size_t i = 0; c.palette && i < colours.size(); ++i) {
            const uint8_t* p = picture_info.palette + i * 3;
            uint32_t want = c.map_bits <= 16 ? through_15_bits(colours[i]) : colours[i];
            ASSERT_EQ(uint32_t(p[0] << 16 | p[1] << 8 | p[2]), want) << "entry " << i;
        }
        EXPECT_EQ(decode(c.depth == 8 ? 1 : 3), 0);
        if (c.depth == 8) {
            EXPECT_EQ(frame(), mapped);
        } else {
            // The frame holds red first: the file's blue, green, red turned round.
            bytes want = rgb;
            for (size_t i = 0; i < want.size(); i += 3)
                std::swap(want[i], want[i + 2]);
            EXPECT_EQ(frame(), want);
        }
    }
}

TEST_F(TargaTest, GreyPicturesGetSixtyFourLevels) {
    targa_spec t = spec_of(targa_grey | targa_packed, 16, 16, 8, targa_top_first);
    for (int i = 0; i < 256; ++i)
        t.pixels.push_back(uint8_t(i));
    ASSERT_EQ(header(targa_file(t)), 1);
    EXPECT_STREQ(picture_info.info_text, "compressed Targa 8");
    for (int i = 0; i < 256; ++i) {
        const uint8_t* p = picture_info.palette + i * 3;
        ASSERT_EQ(p[0], i & ~3);
        ASSERT_EQ(p[1], i & ~3);
        ASSERT_EQ(p[2], i & ~3);
    }
    EXPECT_EQ(decode(), 0);
    EXPECT_EQ(frame(), t.pixels);
}

TEST_F(TargaTest, DamagedFilesGiveTheirCodes) {
    targa_spec good = spec_of(targa_mapped, 8, 4, 8);
    good.map_bits = 24;
    good.map_length = 16;
    good.map = map_entries(picture_view::colour_set(16), 24);
    good.pixels = reader_test::pattern(8, 4, 16, 0, 0, 1);
    bytes file = targa_file(good);
    targa_spec grey_spec = spec_of(targa_grey, 8, 4, 8);
    grey_spec.pixels = good.pixels;
    bytes grey = targa_file(grey_spec);
    targa_spec packed = good;
    packed.type = targa_mapped | targa_packed;
    bytes packed_file = targa_file(packed);
    auto cut = [](bytes b, size_t size) {
        b.resize(size);
        return b;
    };
    auto poke = [](bytes b, size_t at, uint8_t value) {
        b[at] = value;
        return b;
    };
    const damage_case cases[] = {
        {"empty", {}, -3, 0},
        {"cut inside the header", cut(file, 12), -3, 0},
        {"cut inside the colour map", cut(file, 18 + 30), -3, 0},
        {"no width", poke(poke(file, 12, 0), 13, 0), -2, 0},
        {"no depth", poke(file, 16, 0), -2, 0},
        {"image type 0: no pixels", poke(file, 2, 0), -7, 0},
        {"a Huffman-packed image type", poke(file, 2, 32), -7, 0},
        {"12 bits a pixel", poke(file, 16, 12), -7, 0},
        {"grey pixels of 16 bits", poke(poke(file, 2, targa_grey), 16, 16), -7, 0},
        {"an image ID past the end", poke(cut(grey, 18), 0, 200), 1, -3},
        {"plain rows cut short", cut(file, file.size() - 5), 1, -3},
        {"packed rows cut short", cut(packed_file, packed_file.size() - 2), 1, -3},
    };
    for (const damage_case& c : cases)
        expect_codes(c);
}

TEST_F(TargaTest, FieldsPastTheBuffersAreClipped) {
    // A colour map of 1000 entries: the first 256 are kept, the rest passed over.
    std::vector<uint32_t> colours = picture_view::colour_set(1000, 1, 6);
    targa_spec many = spec_of(targa_mapped, 5, 2, 8, targa_top_first);
    many.map_bits = 24;
    many.map_length = 1000;
    many.map = map_entries(colours, 24);
    many.pixels = {0, 1, 2, 254, 255, 7, 7, 7, 7, 7};
    ASSERT_EQ(header(targa_file(many)), 1);
    EXPECT_EQ(picture_info.colours, 256);
    const uint8_t* last = picture_info.palette + 255 * 3;
    EXPECT_EQ(uint32_t(last[0] << 16 | last[1] << 8 | last[2]), colours[255]);
    EXPECT_EQ(decode(), 0);
    EXPECT_EQ(frame(), many.pixels);

    // Rows wider than the row buffer, packed and plain, left to right and right to left: the
    // columns it holds.
    for (auto [type, descriptor] :
         {std::pair{uint8_t(targa_grey | targa_packed), targa_top_first},
          std::pair{uint8_t(targa_grey | targa_packed),
                    uint8_t(targa_top_first | targa_right_first)},
          std::pair{uint8_t(targa_grey), targa_top_first},
          std::pair{uint8_t(targa_grey), uint8_t(targa_top_first | targa_right_first)}}) {
        SCOPED_TRACE(std::to_string(type) + " " + std::to_string(descriptor));
        targa_spec wide = spec_of(type, 6000, 2, 8, descriptor);
        wide.pixels = reader_test::pattern(6000, 2, 256, 0, 0, 9);
        ASSERT_EQ(header(targa_file(wide)), 1);
        EXPECT_EQ(decode(), 0);
        bytes shown = frame();
        for (int y = 0; y < 2; ++y)
            EXPECT_TRUE(std::equal(shown.begin() + y * 4096, shown.begin() + y * 4096 + 4096,
                                   wide.pixels.begin() + y * 6000));
    }
    targa_spec deep = spec_of(targa_true_colour, 30000, 1, 32);
    deep.pixels = bytes(120000, 3);
    ASSERT_EQ(header(targa_file(deep)), 0);
    EXPECT_EQ(decode(), 0);
}

TEST_F(TargaTest, EscBetweenRowsStopsThePicture) {
    targa_spec t = spec_of(targa_grey, 4, 3, 8);
    t.pixels = bytes(12, 9);
    ASSERT_EQ(header(targa_file(t)), 1);
    pc::keyboard::push(27, 0x01);
    EXPECT_EQ(decode(), 27);
    // Bottom row first: the bottom row is drawn, the rows above it are not.
    EXPECT_EQ(frame(), (bytes{0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 9, 9, 9, 9}));
}

// ---- Shown as a user starts the viewer ---------------------------------------------------------

class TargaViewTest : public picture_view::PictureViewTest {};

using picture_view::view_case;

// Pillow writes the fixtures and decodes them for the reference: ImageMagick 6.9 writes its
// Targa rows top row first under a descriptor that says bottom row first.
#define PILLOW(what) "/usr/bin/python3 -c \"from PIL import Image; " what "\""
#define SAVE(how) PILLOW("Image.open('P.PPM')" how)
constexpr const char* pillow_decode =
    PILLOW("import sys; Image.open('P.TGA').convert('RGB').save(sys.stdout.buffer, 'PPM')");

const view_case view_cases[] = {
    {"colour-mapped", 300, 190, 200, 1, false, SAVE(".quantize(200).save('P.TGA')"), "", 320, 200},
    {"colour-mapped, packed, top row first", 250, 150, 100, 1, false,
     SAVE(".quantize(100).save('P.TGA', orientation=1, compression='tga_rle')"), "", 320, 200},
    {"grey", 310, 180, 64, 4, true, SAVE(".convert('L').save('P.TGA')"), "", 320, 200},
    {"grey, packed", 200, 190, 30, 4, true,
     SAVE(".convert('L').save('P.TGA', compression='tga_rle')"), "", 320, 200},
    {"24 bits through the quantizer", 300, 180, 220, 8, false, SAVE(".save('P.TGA')"), "", 320,
     200},
    {"24 bits, packed, top row first", 280, 170, 150, 8, false,
     SAVE(".save('P.TGA', orientation=1, compression='tga_rle')"), "", 320, 200},
    {"32 bits, packed", 260, 160, 90, 8, false,
     SAVE(".convert('RGBA').save('P.TGA', compression='tga_rle')"), "", 320, 200},
    {"24 bits in the 32K-colour mode", 600, 300, 3000, 8, false,
     SAVE(".save('P.TGA', compression='tga_rle')"), "", 640, 480, "shipped", 5},
    {"24 bits on a VESA board: a 24-bit mode, exactly", 500, 400, 3000, 1, false,
     SAVE(".save('P.TGA', orientation=1)"), "", 640, 480, "vesa", 8},
};

TEST_F(TargaViewTest, TheScreenShowsWhatPillowDecodes) {
    // The 64 grey levels show levels that are multiples of 4 exactly.
    for (const view_case& c : view_cases)
        show_case(c, "P.TGA", pillow_decode);
}

TEST_F(TargaViewTest, BuiltFilesShowTheirPixelsAndTheToolsAgree) {
    std::vector<uint32_t> colours = picture_view::colour_set(200, 8, 12);
    rgb_image picture = picture_view::run_picture(203, 121, colours, 9);
    bytes bgr = picture.pixels;
    for (size_t i = 0; i < bgr.size(); i += 3)
        std::swap(bgr[i], bgr[i + 2]);
    bytes words; // 15-bit pixels, the attribute bit set in every other one
    for (size_t i = 0; i < picture.pixels.size(); i += 3) {
        const uint8_t* p = &picture.pixels[i];
        uint16_t w =
            uint16_t((p[0] >> 3) << 10 | (p[1] >> 3) << 5 | p[2] >> 3 | (i % 6 ? 0x8000 : 0));
        words.insert(words.end(), {uint8_t(w), uint8_t(w >> 8)});
    }
    struct built_case {
        const char* what;
        uint8_t type, depth, descriptor;
    };
    const built_case cases[] = {
        {"24 bits, bottom row first, right to left", targa_true_colour, 24, 0x10},
        {"24 bits, top row first, right to left, packed", targa_true_colour | targa_packed, 24,
         0x30},
        {"16 bits, bottom row first", targa_true_colour, 16, 0x00},
        {"16 bits, top row first, packed", targa_true_colour | targa_packed, 16, 0x20},
    };
    for (const built_case& c : cases) {
        SCOPED_TRACE(c.what);
        targa_spec t = spec_of(c.type, 203, 121, c.depth, c.descriptor);
        t.pixels = c.depth == 16 ? words : bgr;
        t.row_packets = true; // Pillow 9.4 takes no packet across a row's end
        write_file("P.TGA", targa_file(t));
        // 16 bits: in the 32K-colour mode of the 640 x 480 screen (/m24); 24 bits through the
        // quantizer.
        if (c.depth == 16)
            expect_shown(picture, {"/M24"}, "P.TGA", 640, 480, "shipped", 5);
        else
            expect_shown(picture, {}, "P.TGA", 320, 200);
        rgb_image tool = tool_decode(pillow_decode);
        EXPECT_EQ(tool.width, picture.width);
        size_t differing = 0;
        for (size_t i = 0; i < tool.pixels.size() && i < picture.pixels.size(); ++i)
            differing += (tool.pixels[i] >> 3) != (picture.pixels[i] >> 3);
        EXPECT_EQ(differing, 0u) << "Pillow";
    }
}

// ---- The expansion into a plain copy ---------------------------------------------------------

// The showing of a packed Targa file asked for its copy, as the viewing command "E" asks for it:
// the packed file's header and pixels as read, and the copy the decode pass wrote instead.
class TargaExpandTest : public picture_view::PictureViewTest {
  protected:
    // A packed 24-bit picture of width x height written as P.TGA, shown once.
    void show_packed(uint16_t width, uint16_t height, uint8_t descriptor = 0) {
        picture = picture_view::run_picture(width, height, picture_view::colour_set(60, 1, 2), 3);
        targa_spec t = spec_of(targa_true_colour | targa_packed, width, height, 24, descriptor);
        t.id = bytes(5, 'x');
        t.pixels = picture.pixels;
        for (size_t i = 0; i < t.pixels.size(); i += 3)
            std::swap(t.pixels[i], t.pixels[i + 2]);
        write_file("P.TGA", targa_file(t));
        reset_mode_block();
        start_machine();
        reset_all();
        start_viewer({"/Z"}, "P.TGA");
        ASSERT_EQ(show_picture(entry.current_path, 0, 0), 0);
        ASSERT_EQ(targa_expand.packed, 1);
    }

    // The same file shown again with the expand request, the keys typed at the name dialog.
    int16_t expand(const char* base, const std::vector<std::pair<char, uint8_t>>& keys) {
        targa_expand.request = 1;
        copy_text(targa_expand.name, sizeof targa_expand.name, base);
        for (auto [ascii, scan] : keys)
            pc::keyboard::push(uint8_t(ascii), scan);
        int16_t r = show_picture(entry.current_path, 0, 0);
        targa_expand.request = 0;
        return r;
    }

    std::vector<std::string> files() {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(folder))
            if (e.path().extension() == ".TGA" || e.path().extension() == ".tga")
                out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

    rgb_image picture;
};

constexpr std::pair<char, uint8_t> yes = {'y', 0x15}, no = {'n', 0x31}, esc = {27, 0x01};

// Y to the conversion, then, as the dialog asks for another name than the file's own, `typed`
// and Enter.
std::vector<std::pair<char, uint8_t>> yes_and_name(const std::string& typed) {
    std::vector<std::pair<char, uint8_t>> keys = {yes};
    for (char c : typed)
        keys.emplace_back(c, 0);
    keys.emplace_back(13, 0x1C);
    return keys;
}

TEST_F(TargaExpandTest, ThePackedFileBecomesAPlainFifteenBitCopy) {
    for (uint8_t descriptor : {0x00, 0x30}) {
        SCOPED_TRACE(int(descriptor));
        std::filesystem::remove(folder / "out.tga");
        show_packed(70, 33, descriptor);
        EXPECT_EQ(expand("P", yes_and_name("OUT")), 0);
        bytes copy = reader_test::read_host_file(folder / "out.tga");
        ASSERT_EQ(copy.size(), 18u + 70 * 33 * 2);
        EXPECT_EQ(copy[0], 0); // no image ID
        EXPECT_EQ(copy[1], 0); // no colour map
        EXPECT_EQ(copy[2], targa_true_colour);
        EXPECT_EQ(copy[7], 0);
        EXPECT_EQ(le16(&copy[12]), 70);
        EXPECT_EQ(le16(&copy[14]), 33);
        EXPECT_EQ(copy[16], 16);
        EXPECT_EQ(copy[17], descriptor) << "the rows in the order of the packed file";
        // Pillow reads the copy as the picture at 5 bits a component.
        rgb_image tool = tool_decode(
            PILLOW("import sys; Image.open('out.tga').convert('RGB').save(sys.stdout.buffer, "
                   "'PPM')"));
        ASSERT_EQ(tool.pixels.size(), picture.pixels.size());
        size_t differing = 0;
        for (size_t i = 0; i < tool.pixels.size(); ++i)
            differing += (tool.pixels[i] >> 3) != (picture.pixels[i] >> 3);
        EXPECT_EQ(differing, 0u);
    }
}

TEST_F(TargaExpandTest, RefusedNamesAndFailedWritesLeaveNoCopy) {
    show_packed(40, 20);
    bytes original = reader_test::read_host_file(folder / "P.TGA");
    // ESC at the question, or at the dialog's question for another name; the file's name typed
    // again (the dialog makes it C:P.TGA) and kept when asked to change it.
    EXPECT_EQ(expand("P", {esc}), 27);
    EXPECT_EQ(expand("P", {yes, esc}), 27);
    std::vector<std::pair<char, uint8_t>> again = yes_and_name("P");
    again.push_back(no);
    EXPECT_EQ(expand("P", again), 27);
    EXPECT_EQ(reader_test::read_host_file(folder / "P.TGA"), original);
    EXPECT_EQ(files(), std::vector<std::string>{"P.TGA"});
    {
        // A full disk: the partial copy goes.
        screen_fixture::disk_limit full(500);
        EXPECT_EQ(expand("P", yes_and_name("OUT")), result_file_error);
    }
    EXPECT_EQ(files(), std::vector<std::string>{"P.TGA"});
    EXPECT_EQ(reader_test::read_host_file(folder / "P.TGA"), original);
}

TEST_F(TargaExpandTest, AFailedCopyOverAnExistingFileLeavesThatFile) {
    show_packed(40, 20);
    bytes old(3000, 'o');
    write_file("OUT.TGA", old);
    // The name typed, then N to "C:OUT.TGA exists. Change name?": written over.
    std::vector<std::pair<char, uint8_t>> over = yes_and_name("OUT");
    over.push_back(no);
    {
        screen_fixture::disk_limit full(500);
        EXPECT_EQ(expand("P", over), result_file_error);
    }
    EXPECT_EQ(reader_test::read_host_file(folder / "OUT.TGA"), old);
    std::vector<std::string> all;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        all.push_back(e.path().filename().string());
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, (std::vector<std::string>{"OUT.TGA", "P.TGA", "zelk.exe"}))
        << "no temporary left";
    // The copy that succeeds takes the name.
    EXPECT_EQ(expand("P", over), 0);
    EXPECT_EQ(reader_test::read_host_file(folder / "OUT.TGA").size(), 18u + 40 * 20 * 2);
}

TEST_F(TargaExpandTest, RowsTooWideForTheRowBufferAreRefused) {
    show_packed(2049, 2);
    EXPECT_EQ(expand("P", yes_and_name("OUT")), result_not_valid);
    EXPECT_EQ(files(), std::vector<std::string>{"P.TGA"});
}

TEST(TargaZelkRun, TheScreenshotShowsThePicture) {
    picture_view::expect_screenshots(
        picture_view::run_picture(260, 150, picture_view::colour_set(100, 8, 4), 5),
        PILLOW("im = Image.open('P.PPM'); im.quantize(100).save('P8.TGA', compression='tga_rle'); "
               "im.save('P24.TGA')"),
        {"P8.TGA", "P24.TGA"});
}

} // namespace
