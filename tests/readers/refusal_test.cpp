// Why a file is refused: the built viewer run headless on files that today's tools write and
// that it does not show (16-bit, tiled, JPEG and fax TIFF, a 24-plane ILBM, PNG and JPEG files,
// a BMP under a GIF name, a cut BMP): the screen keeps its message and the exit status its code,
// and the host adds one line on standard error that names the host file and the reader's reason.
#include "viewing/zelk_runs.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

struct run_output {
    int status = -1;
    std::string out, err;
};

std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// `zelk --headless ARGUMENT` run in `folder`.
run_output run_zelk(const fs::path& zelk, const fs::path& folder, const std::string& argument) {
    std::string command = "cd '" + folder.string() + "' && '" + zelk.string() + "' --headless '" +
                          argument + "' > out.txt 2> err.txt";
    int raw = std::system(command.c_str());
    run_output r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = contents(folder / "out.txt");
    r.err = contents(folder / "err.txt");
    return r;
}

#define PICTURE "convert-im6.q16 -seed 5 -size 40x30 plasma:fractal -depth 8 "

struct refusal_case {
    const char* what;
    const char* command; // writes `file` in the test folder
    const char* file;
    int status;
    const char* screen; // the message the program leaves
    const char* reason;
};

const refusal_case cases[] = {
    {"16 bits a sample", "convert-im6.q16 -seed 5 -size 40x30 plasma:fractal -depth 16 scan.tif",
     "scan.tif", 249, "This mode not supported.", "TIFF with 16 bits a sample is not read"},
    {"tiles", PICTURE "A.TIF && tiffcp -t -w 16 -l 16 A.TIF TILE.TIF", "TILE.TIF", 249,
     "This mode not supported.", "TIFF in tiles is not read"},
    {"JPEG in a TIFF", PICTURE "-compress jpeg JP.TIF", "JP.TIF", 249, "This mode not supported.",
     "TIFF with JPEG compression is not read"},
    {"Group 4 fax", PICTURE "-monochrome -compress group4 G4.TIF", "G4.TIF", 249,
     "This mode not supported.", "TIFF with CCITT fax compression (Group 4) is not read"},
    {"Group 3 fax", PICTURE "-monochrome -compress fax G3.TIF", "G3.TIF", 249,
     "This mode not supported.", "TIFF with CCITT fax compression (Group 3) is not read"},
    {"a 24-plane ILBM", PICTURE "A.PPM && ppmtoilbm -24force A.PPM > DEEP.LBM 2>/dev/null",
     "DEEP.LBM", 249, "This mode not supported.", "ILBM with 24 planes is not read"},
    {"a PNG file", PICTURE "x.png", "x.png", 254, "X.PNG is not a valid PNG file",
     "a PNG file, not a format ZELK reads"},
    {"a JPEG file under a GIF name", PICTURE "P.JPG && mv P.JPG 'Holiday photo.gif'",
     "Holiday photo.gif", 254, "HOLIDA~1.GIF is not a valid GIF file",
     "a JPEG file, not a format ZELK reads"},
    {"a BMP file under a GIF name", PICTURE "BMP3:B.BMP && mv B.BMP B.GIF", "B.GIF", 254,
     "B.GIF is not a valid GIF file", "a BMP file: ZELK reads it under the extension .BMP"},
    {"a BMP file cut inside its header", PICTURE "A.BMP && head -c 30 A.BMP > CUT.BMP", "CUT.BMP",
     253, "File error in CUT.BMP", "the BMP file ends inside its information header"},
    {"a BMP of 2 bits a pixel",
     PICTURE "BMP3:A.BMP && printf '\\002' | dd of=A.BMP bs=1 seek=28 conv=notrunc 2>/dev/null",
     "A.BMP", 249, "This mode not supported.", "BMP with 2 bits a pixel is not read"},
};

using RefusalRun = zelk_runs::ZelkRuns;

TEST_F(RefusalRun, EveryRefusalKeepsItsMessageAndNamesTheHostFileAndItsReason) {
    for (const refusal_case& c : cases) {
        SCOPED_TRACE(c.what);
        make(c.command);
        run_output r = run_zelk(zelk, folder, c.file);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.out.find(c.screen), std::string::npos) << r.out;
        EXPECT_EQ(r.err, std::string("zelk: ") + c.file + ": " + c.reason + "\n");
    }
}

TEST_F(RefusalRun, AFileNamedFromAnotherFolderIsNamedAsTheHostNamesIt) {
    // Run from a folder beside the picture's: the line names the file by its full host path.
    make(PICTURE "-depth 16 scan.tif && mkdir elsewhere");
    std::string path = fs::canonical(folder / "scan.tif").string();
    run_output r = run_zelk(zelk, folder / "elsewhere", path);
    EXPECT_EQ(r.status, 249);
    EXPECT_EQ(r.err, "zelk: " + path + ": TIFF with 16 bits a sample is not read\n");
}

TEST_F(RefusalRun, AShownPictureAddsNothing) {
    make(PICTURE "-compress zip Z.TIF");
    run_output r = run_zelk(zelk, folder, "Z.TIF");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err.find("Z.TIF"), std::string::npos) << r.err;
}

} // namespace
