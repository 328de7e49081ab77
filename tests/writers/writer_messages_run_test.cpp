// What the writers say over the picture in the built viewer, read back from screenshots through
// the font: every question with a key typed after it (so that its trailing blanks count), the
// notices and reports; a save cancelled in the output-name dialog leaves no file and the
// screen as it was; the writers that hold palette indexes refuse the 32K-colour screen; a full
// disk and an output name in a folder that does not exist leave no file and say so.
#include "../viewing/zelk_runs.h"

#include <fstream>

namespace {

using namespace zelk_runs;

// Text the screen shows on a row from column 0.
struct line {
    int row;
    std::string text;
};

// Keys typed, then the lines the screen shows once the program waits for the next one.
struct step {
    std::string keys;
    std::vector<line> lines;
};

class WriterMessagesRun : public ZelkRuns {
  protected:
    // `picture` (ImageMagick's command line after convert-im6.q16, writing `file`) shown with
    // the switches, `steps` typed over it with a screenshot after each, and Enter to end: the
    // screenshot before the first step, then one a step.
    std::vector<rgb_image> typed(const char* picture, std::vector<std::string> switches,
                                 const std::vector<step>& steps, const char* file = "P.GIF") {
        make(std::string("convert-im6.q16 ") + picture);
        std::string keys = "shot:s0.png";
        for (size_t i = 0; i < steps.size(); ++i)
            keys += " " + steps[i].keys + " shot:s" + std::to_string(i + 1) + ".png";
        std::vector<std::string> args{"--keys", keys + " Enter"};
        args.insert(args.end(), switches.begin(), switches.end());
        args.push_back(file);
        EXPECT_EQ(run(args), 0);
        std::vector<rgb_image> shots;
        for (size_t i = 0; i <= steps.size(); ++i) {
            std::string name = "s" + std::to_string(i) + ".png";
            shots.push_back(shot(name));
            fs::remove(folder / name);
        }
        return shots;
    }

    // Each step's lines on its screenshot.
    void expect_lines(const std::vector<step>& steps, const std::vector<rgb_image>& shots) {
        for (size_t i = 0; i < steps.size(); ++i) {
            SCOPED_TRACE(steps[i].keys);
            ASSERT_EQ(shots[i + 1].width, 640);
            for (const line& l : steps[i].lines)
                EXPECT_EQ(screen_text(shots[i + 1], l.row, 0, int(l.text.size())), l.text);
        }
    }
};

const char* const plasma = "-seed 3 -size 640x480 plasma:fractal +dither -colors 120 P.GIF";

TEST_F(WriterMessagesRun, EveryQuestionShowsWithTheKeyTypedAfterIt) {
    const std::vector<step> colour256 = {
        {"w X", {{0, "Do you want to convert to BMP? X"}}},
        {"y X", {{2, "Do you want a 24 bit file? X"}}},
        {"n X", {{3, "Do you want a compressed file?  X"}}},
        {"n", {{0, "Packing data into BMP format"}, {1, "Please stand by."}}},
        {"wait:2000", {{0, "File saved as P.BMP"}, {1, "Press Enter to continue"}}},
        // The file exists now: the name dialog, its typed name taken back and typed again.
        {"w y X", {{0, "Do you want to convert to BMP? Y"}, {1, "P.BMP exists. Change name?  X"}}},
        {"y X", {{2, "New filename ? X           "}}},
        {"Backspace text:B2", {{2, "New filename ? B2          "}}},
        {"Enter y", {{0, "Packing data into BMP 24 bit format"}}},
        {"wait:2000", {{0, "File saved as C:B2.BMP"}, {1, "Press Enter to continue"}}},
        {"z X", {{0, "Do you want to convert to PCX? X"}}},
        {"y X", {{3, "Do you want a 24 bit PCX file? X"}}},
        {"y", {{0, "Packing data into PCX 24 bit, 3 plane format"}, {1, "Please stand by."}}},
        {"wait:2000", {{0, "File saved as C:B2.PCX"}, {1, "Press Enter to continue"}}},
        {"s X", {{0, "Do you want to convert to TIF? X"}}},
        {"y X", {{3, "Do you want a TIFF 24 file? X"}}},
        {"n", {{0, "Packing data into 256 color format"}}},
        {"wait:2000", {{0, "File saved as C:B2.TIF"}, {1, "Press Enter to continue"}}},
        {"t X", {{0, "Do you want to convert to TGA? X"}}},
        {"y X", {{3, "Do you want a Targa 24 file? X"}}},
        {"n X", {{4, "Do you want a compressed file? X"}}},
        {"y", {{0, "Packing data into Targa 16 compressed format"}}},
        {"wait:2000", {{0, "File saved as C:B2.TGA"}, {1, "Press Enter to continue"}}},
        {"d X", {{0, "Do you want to convert to LBM? X"}}},
        {"y X", {{3, "Do you want a DP2 enhanced file? X"}}},
        {"y X", {{4, "Do you want a compressed file? X"}}},
        {"n", {{0, "Packing data into DP2e format"}, {1, "Please stand by."}}},
        {"wait:2000", {{0, "File saved as C:B2.LBM"}, {1, "Press Enter to continue"}}},
        {"c X", {{0, "Do you want to convert to PAL? X"}}},
        {"y X", {{0, "Do you want to convert to CUT? X"}}},
        {"y", {{0, "Packing data into Dr. Halo Cut format"}, {1, "Please stand by."}}},
        {"wait:2000", {{0, "File saved as C:B2.CUT"}, {1, "Press Enter to continue"}}},
        {"p X", {{0, "Do you want to convert to PIC? X"}}},
        {"y", {{0, "Packing data into Pictor format"}, {1, "Please stand by."}}},
        {"wait:2000", {{0, "File saved as C:B2.PIC"}, {1, "Press Enter to continue"}}},
        {"r X", {{0, "Do you want to convert to SCF? X"}}},
        {"y", {{0, "Packing data into ColoRix format"}, {1, "Please stand by."}}},
        {"wait:2000", {{0, "File saved as C:B2.SCF"}, {1, "Press Enter to continue"}}},
    };
    // The questions of the Pictor and ColoRIX writers, asked on 16-colour screens only.
    const std::vector<step> planar16 = {
        {"p X", {{0, "Do you want to convert to PIC? X"}}},
        {"y X", {{3, "Do you want a Pictor file?  X"}}},
        {"n", {{0, "Packing data into PC Paint format"}, {1, "Please stand by."}}},
        {"wait:2000", {{0, "File saved as P.PIC"}, {1, "Press Enter to continue"}}},
        {"r X", {{0, "Do you want to convert to SCP? X"}}},
        {"y X", {{3, "Do you want an EGA Paint file?  X"}}},
        {"y", {{0, "Packing data into EGA Paint format"}, {1, "Please stand by."}}},
        {"wait:2000", {{0, "File saved as P.SCP"}, {1, "Press Enter to continue"}}},
    };
    const struct {
        std::vector<std::string> switches;
        const std::vector<step>& steps;
        std::set<std::string> files; // afterwards
    } screens[] = {
        {{"/z"},
         colour256,
         {"P.GIF", "p.bmp", "b2.bmp", "b2.pcx", "b2.tif", "b2.tga", "b2.lbm", "b2.pal", "b2.cut",
          "b2.pic", "b2.scf"}},
        {{"/z", "/e"}, planar16, {"P.GIF", "p.pic", "p.scp"}},
    };
    for (const auto& s : screens) {
        SCOPED_TRACE(s.switches.back());
        expect_lines(s.steps, typed(plasma, s.switches, s.steps));
        EXPECT_EQ(files(), s.files);
        for (const std::string& f : s.files)
            fs::remove(folder / f);
    }
}

TEST_F(WriterMessagesRun, ACancelledNameDialogLeavesNoFileAndTheScreenAsItWas) {
    // The writers' own questions are cancelled on every screen kind in file_writers_run_test;
    // here the output-name dialog, with a TIFF file of the output's name there already.
    std::ofstream(folder / "P.TIF") << "kept";
    const char* const cancels[] = {
        "w Esc",              // ESC to "Do you want to convert to BMP?"
        "s y Esc",            // "exists. Change name?"
        "s y y Esc",          // the new name
        "s y y text:NEW Esc", // the new name half typed
        "s y n Esc",          // the 24-bit question once the existing file is to go
        "c Esc",              // the palette file's question
    };
    std::vector<step> steps;
    for (const char* keys : cancels)
        steps.push_back({keys, {}});
    std::vector<rgb_image> shots = typed(plasma, {"/z"}, steps);
    ASSERT_EQ(shots[0].width, 640);
    for (size_t i = 0; i < steps.size(); ++i)
        EXPECT_TRUE(shots[i + 1] == shots[0]) << steps[i].keys;
    EXPECT_EQ(files(), std::set<std::string>({"P.GIF", "P.TIF"})) << "no file, no temporary file";
    std::ifstream in(folder / "P.TIF");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "kept");
}

TEST_F(WriterMessagesRun, ThePaletteWritersRefuseThe32KColourScreen) {
    // LBM, CUT, the GIF forms, Pictor and ColoRIX.  Each refusal waits for a key; the next key
    // closes its boxes.
    std::vector<step> steps;
    for (const char* key : {"d", "c", "g", "i", "m", "u", "<", ">", "p", "r"}) {
        steps.push_back({key, {{0, "This mode not supported."}, {1, "Press Enter to continue"}}});
        steps.push_back({"Space Up", {}});
    }
    std::vector<rgb_image> shots =
        typed("-seed 3 -size 640x480 plasma:fractal -define bmp:format=bmp3 -type truecolor P.BMP",
              {"/z", "/m24"}, steps, "P.BMP");
    expect_lines(steps, shots);
    for (size_t i = 1; i < steps.size(); i += 2)
        EXPECT_TRUE(shots[i + 1] == shots[0]) << "the boxes closed again";
    EXPECT_EQ(files(), std::set<std::string>({"P.BMP"}));
}

TEST_F(WriterMessagesRun, AFullDiskLeavesNoPartOfTheFile) {
    // Four greys in turn along every row: more than the disk holds in each file, little in a
    // screenshot.
    limits = "trap '' XFSZ; ulimit -f 200; ";
    std::vector<step> steps;
    const char* const saves[] = {"w y n n", "w y y",   "z y n", "z y y", "s y n", "t y y n",
                                 "d y n n", "d y y n", "c y y", "p y",   "r y"};
    for (const char* keys : saves) {
        steps.push_back({std::string(keys) + " wait:2000",
                         {{0, "File error, disk probably full"}, {1, "Press Enter to continue"}}});
        if (keys[0] == 'd') steps.back().lines.push_back({2, "Can't write to P.LBM"});
        steps.push_back({"Space", {}});
    }
    std::vector<rgb_image> shots =
        typed("-size 640x480 xc: -fx '(i%4)/3' -colors 4 P.GIF", {"/z", "/m4"}, steps);
    expect_lines(steps, shots);
    // The CUT writer's palette file is written before the picture file.
    EXPECT_EQ(files(), std::set<std::string>({"P.GIF", "p.pal"}));
    EXPECT_EQ(fs::file_size(folder / "p.pal"), 2048u);
}

TEST_F(WriterMessagesRun, AnOutputFileThatCannotBeCreatedIsNamed) {
    std::ofstream(folder / "P.BMP") << "";
    // The new name lies in a folder that does not exist; the saves after it start from it.
    const std::vector<step> steps = {
        {"w y y text:NODIR\\X Enter n n wait:2000",
         {{0, "Can't open C:NODIR\\X.BMP"}, {1, "Press Enter to continue"}}},
        {"Space z y n wait:2000", {{0, "Can't open C:NODIR\\X.PCX"}}},
        {"Space s y n wait:2000", {{0, "Can't open C:NODIR\\X.TIF"}}},
        {"Space t y y y wait:2000", {{0, "Can't open C:NODIR\\X.TGA"}}},
        {"Space d y n n wait:2000", {{0, "Can't open C:NODIR\\X.LBM"}}},
        {"Space p y wait:2000", {{0, "Can't open C:NODIR\\X.PIC"}}},
        {"Space r y wait:2000", {{0, "Can't open C:NODIR\\X.SCF"}}},
        {"Space c y", {{0, "Can't open C:NODIR\\X.PAL"}, {1, "Press Enter to continue"}}},
        {"Space", {}},
    };
    expect_lines(steps, typed(plasma, {"/z"}, steps));
    EXPECT_EQ(files(), std::set<std::string>({"P.GIF", "P.BMP"}));
}

} // namespace
