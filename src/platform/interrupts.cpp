#include "platform/interrupts.h"

#include "platform/memory.h"

#include <map>
#include <memory>

namespace pc {

namespace {

constexpr uint16_t rom_routine_segment = 0xF000;
constexpr uint16_t ram_routine_segment = 0x0070; // inside the resident part of DOS
constexpr uint8_t iret_opcode = 0xCF;

struct routine_table {
    // Shared, so that a call holds its routine without copying it: the routine may replace
    // itself, or the table be cleared, while it runs.
    std::map<uint32_t, std::shared_ptr<const routine>> bodies;
    uint16_t next_rom = 0x1000;
    uint16_t next_ram = 0x0100;
    bool interrupts_on = true;
};

routine_table& table() {
    static routine_table t;
    return t;
}

} // namespace

far_ptr install_routine(routine body, bool ram) {
    routine_table& t = table();
    far_ptr at =
        ram ? far_ptr{ram_routine_segment, t.next_ram} : far_ptr{rom_routine_segment, t.next_rom};
    (ram ? t.next_ram : t.next_rom) += 4;
    t.bodies[linear(at.segment, at.offset)] = std::make_shared<const routine>(std::move(body));
    // A stub that would return at once, so that a dump of memory shows a routine there.
    if (uint8_t* stub = memory_view(linear(at.segment, at.offset), 1)) *stub = iret_opcode;
    return at;
}

bool routine_at(far_ptr target) {
    return table().bodies.count(linear(target.segment, target.offset)) != 0;
}

void call_far(far_ptr target, regs& r) {
    auto found = table().bodies.find(linear(target.segment, target.offset));
    if (found == table().bodies.end()) throw machine_fault{"call to an address without code"};
    std::shared_ptr<const routine> body = found->second;
    (*body)(r);
}

far_ptr get_vector(uint8_t number) {
    return {peek16(uint32_t(number) * 4 + 2), peek16(uint32_t(number) * 4)};
}

void set_vector(uint8_t number, far_ptr target) {
    poke16(uint32_t(number) * 4, target.offset);
    poke16(uint32_t(number) * 4 + 2, target.segment);
}

void int86(uint8_t number, regs& r) {
    call_far(get_vector(number), r);
}

void disable_interrupts() {
    table().interrupts_on = false;
}
void enable_interrupts() {
    table().interrupts_on = true;
}
bool interrupts_enabled() {
    return table().interrupts_on;
}

void reset_routines() {
    routine_table& t = table();
    t.bodies.clear();
    t.next_rom = 0x1000;
    t.next_ram = 0x0100;
    t.interrupts_on = true;
}

} // namespace pc
