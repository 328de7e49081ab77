// The IFF reader on files built chunk by chunk (no public tool writes ILBM or PBM): bit planes 1
// to 8, plain and ByteRun1, the chunky PBM form with its odd-width pad byte, a mask plane, runs
// that cross plane rows; the screen shows the pixels the file encodes, and ffmpeg, which reads
// IFF, decodes the same pixels from the same files.  Hostile files give their code (run in the
// sanitizer build too).
#include "iff_builder.h"
#include "picture_reference.h"

#include "readers/iff.h"
#include "shell/messages.h"

#include <string>

namespace {

using namespace gif_view;
using namespace iff_test;
using picture_reference::mismatches;
using picture_reference::pnm_output;

class IffTest : public GifViewTest {
  protected:
    int16_t show(const bytes& file, const char* name = "P.LBM") {
        start_machine();
        reset_all();
        shell_test::write_host_file(folder / name, file);
        return view({"/X0", "/Y0", "/Z"}, name);
    }

    int16_t header(const bytes& file) {
        shell_test::write_host_file(folder / "H.LBM", file);
        picture_file = open_file("H.LBM", 0);
        EXPECT_NE(picture_file, 0);
        int16_t result = read_iff(0, 0, 0);
        release_work(work_picture_file);
        return result;
    }
};

TEST_F(IffTest, TheScreenAndFfmpegShowThePixelsTheFileEncodes) {
    struct iff_case {
        std::string what;
        iff_picture p;
        bool ffmpeg; // ffmpeg reads it (it unpacks ByteRun1 plane row by plane row)
    };
    std::vector<iff_case> cases;
    for (uint8_t planes = 1; planes <= 8; ++planes)
        for (bool packed : {false, true})
            cases.push_back({std::to_string(planes) + " planes" + (packed ? ", ByteRun1" : ""),
                             picture(false, 100, 30, planes, packed), true});
    cases.push_back({"320 x 200, 5 planes, ByteRun1, 96-byte colour map",
                     picture(false, 320, 200, 5, true), true});
    cases.push_back({"PBM, odd width", picture(true, 101, 40, 8, false), true});
    cases.push_back({"PBM, odd width, ByteRun1", picture(true, 101, 40, 8, true), true});
    iff_picture masked = picture(false, 37, 20, 3, true);
    masked.mask = true;
    cases.push_back({"a mask plane", masked, true});
    iff_picture crossing = picture(false, 64, 20, 4, true);
    crossing.pixels.assign(crossing.pixels.size(), 5); // planes 0 and 2 all ones, 1 and 3 zero
    crossing.whole_rows = true;
    cases.push_back({"runs across plane rows", crossing, false});
    iff_picture few = picture(false, 50, 10, 4, false);
    few.palette.resize(8 * 3); // a colour map shorter than the planes allow
    for (uint8_t& v : few.pixels)
        v &= 7;
    cases.push_back({"8 colours of 16", few, true});

    for (const iff_case& c : cases) {
        SCOPED_TRACE(c.what);
        bytes file = build_iff(c.p);
        rgb_image want = expected(c.p);
        EXPECT_EQ(show(file), 0);
        std::string first;
        EXPECT_EQ(mismatches(want, screen(), 6, 0, &first), 0u) << first;
        if (!c.ffmpeg) continue;
        rgb_image tool = pnm_output(
            folder, "ffmpeg -v error -i P.LBM -frames:v 1 -f image2pipe -vcodec ppm - 2>/dev/null");
        ASSERT_EQ(tool.width, want.width);
        ASSERT_EQ(tool.height, want.height);
        size_t differ = 0;
        for (size_t i = 0; i < want.pixels.size(); ++i)
            differ += (tool.pixels[i] >> 2) != (want.pixels[i] >> 2);
        EXPECT_EQ(differ, 0u) << "ffmpeg";
    }
}

TEST_F(IffTest, TheHeaderPassDescribesThePicture) {
    iff_picture p = picture(true, 101, 40, 8, true);
    EXPECT_EQ(header(build_iff(p)), 1);
    EXPECT_STREQ(picture_info.info_text, "compressed DPIIe with a color map");
    EXPECT_EQ(picture_info.colours, 256);
    p = picture(false, 100, 30, 5, false);
    p.palette.clear();
    EXPECT_EQ(header(build_iff(p)), 0);
    EXPECT_STREQ(picture_info.info_text, "DPII");
    EXPECT_EQ(picture_info.colours, 32);
    EXPECT_EQ(picture_info.width, 100);
    EXPECT_EQ(picture_info.height, 30);
    // The extension IFF is read by the same reader.
    EXPECT_EQ(show(build_iff(picture(false, 20, 10, 2, true)), "P.IFF"), 0);
    EXPECT_EQ(format_index, format_lbm);
}

TEST_F(IffTest, HostileFilesGiveTheirCode) {
    bytes good = build_iff(picture(false, 40, 12, 3, true));
    auto patched = [&](size_t at, std::vector<uint8_t> with) {
        bytes b = good;
        std::copy(with.begin(), with.end(), b.begin() + long(at));
        return b;
    };
    size_t body = 0;
    for (size_t i = 40; i + 4 <= good.size(); ++i)
        if (std::equal(good.begin() + long(i), good.begin() + long(i) + 4, "BODY")) body = i;
    ASSERT_NE(body, 0u);

    bytes wide;
    {
        iff_picture p = picture(false, 5000, 3, 1, true);
        wide = build_iff(p);
    }
    bytes late = good; // an annotation of 12000 bytes before the colour map and the body
    bytes anno = {'A', 'N', 'N', 'O'};
    put_be(anno, 12000, 4);
    anno.resize(anno.size() + 12000, 'x');
    late.insert(late.begin() + 40, anno.begin(), anno.end());

    struct hostile_case {
        const char* what;
        bytes file;
        int16_t header;
        int16_t shown = 0;
    };
    const hostile_case cases[] = {
        {"39 bytes", bytes(good.begin(), good.begin() + 39), result_file_error},
        {"no FORM", patched(0, {'F', 'O', 'R', 'X'}), result_not_valid},
        {"9 planes", patched(28, {9}), result_not_supported},
        {"no planes", patched(28, {0}), result_not_supported},
        {"no body", patched(body, {'B', 'A', 'D', 'Y'}), result_file_error},
        {"a colour map longer than the file", patched(44, {0, 0xFF, 0xFF, 0xFF}),
         result_file_error},
        {"the body past the scanned part", late, result_file_error},
        {"the body cut short", bytes(good.begin(), good.end() - 20), 1, result_file_error},
        {"5000 pixels a row, cut to the line buffer", wide, 1, 0},
    };
    for (const hostile_case& c : cases) {
        SCOPED_TRACE(c.what);
        start_machine();
        reset_all();
        EXPECT_EQ(header(c.file), c.header);
        if (c.header >= 0) {
            EXPECT_EQ(show(c.file), c.shown);
        }
    }
}

} // namespace
