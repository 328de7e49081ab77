// The port bus: claims of both kinds, replacement, release of one port among others, and the
// floating bus of the ports nobody claims.
#include "platform/ports.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// A global, so the device functions below can use it without capturing anything; SetUp zeroes it,
// because its value would otherwise carry over from test to test.
uint8_t device_latch = 0;

class PortBus : public ::testing::Test {
  protected:
    void SetUp() override {
        pc::release_all_ports();
        device_latch = 0;
    }
    void TearDown() override { pc::release_all_ports(); }
};

// A port that answers its own number's low byte plus `tag`.
void claim_answering(uint16_t port, uint8_t tag) {
    pc::claim_port(
        port, [tag](uint16_t p) { return uint8_t(p + tag); }, nullptr);
}

TEST_F(PortBus, UnclaimedPortsFloatAndLoseWrites) {
    // The two ends of the port range and a port in between, none of them claimed.
    for (uint16_t port : {0x0000, 0x03C4, 0xFFFF}) {
        pc::outp(port, 0x12);
        EXPECT_EQ(pc::inp(port), 0xFF) << port;
    }
    EXPECT_EQ(pc::inpw(0x03D4), 0xFFFF);
}

TEST_F(PortBus, DevicePortsReadAndWriteThroughTheirFunctions) {
    pc::claim_device_port(
        0x0300, [](uint16_t) { return device_latch; },
        [](uint16_t, uint8_t value) { device_latch = value; });
    pc::claim_device_port(0x0301, nullptr, [](uint16_t, uint8_t value) { device_latch ^= value; });
    pc::outp(0x0300, 0x5A);
    EXPECT_EQ(pc::inp(0x0300), 0x5A);
    pc::outp(0x0301, 0x0F);
    // 5Ah ^ 0Fh = 55h: the second port changes the first one's latch.
    EXPECT_EQ(device_latch, 0x55);
    EXPECT_EQ(pc::inp(0x0301), 0xFF) << "no reader: the bus floats";
    pc::outpw(0x0300, 0x0F33); // 33h to 300h, then 0Fh to 301h
    // 33h ^ 0Fh = 3Ch holds only if the low byte goes out first; the other order would leave 33h.
    EXPECT_EQ(device_latch, 0x3C);
}

TEST_F(PortBus, ALaterClaimOfEitherKindReplacesTheEarlier) {
    claim_answering(0x0300, 1);
    pc::claim_device_port(
        0x0300, [](uint16_t) { return uint8_t(0x77); }, nullptr);
    EXPECT_EQ(pc::inp(0x0300), 0x77);
    claim_answering(0x0300, 2);
    // The answer is 300h + 2 cut to its low byte.
    EXPECT_EQ(pc::inp(0x0300), 0x02);
}

TEST_F(PortBus, ReleasingOnePortLeavesTheOthersClaimed) {
    const std::vector<uint16_t> ports{0x01CE, 0x03C0, 0x03D5, 0x46E8, 0xFFFF};
    // Each port is released in turn, so the lowest, the inner and the highest claims are covered;
    // the claims are made anew each round.
    for (size_t gone = 0; gone < ports.size(); ++gone) {
        pc::release_all_ports();
        for (uint16_t port : ports)
            claim_answering(port, 0x10);
        pc::release_port(ports[gone]);
        pc::release_port(0x0123); // never claimed
        for (uint16_t port : ports) {
            // The sum is cut to a byte: port FFFFh answers 0Fh.
            uint8_t want = port == ports[gone] ? 0xFF : uint8_t(port + 0x10);
            EXPECT_EQ(pc::inp(port), want) << "released " << ports[gone] << ", read " << port;
        }
        claim_answering(ports[gone], 0x20); // claimed again after the release
        EXPECT_EQ(pc::inp(ports[gone]), uint8_t(ports[gone] + 0x20));
    }
}

TEST_F(PortBus, ReleasingAllPortsFloatsEveryClaimedPort) {
    claim_answering(0x03C4, 0);
    // The reader answers 0, so FFh after the release can only come from the floating bus.
    pc::claim_device_port(
        0x03C5, [](uint16_t) { return uint8_t(0); }, nullptr);
    pc::release_all_ports();
    EXPECT_EQ(pc::inp(0x03C4), 0xFF);
    EXPECT_EQ(pc::inp(0x03C5), 0xFF);
}

} // namespace
