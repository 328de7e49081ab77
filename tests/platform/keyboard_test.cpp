/*
 * Exercises the keyboard ring from two sides, the pc::keyboard functions and INT 16h, and checks
 * that both work on the same words in BIOS segment 40h. Keys enter through push, function 05h or
 * press_break and leave through read_key or function 00h or 10h, oldest first. The fixture resets
 * the machine before each test, so every ring starts empty.
 */
#include "platform/clock.h"
#include "platform/interrupts.h"
#include "platform/keyboard.h"
#include "platform/memory.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr uint32_t bda(uint16_t offset) {
    return pc::linear(0x40, offset);
}

class Keyboard : public ::testing::Test {
  protected:
    void SetUp() override {
        pc::reset_memory();
        pc::reset_routines();
        pc::clock_reset(pc::time_source::virtual_time);
        pc::set_idle_handler({});
        pc::keyboard::reset();
    }
    // The waiting test's handler captures that test's locals by reference, so it must not stay
    // installed once the test is over.
    void TearDown() override { pc::set_idle_handler({}); }

    static pc::regs int16(uint8_t function) {
        pc::regs r;
        r.set_ah(function);
        pc::int86(0x16, r);
        return r;
    }
};

TEST_F(Keyboard, TheBufferWordsAreThoseOfTheBiosDataArea) {
    // Words 80h and 82h bound the ring: 3Eh - 1Eh is 32 bytes, sixteen two-byte slots.
    EXPECT_EQ(pc::peek16(bda(0x80)), 0x1E);
    EXPECT_EQ(pc::peek16(bda(0x82)), 0x3E);
    ASSERT_TRUE(pc::keyboard::push('a', 0x1E));
    // This 1Eh is the first slot's offset, not the scan code: the head stays put while the tail
    // moves on one word to 20h.
    EXPECT_EQ(pc::peek16(bda(0x1A)), 0x1E);
    EXPECT_EQ(pc::peek16(bda(0x1C)), 0x20);
    EXPECT_EQ(pc::peek16(bda(0x1E)), 0x1E61);
}

TEST_F(Keyboard, TheRingHoldsFifteenKeysAndWrapsAround) {
    for (int i = 0; i < 15; ++i)
        EXPECT_TRUE(pc::keyboard::push(uint8_t('A' + i), uint8_t(i)));
    // One slot stays unused, since a tail that caught up with the head would mean an empty ring.
    EXPECT_FALSE(pc::keyboard::push('!', 0x02)) << "sixteenth key in a 16-slot ring";
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(pc::keyboard::read_key(), ((i << 8) | ('A' + i)));
    // Ten slots freed: the tail runs past the end word and starts again at 001Eh.
    for (int i = 15; i < 25; ++i)
        EXPECT_TRUE(pc::keyboard::push(uint8_t('A' + i), uint8_t(i)));
    EXPECT_FALSE(pc::keyboard::push('!', 0x02));
    // After 25 pushes the tail is at 1Eh + 2 * (25 - 16) = 30h; ten reads put the head at 32h, one
    // slot ahead, so the ring is full.
    EXPECT_LT(pc::peek16(bda(0x1C)), pc::peek16(bda(0x1A)));
    for (int i = 10; i < 25; ++i)
        EXPECT_EQ(pc::keyboard::read_key(), ((i << 8) | ('A' + i)));
    EXPECT_FALSE(pc::keyboard::key_waiting());
    EXPECT_EQ(pc::peek16(bda(0x1A)), pc::peek16(bda(0x1C)));
}

TEST_F(Keyboard, ReadWaitsThroughTheIdleServiceUntilAKeyArrives) {
    std::vector<pc::wait_kind> waits;
    pc::set_idle_handler([&](pc::wait_kind kind) {
        waits.push_back(kind);
        // The key comes only on the third wait, so the read has to keep calling the handler until
        // then.
        if (waits.size() == 3) pc::keyboard::push(0x0D, 0x1C);
    });
    pc::regs r = int16(0x00);
    EXPECT_EQ(r.ax, 0x1C0D);
    EXPECT_EQ(waits, std::vector<pc::wait_kind>(3, pc::wait_kind::input));
    EXPECT_FALSE(pc::keyboard::key_waiting());
}

TEST_F(Keyboard, PeekSetsTheZeroFlagOnlyWhenEmptyAndTakesNothing) {
    pc::regs empty = int16(0x01);
    EXPECT_TRUE(empty.flags & pc::flag_zero);
    pc::keyboard::push(0, 0x3B); // F1
    // The second look must give the same word, which shows that the first left the key in place.
    for (int i = 0; i < 2; ++i) {
        pc::regs r = int16(0x01);
        EXPECT_FALSE(r.flags & pc::flag_zero);
        EXPECT_EQ(r.ax, 0x3B00);
    }
    EXPECT_EQ(pc::keyboard::read_key(), 0x3B00);
}

TEST_F(Keyboard, StandardFunctionsGiveGreyKeysWithAsciiZero) {
    struct case_row {
        uint8_t function;
        uint8_t ascii, scan;
        uint16_t ax;
    };
    const case_row rows[] = {
        {0x00, 0xE0, 0x48, 0x4800}, // grey Up through the 84-key read
        {0x10, 0xE0, 0x48, 0x48E0}, // the enhanced read keeps the E0h
        {0x01, 0xE0, 0x50, 0x5000}, {0x11, 0xE0, 0x50, 0x50E0},
        {0x00, 0xE0, 0x00, 0x00E0}, // the character E0h typed on the keypad stays
        {0x00, 'y', 0x15, 0x1579},
    };
    for (const case_row& row : rows) {
        // Functions 01h and 11h leave their key in the ring, where the next row would meet it
        // first.
        pc::keyboard::reset();
        pc::keyboard::push(row.ascii, row.scan);
        EXPECT_EQ(int16(row.function).ax, row.ax) << "function " << int(row.function);
    }
}

TEST_F(Keyboard, StoreFunctionReportsAFullBuffer) {
    for (int i = 0; i < 16; ++i) {
        pc::regs r;
        r.set_ah(0x05);
        // CH carries the scan code and CL the character, so the first key is 2161h.
        r.cx = uint16_t(0x2100 | ('a' + i));
        pc::int86(0x16, r);
        EXPECT_EQ(r.al(), i < 15 ? 0 : 1) << "key " << i;
    }
    EXPECT_EQ(pc::keyboard::read_key(), 0x2161);
}

TEST_F(Keyboard, ShiftFlagsComeFromTheBiosDataArea) {
    pc::poke8(bda(0x17), 0x0C); // Ctrl and Alt down
    EXPECT_EQ(int16(0x02).al(), 0x0C);
}

TEST_F(Keyboard, CtrlBreakEmptiesTheBufferCallsInt1bhAndStoresAZeroKey) {
    pc::keyboard::push('x', 0x2D);
    pc::keyboard::press_break();
    EXPECT_EQ(pc::peek8(bda(0x71)) & 0x80, 0x80) << "the BIOS handler marks the break";
    // A stored 0000h is a key like any other, so its presence is checked before the read, which
    // would wait on an empty ring.
    ASSERT_TRUE(pc::keyboard::key_waiting());
    EXPECT_EQ(pc::keyboard::read_key(), 0x0000);
    EXPECT_FALSE(pc::keyboard::key_waiting());
}

TEST_F(Keyboard, CtrlBreakEntersWhateverVector1bhHolds) {
    int calls = 0;
    pc::set_vector(0x1B, pc::install_routine([&](pc::regs&) { ++calls; }, true));
    pc::keyboard::press_break();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(pc::peek8(bda(0x71)), 0) << "the program's handler replaced the BIOS's";
    // The zero key arrives even though the replaced handler stores nothing.
    EXPECT_EQ(pc::keyboard::read_key(), 0x0000);
}

} // namespace
