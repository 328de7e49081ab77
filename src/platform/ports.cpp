/*
 * Routes port reads and writes to device callbacks held in one table keyed by port number. A port
 * without an entry, or with an empty callback, reads FFh and drops writes.
 */
#include "platform/ports.h"

#include "platform/memory.h"

#include <unordered_map>

namespace pc {

namespace {

struct port_claim {
    port_reader reader;
    port_writer writer;
};

// Built on first use, so a claim made during static initialisation still finds a constructed
// table.
std::unordered_map<uint16_t, port_claim>& claims() {
    static std::unordered_map<uint16_t, port_claim> table;
    return table;
}

} // namespace

void claim_port(uint16_t port, port_reader reader, port_writer writer) {
    claims()[port] = {std::move(reader), std::move(writer)};
}

void release_port(uint16_t port) {
    claims().erase(port);
}

void release_all_ports() {
    claims().clear();
}

uint8_t inp(uint16_t port) {
    auto found = claims().find(port);
    if (found == claims().end() || !found->second.reader) return 0xFF;
    return found->second.reader(port);
}

void outp(uint16_t port, uint8_t value) {
    // Runs before the lookup, so writes to unclaimed ports count too.
    display_touched();
    auto found = claims().find(port);
    if (found != claims().end() && found->second.writer) found->second.writer(port, value);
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
