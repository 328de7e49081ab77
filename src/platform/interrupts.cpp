#include "platform/interrupts.h"

#include "platform/memory.h"

#include <memory>
#include <vector>

namespace pc {

namespace {

constexpr uint16_t rom_routine_segment = 0xF000;
constexpr uint16_t ram_routine_segment = 0x0070; // inside the resident part of DOS
constexpr uint8_t iret_opcode = 0xCF;

// The routines of one segment, at offsets first, first + 4, ... in the order they were placed
// (an offset past FFFFh wraps).
struct routine_area {
    uint16_t segment;
    uint16_t first;
    uint16_t next;
    std::vector<std::unique_ptr<routine>> slots;

    // The routine at linear address `address`, or nullptr.
    routine* at(uint32_t address) const {
        uint32_t offset = address - linear(segment, 0);
        if (offset > 0xFFFF) return nullptr;
        auto step = uint16_t(offset - first);
        if (step % 4 != 0 || step / 4u >= slots.size()) return nullptr;
        return slots[step / 4u].get();
    }
};

struct routine_table {
    routine_area rom{rom_routine_segment, 0x1000, 0x1000, {}};
    routine_area ram{ram_routine_segment, 0x0100, 0x0100, {}};
    bool interrupts_on = true;
    // A call runs its routine where the table holds it.  Routines replaced or cleared away
    // while calls run (a routine may end the machine, or an address be given out again) wait
    // here, where they are, until the outermost call returns.
    int calls_running = 0;
    std::vector<std::unique_ptr<routine>> retired;

    routine* at(uint32_t address) const {
        if (routine* body = rom.at(address)) return body;
        return ram.at(address);
    }
};

routine_table& table() {
    static routine_table t;
    return t;
}

} // namespace

far_ptr install_routine(routine body, bool ram) {
    routine_table& t = table();
    routine_area& area = ram ? t.ram : t.rom;
    far_ptr at{area.segment, area.next};
    area.next = uint16_t(area.next + 4);
    size_t index = uint16_t(at.offset - area.first) / 4u;
    if (index >= area.slots.size()) area.slots.resize(index + 1);
    std::unique_ptr<routine>& slot = area.slots[index];
    if (t.calls_running > 0 && slot) t.retired.push_back(std::move(slot));
    slot = std::make_unique<routine>(std::move(body));
    // A stub that would return at once, so that a dump of memory shows a routine there.
    if (uint8_t* stub = memory_view(linear(at.segment, at.offset), 1)) *stub = iret_opcode;
    return at;
}

bool routine_at(far_ptr target) {
    return table().at(linear(target.segment, target.offset)) != nullptr;
}

void call_far(far_ptr target, regs& r) {
    routine_table& t = table();
    routine* body = t.at(linear(target.segment, target.offset));
    if (!body) throw machine_fault{"call to an address without code"};
    struct running {
        routine_table& t;
        explicit running(routine_table& table) : t(table) { ++t.calls_running; }
        ~running() {
            if (--t.calls_running == 0) t.retired.clear();
        }
    } call(t);
    (*body)(r);
}

far_ptr get_vector(uint8_t number) {
    // The offset word comes first: vector 21h has its offset at 84h and its segment at 86h.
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
    for (routine_area* area : {&t.rom, &t.ram}) {
        if (t.calls_running > 0)
            for (std::unique_ptr<routine>& body : area->slots)
                if (body) t.retired.push_back(std::move(body));
        area->slots.clear();
        area->next = area->first;
    }
    t.interrupts_on = true;
}

} // namespace pc
