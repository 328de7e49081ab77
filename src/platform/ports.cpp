#include "platform/ports.h"

#include "platform/memory.h"

#include <array>
#include <memory>
#include <utility>
#include <vector>

namespace pc {

namespace {

// The claims made with std::function; the slot's function pointers are left empty for them.
struct port_functions {
    port_reader reader;
    port_writer writer;
};

struct port_slot {
    uint16_t port = 0;
    port_read_function read = nullptr;
    port_write_function write = nullptr;
    std::unique_ptr<port_functions> functions;
};

// The claimed ports, and every port's place in that list plus one, 0 for a port nobody claims:
// a machine start releases only the ports in the list, so the table is never cleared as a
// whole.
constinit std::vector<port_slot> slots;
std::array<uint32_t, 0x10000> slot_of{};

port_slot& slot_for(uint16_t port) {
    if (slot_of[port] == 0) {
        slots.emplace_back().port = port;
        slot_of[port] = uint32_t(slots.size());
    }
    return slots[slot_of[port] - 1];
}

} // namespace

void claim_port(uint16_t port, port_reader reader, port_writer writer) {
    port_slot& slot = slot_for(port);
    slot.read = nullptr;
    slot.write = nullptr;
    slot.functions =
        std::make_unique<port_functions>(port_functions{std::move(reader), std::move(writer)});
}

void claim_device_port(uint16_t port, port_read_function reader, port_write_function writer) {
    port_slot& slot = slot_for(port);
    slot.read = reader;
    slot.write = writer;
    slot.functions.reset();
}

void release_port(uint16_t port) {
    uint32_t place = slot_of[port];
    if (place == 0) return;
    slot_of[port] = 0;
    // The last slot takes the place of the released one.
    if (place < slots.size()) {
        slots[place - 1] = std::move(slots.back());
        slot_of[slots[place - 1].port] = place;
    }
    slots.pop_back();
}

void release_all_ports() {
    for (const port_slot& slot : slots)
        slot_of[slot.port] = 0;
    slots.clear();
}

namespace {

// The calls through std::function, apart from inp and outp: std::function takes the port and
// the value by reference, which would give inp and outp a stack frame of their own in the
// sanitizer builds.
[[gnu::noinline]] uint8_t read_through(const port_functions& functions, uint16_t port) {
    return functions.reader ? functions.reader(port) : uint8_t(0xFF);
}

[[gnu::noinline]] void write_through(const port_functions& functions, uint16_t port,
                                     uint8_t value) {
    if (functions.writer) functions.writer(port, value);
}

} // namespace

uint8_t inp(uint16_t port) {
    uint32_t place = slot_of[port];
    if (place == 0) return 0xFF;
    const port_slot& slot = slots[place - 1];
    if (slot.read) return slot.read(port);
    if (slot.functions) return read_through(*slot.functions, port);
    return 0xFF;
}

void outp(uint16_t port, uint8_t value) {
    display_touched();
    uint32_t place = slot_of[port];
    if (place == 0) return;
    const port_slot& slot = slots[place - 1];
    if (slot.write)
        slot.write(port, value);
    else if (slot.functions)
        write_through(*slot.functions, port, value);
}

uint16_t inpw(uint16_t port) {
    return uint16_t(inp(port) | inp(uint16_t(port + 1)) << 8);
}

// Low byte first; port FFFFh wraps to 0 for the high byte.
void outpw(uint16_t port, uint16_t value) {
    outp(port, uint8_t(value));
    outp(uint16_t(port + 1), uint8_t(value >> 8));
}

} // namespace pc
