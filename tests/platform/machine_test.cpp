// A machine started again after a run, stopped or not, is the machine a first start builds: the
// same memory, video memory, card registers, BIOS state and 8514/A frame, whatever the run left
// behind and by whichever way it wrote memory (the start zeroes only what was written), on every
// profile.
#include "platform/adapter_8514.h"
#include "platform/interrupts.h"
#include "platform/machine.h"
#include "platform/memory.h"
#include "platform/ports.h"
#include "platform/vga/vga.h"
#include "platform/video_bios.h"

#include "mode_block_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

struct machine_image {
    std::vector<uint8_t> memory;
    pc::zeroed_bytes vram;
    std::vector<uint8_t> registers;
    pc::zeroed_bytes frame_8514;
    uint8_t mode_port = 0;

    bool operator==(const machine_image&) const = default;
};

template <typename T>
void append(std::vector<uint8_t>& out, const T& array) {
    out.insert(out.end(), array.begin(), array.end());
}

template <typename T>
void append_bytes(std::vector<uint8_t>& out, const T& value) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(&value);
    out.insert(out.end(), bytes, bytes + sizeof value);
}

machine_image image_now() {
    machine_image m;
    // Conventional memory and the ROMs, around the video window.
    // Read, not viewed: a view may be written through, so it counts as written.
    for (auto [start, end] : {std::pair{0u, 0xA0000u}, std::pair{0xC0000u, pc::memory_size}}) {
        size_t at = m.memory.size();
        m.memory.resize(at + (end - start));
        pc::read_block(start, m.memory.data() + at, end - start);
    }
    // Read as the card's own devices read it: taking card() would count all of video memory as
    // written, and the start would clear every page.
    const pc::vga::card_state& c = pc::vga::device_card();
    m.vram = c.vram;
    append(m.registers, c.seq);
    append(m.registers, c.gc);
    append(m.registers, c.crtc);
    append(m.registers, c.attr);
    append(m.registers, c.dac);
    append(m.registers, c.latch);
    append(m.registers, c.dac_colour);
    for (uint8_t b :
         {c.misc_output, c.seq_index, c.gc_index, c.crtc_index, c.attr_index,
          uint8_t(c.attr_data_next), c.dac_address, c.dac_component, c.dac_pel_mask, c.dac_state})
        m.registers.push_back(b);
    append_bytes(m.registers, c.read_base);
    append_bytes(m.registers, c.write_base);
    append_bytes(m.registers, c.timing);
    // The BIOS's memory of the mode: its call, layout and the registers it programmed.
    pc::video_bios::mode_memory bios = pc::video_bios::current_mode_memory();
    append_bytes(m.registers, bios.mode);
    append_bytes(m.registers, bios.registers);
    m.frame_8514 = pc::adapter_8514::frame();
    pc::adapter_8514::kept_state adapter = pc::adapter_8514::keep();
    m.registers.push_back(uint8_t(adapter.open));
    append(m.registers, adapter.palette);
    m.mode_port = pc::inp(0x3C4);
    return m;
}

void set_mode(uint16_t ax) {
    pc::regs r;
    r.ax = ax;
    pc::int86(0x10, r);
}

// What a picture's run leaves: graphics modes, pixels in video memory written byte by byte and
// in blocks (chain-4, planar, text), bytes in conventional memory written byte by byte, in
// blocks, through a view and through a near block, a DOS memory block, the 8514/A frame put
// back from outside the adapter, a port and a routine of its own; with `outside`, video memory
// written through the card record as well.
void run_something(bool outside = false) {
    set_mode(0x0013);
    for (uint32_t at = 0; at < 64000; at += 7)
        pc::poke8(pc::linear(0xA000, uint16_t(at)), uint8_t(at));
    std::vector<uint8_t> block(40000, 0xC3);
    set_mode(0x0012 | 0x80); // keeping memory
    pc::write_block(pc::linear(0xA000, 0x1234), block.data(), block.size());
    set_mode(0x0003 | 0x80);
    pc::write_block(pc::linear(0xB800, 0x0100), block.data(), 3000);
    if (outside) pc::vga::card().vram.back() = 0x11;

    pc::poke8(pc::linear(0x2000, 0x10), 0x5A);
    pc::write_block(pc::linear(0x5000, 0x0007), block.data(), 9000);
    pc::fill_block(pc::linear(0x9000, 0x0000), 0x66, 70000);
    std::memset(pc::memory_view(pc::linear(0x3300, 0x0003), 5000), 0x77, 5000);
    auto* near = static_cast<uint8_t*>(pc::near_alloc(3000));
    ASSERT_NE(near, nullptr);
    std::memset(near, 0x88, 3000);
    ASSERT_EQ(pc::arena_allocate(0x800).error, 0);

    pc::adapter_8514::kept_state adapter = pc::adapter_8514::keep();
    adapter.frame.assign(adapter.frame.size(), 0x99);
    pc::adapter_8514::put_back(adapter);
    pc::outp(0x3C4, 0x02);
    pc::claim_port(
        0x0300, [](uint16_t) { return uint8_t(0x42); }, nullptr);
    pc::set_vector(0x60, pc::install_routine([](pc::regs&) {}));
}

class MachineRestart : public ::testing::TestWithParam<const char*> {
  protected:
    void start(const char* profile = nullptr) {
        pc::machine_setup setup;
        setup.profile = pc::find_profile(profile ? profile : GetParam());
        setup.mode_block = block_;
        pc::machine_start(setup);
    }

    mode_fixture::mode_block block_ = mode_fixture::shipped_mode_block();
};

std::vector<const char*> profile_names() {
    std::vector<const char*> names;
    for (const pc::machine_profile& p : pc::machine_profiles())
        names.push_back(p.name);
    return names;
}

INSTANTIATE_TEST_SUITE_P(Profiles, MachineRestart, ::testing::ValuesIn(profile_names()),
                         [](const auto& info) { return std::string(info.param); });

TEST_P(MachineRestart, AStoppedMachineStartsAsAFreshOne) {
    start();
    machine_image fresh = image_now();
    run_something();
    ASSERT_FALSE(image_now() == fresh) << "the run changes the machine";
    pc::machine_stop();
    start();
    EXPECT_TRUE(image_now() == fresh);
    EXPECT_EQ(pc::inp(0x0300), 0xFF) << "the run's port is gone";
}

TEST_P(MachineRestart, AMachineStartedOverARunStartsAsAFreshOne) {
    start();
    machine_image fresh = image_now();
    run_something();
    start();
    EXPECT_TRUE(image_now() == fresh);
    // And again over a second run: the first start forgot nothing it must clear next time.
    run_something(true);
    start();
    EXPECT_TRUE(image_now() == fresh);
}

// Boards with other amounts of video memory in between (256 KB, 4 MB), each run on: the
// memory this board gets back is as clean as a first start's.
TEST_P(MachineRestart, AMachineStartedAfterOtherBoardsStartsAsAFreshOne) {
    start();
    machine_image fresh = image_now();
    run_something();
    for (const char* other : {"ega", "vesa", "cga"}) {
        start(other);
        run_something(true);
    }
    start();
    EXPECT_TRUE(image_now() == fresh);
}

// A graphics mode set clears video memory, however it was written since the last clear.
TEST_P(MachineRestart, AGraphicsModeSetClearsAllVideoMemory) {
    start();
    if (pc::current_profile().adapter != pc::adapter_kind::vga) GTEST_SKIP() << "no mode 13h";
    run_something();
    set_mode(0x0013);
    const pc::zeroed_bytes& vram = pc::vga::device_card().vram;
    EXPECT_EQ(std::count(vram.begin(), vram.end(), 0), ptrdiff_t(vram.size()));
}

} // namespace
