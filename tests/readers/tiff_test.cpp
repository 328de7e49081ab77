// The TIFF reader: files written by ImageMagick, Netpbm and libtiff's tiffcp (both byte orders,
// several strips, plain, PackBits and LZW; bilevel, grey, palette and RGB) shown as a user starts
// the viewer (/x0 /y0 /z FILE.TIF) and compared with tifftopnm's decode; files built field by
// field for what the tools do not write (SHORT strip offsets, two 16-bit samples, an unknown
// compression) and for hostile fields, which give their code (run in the sanitizer build too).
#include "picture_reference.h"

#include "readers/lzw.h"
#include "readers/tiff.h"
#include "readers/tiff_records.h"
#include "shell/messages.h"

#include <string>
#include <vector>
#include <zlib.h>

namespace {

using namespace gif_view;
using picture_reference::mismatches;
using picture_reference::pnm_output;

// Runs the reader in two ways. header() calls read_tiff on its own and leaves picture_info for the
// test to look at; show() takes the file through the whole viewer, so that the screen can be
// compared. decoded() supplies the reference picture.
class TiffTest : public GifViewTest {
  protected:
    // The header pass alone on the file.
    int16_t header(const bytes& file) {
        // This helper does not start the machine: a test calls start_machine and reset_all before
        // it. The file has its own name, H.TIF, so it does not overwrite the P.TIF of show().
        shell_test::write_host_file(folder / "H.TIF", file);
        picture_file = open_file("H.TIF", 0);
        EXPECT_NE(picture_file, 0);
        // The tests expect 1 for a picture with a palette, 0 for true colour and a negative code
        // for a refusal.
        int16_t result = read_tiff(0, 0, 0);
        // The opened file and the input buffer are given back here, because no decode pass follows
        // that would use them. A test can therefore call header() several times on one machine.
        release_work(work_picture_file | work_input_buffer);
        return result;
    }

    int16_t show(const bytes& file, const char* machine = "shipped") {
        // The machine is started anew for each showing, so a test may call show() in a loop
        // without one picture's mode or palette reaching the next.
        start_machine(machine);
        reset_all();
        shell_test::write_host_file(folder / "P.TIF", file);
        return view({"/X0", "/Y0", "/Z"}, "P.TIF");
    }

    rgb_image decoded(const char* name) {
        // The command gets the bare file name together with the test's folder. The tool's messages
        // are thrown away, so a failed decode shows itself in the returned picture and not in the
        // test's output.
        return pnm_output(folder, std::string("tifftopnm ") + name + " 2>/dev/null");
    }
};

// ---- files written by the tools ---------------------------------------------------------------

struct source_picture {
    const char* what;
    const char* command; // writes S.TIF
    const char* machine; // where it shows exactly
    // When false, the packings ending in ":2" are skipped for this picture.
    bool eight_bit;      // 8 bits a sample: LZW with horizontal differencing too
};

// Several widths are odd so that a row ends inside a byte and the padding must be passed over: 301
// pixels of 4 bits take 150.5 bytes, stored as 151; 203 pixels of 2 bits take 50.75, stored as 51;
// 301 bilevel pixels take 37.6, stored as 38.
const source_picture sources[] = {
    {"RGB", "convert-im6.q16 -seed 2 -size 300x190 plasma:fractal -depth 8 S.TIF", "vesa", true},
    {"RGB and a fourth sample",
     "convert-im6.q16 -seed 3 -size 200x150 plasma:fractal -alpha opaque -depth 8 "
     "S.TIF",
     "vesa", true},
    {"8-bit grey",
     "convert-im6.q16 -seed 4 -size 300x190 plasma:fractal -colorspace gray -depth 8 "
     "S.TIF",
     "shipped", true},
    {"4-bit grey",
     "convert-im6.q16 -seed 5 -size 301x190 plasma:fractal -colorspace gray -depth 4 "
     "S.TIF",
     "shipped", false},
    {"2-bit grey",
     "convert-im6.q16 -seed 6 -size 203x150 plasma:fractal -colorspace gray -depth 2 "
     "S.TIF",
     "shipped", false},
    {"bilevel, black is zero",
     "convert-im6.q16 -seed 7 -size 301x190 plasma:fractal -monochrome pbm:- | pnmtotiff > S.TIF",
     "shipped", false},
    {"bilevel, white is zero",
     "convert-im6.q16 -seed 8 -size 299x190 plasma:fractal -monochrome pbm:- | "
     "pnmtotiff -miniswhite > S.TIF",
     "shipped", false},
    {"16-colour palette",
     "convert-im6.q16 -seed 9 -size 299x190 plasma:fractal -colors 16 -type palette -depth 4 S.TIF",
     "shipped", false},
    {"256-colour palette",
     "convert-im6.q16 -seed 10 -size 320x200 plasma:fractal -colors 200 -type palette S.TIF",
     "shipped", true},
};

// Four of the nine pictures have 8-bit samples and run through six packings, the other five
// through four; with two byte orders each that makes 88 files. At 7 rows a strip, 190 rows give 27
// full strips and one of a single row.
TEST_F(TiffTest, EveryLayoutAndPackingShowsWhatTifftopnmDecodes) {
    for (const source_picture& p : sources)
        for (const char* packing : {"none", "packbits", "lzw", "lzw:2", "zip", "zip:2"})
            for (const char* order : {"-B", "-L"}) {
                std::string kind = packing;
                // The ":2" asks tiffcp for horizontal differencing, which the reader refuses for
                // 4-bit samples, as the hostile cases below check.
                if (!p.eight_bit && kind.ends_with(":2")) continue;
                std::string what = std::string(p.what) + ", " + packing + ", " + order;
                SCOPED_TRACE(what);
                start_machine(p.machine);
                reset_all();
                // Seven rows a strip: several strips, the last one short.
                make(std::string(p.command) + " && tiffcp -c " + packing + " " + order +
                     " -r 7 S.TIF P.TIF");
                EXPECT_EQ(view({"/X0", "/Y0", "/Z"}, "P.TIF"), 0);
                rgb_image ref = decoded("P.TIF");
                // Stops the test when tifftopnm gave no picture, as there would be nothing to
                // compare the screen with.
                ASSERT_GT(ref.width, 0);
                std::string first;
                // Compared at 6 bits a component, the depth of the VGA palette registers, with no
                // difference allowed.
                EXPECT_EQ(mismatches(ref, screen(), 6, 0, &first), 0u) << first;
            }
}

TEST_F(TiffTest, TrueColourGoesThroughTheQuantizerOrAHiColourMode) {
    // P.TIF is 640 x 480 in 30 strips of 16 rows and goes to the hi-colour mode. Q.TIF fits 320 x
    // 200 and is reduced to 12 colours but stored as true colour, so the quantizer has few colours
    // to place.
    make("convert-im6.q16 -seed 11 -size 640x480 plasma:fractal -depth 8 S.TIF && "
         "tiffcp -c packbits -r 16 S.TIF P.TIF && "
         "convert-im6.q16 -seed 12 -size 300x190 plasma:fractal -colors 12 -type truecolor "
         "-depth 8 Q.TIF");
    // A showing on the VESA board before: its detection must leave the shipped table alone.
    start_machine("vesa");
    reset_all();
    // Only what this showing leaves behind matters, so its result is not checked.
    view({"/X0", "/Y0", "/Z"}, "Q.TIF");
    start_machine();
    reset_all();
    // Both references come from the files on disk, so they can be made before any showing and
    // outlast the restart of the machine between the two.
    rgb_image large = decoded("P.TIF");
    rgb_image few = decoded("Q.TIF");

    // The shipped board's hi-colour mode of the resolution: 5 bits a component.
    EXPECT_EQ(view({"/X0", "/Y0", "/Z"}, "P.TIF"), 0);
    // The screen is taken before the restart below, which the second showing needs.
    pc::vga::screen_image s = screen();
    EXPECT_EQ(s.width, 640u);
    std::string first;
    EXPECT_EQ(mismatches(large, s, 5, 0, &first), 0u) << first << " " << s.height;

    // The 256-colour mode of 320 x 200 locked: the quantizer's palette, whose colours are the
    // averages of 15-bit boxes, within one step of 5 bits.
    start_machine();
    reset_all();
    EXPECT_EQ(view({"/X0", "/Y0", "/Z", "/M1"}, "Q.TIF"), 0);
    EXPECT_EQ(mismatches(few, screen(), 5, 1), 0u);
}

TEST_F(TiffTest, AnLzwTrueColourPictureGoesThroughTheQuantizerStripByStrip) {
    // The quantizer reads the picture twice through the row fetch: each LZW strip is decoded
    // into memory for it (and each Deflate strip inflated again from its start).  The screen is the
    // one its plain twin gives (ImageMagick writes LZW with horizontal differencing).
    make("convert-im6.q16 -seed 13 -size 300x190 plasma:fractal -depth 8 -compress lzw L.TIF && "
         "tiffcp -c lzw -r 9 L.TIF S.TIF && tiffcp -c none L.TIF P.TIF && "
         "tiffcp -c zip:2 -r 9 L.TIF Z.TIF && "
         "convert-im6.q16 -seed 14 -size 640x480 plasma:fractal -depth 8 -compress lzw B.TIF");
    EXPECT_EQ(view({"/X0", "/Y0", "/Z", "/M1"}, "P.TIF"), 0);
    // The plain file's screen is the reference for the packed ones and has to be kept before the
    // loop restarts the machine.
    pc::vga::screen_image plain = screen();
    // L.TIF has the strips ImageMagick chose. S.TIF and Z.TIF have 9 rows a strip, so 190 rows
    // make 21 full strips and one of a single row, and the fetch must cross strip ends in both
    // readings of the picture.
    for (const char* name : {"L.TIF", "S.TIF", "Z.TIF"}) {
        SCOPED_TRACE(name);
        start_machine();
        reset_all();
        EXPECT_EQ(view({"/X0", "/Y0", "/Z", "/M1"}, name), 0);
        // Exact equality is right here, unlike in the comparison with tifftopnm: the same pixels
        // in the same order must give the quantizer the same palette.
        EXPECT_EQ(screen().pixels, plain.pixels);
    }
    // One strip of 640 x 480 x 3 bytes does not fit in memory.
    start_machine();
    reset_all();
    // The strip would need 921600 bytes. The showing has to end with the code for missing memory,
    // not with part of a picture.
    EXPECT_EQ(view({"/X0", "/Y0", "/Z", "/M2"}, "B.TIF"), result_no_memory);
}

// ---- files built field by field ---------------------------------------------------------------

struct field {
    uint16_t tag;
    uint16_t type;
    // Held as 32 bits whatever the type is; values_of() cuts them to the width the type asks for.
    // The number of values becomes the count of the directory entry.
    std::vector<uint32_t> values;
};

// A TIFF file: header, the strips, the values that do not fit an entry, the directory.
// StripOffsets without values gets the strips' offsets (of `offset_type`).
struct tiff_file {
    // True writes "MM" and puts the high byte first, false writes "II" and puts the low byte
    // first. It governs the header, the directory and the field values, but not the strips, which
    // are copied as they stand.
    bool big = false;
    // The directory keeps this order: build() does not sort by tag, so a field pushed later stands
    // at the end.
    std::vector<field> fields;
    std::vector<bytes> strips;
    // Has an effect only on a StripOffsets field without values, where it replaces the type given
    // in the field.
    uint16_t offset_type = tiff_long;

    // Keeps the low 16 bits: 0x1234 becomes 12 34 in an "MM" file and 34 12 in an "II" file.
    void put16(bytes& out, uint32_t v) const {
        if (big)
            out.insert(out.end(), {uint8_t(v >> 8), uint8_t(v)});
        else
            out.insert(out.end(), {uint8_t(v), uint8_t(v >> 8)});
    }
    void put32(bytes& out, uint32_t v) const {
        if (big)
            out.insert(out.end(),
                       {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
        else
            out.insert(out.end(),
                       {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
    }
    // LONG takes four bytes, BYTE one, and every other type is written as two. Three SHORT values
    // therefore make 6 bytes, too many for the entry itself.
    bytes values_of(const field& f) const {
        bytes out;
        for (uint32_t v : f.values) {
            if (f.type == tiff_long)
                put32(out, v);
            else if (f.type == tiff_byte)
                out.push_back(uint8_t(v));
            else
                put16(out, v);
        }
        return out;
    }

    // Writes the parts in an order that makes each offset known before it is needed: the strips
    // first, since their places fill StripOffsets, then the long values, whose places go into the
    // entries, and the directory last. Only the directory's own offset must be patched in
    // afterwards.
    bytes build() const {
        bytes out = {uint8_t(big ? 'M' : 'I'), uint8_t(big ? 'M' : 'I')};
        put16(out, tiff_magic);
        put32(out, 0); // the directory offset, set below
        std::vector<uint32_t> offsets;
        for (const bytes& s : strips) {
            // The header takes 8 bytes, so the first strip starts at 8. The grey ramp's strips of
            // 6, 6 and 3 bytes start at 8, 14 and 20.
            offsets.push_back(uint32_t(out.size()));
            out.insert(out.end(), s.begin(), s.end());
        }
        // A copy is changed, so the object keeps its empty StripOffsets and a test can alter the
        // strips and build again with fresh offsets.
        std::vector<field> all = fields;
        for (field& f : all)
            if (f.tag == tiff_strip_offsets && f.values.empty()) {
                // A StripOffsets field that brings its own values is not touched, which is how the
                // hostile cases get wrong offsets into a file.
                f.type = offset_type;
                f.values = offsets;
            }
        // These two lists run parallel to the fields: for each field either its bytes or the place
        // where they were put.
        std::vector<bytes> inline_values;
        std::vector<uint32_t> places;
        for (const field& f : all) {
            bytes v = values_of(f);
            // An entry has room for four bytes; anything longer goes before the directory, without
            // padding. In the ramp file with LONG offsets the strips end at 23, the offset table
            // stands at 23, the byte counts at 35 and the directory at 47.
            if (v.size() > 4) {
                places.push_back(uint32_t(out.size()));
                out.insert(out.end(), v.begin(), v.end());
                v.clear();
            } else {
                places.push_back(0);
            }
            inline_values.push_back(v);
        }
        uint32_t directory = uint32_t(out.size());
        bytes d;
        put32(d, directory);
        // Overwrites bytes 4 to 7 of the header, where the zero was left, in the byte order of the
        // file.
        std::copy(d.begin(), d.end(), out.begin() + 4);
        put16(out, uint32_t(all.size()));
        for (size_t i = 0; i < all.size(); ++i) {
            put16(out, all[i].tag);
            put16(out, all[i].type);
            // The count is in values, not in bytes: three LONG offsets are written as 3, not 12.
            put32(out, uint32_t(all[i].values.size()));
            bytes v = inline_values[i];
            // A place of 0 means that the value stands in the entry. No real place can be 0,
            // because the header comes first.
            if (v.empty() && places[i]) put32(v, places[i]);
            // Short values stand at the front of the four bytes in both byte orders, with zeros
            // behind: a SHORT of 4 is 00 04 00 00 in an "MM" file.
            v.resize(4, 0);
            out.insert(out.end(), v.begin(), v.end());
        }
        // No further directory follows.
        put32(out, 0);
        return out;
    }
};

// A 4-bit grey picture of 6 x 5 (photometric 1, no colour map) in strips of 2 rows: pixel
// (x, y) has level (x + 3y) mod 16, so the screen shows 17 times that.
tiff_file grey_ramp_file(bool big, uint16_t offset_type) {
    tiff_file t;
    t.big = big;
    t.offset_type = offset_type;
    // Five rows at two a strip give strips of 2, 2 and 1 rows; the inner bound of 5 keeps the last
    // one short.
    for (int strip = 0; strip < 3; ++strip) {
        bytes s;
        for (int y = strip * 2; y < std::min(strip * 2 + 2, 5); ++y)
            for (int x = 0; x < 6; x += 2)
                s.push_back(uint8_t(((x + 3 * y) % 16) << 4 | (x + 1 + 3 * y) % 16));
        // Two pixels share a byte, the left one in the high half. Row 0 is 01 23 45, and row 4,
        // where the level wraps past 15, is CD EF 01.
        t.strips.push_back(s);
    }
    // StripOffsets is left empty for build() to fill. Tests that need another picture replace
    // single fields by tag or the whole list.
    t.fields = {
        {tiff_image_width, tiff_short, {6}},     {tiff_image_length, tiff_long, {5}},
        {tiff_bits_per_sample, tiff_short, {4}}, {tiff_compression, tiff_short, {1}},
        {tiff_photometric, tiff_short, {1}},     {tiff_strip_offsets, tiff_long, {}},
        {tiff_rows_per_strip, tiff_short, {2}},  {tiff_strip_byte_counts, tiff_long, {3, 3, 3}}};
    return t;
}

TEST_F(TiffTest, BothByteOrdersAndBothOffsetTypesShowTheSamePicture) {
    for (bool big : {false, true})
        for (uint16_t type : {tiff_long, tiff_short}) {
            SCOPED_TRACE(std::string(big ? "MM" : "II") + (type == tiff_long ? " LONG" : " SHORT"));
            EXPECT_EQ(show(grey_ramp_file(big, type).build()), 0);
            pc::vga::screen_image s = screen();
            for (int y = 0; y < 5; ++y)
                for (int x = 0; x < 6; ++x) {
                    // The 4-bit level is widened to 8 bits and cut to the 6 that the VGA palette
                    // keeps. Pixel (5, 4) has level 17 mod 16 = 1, which widens to 17 and is
                    // compared as 4.
                    uint32_t level = uint32_t((x + 3 * y) % 16 * 17) >> 2;
                    uint32_t p = s.pixels[size_t(y) * s.width + x];
                    EXPECT_EQ((p & 0xFF) >> 2, level) << x << "," << y;
                    // The picture is grey, so the component at bit 16 must equal the one in the
                    // lowest byte.
                    EXPECT_EQ((p >> 16 & 0xFF) >> 2, level) << x << "," << y;
                }
            EXPECT_STREQ(picture_info.info_text, "TIFF 1 plane image ");
        }
}

TEST_F(TiffTest, TheHeaderPassDescribesThePicture) {
    start_machine();
    reset_all();
    tiff_file t = grey_ramp_file(true, tiff_long);
    EXPECT_EQ(header(t.build()), 1);
    EXPECT_EQ(picture_info.width, 6);
    EXPECT_EQ(picture_info.height, 5);
    EXPECT_EQ(picture_info.colours, 16);
    // Five rows at two a strip, rounded up.
    EXPECT_EQ(picture_info.source_desc.strips, 3);
    // Six pixels of 4 bits are 24 bits.
    EXPECT_EQ(picture_info.source_desc.row_bytes, 3);
    EXPECT_EQ(picture_info.source_desc.row_pixels, 6);
    // Without a colour map the reader has to make the grey palette itself: 16 levels in steps of
    // 255 / 15 = 17.
    const uint8_t ramp[] = {0, 0, 0, 17, 17, 17, 34, 34, 34};
    EXPECT_TRUE(std::equal(ramp, ramp + 9, picture_info.palette));

    // RowsPerStrip missing: one strip.  An RGB picture: true colour.
    t.fields = {{tiff_image_width, tiff_short, {4}},
                {tiff_image_length, tiff_short, {9}},
                {tiff_bits_per_sample, tiff_short, {8, 8, 8}},
                {tiff_samples_per_pixel, tiff_short, {3}},
                {tiff_photometric, tiff_short, {2}},
                {tiff_strip_offsets, tiff_long, {}},
                {tiff_compression, tiff_short, {5}}};
    // Ten bytes are far fewer than the 4 x 9 x 3 = 108 of the picture, yet the header pass must
    // accept the file, since the fields alone describe it.
    t.strips = {bytes(10, 0)};
    EXPECT_EQ(header(t.build()), 0);
    EXPECT_EQ(picture_info.colours, 0);
    EXPECT_EQ(picture_info.source_desc.strips, 1);
    EXPECT_EQ(picture_info.source_desc.bytes_pp, 3);
    EXPECT_STREQ(picture_info.info_text, "TIFF 24 bit 1 plane LZW compressed image ");

    // Separate planes are accepted and draw nothing.
    t.fields.push_back({tiff_planar_configuration, tiff_short, {2}});
    EXPECT_EQ(show(t.build()), 0);
}

// The file with the value field of its (little-endian) entry of `tag` replaced.
bytes patch_entry(bytes file, uint16_t tag, uint32_t value) {
    // Reads the low byte first, so this works on files built with `big` false. The file is taken
    // by value and the caller's copy stays as it was.
    uint32_t directory = le32(file.data() + 4);
    uint16_t count = le16(file.data() + directory);
    for (uint32_t i = 0; i < count; ++i) {
        // The entries follow the two-byte count, 12 bytes each: tag at 0, type at 2, count at 4,
        // and the value or its offset at 8.
        uint8_t* e = file.data() + directory + 2 + i * 12;
        if (le16(e) != tag) continue;
        // Type and count stay as they are. For a field whose values stand outside the entry, the
        // new number is therefore an offset, which lets a case point a table past the end of the
        // file.
        for (int b = 0; b < 4; ++b)
            e[8 + b] = uint8_t(value >> (8 * b));
    }
    return file;
}

// The grey ramp file with fields replaced or added, and its strips replaced when given.
bytes ramp_with(std::vector<field> extra, std::vector<bytes> strips = {}) {
    tiff_file t = grey_ramp_file(false, tiff_long);
    for (const field& e : extra) {
        bool replaced = false;
        for (field& f : t.fields)
            if (f.tag == e.tag) {
                // The whole field is exchanged, type and number of values included, so a case can
                // also change how many values there are.
                f = e;
                replaced = true;
            }
        if (!replaced) t.fields.push_back(e);
    }
    // An empty list keeps the ramp's strips. A list of empty strips is not an empty list and does
    // replace them.
    if (!strips.empty()) t.strips = strips;
    return t.build();
}

// `data` as one zlib stream.
bytes deflated(const bytes& data) {
    // compressBound gives the largest size the stream can need. compress2 then puts the real
    // length into `size`, and the buffer is cut to it.
    uLongf size = compressBound(uLong(data.size()));
    bytes out(size);
    EXPECT_EQ(compress2(out.data(), &size, data.data(), uLong(data.size()), 9), Z_OK);
    out.resize(size);
    return out;
}

TEST_F(TiffTest, DeflateStripsUnderEitherNumberShowTheirPicture) {
    // The grey ramp with each strip a zlib stream; the second number is the one Adobe first gave.
    for (uint32_t code : {uint32_t(tiff_deflate), uint32_t(tiff_deflate_old)}) {
        SCOPED_TRACE(code);
        tiff_file t = grey_ramp_file(false, tiff_long);
        // The strips are packed before build() runs, so the offsets it works out fit the packed
        // lengths.
        for (bytes& strip : t.strips)
            strip = deflated(strip);
        for (field& f : t.fields)
            if (f.tag == tiff_compression) f.values = {code};
        EXPECT_EQ(show(t.build()), 0);
        EXPECT_STREQ(picture_info.info_text, "TIFF 1 plane Deflate compressed image ");
        pc::vga::screen_image s = screen();
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x) {
                uint32_t level = uint32_t((x + 3 * y) % 16 * 17) >> 2;
                EXPECT_EQ((s.pixels[size_t(y) * s.width + x] & 0xFF) >> 2, level) << x << "," << y;
            }
    }
}

TEST_F(TiffTest, HostileFieldsGiveTheirCode) {
    bytes good = grey_ramp_file(false, tiff_long).build();
    // Each call starts from a fresh copy of the good file and overwrites bytes in place, so the
    // cases do not add up and the length stays the same.
    auto patched = [&](size_t at, std::vector<uint8_t> with) {
        bytes b = good;
        std::copy(with.begin(), with.end(), b.begin() + long(at));
        return b;
    };
    // The entry count stands here, low byte first. The patch 00 01 makes it 256 entries, 3072
    // bytes that the file does not have; FF 7F makes it 32767 entries, 393204 bytes. Cutting the
    // file 20 bytes further on leaves the count and one and a half entries.
    uint32_t directory = le32(good.data() + 4);

    struct hostile_case {
        const char* what;
        bytes file;
        int16_t header;    // the header pass's result
        // Not looked at when the header pass refuses the file, so those cases leave it out.
        int16_t shown = 0; // the showing's result when the header pass accepts the file
    };
    // Some strips promise more than they hold. In PackBits 0x7F announces 128 literal bytes where
    // one follows, and 0x81 repeats a byte 128 times, far short of a 4500-byte RGB row. The
    // Deflate strip that ends inside a row unpacks to 2 bytes of a 3-byte row. The 5000-pixel grey
    // rows are complete instead: 2500 bytes each, 12500 for the five.
    const hostile_case cases[] = {
        {"five bytes", bytes(good.begin(), good.begin() + 5), result_file_error},
        {"the magic number 43", patched(2, {43, 0}), result_not_valid},
        {"the directory past the end", patched(4, {0, 0, 1, 0}), result_file_error},
        {"the directory cut short", bytes(good.begin(), good.begin() + directory + 20),
         result_file_error},
        {"an entry count past the data", patched(directory, {0x00, 0x01}), result_file_error},
        {"an entry count past the memory", patched(directory, {0xFF, 0x7F}), result_no_memory},
        {"an unknown compression", ramp_with({{tiff_compression, tiff_short, {7}}}),
         result_not_supported},
        {"two 16-bit samples",
         ramp_with({{tiff_bits_per_sample, tiff_short, {16, 16}},
                    {tiff_samples_per_pixel, tiff_short, {2}}}),
         result_not_supported},
        {"16-bit grey", ramp_with({{tiff_bits_per_sample, tiff_short, {16}}}),
         result_not_supported},
        {"no bits a sample", ramp_with({{tiff_bits_per_sample, tiff_short, {0}}}),
         result_not_supported},
        {"CMYK",
         ramp_with({{tiff_bits_per_sample, tiff_short, {8, 8, 8, 8}},
                    {tiff_samples_per_pixel, tiff_short, {4}},
                    {tiff_photometric, tiff_short, {5}}}),
         result_not_supported},
        {"a row of 30000 RGB pixels",
         ramp_with({{tiff_image_width, tiff_short, {30000}},
                    {tiff_bits_per_sample, tiff_short, {8, 8, 8}},
                    {tiff_samples_per_pixel, tiff_short, {3}},
                    {tiff_photometric, tiff_short, {2}}}),
         result_not_supported},
        {"bits a sample past the end",
         patch_entry(ramp_with({{tiff_bits_per_sample, tiff_short, {8, 8, 8}}}),
                     tiff_bits_per_sample, 0x100000),
         result_file_error},
        {"separate planes, 257, with no bits a sample",
         ramp_with({{tiff_bits_per_sample, tiff_short, {0}},
                    {tiff_planar_configuration, tiff_short, {257}}}),
         0, 0},
        {"horizontal differencing of 4-bit samples", ramp_with({{tiff_predictor, tiff_short, {2}}}),
         result_not_supported},
        {"floating-point prediction",
         ramp_with({{tiff_bits_per_sample, tiff_short, {8}}, {tiff_predictor, tiff_short, {3}}}),
         result_not_supported},
        {"a strip table past the end", patch_entry(ramp_with({}), tiff_strip_offsets, 0x100000),
         result_file_error},
        {"a byte count table past the end",
         patch_entry(ramp_with({}), tiff_strip_byte_counts, 0x100000), result_file_error},
        {"a colour map past the end", ramp_with({{tiff_colour_map, tiff_long, {0x100000}}}),
         result_file_error},
        {"a strip table of 20000 entries",
         ramp_with({{tiff_strip_offsets, tiff_long, std::vector<uint32_t>(20000, 8)}}),
         result_no_memory},
        {"a strip beyond the end of the file",
         ramp_with({{tiff_strip_offsets, tiff_long, {8, 14, 900000}}}), 1, result_file_error},
        {"fewer strip offsets than strips", ramp_with({{tiff_strip_offsets, tiff_long, {8, 14}}}),
         1, result_file_error},
        {"PackBits data ending inside a row",
         ramp_with({{tiff_compression, tiff_short, {32773}}}, {{0x7F, 0x01}, {}, {}}), 1,
         result_file_error},
        {"a Deflate strip ending inside a row",
         ramp_with({{tiff_compression, tiff_short, {8}}},
                   {deflated({0x01, 0x23}), deflated(bytes(6, 0)), deflated(bytes(3, 0))}),
         1, result_file_error},
        {"a Deflate strip cut short",
         ramp_with({{tiff_compression, tiff_short, {8}}},
                   {bytes(3, 0x78), deflated(bytes(6, 0)), deflated(bytes(3, 0))}),
         1, result_file_error},
        {"Deflate data that is no zlib stream",
         ramp_with({{tiff_compression, tiff_short, {32946}}}, {bytes(6, 0xFF), {}, {}}), 1,
         result_file_error},
        {"tiles", ramp_with({{tiff_tile_width, tiff_short, {16}}}), result_not_supported},
        {"JPEG", ramp_with({{tiff_compression, tiff_short, {7}}}), result_not_supported},
        {"LZW codes that are no LZW stream",
         ramp_with({{tiff_compression, tiff_short, {5}}}, {bytes(6, 0xFF), {}, {}}), 1,
         lzw_bad_code},
        {"a row of 5000 grey pixels, cut to the line buffer",
         ramp_with({{tiff_image_width, tiff_short, {5000}}, {tiff_rows_per_strip, tiff_short, {5}}},
                   {bytes(12500, 0x5A)}),
         1, 0},
        {"RGB rows of 1500 pixels, cut to the line buffer",
         ramp_with({{tiff_image_width, tiff_short, {1500}},
                    {tiff_bits_per_sample, tiff_short, {8, 8, 8}},
                    {tiff_samples_per_pixel, tiff_short, {3}},
                    {tiff_photometric, tiff_short, {2}},
                    {tiff_compression, tiff_short, {32773}},
                    {tiff_rows_per_strip, tiff_short, {5}}},
                   {bytes(2, 0x81), {}, {}}),
         0, result_file_error},
    };
    for (const hostile_case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh machine, so a refusal halfway through cannot affect the next
        // file.
        start_machine();
        reset_all();
        EXPECT_EQ(header(c.file), c.header);
        // Both 0 and 1 mean that the header pass accepted the file. Only then is it shown, which
        // brings out the faults that lie in the strips and not in the fields.
        if (c.header >= 0) {
            EXPECT_EQ(show(c.file), c.shown);
        }
    }
}

} // namespace
