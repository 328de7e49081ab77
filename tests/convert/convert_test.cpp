// zelk --convert as a user runs it: every format to a PNG file at the picture's own size whose
// pixels are the screen's (at the DAC's precision) and the tools' decode; pictures larger than
// any screen whole; the outputs it refuses by name; the images of a GIF; --info; the progress
// line on a terminal only; worker processes that give what one gives.
#include "disk_limit.h"
#include "host/child.h"
#include "host/png_read.h"
#include "readers/gif_builder.h"
#include "readers/picture_reference.h"
#include "support/decoded.h"
#include "support/temporary_folder.h"

#include <gtest/gtest.h>

#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using picture_reference::mismatches;
using picture_reference::pnm_output;
using test_support::rgb_image;

// An RGB image as the screen image type, for comparing two decodes with `mismatches`.
pc::vga::screen_image as_screen(const rgb_image& image) {
    pc::vga::screen_image s;
    s.width = image.width;
    s.height = image.height;
    for (size_t i = 0; i < image.count(); ++i)
        s.pixels.push_back(image.colour(i));
    return s;
}

class Convert : public testing::Test {
  protected:
    child_result zelk(std::vector<std::string> args) const {
        args.insert(args.begin(), {ZELK_PATH, "--convert"});
        child_options options;
        options.folder = folder.string();
        options.timeout_seconds = 120;
        return run_child(args, options);
    }
    void shell(const std::string& command) const {
        ASSERT_EQ(std::system(("cd '" + folder.string() + "' && " + command).c_str()), 0)
            << command;
    }
    void copy_samples() const {
        for (const fs::directory_entry& e : fs::directory_iterator(SAMPLES_DIR))
            fs::copy_file(e.path(), folder / e.path().filename());
    }
    // The screen as the viewer shows `file` at the top left, without its name.
    pc::vga::screen_image screen_of(const std::string& file, const std::string& machine,
                                    const std::string& keys = "") const {
        std::string run = "cd '" + folder.string() + "' && '" + ZELK_PATH +
                          "' --headless --machine " + machine + " --screenshot screen.png " +
                          (keys.empty() ? "" : "--keys '" + keys + "' ") + "/x0 /y0 /z " + file +
                          " >/dev/null 2>&1";
        EXPECT_EQ(std::system(run.c_str()), 0) << run;
        std::optional<pc::vga::screen_image> shot = read_png((folder / "screen.png").string());
        fs::remove(folder / "screen.png");
        return shot.value_or(pc::vga::screen_image{});
    }
    rgb_image png_of(const std::string& file) const {
        return pnm_output(folder, "pngtopnm '" + file + "'");
    }
    std::string png_type(const std::string& file) const {
        return gif_view::output_of("cd '" + folder.string() + "' && file -b '" + file + "'");
    }

    // `file` converted to a PNG of width x height pixels, exactly the decode of `tool` (which
    // writes a PNM on its standard output).
    void expect_whole(const std::string& file, const std::string& tool, int width,
                      int height) const {
        SCOPED_TRACE(file);
        child_result r = zelk({"--force", "-o", "OUT.png", file});
        ASSERT_EQ(r.status, 0) << r.err;
        rgb_image png = png_of("OUT.png");
        EXPECT_EQ(png.width, width);
        EXPECT_EQ(png.height, height);
        std::string first;
        rgb_image ref = pnm_output(folder, tool + " 2>/dev/null");
        EXPECT_EQ(mismatches(ref, as_screen(png), 8, 0, &first), 0u) << first;
    }

    test_support::temporary_folder folder{"convert_"};
};

struct sample_case {
    const char* file;
    const char* tool;    // decodes the file to a PNM on its standard output; nullptr: none does
    const char* machine; // the board whose screen shows it as it is; nullptr: none here
    int width, height;
    const char* type; // the start of `file`'s description of the PNG
};

const sample_case samples[] = {
    {"SUNSET.GIF", "giftopnm SUNSET.GIF", "shipped", 320, 200,
     "PNG image data, 320 x 200, 8-bit colormap"},
    {"PLASMA.GIF", "giftopnm PLASMA.GIF", "shipped", 640, 480,
     "PNG image data, 640 x 480, 8-bit colormap"},
    {"TRIANGLE.GIF", "giftopnm TRIANGLE.GIF", "shipped", 640, 350,
     "PNG image data, 640 x 350, 4-bit colormap"},
    {"SUNSET.BMP", "bmptopnm SUNSET.BMP", "shipped", 320, 200,
     "PNG image data, 320 x 200, 8-bit colormap"},
    {"SUNSET.PCX", "pcxtoppm SUNSET.PCX", "shipped", 320, 200,
     "PNG image data, 320 x 200, 8-bit colormap"},
    {"SUNSET.TIF", "tifftopnm SUNSET.TIF", "shipped", 320, 200,
     "PNG image data, 320 x 200, 8-bit colormap"},
    {"SUNSET.TGA", "tgatoppm SUNSET.TGA", nullptr, 320, 200,
     "PNG image data, 320 x 200, 8-bit/color RGB"},
    {"SUNSET.LBM", "ilbmtoppm SUNSET.LBM", "shipped", 320, 200,
     "PNG image data, 320 x 200, 8-bit colormap"},
    {"SUNSET.MAC", "macptopbm SUNSET.MAC", "shipped", 576, 720,
     "PNG image data, 576 x 720, 1-bit grayscale"},
    {"SUNSET.CUT", nullptr, "shipped", 320, 200, "PNG image data, 320 x 200, 8-bit colormap"},
    {"SUNSET.SCI", nullptr, "shipped", 320, 200, "PNG image data, 320 x 200, 8-bit colormap"},
    {"SUNSET.PIC", nullptr, "shipped", 320, 200, "PNG image data, 320 x 200, 8-bit colormap"},
    {"SUNSET.HRZ", nullptr, "vesa", 256, 240, "PNG image data, 256 x 240, 8-bit/color RGB"},
    {"SUNSET.BIF", nullptr, "shipped", 320, 240, "PNG image data, 320 x 240, 8-bit grayscale"},
};

TEST_F(Convert, EverySampleIsThePictureTheScreenShowsAndTheToolsDecode) {
    copy_samples();
    for (const sample_case& c : samples) {
        SCOPED_TRACE(c.file);
        std::string out = fs::path(c.file).stem().string() + "-" +
                          fs::path(c.file).extension().string().substr(1) + ".png";
        child_result r = zelk({"-o", out, c.file});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(png_type(out).rfind(c.type, 0), 0u) << png_type(out);
        rgb_image png = png_of(out);
        ASSERT_EQ(png.width, c.width);
        ASSERT_EQ(png.height, c.height);
        std::string first;
        if (c.tool) {
            rgb_image ref = pnm_output(folder, std::string(c.tool) + " 2>/dev/null");
            ASSERT_EQ(ref.width, c.width);
            EXPECT_EQ(mismatches(ref, as_screen(png), 8, 0, &first), 0u) << first;
        }
        if (c.machine) {
            pc::vga::screen_image screen = screen_of(c.file, c.machine);
            ASSERT_GT(screen.width, 0);
            EXPECT_EQ(mismatches(png, screen, 6, 0, &first), 0u) << first;
        }
    }
}

// Planar 16-colour pictures, their plane rows built here: a ColoRIX picture with its own 6-bit
// palette, and an EGA Paint screen with its EGA palette register values.
void write_bytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Plane `plane` of the 16-colour pixel (x, y) of a pattern of stripes and blocks.
bool plane_bit(int x, int y, int plane) {
    int colour = (x / 5 + y / 3 * 7 + (x * y) % 3) % 16;
    return (colour >> plane) & 1;
}

std::vector<uint8_t> plane_row(int width, int y, int plane) {
    std::vector<uint8_t> row(size_t(width / 8), 0);
    for (int x = 0; x < width; ++x)
        if (plane_bit(x, y, plane)) row[size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
    return row;
}

TEST_F(Convert, PlanarPicturesAreWhatTheScreenShows) {
    std::vector<uint8_t> rix{'R', 'I', 'X', '3', 96, 0, 60, 0, 0xAF, 0};
    for (int i = 0; i < 16; ++i)
        rix.insert(rix.end(), {uint8_t(i * 4), uint8_t(63 - i * 3), uint8_t(i * 11 % 64)});
    for (int y = 0; y < 60; ++y)
        for (int plane = 0; plane < 4; ++plane) {
            std::vector<uint8_t> row = plane_row(96, y, plane);
            rix.insert(rix.end(), row.begin(), row.end());
        }
    write_bytes(folder / "P.SCG", rix);
    std::vector<uint8_t> ega{0,    1,    2,    3,    4,    5,    0x14, 7,
                             0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
    for (int plane : {0, 2, 1, 3})
        for (int y = 0; y < 350; ++y) {
            std::vector<uint8_t> row = plane_row(640, y, plane);
            ega.insert(ega.end(), row.begin(), row.end());
        }
    write_bytes(folder / "E.SCR", ega);
    for (const char* file : {"P.SCG", "E.SCR"}) {
        SCOPED_TRACE(file);
        child_result r = zelk({file});
        ASSERT_EQ(r.status, 0) << r.err;
        rgb_image png = png_of(fs::path(file).stem().string() + ".png");
        EXPECT_EQ(png.width, file[0] == 'P' ? 96 : 640);
        EXPECT_EQ(png.height, file[0] == 'P' ? 60 : 350);
        std::string first;
        EXPECT_EQ(mismatches(png, screen_of(file, "shipped"), 6, 0, &first), 0u) << first;
    }
}

// Pictures the tools write in the variants of the formats, each against the tool's decode.
struct tool_case {
    const char* what;
    const char* command; // writes P.EXT from the plasma picture A.PPM
    const char* file;
    const char* tool;
    const char* type;
};

TEST_F(Convert, TheToolsPicturesOfEachVariantAreTheToolsDecode) {
    shell("convert-im6.q16 -seed 9 -size 301x183 plasma:fractal A.PPM");
    const tool_case cases[] = {
        {"BMP 24-bit", "convert-im6.q16 A.PPM -type truecolor BMP3:P.BMP", "P.BMP", "bmptopnm",
         "8-bit/color RGB"},
        {"BMP 4-bit", "convert-im6.q16 A.PPM -colors 16 BMP3:P.BMP", "P.BMP", "bmptopnm",
         "4-bit colormap"},
        {"BMP 1-bit", "convert-im6.q16 A.PPM -monochrome BMP3:P.BMP", "P.BMP", "bmptopnm", "1-bit"},
        {"OS/2 BMP 8-bit", "convert-im6.q16 A.PPM -colors 256 BMP2:P.BMP", "P.BMP", "bmptopnm",
         "8-bit colormap"},
        {"Targa 32-bit", "convert-im6.q16 A.PPM -alpha set P.TGA", "P.TGA", "tgatoppm",
         "8-bit/color RGB"},
        {"Targa 8-bit palette", "convert-im6.q16 A.PPM -colors 200 -type palette P.TGA", "P.TGA",
         "tgatoppm", "8-bit colormap"},
        {"Targa 24-bit, plain", "ppmtotga -rgb -norle A.PPM > P.TGA", "P.TGA", "tgatoppm",
         "8-bit/color RGB"},
        {"PCX 24-bit", "convert-im6.q16 A.PPM -type truecolor P.PCX", "P.PCX", "pcxtoppm",
         "8-bit/color RGB"},
        {"PCX 16 colours in 4 planes", "pnmquant 16 A.PPM | ppmtopcx -planes 4 > P.PCX", "P.PCX",
         "pcxtoppm", "4-bit colormap"},
        {"TIFF RGB, LZW", "convert-im6.q16 A.PPM -depth 8 -compress lzw P.TIF", "P.TIF",
         "tifftopnm", "8-bit/color RGB"},
        {"GIF interlaced, 32 colours", "convert-im6.q16 A.PPM -colors 32 -interlace GIF P.GIF",
         "P.GIF", "giftopnm", "8-bit colormap"},
    };
    for (const tool_case& c : cases) {
        SCOPED_TRACE(c.what);
        shell(c.command);
        child_result r = zelk({"--force", c.file});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(png_type("P.png").find(c.type), std::string::npos) << png_type("P.png");
        rgb_image ref = pnm_output(folder, std::string(c.tool) + " " + c.file + " 2>/dev/null");
        rgb_image png = png_of("P.png");
        ASSERT_EQ(png.width, 301);
        ASSERT_EQ(png.height, 183);
        std::string first;
        EXPECT_EQ(mismatches(ref, as_screen(png), 8, 0, &first), 0u) << first;
    }
}

// A Targa file of 15-bit colours, built here: the PNG holds each 5-bit value v widened as a
// hi-colour screen shows it (v << 3 | v >> 2), which is tgatoppm's decode at 5 bits.
TEST_F(Convert, FifteenBitColoursAreWidenedAsTheScreenShowsThem) {
    std::vector<uint8_t> tga{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 64, 0, 32, 0, 16, 0x20};
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) {
            int v = (x % 32) << 10 | y << 5 | (x + y) % 32;
            tga.insert(tga.end(), {uint8_t(v), uint8_t(v >> 8)});
        }
    write_bytes(folder / "P.TGA", tga);
    child_result r = zelk({"P.TGA"});
    ASSERT_EQ(r.status, 0) << r.err;
    rgb_image png = png_of("P.png");
    ASSERT_EQ(png.width, 64);
    std::string first;
    rgb_image ref = pnm_output(folder, "tgatoppm P.TGA 2>/dev/null");
    EXPECT_EQ(mismatches(ref, as_screen(png), 5, 0, &first), 0u) << first;
    const uint8_t* p = png.pixel(31, 16); // red 31, green 16, blue 15
    EXPECT_EQ(p[0], 255);
    EXPECT_EQ(p[1], 132);
    EXPECT_EQ(p[2], 123);
}

struct large_case {
    const char* file;
    const char* tool;
};

TEST_F(Convert, PalettePicturesLargerThanAnyScreenConvertWholeAndExact) {
    shell("convert-im6.q16 -seed 7 -size 1600x1200 plasma:fractal -colors 200 -type palette "
          "BIG.GIF && convert-im6.q16 BIG.GIF BIG.PCX && "
          "convert-im6.q16 BIG.GIF -type Palette BMP3:BIG.BMP");
    const large_case cases[] = {{"BIG.GIF", "giftopnm BIG.GIF"},
                                {"BIG.PCX", "pcxtoppm BIG.PCX"},
                                {"BIG.BMP", "bmptopnm BIG.BMP"}};
    for (const large_case& c : cases)
        expect_whole(c.file, c.tool, 1600, 1200);
}

// The Targa file is Netpbm's: ImageMagick puts the rows of a Targa whose origin is its lower
// left corner top row first, both when it writes and when it reads one, so its decode of the
// picture is its decode of the BMP file the Targa is made from.
TEST_F(Convert, TrueColourPicturesLargerThanAnyScreenConvertWholeAndExact) {
    shell("convert-im6.q16 -seed 8 -size 2000x1500 plasma:fractal -type truecolor BMP3:W24.BMP && "
          "bmptopnm W24.BMP 2>/dev/null | ppmtotga -rgb > W.TGA && "
          "convert-im6.q16 W24.BMP -depth 8 -compress lzw W.TIF && "
          "convert-im6.q16 W24.BMP -alpha set BMP:W32.BMP");
    const large_case cases[] = {{"W24.BMP", "convert-im6.q16 W24.BMP ppm:-"},
                                {"W.TGA", "convert-im6.q16 W24.BMP ppm:-"},
                                {"W.TIF", "convert-im6.q16 W.TIF ppm:-"},
                                {"W32.BMP", "convert-im6.q16 W32.BMP ppm:-"}};
    for (const large_case& c : cases)
        expect_whole(c.file, c.tool, 2000, 1500);
}

// 32-bit files of the pixels of a PPM picture, built here: a Targa of blue, green, red, alpha
// top row first, and a BMP of blue, green, red and a zero byte bottom row first.
std::vector<uint8_t> targa32_of(const rgb_image& p) {
    std::vector<uint8_t> t{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int v : {p.width, p.height})
        t.insert(t.end(), {uint8_t(v), uint8_t(v >> 8)});
    t.insert(t.end(), {32, 0x28});
    for (size_t i = 0; i + 2 < p.pixels.size(); i += 3)
        t.insert(t.end(), {p.pixels[i + 2], p.pixels[i + 1], p.pixels[i], 0x80});
    return t;
}

std::vector<uint8_t> bmp32_of(const rgb_image& p) {
    auto le32 = [](std::vector<uint8_t>& b, uint32_t v) {
        b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
    };
    uint32_t pixel_bytes = uint32_t(p.width) * uint32_t(p.height) * 4;
    std::vector<uint8_t> b{'B', 'M'};
    for (uint32_t v : {54 + pixel_bytes, 0u, 54u, 40u, uint32_t(p.width), uint32_t(p.height)})
        le32(b, v);
    b.insert(b.end(), {1, 0, 32, 0}); // one plane, 32 bits
    for (uint32_t v : {0u, pixel_bytes, 0u, 0u, 0u, 0u})
        le32(b, v);
    for (int y = p.height; y-- > 0;)
        for (int x = 0; x < p.width; ++x) {
            const uint8_t* c = p.pixel(x, y);
            b.insert(b.end(), {c[2], c[1], c[0], 0});
        }
    return b;
}

// Rows of 16384 pixels, the widest taken: 24-bit ones of every packing, 32-bit ones of 65536
// bytes, hold-and-modify and palette rows; each PNG is the picture (or the tool's decode).
TEST_F(Convert, RowsOf16384PixelsConvertWholeAndExact) {
    rgb_image noise;
    noise.width = 16384;
    noise.height = 2;
    uint32_t seed = 12345;
    for (int i = 0; i < noise.width * noise.height * 3; ++i) {
        seed = seed * 1103515245u + 12345u;
        noise.pixels.push_back(uint8_t(seed >> 16));
    }
    test_support::write_ppm(folder / "N.PPM", noise);
    write_bytes(folder / "N32.TGA", targa32_of(noise));
    write_bytes(folder / "N32.BMP", bmp32_of(noise));
    shell("(ppmtobmp -bpp 24 N.PPM > N24.BMP && ppmtotga -rgb N.PPM > NR.TGA && "
          "pnmtotiff N.PPM > NP.TIF && pnmtotiff -lzw N.PPM > NL.TIF && "
          "pnmtotiff -packbits N.PPM > NB.TIF && pnmtotiff -flate N.PPM > NF.TIF && "
          "ppmtopcx -24bit N.PPM > N24.PCX && ppmtoilbm -ham6 -hamforce N.PPM > NH.LBM && "
          "pnmquant 256 N.PPM > N8.PPM && ppmtogif N8.PPM > N.GIF && ppmtopcx N8.PPM > N8.PCX && "
          "ppmtobmp N8.PPM > N8.BMP) 2>/dev/null");
    const large_case cases[] = {
        {"N24.BMP", "cat N.PPM"},       {"NR.TGA", "cat N.PPM"},     {"NP.TIF", "cat N.PPM"},
        {"NL.TIF", "cat N.PPM"},        {"NB.TIF", "cat N.PPM"},     {"NF.TIF", "cat N.PPM"},
        {"N24.PCX", "cat N.PPM"},       {"N32.TGA", "cat N.PPM"},    {"N32.BMP", "cat N.PPM"},
        {"NH.LBM", "ilbmtoppm NH.LBM"}, {"N.GIF", "giftopnm N.GIF"}, {"N8.PCX", "pcxtoppm N8.PCX"},
        {"N8.BMP", "bmptopnm N8.BMP"},
    };
    for (const large_case& c : cases)
        expect_whole(c.file, c.tool, 16384, 2);
}

// A picture the converter does not take whole is refused with its reason, never written cut.
struct refusal_case {
    const char* what;
    uint16_t last_x, last_y; // the PCX header's xmax and ymax
    const char* file;
    const char* reason;
};

TEST_F(Convert, PicturesItCannotTakeWholeAreRefusedBeforeAnyPixel) {
    const refusal_case cases[] = {
        {"65535 x 65535 claimed", 65534, 65534, "HUGE.PCX",
         "zelk: HUGE.PCX: Pic = 65535x65535: larger than 16384 x 16384 pixels\n"},
        {"a row one pixel wider than 16384", 16384, 1, "WIDE.PCX",
         "zelk: WIDE.PCX: Pic = 16385x2: larger than 16384 x 16384 pixels\n"},
    };
    for (const refusal_case& c : cases) {
        SCOPED_TRACE(c.what);
        // A PCX header of one byte a pixel and the rows it claims, then some runs.
        std::vector<uint8_t> pcx(128 + 200, 0xC1);
        std::fill_n(pcx.begin(), 128, 0);
        pcx[0] = 10, pcx[1] = 5, pcx[2] = 1, pcx[3] = 8, pcx[65] = 1;
        pcx[8] = uint8_t(c.last_x), pcx[9] = uint8_t(c.last_x >> 8);
        pcx[10] = uint8_t(c.last_y), pcx[11] = uint8_t(c.last_y >> 8);
        pcx[66] = uint8_t(c.last_x + 1), pcx[67] = uint8_t((c.last_x + 1) >> 8);
        write_bytes(folder / c.file, pcx);
        child_result r = zelk({c.file});
        EXPECT_EQ(r.status, 234);
        EXPECT_EQ(r.err, c.reason);
        EXPECT_FALSE(fs::exists(folder / (fs::path(c.file).stem().string() + ".png")));
    }
}

// ---- the outputs
// ---------------------------------------------------------------------------------

// The files of the folder other than those named.
std::vector<std::string> other_files(const fs::path& folder,
                                     const std::vector<std::string>& known) {
    std::vector<std::string> out;
    for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
        std::string name = e.path().filename().string();
        if (std::find(known.begin(), known.end(), name) == known.end()) out.push_back(name);
    }
    std::sort(out.begin(), out.end());
    return out;
}

TEST_F(Convert, AnExistingOutputStaysUnlessForced) {
    copy_samples();
    std::ofstream(folder / "SUNSET.png") << "mine";
    fs::permissions(folder / "SUNSET.png", fs::perms(0640));
    child_result r = zelk({"SUNSET.GIF"});
    EXPECT_EQ(r.status, 234);
    EXPECT_EQ(r.err, "zelk: SUNSET.png exists; --force replaces it\n");
    EXPECT_EQ(read_file((folder / "SUNSET.png").string()), "mine");

    r = zelk({"--force", "SUNSET.GIF"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(png_of("SUNSET.png").width, 320);
    EXPECT_EQ(fs::status(folder / "SUNSET.png").permissions() & fs::perms::all, fs::perms(0640))
        << "the replaced file keeps its permission bits";
    fs::create_directory(folder / "out");
    std::ofstream(folder / "out" / "SUNSET.png") << "mine";
    r = zelk({"--out-dir", "out", "SUNSET.GIF"});
    EXPECT_EQ(r.err, "zelk: out/SUNSET.png exists; --force replaces it\n");
    EXPECT_EQ(other_files(folder / "out", {"SUNSET.png"}), std::vector<std::string>{})
        << "no temporary file stays";
}

TEST_F(Convert, OutputsThatAreInputsOrTwiceTheSameAreRefusedByName) {
    copy_samples();
    fs::copy_file(folder / "SUNSET.GIF", folder / "OTHER.png");
    child_result r = zelk({"-o", "OTHER.png", "OTHER.png"});
    EXPECT_EQ(r.status, 234);
    EXPECT_EQ(r.err,
              "zelk: OTHER.png: the output OTHER.png is the input OTHER.png; not converted\n");
    r = zelk({"SUNSET.GIF", "SUNSET.PCX", "PLASMA.GIF"});
    EXPECT_EQ(r.status, 234);
    EXPECT_EQ(
        r.err,
        "zelk: SUNSET.GIF: SUNSET.png would also be the output of SUNSET.PCX; not converted\n"
        "zelk: SUNSET.PCX: SUNSET.png would also be the output of SUNSET.GIF; not converted\n");
    EXPECT_FALSE(fs::exists(folder / "SUNSET.png"));
    EXPECT_TRUE(fs::exists(folder / "PLASMA.png")) << "the others are converted";
}

TEST_F(Convert, ABadFileIsNamedAndTheOthersConvert) {
    copy_samples();
    fs::create_directory(folder / "out");
    // The first bytes of pictures: a header and the start of the data.
    fs::copy_file(folder / "SUNSET.GIF", folder / "BAD.GIF");
    fs::resize_file(folder / "BAD.GIF", 900);
    fs::copy_file(folder / "SUNSET.PCX", folder / "CUT.PCX");
    fs::resize_file(folder / "CUT.PCX", 600);
    child_result r =
        zelk({"--out-dir", "out", "BAD.GIF", "SUNSET.BMP", "CUT.PCX", "NONE.GIF", "PLASMA.GIF"});
    EXPECT_EQ(r.status, 234);
    // The messages the screen shows for these files, with the reasons the readers found.
    EXPECT_EQ(r.err, "zelk: BAD.GIF: Bad code in BAD.GIF (the LZW data ends before the picture "
                     "does)\n"
                     "zelk: CUT.PCX: File error in CUT.PCX (the PCX pixel data ends before the "
                     "picture does)\n"
                     "zelk: NONE.GIF: Can't open NONE.GIF\n");
    EXPECT_EQ(other_files(folder / "out", {}),
              (std::vector<std::string>{"PLASMA.png", "SUNSET.png"}));
}

struct option_case {
    std::vector<std::string> args;
    const char* error; // the first line on standard error
};

TEST_F(Convert, ACommandLineItCannotRunIsRefusedBeforeAnyFile) {
    copy_samples();
    const option_case cases[] = {
        {{}, "zelk: --convert wants at least one picture file\n"},
        {{"-o", "A.png", "SUNSET.GIF", "PLASMA.GIF"},
         "zelk: -o names the output of a single input; use --out-dir for more\n"},
        {{"--jobs", "0", "SUNSET.GIF"},
         "zelk: --jobs wants a number of workers from 1 to 1024, not \"0\"\n"},
        {{"--out-dir", "nowhere", "SUNSET.GIF"}, "zelk: --out-dir nowhere is not a folder\n"},
        {{"--fast", "SUNSET.GIF"}, "zelk: unknown option for --convert: --fast\n"},
        {{"SUNSET.GIF", "--out-dir"}, "zelk: --out-dir needs a value\n"},
    };
    for (const option_case& c : cases) {
        SCOPED_TRACE(c.error);
        child_result r = zelk(c.args);
        EXPECT_EQ(r.status, 239);
        EXPECT_EQ(r.err, std::string(c.error) + "zelk: --help lists the host options.\n");
        EXPECT_FALSE(fs::exists(folder / "SUNSET.png"));
    }
}

// ---- the images of a GIF
// -------------------------------------------------------------------------

// Four images over a 16-colour screen, each waiting for a key (so that the screen can be taken
// after each), with the disposal methods 0 to 3 and a transparent colour in the last.
gif_view::bytes four_images() {
    using namespace gif_test;
    gif_file gif("89a", 64, 40, test_palette(16), 3);
    auto block = [](int w, int h, int colour) {
        return gif_view::bytes(size_t(w * h), uint8_t(colour));
    };
    gif.control(2, 0, 0).image(0, 0, 64, 40, block(64, 40, 1), 4);
    gif.control(3 << 2 | 2, 0, 0).image(4, 4, 20, 20, block(20, 20, 5), 4);
    gif.control(2 << 2 | 2, 0, 0).image(30, 10, 20, 20, block(20, 20, 7), 4);
    gif_view::bytes holes = block(16, 16, 9);
    for (size_t i = 0; i < holes.size(); i += 3)
        holes[i] = 12; // the transparent colour: what lies under the block shows
    gif.control(1 << 2 | 2 | 1, 0, 12).image(20, 20, 16, 16, holes, 4);
    gif.data.push_back(0x3B);
    return gif.data;
}

TEST_F(Convert, FramesAreEachImageAsTheScreenShowsIt) {
    gif_view::bytes gif = four_images();
    std::ofstream(folder / "ANIM.GIF", std::ios::binary)
        .write(reinterpret_cast<const char*>(gif.data()), std::streamsize(gif.size()));
    child_result r = zelk({"--frames", "ANIM.GIF"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(
        other_files(folder, {"ANIM.GIF"}),
        (std::vector<std::string>{"ANIM-001.png", "ANIM-002.png", "ANIM-003.png", "ANIM-004.png"}));
    for (int k = 1; k <= 4; ++k) {
        SCOPED_TRACE(k);
        std::string keys;
        for (int i = 1; i < k; ++i)
            keys += "Enter ";
        pc::vga::screen_image screen = screen_of("ANIM.GIF", "shipped", keys);
        std::string first;
        rgb_image frame = png_of("ANIM-00" + std::to_string(k) + ".png");
        ASSERT_EQ(frame.width, 64);
        EXPECT_EQ(mismatches(frame, screen, 6, 0, &first), 0u) << first;
    }
    // Again: the frames stand, each named, unless --force.
    std::ofstream(folder / "ANIM-002.png") << "mine";
    r = zelk({"--frames", "ANIM.GIF"});
    EXPECT_EQ(r.status, 234);
    EXPECT_EQ(r.err, "zelk: ANIM-001.png exists; --force replaces it\n"
                     "zelk: ANIM-002.png exists; --force replaces it\n"
                     "zelk: ANIM-003.png exists; --force replaces it\n"
                     "zelk: ANIM-004.png exists; --force replaces it\n");
    EXPECT_EQ(read_file((folder / "ANIM-002.png").string()), "mine");
    EXPECT_EQ(zelk({"--frames", "--force", "ANIM.GIF"}).status, 0);
    // Without --frames: the picture after the last image.
    r = zelk({"ANIM.GIF"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string first;
    EXPECT_EQ(mismatches(png_of("ANIM.png"),
                         screen_of("ANIM.GIF", "shipped", "Enter Enter Enter Enter"), 6, 0, &first),
              0u)
        << first;
}

// Paths that name no picture file: each gets its reason once, and the files named with them
// still convert.
TEST_F(Convert, APathThatNamesNoPictureFileIsNamedWithItsReason) {
    copy_samples();
    fs::create_directory(folder / "sub");
    const std::pair<std::string, std::string> cases[] = {
        {"sub/missing.gif", "no such file or folder"},
        {"nowhere/missing.gif", "no such file or folder"},
        {"sub", "a folder, not a picture file"},
        {"sub/*.GIF", "a pattern, not a picture file"},
    };
    for (const auto& [path, reason] : cases) {
        SCOPED_TRACE(path);
        child_result r = zelk({"--force", path, "SUNSET.GIF"});
        EXPECT_EQ(r.status, 234);
        EXPECT_EQ(r.err, "zelk: " + path + ": " + reason + "\n");
        EXPECT_TRUE(fs::exists(folder / "SUNSET.png"));
        fs::remove(folder / "SUNSET.png");
    }
}

// A GIF whose last image is damaged fails as a whole: the images before it are not left behind.
TEST_F(Convert, AFileThatFailsLeavesNoFrames) {
    gif_view::bytes gif = four_images();
    gif.resize(gif.size() - 6); // into the last image's data
    write_bytes(folder / "CUT.GIF", gif);
    child_result r = zelk({"--frames", "CUT.GIF"});
    EXPECT_EQ(r.status, 234);
    EXPECT_NE(r.err.find("zelk: CUT.GIF: "), std::string::npos) << r.err;
    EXPECT_EQ(other_files(folder, {"CUT.GIF"}), std::vector<std::string>{});

    // A frame that does not fit the disk takes the frame written before it back with it.
    using namespace gif_test;
    gif_file two("89a", 256, 256, test_palette(256), 0);
    two.image(0, 0, 256, 256, gif_view::bytes(256 * 256, 3), 8);
    gif_view::bytes noise(256 * 256);
    uint32_t x = 2463534242u;
    for (uint8_t& b : noise) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = uint8_t(x);
    }
    two.image(0, 0, 256, 256, noise, 8);
    two.data.push_back(0x3B);
    write_bytes(folder / "TWO.GIF", two.data);
    {
        test_support::disk_limit full(20000); // the first frame fits, the second does not
        r = zelk({"--frames", "TWO.GIF"});
    }
    EXPECT_EQ(r.status, 234);
    EXPECT_NE(r.err.find("cannot write"), std::string::npos) << r.err;
    EXPECT_EQ(other_files(folder, {"CUT.GIF", "TWO.GIF"}), std::vector<std::string>{});
}

TEST_F(Convert, ABlockPastTheLogicalScreenIsCutAsOnTheScreen) {
    using namespace gif_test;
    gif_file gif("89a", 48, 30, test_palette(16), 0);
    gif.image(0, 0, 48, 30, gif_view::bytes(48 * 30, 2), 4);
    gif_view::bytes block(30 * 20);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = uint8_t(i % 7 + 3);
    gif.image(30, 18, 30, 20, block, 4); // 12 columns and 8 rows past the screen's edges
    gif.data.push_back(0x3B);
    write_bytes(folder / "PAST.GIF", gif.data);
    child_result r = zelk({"PAST.GIF"});
    ASSERT_EQ(r.status, 0) << r.err;
    rgb_image png = png_of("PAST.png");
    EXPECT_EQ(png.width, 48);
    EXPECT_EQ(png.height, 30);
    std::string first;
    EXPECT_EQ(mismatches(png, screen_of("PAST.GIF", "shipped"), 6, 0, &first), 0u) << first;
}

// ---- --info, the progress line, the workers
// ------------------------------------------------------

TEST_F(Convert, InfoTellsEachFileAsTheInformationKey) {
    copy_samples();
    child_result r = zelk({"--info", "SUNSET.GIF", "SUNSET.MAC", "SUNSET.TGA", "BAD.BMP"});
    EXPECT_EQ(r.status, 234);
    EXPECT_EQ(r.out,
              "SUNSET.GIF: GIF, Pic = 320x200x64 colors GIF89a file with a global color map\n"
              "SUNSET.MAC: MAC, Pic = 576x720x2 colors MacIntosh B&W file\n"
              "SUNSET.TGA: TGA, Pic = 320x200 compressed Targa 24\n");
    EXPECT_EQ(r.err, "zelk: BAD.BMP: Can't open BAD.BMP\n");
    EXPECT_FALSE(fs::exists(folder / "SUNSET.png")) << "nothing is converted";
}

// Runs the converter with its standard error on a terminal; what the terminal got.
std::string on_terminal(const fs::path& folder, const std::vector<std::string>& args) {
    int master = -1;
    pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        if (chdir(folder.c_str()) != 0) _exit(126);
        std::vector<char*> argv{const_cast<char*>(ZELK_PATH), const_cast<char*>("--convert")};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    std::string got;
    char buffer[4096];
    for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;)
        got.append(buffer, size_t(n));
    close(master);
    waitpid(pid, nullptr, 0);
    return got;
}

TEST_F(Convert, ProgressShowsOnATerminalOnly) {
    copy_samples();
    std::string shown = on_terminal(folder, {"SUNSET.GIF", "PLASMA.GIF", "TRIANGLE.GIF", "X.GIF"});
    EXPECT_NE(shown.find("[1/4] SUNSET.GIF"), std::string::npos) << shown;
    EXPECT_NE(shown.find("[3/4] TRIANGLE.GIF"), std::string::npos) << shown;
    EXPECT_NE(shown.find("files/s"), std::string::npos) << shown;
    EXPECT_NE(shown.find("zelk: X.GIF: Can't open X.GIF"), std::string::npos) << shown;
    EXPECT_NE(shown.find("3 converted, 1 failed\r\n"), std::string::npos) << shown;
    // One file shows no progress line, and neither does a run whose standard error is a pipe.
    fs::remove(folder / "SUNSET.png");
    EXPECT_EQ(on_terminal(folder, {"SUNSET.GIF"}), "");
    for (const char* name : {"SUNSET.png", "PLASMA.png", "TRIANGLE.png"})
        fs::remove(folder / name);
    child_result r = zelk({"SUNSET.GIF", "PLASMA.GIF", "TRIANGLE.GIF", "X.GIF"});
    EXPECT_EQ(r.err, "zelk: X.GIF: Can't open X.GIF\n");
    EXPECT_EQ(r.out, "");
}

TEST_F(Convert, WorkersGiveWhatOneProcessGives) {
    copy_samples();
    std::vector<std::string> inputs{"--out-dir", "out"};
    for (const fs::directory_entry& e : fs::directory_iterator(SAMPLES_DIR)) {
        // Each sample under a name of its own (SUNSET.GIF as GIF-SUNSET.GIF), so that no two
        // inputs share an output; SUNSET.PAL and the others that are no pictures fail.
        std::string name = e.path().filename().string();
        std::string own = e.path().extension().string().substr(1) + "-" + name;
        fs::copy_file(e.path(), folder / own);
        inputs.push_back(own);
    }
    inputs.push_back("NONE.GIF");
    std::string results[2];
    for (int run = 0; run < 2; ++run) {
        fs::create_directory(folder / "out");
        std::vector<std::string> args{"--jobs", run ? "4" : "1"};
        args.insert(args.end(), inputs.begin(), inputs.end());
        child_result r = zelk(args);
        results[run] = r.out + r.err + std::to_string(r.status);
        fs::rename(folder / "out", folder / ("out" + std::to_string(run)));
    }
    EXPECT_NE(results[0].find("zelk: NONE.GIF: Can't open NONE.GIF\n"), std::string::npos);
    EXPECT_EQ(results[0], results[1]);
    size_t written = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(folder / "out0")) {
        ++written;
        EXPECT_EQ(read_file(e.path().string()),
                  read_file((folder / "out1" / e.path().filename()).string()))
            << e.path();
    }
    EXPECT_EQ(written,
              std::distance(fs::directory_iterator(folder / "out1"), fs::directory_iterator()));
    EXPECT_TRUE(fs::exists(folder / "out1" / "HRZ-SUNSET.png"));
}

} // namespace
