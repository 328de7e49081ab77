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

// Every port's slot number, 0 for a port nobody claims: a machine start releases only the
// ports in `slots`, so the table is never cleared as a whole.
std::array<uint32_t, 0x10000> slot_of{};
// Slot 0 stands for the unclaimed ports: no reader, no writer.
std::vector<port_slot>& slots() {
    static std::vector<port_slot> table(1);
    return table;
}

port_slot& slot_for(uint16_t port) {
    std::vector<port_slot>& table = slots();
    if (slot_of[port] == 0) {
        slot_of[port] = uint32_t(table.size());
        table.emplace_back().port = port;
    }
    return table[slot_of[port]];
}

} // namespace

void claim_port(uint16_t port, port_reader reader, port_writer writer) {
    port_slot& slot = slot_for(port);
    slot.read = nullptr;
    slot.write = nullptr;
    slot.functions.reset(new port_functions{std::move(reader), std::move(writer)});
}

void claim_device_port(uint16_t port, port_read_function reader, port_write_function writer) {
    port_slot& slot = slot_for(port);
    slot.read = reader;
    slot.write = writer;
    slot.functions.reset();
}

void release_port(uint16_t port) {
    uint32_t gone = slot_of[port];
    if (gone == 0) return;
    std::vector<port_slot>& table = slots();
    slot_of[port] = 0;
    // The last slot takes the place of the released one.
    if (size_t(gone) + 1 < table.size()) {
        table[gone] = std::move(table.back());
        slot_of[table[gone].port] = gone;
    }
    table.pop_back();
}

void release_all_ports() {
    std::vector<port_slot>& table = slots();
    for (size_t i = 1; i < table.size(); ++i)
        slot_of[table[i].port] = 0;
    table.resize(1);
}

uint8_t inp(uint16_t port) {
    const port_slot& slot = slots()[slot_of[port]];
    if (slot.read) return slot.read(port);
    if (slot.functions && slot.functions->reader) return slot.functions->reader(port);
    return 0xFF;
}

void outp(uint16_t port, uint8_t value) {
    display_touched();
    const port_slot& slot = slots()[slot_of[port]];
    if (slot.write)
        slot.write(port, value);
    else if (slot.functions && slot.functions->writer)
        slot.functions->writer(port, value);
}

uint16_t inpw(uint16_t port) {
    return uint16_t(inp(port) | inp(uint16_t(port + 1)) << 8);
}

void outpw(uint16_t port, uint16_t value) {
    outp(port, uint8_t(value));
    outp(uint16_t(port + 1), uint8_t(value >> 8));
}

} // namespace pc
