// The configurator's pieces on their own: lines, numbers, mode lines, extensions, the order of
// modes, the marker search and the allocation failure.
#include "configurator/czelk.h"
#include "configurator/czelk_run.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// `config` reads a text from memory into a line buffer of exactly its size.
struct config_text {
    std::string text;
    std::vector<char> buffer = std::vector<char>(linebuf_size);

    // The stream reads straight out of `text`, which is moved into the member first, so the object
    // must stay where it is while `config` is open. The size passed leaves out the terminating
    // zero, so end of file comes right after the last character.
    explicit config_text(std::string t) : text(std::move(t)) {
        config = fmemopen(text.data(), text.size(), "rb");
        linebuf = buffer.data();
    }
    // The stream is closed while `text` still exists, since members are destroyed after this body;
    // the globals are cleared so that they don't point into a dead buffer.
    ~config_text() {
        std::fclose(config);
        config = nullptr;
        linebuf = nullptr;
    }
};

// The first call passes over a comment line, an empty line and a line of blanks before it returns
// "Board Name". An argument of 1 folds the line to upper case, 0 leaves it alone.
TEST(Getline, DropsCommentsBlankLinesBlanksAndLineEnds) {
    config_text cfg("  ; a comment line\r\n"
                    "\r\n"
                    "   \r\n"
                    "  Board Name  ; a trailing comment\r\n"
                    "\tts4000\t\r\n"
                    "a line ended by its line feed\n"
                    "  \n"
                    "0x2e 0x1f;7\r\n"
                    "   ");
    EXPECT_STREQ(getline(0), "Board Name"); // the first line keeps its case
    EXPECT_STREQ(getline(1), "TS4000");
    EXPECT_STREQ(getline(1), "A LINE ENDED BY ITS LINE FEED");
    EXPECT_STREQ(getline(1), "0X2E 0X1F");
    // Blanks with no line end at all, at the end of the file: a line, though an empty one.
    EXPECT_STREQ(getline(1), "");
    // The null pointer marks the end of the file, which is how a caller tells it from the empty
    // line just before.
    EXPECT_EQ(getline(1), nullptr);
}

// The excess characters are dropped, not handed out as a further line: after the cut line of
// `line_limit` characters the next call already gives "NEXT".
TEST(Getline, KeepsTheFirstCharactersOfAnOverlongLine) {
    config_text cfg(std::string(200, 'x') + ";\r\n" + "next\r\n");
    EXPECT_EQ(std::string(getline(1)), std::string(line_limit, 'X'));
    EXPECT_STREQ(getline(1), "NEXT");
    EXPECT_EQ(getline(1), nullptr);
}

struct number_case {
    const char* text;
    uint16_t value;
    const char* rest; // where the reading position is afterwards
};
// GoogleTest finds this by argument-dependent lookup and shows the text in a failure, where it
// would otherwise dump the bytes of the struct.
void PrintTo(const number_case& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

class Getnum : public testing::TestWithParam<number_case> {};

TEST_P(Getnum, ReadsOneNumber) {
    // A copy that can be written, because getnum takes the address of a plain char pointer and
    // moves that pointer on.
    std::string text = GetParam().text;
    char* pos = text.data();
    EXPECT_EQ(getnum(&pos), GetParam().value);
    EXPECT_STREQ(pos, GetParam().rest);
}

// Reading runs to the next blank and skips characters that are no digits of the base: "1A2" gives
// 12 and "0X2G5" gives 0x25. Values keep their low 16 bits, so 65537 becomes 1. The blanks behind
// a number are consumed too, which leaves "34" after "12\t  34", and an exhausted text gives 0.
INSTANTIATE_TEST_SUITE_P(
    Numbers, Getnum,
    testing::Values(number_case{"640 480", 640, "480"}, number_case{"0X2E 0", 0x2E, "0"},
                    number_case{"0X10F0", 0x10F0, ""}, number_case{"1,024 7", 1024, "7"},
                    number_case{"-5 7", 5, "7"}, number_case{"65537", 1, ""},
                    number_case{"70000", 70000 - 65536, ""}, number_case{"0X1FFFF", 0xFFFF, ""},
                    number_case{"12\t  34", 12, "34"}, number_case{"1A2", 12, ""},
                    number_case{"0X2G5", 0x25, ""}, number_case{"0X", 0, ""},
                    number_case{"", 0, ""}));

// The three fields that depend on how many numbers a line has; the test body checks the others
// against fixed values.
struct mode_case {
    const char* line;
    uint8_t win_a, win_b, mem_banks;
};
void PrintTo(const mode_case& c, std::ostream* os) {
    *os << '"' << c.line << '"';
}

class ReadMode : public testing::TestWithParam<mode_case> {};

TEST_P(ReadMode, FillsTheFieldsInOrder) {
    std::string line = GetParam().line;
    mode_entry e = read_mode(line.data());
    EXPECT_EQ(e.kind, 2);
    EXPECT_EQ(e.dac, 1);
    EXPECT_EQ(e.bios_ax, 0x10F0);
    EXPECT_EQ(e.bios_bx, 0x2E);
    EXPECT_EQ(e.bios_cx, 3);
    EXPECT_EQ(e.bios_dx, 4);
    EXPECT_EQ(e.width, 640);
    EXPECT_EQ(e.height, 480);
    EXPECT_EQ(e.colors, 0);
    EXPECT_EQ(e.line_bytes, 1280);
    EXPECT_EQ(e.max_rows, 819);
    EXPECT_EQ(e.granularity, 64);
    EXPECT_EQ(e.planes, 1);
    EXPECT_EQ(e.mem_banks, GetParam().mem_banks);
    EXPECT_EQ(e.win_a, GetParam().win_a);
    EXPECT_EQ(e.win_b, GetParam().win_b);
    EXPECT_EQ(e.ext_info, 0);
}

// The first 14 numbers fill `kind` to `mem_banks` in order. A 15th sets `win_a`, which is 1
// without it, a 16th sets `win_b`, otherwise 0, and a 17th is ignored. The last line stops after
// 13 numbers, so `mem_banks` is 0.
INSTANTIATE_TEST_SUITE_P(
    Lines, ReadMode,
    testing::Values(mode_case{"2 1 0X10F0 0X2E 3 4 640 480 0 1280 819 64 1 9", 1, 0, 9},
                    mode_case{"2 1 0X10F0 0X2E 3 4 640 480 0 1280 819 64 1 9 7", 7, 0, 9},
                    mode_case{"2 1 0X10F0 0X2E 3 4 640 480 0 1280 819 64 1 9 7 5", 7, 5, 9},
                    mode_case{"2 1 0X10F0 0X2E 3 4 640 480 0 1280 819 64 1 9 7 5 6", 7, 5, 9},
                    mode_case{"2 1 0X10F0 0X2E 3 4 640 480 0 1280 819 64 1", 1, 0, 0}));

struct ext_case {
    const char* name;
    const char* ext; // nullptr: none
};
void PrintTo(const ext_case& c, std::ostream* os) {
    *os << '"' << c.name << '"';
}

class GetExt : public testing::TestWithParam<ext_case> {};

TEST_P(GetExt, FindsTheExtension) {
    const char* ext = get_ext(GetParam().name);
    if (GetParam().ext == nullptr)
        EXPECT_EQ(ext, nullptr);
    else
        EXPECT_STREQ(ext, GetParam().ext);
}

// An extension has at most three characters, so "MY.CONF" has none, and neither has a name that
// starts with its single dot. The last dot counts, but not one in a folder part. "BOARD." has an
// empty extension, which differs from none.
INSTANTIATE_TEST_SUITE_P(Names, GetExt,
                         testing::Values(ext_case{"ET4000", nullptr}, ext_case{"BOARD.TXT", "TXT"},
                                         ext_case{"MY.CONF", nullptr}, ext_case{"vga.cfg", "cfg"},
                                         ext_case{".cfg", nullptr}, ext_case{"A.B.C", "C"},
                                         ext_case{"BOARD.", ""}, ext_case{"sub.d/board", nullptr},
                                         ext_case{"..\\BOARD", nullptr},
                                         ext_case{"cfgs/board.x", "x"}));

// Fields without a parameter stay zero in both entries of a pair, so they cannot decide the
// comparison.
mode_entry mode(uint8_t kind, uint16_t width, uint16_t height, uint16_t colors = 0,
                uint16_t bx = 0) {
    mode_entry e{};
    e.kind = kind;
    e.width = width;
    e.height = height;
    e.colors = colors;
    e.bios_bx = bx;
    return e;
}

struct order_case {
    mode_entry a, b;
    int sign; // of compare_mode(a, b)
};

class CompareMode : public testing::TestWithParam<order_case> {};

TEST_P(CompareMode, OrdersTwoModes) {
    int order = compare_mode(&GetParam().a, &GetParam().b);
    // Reduces the result to -1, 0 or 1, as just its sign matters, not its size.
    EXPECT_EQ((order > 0) - (order < 0), GetParam().sign);
}

// A higher kind comes first here even with the larger picture; within a kind, smaller width,
// height, colours and `bios_bx` come first. The mirrored pairs check that swapping the arguments
// flips the sign, which a sort relies on. The width 40000 guards against signed 16-bit arithmetic,
// where it would be -25536 and sort before 100.
INSTANTIATE_TEST_SUITE_P(
    Pairs, CompareMode,
    testing::Values(order_case{mode(4, 640, 480, 123), mode(2, 640, 480), -1}, // 24-bit first
                    order_case{mode(2, 640, 480), mode(4, 640, 480, 123), 1},
                    order_case{mode(5, 1024, 768), mode(3, 640, 480), -1},
                    // A 256-colour line among the hi-colour ones orders the same both ways.
                    order_case{mode(4, 640, 480, 123), mode(1, 320, 200, 256), -1},
                    order_case{mode(1, 320, 200, 256), mode(4, 640, 480, 123), 1},
                    order_case{mode(1, 640, 480, 256), mode(1, 800, 600, 256), -1},
                    order_case{mode(1, 640, 480, 256), mode(1, 640, 400, 256), 1},
                    order_case{mode(0, 640, 480, 16), mode(0, 640, 480, 2), 1},
                    order_case{mode(2, 640, 480, 0, 0x2E), mode(2, 640, 480, 0, 0x2F), -1},
                    order_case{mode(1, 40000, 480), mode(1, 100, 480), 1},
                    order_case{mode(1, 640, 480, 256, 7), mode(1, 640, 480, 256, 7), 0}));

// `view` holds a file's bytes; `filebuf` has its full size.
struct viewer_file {
    std::vector<uint8_t> buffer = std::vector<uint8_t>(filebuf_size);

    // The stream is left at its end after the write, so find_block has to position it before
    // reading. The temporary file disappears when it is closed.
    explicit viewer_file(const std::vector<uint8_t>& bytes) {
        view = std::tmpfile();
        std::fwrite(bytes.data(), 1, bytes.size(), view);
        filebuf = buffer.data();
    }
    ~viewer_file() {
        std::fclose(view);
        view = nullptr;
        filebuf = nullptr;
    }
};

class FindBlock : public testing::TestWithParam<size_t> {};

// A marker split between two reads must still be found, and the result is its offset in the whole
// file, not in the piece.
TEST_P(FindBlock, FindsTheMarkerWhereverThePiecesEnd) {
    viewer_image image = make_viewer(GetParam(), 500);
    viewer_file file(image.bytes);
    EXPECT_EQ(find_block(), long(image.offset));
}

// Around the ends of the first and second pieces read.
INSTANTIATE_TEST_SUITE_P(Offsets, FindBlock,
                         testing::Values(0, 5000, 34982, 34983, 34984, 34990, 34999, 35000, 69990,
                                         70001));

TEST(FindBlock, FindsNothingInAFileWithoutTheMarker) {
    viewer_image image = make_viewer(40000, 0, 0);
    // Cuts the file where the marker starts. The answer must be -1, since 0 is a valid offset.
    image.bytes.erase(image.bytes.begin() + long(image.offset), image.bytes.end());
    viewer_file file(image.bytes);
    EXPECT_EQ(find_block(), -1);
}

TEST(FindBlock, FindsNothingWhenTheFileEndsInsideTheMarker) {
    // The second size makes the file end exactly with a full buffer, so the partial match stands
    // at the end of a complete piece and no more data follows.
    for (size_t piece_end : {size_t(20000), filebuf_size}) {
        viewer_image image = make_viewer(piece_end - 10, 0, 0);
        image.bytes.resize(piece_end); // cut after ten bytes of the marker
        viewer_file file(image.bytes);
        EXPECT_EQ(find_block(), -1) << piece_end;
    }
}

// A match must count even when there is nothing behind it to read.
TEST(FindBlock, FindsAMarkerThatEndsTheFile) {
    viewer_image image = make_viewer(35010, 0, 0);
    viewer_file file(image.bytes);
    EXPECT_EQ(find_block(), long(image.offset));
}

// An allocator that fails on its n-th call.
int allocations_before_failure = 0;
// With the counter at 2, two calls succeed and the third returns null. The counter then goes
// negative, so later calls succeed again.
void* failing_allocate(size_t size) {
    if (allocations_before_failure-- == 0) return nullptr;
    return std::malloc(size);
}

class AllocationFailure : public testing::TestWithParam<int> {};

TEST_P(AllocationFailure, EndsWith254AndLeavesTheExecutable) {
    test_support::temporary_folder folder{"czelk-"};
    viewer_image image = make_viewer(1000, 100);
    write_bytes(folder / "zelk.exe", image.bytes);
    write_text(folder / "vga.cfg", dos_lines({"Board", "VGA", "4", "7"}));
    const auto previous = std::filesystem::current_path();
    // configure_viewer gets no path, just the program name, so it has to find its files in the
    // current folder.
    std::filesystem::current_path(folder);
    allocations_before_failure = GetParam();
    char name[] = "czelk";
    char* argv[] = {name, nullptr};
    testing::internal::CaptureStdout();
    int status = configure_viewer(1, argv, failing_allocate);
    std::string out = testing::internal::GetCapturedStdout();
    // The current folder belongs to the whole process; it is restored before the temporary folder
    // goes out of scope and before the checks.
    std::filesystem::current_path(previous);
    EXPECT_EQ(status, 254);
    EXPECT_EQ(out, "Not enough near memory\n");
    // A failed allocation must leave the executable byte for byte as it was.
    EXPECT_EQ(read_bytes(folder / "zelk.exe"), image.bytes);
    EXPECT_EQ(filebuf, nullptr); // released again
    EXPECT_EQ(view, nullptr);
}

// Fails the first, second and third allocation in turn.
INSTANTIATE_TEST_SUITE_P(EachBuffer, AllocationFailure, testing::Values(0, 1, 2));

} // namespace
