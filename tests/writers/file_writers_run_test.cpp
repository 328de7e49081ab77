// The BMP, PCX, TIFF, Targa, LBM, CUT, Pictor and ColoRIX writers through the built viewer as a
// user drives it headless, on every kind of screen: the 256-colour and planar 16-colour screens
// and the 32K-colour screen of the shipped board, and, on a copy configured with them, a packed
// 16-colour screen and the 8514/A's two modes; the Pictor and ColoRIX writers on an EGA's
// 640 x 350 screen too, whose colours are in the EGA palette registers alone.  One run per
// screen types all its saves with --keys (the viewing key, Y to "Do you want to convert to
// ...?", a new name when the file exists, the writer's own answers); each file decodes to the
// screenshot taken before the saves with ImageMagick, with ilbmtoppm and ffmpeg for the IFF
// files, with ffmpeg for the Pictor files, or, as no public tool reads ColoRIX files, has the
// header and the length its screen gives; and the built viewer shows it again as the screen
// was.  And the start-up's direct conversion: /r leaves the picture, /s writes it as a PCX file.
#include "../viewing/zelk_runs.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

using namespace zelk_runs;

// The components of each pixel shifted right by `bits`.
std::vector<uint32_t> reduced(const rgb_image& img, int bits) {
    std::vector<uint32_t> out;
    uint32_t mask = (0xFFu >> bits) * 0x010101u;
    for (size_t i = 0; i < img.count(); ++i)
        out.push_back(img.colour(i) >> bits & mask);
    return out;
}

// Each component of each pixel as the nearest of the EGA's levels 0, 85, 170 and 255.
rgb_image nearest_ega(const rgb_image& img) {
    rgb_image out{img.width, img.height, {}};
    for (size_t i = 0; i < img.count(); ++i) {
        uint32_t p = img.colour(i), e = 0;
        for (int shift = 16; shift >= 0; shift -= 8)
            e |= ((p >> shift & 0xFF) + 42) / 85 * 85 << shift;
        out.push(e);
    }
    return out;
}

// What checks a written file besides our own reader.
enum class decoders {
    imagemagick,
    ilbmtoppm_and_ffmpeg,
    ffmpeg,
    // No public tool reads ColoRIX files: the header ("RIX3", width, height, palette type AFh,
    // storage type 0) and the length of the palette of 256 or 16 colours and the rows.
    colorix256,
    colorix16,
    // The EGA Paint form: the length of the 16 palette bytes and the four planes of the screen.
    ega_paint,
};

uint16_t le16(const std::string& bytes, size_t at) {
    return uint16_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8);
}

// The layout of a ColoRIX or EGA Paint file of a `width` x `height` screen.
void expect_colorix_layout(const fs::path& file, decoders form, int width, int height) {
    std::ifstream in(file, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (form == decoders::ega_paint) {
        EXPECT_EQ(bytes.size(), 16u + 4u * size_t(height) * 80u);
        return;
    }
    ASSERT_GE(bytes.size(), 10u);
    EXPECT_EQ(bytes.substr(0, 4), "RIX3");
    EXPECT_EQ(le16(bytes, 4), width);
    EXPECT_EQ(le16(bytes, 6), height);
    EXPECT_EQ(uint8_t(bytes[8]), 0xAF);
    EXPECT_EQ(uint8_t(bytes[9]), 0);
    bool colours256 = form == decoders::colorix256;
    size_t row_bytes = colours256 ? size_t(width) : size_t(width) / 2; // or four planes of w / 8
    EXPECT_EQ(bytes.size(), 10u + 3u * (colours256 ? 256u : 16u) + size_t(height) * row_bytes);
}

// One save on a screen: the viewing key and the writer's answers after the Y to the first
// question (and after a new name when the file exists).  A new row needs its key, answers,
// extension and label; the rest as the file asks.
struct save_case {
    char key;
    const char* answers;
    const char* extension; // of the file written
    const char* label;     // the format named in "Packing data into ... format"
    bool true_colour;      // the file holds colours rather than the screen's indexes
    int lost = 0;          // bits of each 8-bit component the file holds fewer than the screen
    decoders tools = decoders::imagemagick;
    const char* first = nullptr; // the extension of a file written before, through its own dialog
    bool ega_colours = false;    // the file holds each colour's nearest EGA colour
    bool planar = false;         // the viewer shows the file on planar 16-colour screens only
};

// The writer rows of each screen kind, in the order the user types them.
const save_case bmp8{'w', "n n", "BMP", "BMP", false};
const save_case bmp8_rle{'w', "n y", "BMP", "BMP", false};
const save_case bmp24{'w', "y", "BMP", "BMP 24 bit", true};
const save_case bmp4{'w', "n", "BMP", "BMP 16 color", false};
const save_case bmp4_rle{'w', "y", "BMP", "BMP 16 color", false};
const save_case bmp_hi{'w', "", "BMP", "BMP 24 bit", true};
const save_case pcx8{'z', "n", "PCX", "PCX", false};
const save_case pcx24{'z', "y", "PCX", "PCX 24 bit, 3 plane", true};
const save_case pcx4{'z', "", "PCX", "PCX 16 color, 4 plane", false};
const save_case pcx_hi{'z', "", "PCX", "PCX 24 bit, 3 plane", true};
const save_case tiff8{'s', "n", "TIF", "256 color", false};
const save_case tiff24{'s', "y", "TIF", "24 bit", true};
const save_case tiff4{'s', "", "TIF", "16 color", false};
const save_case tiff_hi{'s', "", "TIF", "24 bit", true};
const save_case targa24{'t', "y n", "TGA", "Targa 24", true};
const save_case targa24_rle{'t', "y y", "TGA", "Targa 24 compressed", true};
const save_case targa16{'t', "n n", "TGA", "Targa 16", true, 3};
const save_case targa16_rle{'t', "n y", "TGA", "Targa 16 compressed", true, 3};
constexpr decoders iff = decoders::ilbmtoppm_and_ffmpeg;
const save_case ilbm{'d', "n n", "LBM", "DP2", false, 0, iff};
const save_case ilbm_packed{'d', "n y", "LBM", "DP2", false, 0, iff};
const save_case pbm{'d', "y n", "LBM", "DP2e", false, 0, iff};
const save_case pbm_packed{'d', "y y", "LBM", "DP2e", false, 0, iff};
const save_case ilbm4{'d', "n", "LBM", "DP2", false, 0, iff};
const save_case ilbm4_packed{'d', "y", "LBM", "DP2", false, 0, iff};
const save_case cut{'c', "", "CUT", "Dr. Halo Cut", false, 0, decoders::imagemagick, "PAL"};
// Their palettes hold 6 bits of each component.
constexpr decoders pic = decoders::ffmpeg;
const save_case pictor8{'p', "", "PIC", "Pictor", false, 2, pic};
const save_case pictor4{'p', "y", "PIC", "Pictor", false, 2, pic, nullptr, false, true};
const save_case pc_paint{'p', "n", "PIC", "PC Paint", false, 2, pic, nullptr, true};
// The extension names the ColoRIX mode of the screen's size.
constexpr decoders rix256 = decoders::colorix256, rix16 = decoders::colorix16,
                   rix_ega = decoders::ega_paint;
const save_case colorix_scf{'r', "", "SCF", "ColoRix", false, 2, rix256};
const save_case colorix_sco{'r', "", "SCO", "ColoRix", false, 2, rix256};
const save_case colorix_scp{'r', "n", "SCP", "ColoRix", false, 2, rix16, nullptr, false, true};
const save_case colorix_scr{'r', "n", "SCR", "ColoRix", false, 2, rix16, nullptr, false, true};
const save_case ega_paint_scp{'r', "y", "SCP", "EGA Paint", false, 2, rix_ega, nullptr, true, true};
const save_case ega_paint_scr{'r', "y", "SCR", "EGA Paint", false, 2, rix_ega, nullptr, true, true};

// The packed 16-colour mode (/m13) and the 8514/A's 640 x 480 (/m5) and 1024 x 768 (/m8) modes
// beside the shipped board's.
constexpr const char* added_modes = "0 1 0x25 0 0 0 640 480 16 320 0 64 1 0\r\n"
                                    "1 1 0x2142 1 0 0 640 480 256 640 0 64 1 0\r\n"
                                    "1 1 0x2142 0 0 0 1024 768 256 1024 0 64 1 0\r\n";

const char* const plasma256 = "-seed 5 -size 640x480 plasma:fractal +dither -colors 200 P.GIF";
const char* const plasma16 = "-seed 8 -size 640x480 plasma:fractal +dither -colors 16 P.GIF";
const char* const plasma_rgb =
    "-seed 6 -size 640x480 plasma:fractal -define bmp:format=bmp3 -type truecolor P.BMP";

struct screen_case {
    const char* what;
    const char* picture; // ImageMagick's command line after convert-im6.q16, writing `file`
    const char* file;
    bool added;          // on the copy configured with `added_modes`
    const char* machine; // --machine, or none
    std::vector<std::string> switches;
    int width, height;
    int lost; // bits of each 8-bit component the screen does not show: 2 the DAC's, 3 32K's
    std::vector<save_case> saves;
    // The switches that show a planar file again when the screen's own do not (its mode is a
    // packed 16-colour one).
    std::vector<std::string> planar_switches = {};
    bool ega_registers = false; // the colours are in the EGA palette registers alone
};

void PrintTo(const screen_case& c, std::ostream* os) {
    *os << c.what;
}

const screen_case screens[] = {
    {"colour256",
     plasma256,
     "P.GIF",
     false,
     nullptr,
     {"/z"},
     640,
     480,
     2,
     {bmp8, bmp8_rle, bmp24, pcx8, pcx24, tiff8, tiff24, targa24, targa16_rle, ilbm, ilbm_packed,
      pbm, pbm_packed, cut, pictor8, colorix_scf}},
    {"planar16",
     plasma16,
     "P.GIF",
     false,
     nullptr,
     {"/z", "/e"},
     640,
     480,
     2,
     {bmp4, bmp4_rle, pcx4, tiff4, targa24_rle, targa16, ilbm4, ilbm4_packed, cut, pictor4,
      pc_paint, colorix_scp, ega_paint_scp}},
    {"colour32k",
     plasma_rgb,
     "P.BMP",
     false,
     nullptr,
     {"/z", "/m24"},
     640,
     480,
     3,
     {bmp_hi, pcx_hi, tiff_hi, targa24, targa16_rle}},
    {"packed16",
     plasma16,
     "P.GIF",
     true,
     nullptr,
     {"/z", "/m13"},
     640,
     480,
     2,
     {bmp4, bmp4_rle, pcx4, tiff4, targa24, targa16_rle, ilbm4, ilbm4_packed, cut, pictor4,
      pc_paint, colorix_scp},
     {"/z", "/m12"}},
    {"adapter8514_640",
     plasma256,
     "P.GIF",
     true,
     "8514",
     {"/z", "/m5"},
     640,
     480,
     2,
     {bmp8, bmp8_rle, bmp24, pcx8, pcx24, tiff8, tiff24, targa24_rle, targa16, ilbm, pbm_packed,
      cut, pictor8, colorix_scf}},
    {"adapter8514_1024",
     "-seed 4 -size 1024x768 plasma:fractal +dither -colors 240 P.GIF",
     "P.GIF",
     true,
     "8514",
     {"/z", "/m8"},
     1024,
     768,
     2,
     {bmp8_rle, pcx8, tiff8, ilbm_packed, pbm, cut, pictor8, colorix_sco}},
    {"ega16",
     "-seed 8 -size 640x350 plasma:fractal +dither -colors 16 P.GIF",
     "P.GIF",
     false,
     "ega",
     {"/z", "/m11"},
     640,
     350,
     0,
     {pictor4, pc_paint, colorix_scr, ega_paint_scr},
     {},
     true},
};

class FileWritersRun : public ZelkRuns {
  protected:
    void SetUp() override {
        ZelkRuns::SetUp();
        shipped = zelk;
        added = configured_viewer(folder, "vga.cfg", "zelk-added", added_modes);
        ASSERT_FALSE(added.empty()) << "the configuration with the added modes";
    }

    // The viewer of the screen, with --machine and the switches (those for a planar file when
    // `planar` and the screen has them), before `more`.
    std::vector<std::string> screen_args(const screen_case& s, std::vector<std::string> more,
                                         bool planar = false) {
        zelk = s.added ? added : shipped;
        std::vector<std::string> args;
        if (s.machine) args.insert(args.end(), {"--machine", s.machine});
        args.insert(args.end(), more.begin(), more.end());
        const std::vector<std::string>& switches =
            planar && !s.planar_switches.empty() ? s.planar_switches : s.switches;
        args.insert(args.end(), switches.begin(), switches.end());
        return args;
    }

    fs::path shipped, added;
};

class WritersOnScreens : public FileWritersRun, public testing::WithParamInterface<screen_case> {};

TEST_P(WritersOnScreens, EachSaveDecodesToTheScreenBeforeIt) {
    const screen_case& s = GetParam();
    make(std::string("convert-im6.q16 ") + s.picture);

    // The keys of all saves.  A save whose file exists (the one before with that extension)
    // answers Y to "exists. Change name?" and types a new name, which the saves after it
    // start from; the program puts the picture's directory before it, the drive alone for a
    // picture named without one.
    std::string keys = "shot:before.png";
    std::set<std::string> written{s.file};
    std::string base = "P";
    std::vector<std::string> names; // the file of each save, as the program names it
    for (size_t i = 0; i < s.saves.size(); ++i) {
        const save_case& c = s.saves[i];
        std::string fresh = "F";
        fresh += std::to_string(i);
        auto host_base = [&] { return base.substr(base.find(':') + 1); };
        auto dialog = [&](const char* extension) {
            keys += " y";
            if (written.insert(host_base() + "." + extension).second) return base;
            keys += " y text:" + fresh + " Enter";
            written.insert(fresh + "." + extension);
            return "C:" + fresh; // the picture directory: the drive of the picture given
        };
        keys += std::string(" ") + c.key;
        // A file written first (the CUT writer's palette file) has its own dialog; a new name
        // there is the one the second dialog gives too, so the two files keep one name.
        if (c.first) dialog(c.first);
        base = dialog(c.extension);
        if (*c.answers) keys += std::string(" ") + c.answers;
        std::string n = std::to_string(i);
        keys += " shot:notice" + n + ".png wait:2000 shot:saved" + n + ".png";
        names.push_back(base + "." + c.extension);
    }
    std::vector<std::string> args = screen_args(s, {"--keys", keys + " Enter"});
    args.push_back(s.file);
    ASSERT_EQ(run(args), 0);

    rgb_image before = shot("before.png");
    ASSERT_EQ(before.width, s.width);
    ASSERT_EQ(before.height, s.height);
    for (size_t i = 0; i < s.saves.size(); ++i) {
        const save_case& c = s.saves[i];
        std::string file = names[i];
        SCOPED_TRACE(file + " " + c.label);
        std::string n = std::to_string(i);
        rgb_image notice = shot("notice" + n + ".png");
        std::string packing = std::string("Packing data into ") + c.label + " format";
        EXPECT_EQ(screen_text(notice, 0, 0, int(packing.size())), packing);
        EXPECT_EQ(screen_text(notice, 1, 0, 16), "Please stand by.");
        rgb_image saved = shot("saved" + n + ".png");
        std::string report = "File saved as " + file;
        EXPECT_EQ(screen_text(saved, 0, 0, int(report.size())), report);
        EXPECT_EQ(screen_text(saved, 1, 0, 23), "Press Enter to continue");

        std::string host = file.substr(file.find(':') + 1);
        for (char& ch : host)
            ch = char(std::tolower(uint8_t(ch)));
        ASSERT_TRUE(fs::exists(folder / host));
        int lost = std::max(s.lost, c.lost);
        // A file of EGA colours holds, on a screen whose colours are in the DAC, those nearest
        // to the picture's own 8-bit colours, of which the screen shows 6 bits.
        rgb_image screen = c.ega_colours && !s.ega_registers
                               ? nearest_ega(decoded(folder / s.file, "[0]"))
                               : before;
        std::vector<rgb_image> decodes;
        switch (c.tools) {
        case decoders::imagemagick:
            // turned as the file says it is stored (Targa files start at the bottom); a CUT
            // file comes with the PAL file of its name
            decodes.push_back(decoded(folder / host, "", "-auto-orient"));
            break;
        case decoders::ilbmtoppm_and_ffmpeg:
            decodes.push_back(
                test_support::pnm_of("ilbmtoppm " + quoted((folder / host).string())));
            decodes.push_back(test_support::ffmpeg_decoded(folder / host));
            break;
        case decoders::ffmpeg:
            decodes.push_back(test_support::ffmpeg_decoded(folder / host));
            break;
        case decoders::colorix256:
        case decoders::colorix16:
        case decoders::ega_paint:
            expect_colorix_layout(folder / host, c.tools, s.width, s.height);
            break;
        }
        for (const rgb_image& d : decodes) {
            ASSERT_EQ(d.width, s.width) << "a decoder refused the file";
            EXPECT_EQ(d.height, s.height);
            EXPECT_TRUE(reduced(d, lost) == reduced(screen, lost));
        }

        // Our own reader shows the file as the screen was, to the bits the file holds: a
        // palette file on the same screen (a planar one on the planar screen of its size when
        // the screen is a packed one), a true-colour file on the shipped board's 32K-colour
        // screen.
        std::vector<std::string> back;
        if (c.true_colour) {
            zelk = shipped;
            back = {"--screenshot", "back.png", "/z", "/m24"};
        } else {
            back = screen_args(s, {"--screenshot", "back.png"}, c.planar);
        }
        back.push_back(host);
        EXPECT_EQ(run(back), 0);
        int shown = c.true_colour ? 3 : c.lost;
        EXPECT_TRUE(reduced(shot("back.png"), shown) == reduced(screen, shown)) << "round trip";
    }
}

TEST_P(WritersOnScreens, ACancelledSaveLeavesNoFileAndTheScreenAsItWas) {
    const screen_case& s = GetParam();
    make(std::string("convert-im6.q16 ") + s.picture);
    // Each save of the screen cancelled with N at its first question and with ESC at each of
    // its own questions; a screenshot after each.
    std::set<std::string> cancels;
    for (const save_case& c : s.saves) {
        std::string keys = std::string(1, c.key);
        cancels.insert(keys + " n");
        keys += " y";
        std::istringstream answers(c.answers);
        for (std::string answer; answers >> answer; keys += " " + answer)
            cancels.insert(keys + " Esc");
    }
    std::string keys = "shot:before.png";
    int n = 0;
    for (const std::string& c : cancels)
        keys += " " + c + " shot:after" + std::to_string(n++) + ".png";
    std::vector<std::string> args = screen_args(s, {"--keys", keys + " Enter"});
    args.push_back(s.file);
    std::set<std::string> files_before = files();
    ASSERT_EQ(run(args), 0);

    rgb_image before = shot("before.png");
    ASSERT_EQ(before.width, s.width);
    n = 0;
    for (const std::string& c : cancels) {
        std::string after = "after" + std::to_string(n++) + ".png";
        EXPECT_TRUE(shot(after) == before) << c;
        fs::remove(folder / after);
    }
    fs::remove(folder / "before.png");
    EXPECT_EQ(files(), files_before) << "no file and no temporary file left";
}

INSTANTIATE_TEST_SUITE_P(Screens, WritersOnScreens, testing::ValuesIn(screens),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(FileWritersRun, SlashSWritesThePictureLeftOnTheScreenAsPcx) {
    const struct {
        const char* picture;
        const char* file;
        std::vector<std::string> switches;
        int lost;
    } firsts[] = {
        {plasma256, "P.GIF", {"/z"}, 2},
        {plasma16, "P.GIF", {"/z", "/e"}, 2},
        {plasma_rgb, "P.BMP", {"/z", "/m24"}, 3},
    };
    for (const auto& f : firsts) {
        SCOPED_TRACE(f.switches.back());
        make(std::string("convert-im6.q16 ") + f.picture);
        std::vector<std::string> args{"--keep-screen", "s.bin", "--screenshot", "first.png", "/r"};
        args.insert(args.end(), f.switches.begin(), f.switches.end());
        args.push_back(f.file);
        ASSERT_EQ(run(args), 0);
        rgb_image first = shot("first.png");
        ASSERT_EQ(first.width, 640);
        ASSERT_EQ(run({"--keep-screen", "s.bin", "/s", "OUT.PCX"}), 0);
        fs::path file = folder / "out.pcx";
        ASSERT_TRUE(fs::exists(file));
        rgb_image written = decoded(file, "[0]");
        EXPECT_EQ(written.width, 640);
        EXPECT_EQ(written.height, 480);
        EXPECT_TRUE(reduced(written, f.lost) == reduced(first, f.lost));
        fs::remove(file);
        fs::remove(folder / "s.bin");
    }
}

} // namespace
