// The shipped mode table, the chipset list, and the table's place in the program file.
#include "display/mode_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Checks the built-in mode table field by field, its storage in the executable, and the lookup
// that turns a chipset identifier into a list position. The table tests share the global
// `mode_block`, so those that read the shipped contents first call `reset_mode_block`. Some tests
// sample single entries, one sweeps every slot of the three lists, and one searches the running
// program's own file for the bytes of the table. The chipset lookup needs no table set-up and runs
// once per listed identifier.
TEST(ShippedModeTable, DescribesTheTsengHiColorBoard) {
    reset_mode_block();
    EXPECT_EQ(std::string(mode_block.marker), std::string("Mode") + " " + "Structures");
    // "Mode Structures" is 15 characters long, so index 15 must hold the terminator.
    EXPECT_EQ(mode_block.marker[15], 0);
    EXPECT_STREQ(mode_block.description, "Tseng ET-4000 Hi Color");
    EXPECT_STREQ(mode_block.chipset, "TS4000");
    EXPECT_EQ(mode_block.video_mem, 16);
    EXPECT_EQ(mode_block.menu_attr, 0x1E);
    EXPECT_EQ(mode_block.check_low, 0);
    EXPECT_EQ(mode_block.check_high, 0);
}

TEST(ShippedModeTable, HoldsTheListedEntries) {
    reset_mode_block();
    const mode_entry& m256 = mode_block.modes256[3];
    EXPECT_EQ(m256.kind, 1);
    EXPECT_EQ(m256.dac, 1);
    EXPECT_EQ(m256.bios_ax, 0x2E);
    EXPECT_EQ(m256.bios_bx, 0);
    EXPECT_EQ(m256.width, 640);
    EXPECT_EQ(m256.height, 480);
    EXPECT_EQ(m256.colors, 256);
    EXPECT_EQ(m256.line_bytes, 640);
    // Zero means no fixed limit: the row limit is then worked out from the video memory, here 16 *
    // 65536 / 640 = 1638 rows.
    EXPECT_EQ(m256.max_rows, 0);
    EXPECT_EQ(m256.planes, 1);
    EXPECT_EQ(m256.mem_banks, 0);
    EXPECT_EQ(mode_block.modes256[5].bios_ax, 0x38);
    EXPECT_EQ(mode_block.modes256[5].width, 1024);

    const mode_entry& ega = mode_block.modes16[0];
    EXPECT_EQ(ega.kind, 0);
    EXPECT_EQ(ega.dac, 0); // the EGA mode has only the palette registers
    EXPECT_EQ(ega.bios_ax, 0x10);
    EXPECT_EQ(ega.height, 350);
    EXPECT_EQ(ega.colors, 16);
    // A planar line holds one bit per pixel in each plane: 640 / 8 = 80 bytes, and 800 / 8 = 100
    // for slot 2 below.
    EXPECT_EQ(ega.line_bytes, 80);
    // One 64 KB bank holds 65536 / 80 = 819 whole lines.
    EXPECT_EQ(ega.max_rows, 819);
    EXPECT_EQ(ega.planes, 4);
    EXPECT_EQ(ega.mem_banks, 1);
    EXPECT_EQ(mode_block.modes16[2].line_bytes, 100);
    EXPECT_EQ(mode_block.modes16[3].mem_banks, 0);

    const mode_entry& hi = mode_block.modes_hi[3];
    EXPECT_EQ(hi.kind, 2);
    EXPECT_EQ(hi.bios_ax, 0x10F0);
    EXPECT_EQ(hi.bios_bx, 0x30);
    EXPECT_EQ(hi.width, 800);
    EXPECT_EQ(hi.height, 600);
    EXPECT_EQ(hi.colors, 0);
    // Two bytes per pixel make 1600 bytes a line, and 1 MB holds 1048576 / 1600 = 655 whole lines.
    EXPECT_EQ(hi.line_bytes, 1600);
    EXPECT_EQ(hi.max_rows, 655);
}

TEST(ShippedModeTable, ListsEndAfterTheirModesAndShareTheBoardDefaults) {
    reset_mode_block();
    struct list {
        const mode_entry* slots;
        size_t used;
    };
    for (const list& l : {list{mode_block.modes256, 6}, list{mode_block.modes16, 4},
                          list{mode_block.modes_hi, 4}}) {
        for (size_t i = 0; i < mode_list_slots; ++i) {
            const mode_entry& e = l.slots[i];
            // Unused slots must be zero throughout, since a walk over a list stops at the first
            // zero width; the board defaults below do not apply to them.
            if (i >= l.used) {
                const mode_entry empty{};
                EXPECT_EQ(std::memcmp(&e, &empty, sizeof e), 0) << "slot " << i;
                continue;
            }
            EXPECT_NE(e.width, 0) << i;
            EXPECT_EQ(e.bios_cx, 0);
            EXPECT_EQ(e.bios_dx, 0);
            EXPECT_EQ(e.granularity, 64);
            EXPECT_EQ(e.win_a, 1);
            EXPECT_EQ(e.win_b, 0);
            EXPECT_EQ(e.ext_info, 0);
        }
    }
}

TEST(ShippedModeTable, ResetUndoesARewrite) {
    mode_block.modes256[0].width = 0;
    mode_block.menu_attr = 0x07;
    reset_mode_block();
    EXPECT_EQ(mode_block.modes256[0].width, 320);
    EXPECT_EQ(mode_block.menu_attr, 0x1E);
}

// The program file holds the table as one run of bytes, marker first, where the configurator
// can find and rewrite it.  (Test fixtures in this file may spell the marker too; the table is
// the one copy followed by the table's contents.)
TEST(ShippedModeTable, SitsWholeInTheProgramFile) {
    // The search pattern is copied from memory, so a change left by an earlier test would keep it
    // from matching the file.
    reset_mode_block();
    // Opening at the end lets `tellg` give the file size; the position must go back to 0 before
    // the read.
    std::ifstream in("/proc/self/exe", std::ios::binary | std::ios::ate);
    std::vector<uint8_t> file(size_t(in.tellg()));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(file.data()), std::streamsize(file.size()));
    ASSERT_TRUE(in);
    const auto table = mode_block_bytes();
    ASSERT_EQ(table.size(), 871u);
    // The searcher keeps iterators into `table`, which therefore has to outlive it.
    const std::boyer_moore_horspool_searcher find_table(table.begin(), table.end());
    int whole = 0;
    for (auto at = file.begin(); (at = std::search(at, file.end(), find_table)) != file.end(); ++at)
        ++whole;
    EXPECT_EQ(whole, 1);
}

struct chipset_case {
    const char* text;
    int index;
};
// GoogleTest finds this by argument-dependent lookup, so it stays in the namespace of
// `chipset_case`.
void PrintTo(const chipset_case& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

class ChipsetIndex : public testing::TestWithParam<chipset_case> {};

TEST_P(ChipsetIndex, IsThePositionInTheList) {
    EXPECT_EQ(chipset_index(GetParam().text), GetParam().index);
}

// Index 0 is both GENERIC and the answer for an unknown text. The near misses require a whole,
// case-sensitive match: TS4000HI gives 18, not the 17 of its prefix, while TS400 and ts4000 give
// 0.
INSTANTIATE_TEST_SUITE_P(Identifiers, ChipsetIndex,
                         testing::Values(chipset_case{"GENERIC", 0}, chipset_case{"AHEADA", 1},
                                         chipset_case{"CHIPSTECH", 6}, chipset_case{"PARADISE", 12},
                                         chipset_case{"TS4000", 17}, chipset_case{"TS4000HI", 18},
                                         chipset_case{"WD90C", 19}, chipset_case{"VESA", 21},
                                         chipset_case{"S3", 23}, chipset_case{"ACUMOS", 28},
                                         chipset_case{"ET4000", 0}, chipset_case{"TS400", 0},
                                         chipset_case{"TS4000HIX", 0}, chipset_case{"ts4000", 0},
                                         chipset_case{"", 0}));

} // namespace
