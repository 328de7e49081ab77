#include "platform/interrupts.h"
#include "platform/machine.h"
#include "platform/memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

class Arena : public ::testing::Test {
  protected:
    void SetUp() override {
        pc::reset_memory();
        pc::arena_reset(0x1000, 0x2000); // 4095 paragraphs after the first control block
    }
};

TEST_F(Arena, ExhaustionAnswersWithTheLargestBlock) {
    pc::arena_answer a = pc::arena_allocate(0x0800);
    ASSERT_EQ(a.error, 0);
    EXPECT_EQ(a.segment, 0x1001);
    pc::arena_answer b = pc::arena_allocate(0x0900);
    EXPECT_EQ(b.error, pc::dos_error_no_memory);
    EXPECT_EQ(b.largest, 0x0FFF - 0x0800 - 1);
    // The answer is what a retry with that size gets.
    pc::arena_answer c = pc::arena_allocate(b.largest);
    EXPECT_EQ(c.error, 0);
    EXPECT_EQ(pc::arena_largest_free(), 0);
    EXPECT_EQ(pc::arena_allocate(1).largest, 0);
}

TEST_F(Arena, ControlBlocksAreRealBytes) {
    pc::arena_answer a = pc::arena_allocate(0x10);
    ASSERT_EQ(a.error, 0);
    EXPECT_EQ(pc::peek8(pc::linear(0x1000, 0)), 'M');
    EXPECT_EQ(pc::peek16(pc::linear(0x1000, 3)), 0x10);
    EXPECT_EQ(pc::peek8(pc::linear(0x1011, 0)), 'Z');
    EXPECT_EQ(pc::peek16(pc::linear(0x1011, 3)), 0x0FFF - 0x10 - 1);
}

TEST_F(Arena, FreedNeighboursJoinAgain) {
    pc::arena_answer a = pc::arena_allocate(0x100);
    pc::arena_answer b = pc::arena_allocate(0x100);
    pc::arena_answer c = pc::arena_allocate(0x100);
    ASSERT_EQ(c.error, 0);
    EXPECT_EQ(pc::arena_free(a.segment).error, 0);
    EXPECT_EQ(pc::arena_free(b.segment).error, 0);
    EXPECT_EQ(pc::arena_largest_free(), 0x0FFF - 0x303); // the tail beats the joined 201h
    EXPECT_EQ(pc::arena_allocate(0x201).segment, a.segment);
}

TEST_F(Arena, FreeingWhatWasNeverGivenIsRefused) {
    pc::arena_answer a = pc::arena_allocate(0x100);
    EXPECT_EQ(pc::arena_free(uint16_t(a.segment + 1)).error, pc::dos_error_bad_block);
    EXPECT_EQ(pc::arena_free(a.segment).error, 0);
    EXPECT_EQ(pc::arena_free(a.segment).error, pc::dos_error_bad_block);
}

TEST_F(Arena, ResizeGrowsIntoFreeSpaceAndReportsTheMostItCanHave) {
    pc::arena_answer a = pc::arena_allocate(0x100);
    pc::arena_answer b = pc::arena_allocate(0x100);
    ASSERT_EQ(pc::arena_free(b.segment).error, 0);
    EXPECT_EQ(pc::arena_resize(a.segment, 0x180).error, 0);
    pc::arena_answer too_big = pc::arena_resize(a.segment, 0x1000);
    EXPECT_EQ(too_big.error, pc::dos_error_no_memory);
    EXPECT_EQ(too_big.largest, 0x0FFF);
    EXPECT_EQ(pc::arena_resize(a.segment, 0x10).error, 0);
    EXPECT_EQ(pc::arena_largest_free(), 0x0FFF - 0x11);
}

TEST_F(Arena, ADamagedChainIsReported) {
    pc::arena_answer a = pc::arena_allocate(0x100);
    pc::poke8(pc::linear(uint16_t(a.segment - 1), 0), 0);
    EXPECT_EQ(pc::arena_allocate(0x10).error, pc::dos_error_arena_damaged);
}

TEST(NearHeap, LivesInTheDataSegmentAndHoldsAtMost60Kb) {
    pc::reset_memory();
    void* big = pc::near_alloc(50000);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(pc::near_alloc(12000), nullptr);
    EXPECT_EQ(pc::near_heap_available(), pc::near_heap_limit - 50000);
    // A near block is addressable as DS:offset, so DOS can read a file into it.
    uint16_t offset = pc::near_offset(big);
    EXPECT_GE(offset, pc::near_scratch_size);
    pc::poke8(pc::linear(pc::program_data_segment, offset), 0xA5);
    EXPECT_EQ(*static_cast<uint8_t*>(big), 0xA5);
    pc::near_free(big);
    EXPECT_EQ(pc::near_heap_available(), pc::near_heap_limit);
}

TEST(NearHeap, AFreedHoleIsReusedFirstFit) {
    pc::reset_memory();
    void* a = pc::near_alloc(1000);
    void* b = pc::near_alloc(1000);
    pc::near_free(a);
    void* c = pc::near_alloc(600);
    EXPECT_EQ(c, a);
    EXPECT_EQ(pc::near_offset(b), pc::near_offset(a) + 1000);
}

TEST(AddressSpace, WrapsAtOneMegabyteAndRomIgnoresWrites) {
    pc::reset_memory();
    pc::poke8(0x100000 + 0x500, 0x5A);
    EXPECT_EQ(pc::peek8(0x500), 0x5A);
    pc::poke8(0xF0000, 0x12);
    EXPECT_EQ(pc::peek8(0xF0000), 0);
    EXPECT_EQ(pc::memory_view(0x9FFF0, 0x20), nullptr);
}

TEST(Vectors, Int86EntersTheRoutineTheVectorPointsTo) {
    pc::reset_memory();
    pc::reset_routines();
    pc::far_ptr doubler = pc::install_routine([](pc::regs& r) { r.ax = uint16_t(r.ax * 2); });
    pc::set_vector(0x60, doubler);
    EXPECT_EQ(pc::peek16(0x60 * 4), doubler.offset);
    EXPECT_EQ(pc::peek16(0x60 * 4 + 2), doubler.segment);
    pc::regs r;
    r.ax = 21;
    pc::int86(0x60, r);
    EXPECT_EQ(r.ax, 42);
    // The same linear address under another segment is the same routine; an address beside it
    // is none.
    pc::call_far({uint16_t(doubler.segment + 1), uint16_t(doubler.offset - 16)}, r);
    EXPECT_EQ(r.ax, 84);
    EXPECT_FALSE(pc::routine_at({doubler.segment, uint16_t(doubler.offset + 2)}));
    pc::set_vector(0x61, {});
    EXPECT_THROW(pc::int86(0x61, r), pc::machine_fault);
}

// A routine whose run clears the routines away (as a machine started again from inside a call
// does) keeps its own state to the end of the run; the table is empty after it.
TEST(Vectors, ARoutineRunsToItsEndWhenTheRoutinesAreClearedUnderIt) {
    pc::reset_memory();
    pc::reset_routines();
    std::vector<int> seen;
    std::string name(40, 'r'); // a capture too big to sit inside the routine's own record
    pc::far_ptr inner = pc::install_routine([](pc::regs& r) { r.bx = 7; });
    pc::far_ptr outer = pc::install_routine([&seen, name, inner](pc::regs& r) {
        pc::call_far(inner, r);
        pc::reset_routines();
        seen.push_back(int(name.size()) + r.bx);
    });
    pc::regs r;
    pc::call_far(outer, r);
    EXPECT_EQ(seen, std::vector<int>{47});
    EXPECT_FALSE(pc::routine_at(outer));
    EXPECT_FALSE(pc::routine_at(inner));
}

// The boards' zeroed storage at the sizes of their memories and at the edges of its mapping
// (below and at a megabyte, whole and part huge pages): all zeros, every byte its own, and a
// second storage taken while the first is held shares none of it.
TEST(ZeroedStorage, EverySizeComesZeroedAndWholeAndApartFromTheNext) {
    for (size_t size : {size_t(1), size_t(4095), size_t(256) << 10, (size_t(1) << 20) - 1,
                        size_t(1) << 20, (size_t(2) << 20) + 1, (size_t(4) << 20) + 4096}) {
        SCOPED_TRACE(size);
        pc::zeroed_bytes first(size);
        pc::zeroed_bytes second(size);
        ASSERT_EQ(first.size(), size);
        EXPECT_TRUE(std::all_of(first.begin(), first.end(), [](uint8_t b) { return b == 0; }));
        EXPECT_TRUE(std::all_of(second.begin(), second.end(), [](uint8_t b) { return b == 0; }));
        for (size_t i = 0; i < size; i += 4093)
            first[i] = uint8_t(i | 1);
        first.back() = 0xA5;
        for (size_t i = 0; i < size; i += 4093)
            EXPECT_EQ(first[i], i == size - 1 ? 0xA5 : uint8_t(i | 1)) << i;
        EXPECT_EQ(first.back(), 0xA5);
        EXPECT_TRUE(std::all_of(second.begin(), second.end(), [](uint8_t b) { return b == 0; }));
        pc::zeroed_bytes moved = std::move(first);
        EXPECT_EQ(moved.back(), 0xA5);
    }
}

} // namespace
