// Port I/O of the stand-in PC.  Devices claim the ports they decode; a read of a port nobody
// decodes gives FFh (a floating bus), a write to it is lost.
#pragma once

#include <cstdint>
#include <functional>

namespace pc {

using port_reader = std::function<uint8_t(uint16_t port)>;
using port_writer = std::function<void(uint16_t port, uint8_t value)>;

// The handlers of a device's own register ports, plain functions: the bus reaches them without
// going through a std::function.
using port_read_function = uint8_t (*)(uint16_t port);
using port_write_function = void (*)(uint16_t port, uint8_t value);

// Claims one port for a device; a later claim of the same port replaces the earlier one.  A
// missing reader or writer leaves that direction off the bus.
void claim_port(uint16_t port, port_reader reader, port_writer writer);
void claim_device_port(uint16_t port, port_read_function reader, port_write_function writer);
void release_port(uint16_t port);
void release_all_ports();

uint8_t inp(uint16_t port);
void outp(uint16_t port, uint8_t value);
// Word I/O as the 16-bit bus does it: the low byte at the port, the high byte at port + 1.
uint16_t inpw(uint16_t port);
void outpw(uint16_t port, uint16_t value);

} // namespace pc
