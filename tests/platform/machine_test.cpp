// A machine started again after a run, stopped or not, is the machine a first start builds: the
// same memory, video memory, card registers and 8514/A frame, whatever the run left behind.
#include "platform/adapter_8514.h"
#include "platform/interrupts.h"
#include "platform/machine.h"
#include "platform/memory.h"
#include "platform/ports.h"
#include "platform/vga/vga.h"

#include "mode_block_fixture.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

struct machine_image {
    std::vector<uint8_t> memory;
    std::vector<uint8_t> vram;
    std::vector<uint8_t> registers;
    std::vector<uint8_t> frame_8514;
    uint8_t mode_port = 0;

    bool operator==(const machine_image&) const = default;
};

template <typename T>
void append(std::vector<uint8_t>& out, const T& array) {
    out.insert(out.end(), array.begin(), array.end());
}

machine_image image_now() {
    machine_image m;
    // Conventional memory and the ROMs, around the video window.
    for (auto [start, end] : {std::pair{0u, 0xA0000u}, std::pair{0xC0000u, pc::memory_size}}) {
        const uint8_t* memory = pc::memory_view(start, end - start);
        m.memory.insert(m.memory.end(), memory, memory + (end - start));
    }
    const pc::vga::card_state& c = pc::vga::card();
    m.vram = c.vram;
    append(m.registers, c.seq);
    append(m.registers, c.gc);
    append(m.registers, c.crtc);
    append(m.registers, c.attr);
    append(m.registers, c.dac);
    m.registers.push_back(c.misc_output);
    m.frame_8514 = pc::adapter_8514::frame();
    m.mode_port = pc::inp(0x3C4);
    return m;
}

// What a picture's run leaves: a graphics mode, pixels in video memory, bytes in conventional
// memory, a port and a routine of its own.
void run_something() {
    pc::regs r;
    r.ax = 0x0013;
    pc::int86(0x10, r);
    for (uint32_t at = 0; at < 64000; at += 7)
        pc::poke8(pc::linear(0xA000, uint16_t(at)), uint8_t(at));
    pc::poke8(pc::linear(0x2000, 0x10), 0x5A);
    pc::outp(0x3C4, 0x02);
    pc::claim_port(
        0x0300, [](uint16_t) { return uint8_t(0x42); }, nullptr);
    pc::set_vector(0x60, pc::install_routine([](pc::regs&) {}));
}

class machine_restart : public ::testing::TestWithParam<const char*> {
  protected:
    void start() {
        pc::machine_setup setup;
        setup.profile = pc::find_profile(GetParam());
        setup.mode_block = block_;
        pc::machine_start(setup);
    }

    mode_fixture::mode_block block_ = mode_fixture::shipped_mode_block();
};

INSTANTIATE_TEST_SUITE_P(profiles, machine_restart,
                         ::testing::Values("shipped", "vesa", "ega", "8514"));

TEST_P(machine_restart, a_stopped_machine_starts_as_a_fresh_one) {
    start();
    machine_image fresh = image_now();
    run_something();
    ASSERT_FALSE(image_now() == fresh) << "the run changes the machine";
    pc::machine_stop();
    start();
    EXPECT_TRUE(image_now() == fresh);
    EXPECT_EQ(pc::inp(0x0300), 0xFF) << "the run's port is gone";
}

TEST_P(machine_restart, a_machine_started_over_a_run_starts_as_a_fresh_one) {
    start();
    machine_image fresh = image_now();
    run_something();
    start();
    EXPECT_TRUE(image_now() == fresh);
}

} // namespace
