// Register records, interrupt vectors and far calls of the stand-in PC.
//
// Every service of the machine (the BIOS, DOS, the mouse driver, the 8514/A interface) and every
// handler the program installs is a routine with a real far address: a stub in ROM (F000h) or in
// the routine segment of the program.  The interrupt vector table at 0000:0000 holds real
// addresses, so getting, setting and restoring vectors works as on the PC, and int86 enters
// whatever routine the vector points to.
#pragma once

#include <cstdint>
#include <functional>

namespace pc {

struct far_ptr {
    uint16_t segment = 0;
    uint16_t offset = 0;
    bool is_null() const { return segment == 0 && offset == 0; }
    friend bool operator==(far_ptr, far_ptr) = default;
};

constexpr uint16_t flag_carry = 0x0001;
constexpr uint16_t flag_zero = 0x0040;
constexpr uint16_t flag_interrupt = 0x0200;

// The 8086 register file as a service sees it.
struct regs {
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
    uint16_t si = 0, di = 0, bp = 0;
    uint16_t ds = 0, es = 0;
    uint16_t flags = 0;

    uint8_t al() const { return uint8_t(ax); }
    uint8_t ah() const { return uint8_t(ax >> 8); }
    uint8_t bl() const { return uint8_t(bx); }
    uint8_t bh() const { return uint8_t(bx >> 8); }
    uint8_t cl() const { return uint8_t(cx); }
    uint8_t ch() const { return uint8_t(cx >> 8); }
    uint8_t dl() const { return uint8_t(dx); }
    uint8_t dh() const { return uint8_t(dx >> 8); }
    void set_al(uint8_t v) { ax = uint16_t((ax & 0xFF00) | v); }
    void set_ah(uint8_t v) { ax = uint16_t((ax & 0x00FF) | v << 8); }
    void set_bl(uint8_t v) { bx = uint16_t((bx & 0xFF00) | v); }
    void set_bh(uint8_t v) { bx = uint16_t((bx & 0x00FF) | v << 8); }
    void set_cl(uint8_t v) { cx = uint16_t((cx & 0xFF00) | v); }
    void set_ch(uint8_t v) { cx = uint16_t((cx & 0x00FF) | v << 8); }
    void set_dl(uint8_t v) { dx = uint16_t((dx & 0xFF00) | v); }
    void set_dh(uint8_t v) { dx = uint16_t((dx & 0x00FF) | v << 8); }
    bool carry() const { return flags & flag_carry; }
    void set_carry(bool on) { flags = uint16_t(on ? flags | flag_carry : flags & ~flag_carry); }
};

using routine = std::function<void(regs&)>;

// Places a routine at a fresh far address and returns the address.  `ram` routines (the
// program's own handlers) live in the program's code segment, the others in the ROM at F000h.
far_ptr install_routine(routine body, bool ram = false);
// Enters the routine at `target` (a far call, or the body of an interrupt).  An address where no
// routine lives is a machine fault: the program jumped into nowhere.
void call_far(far_ptr target, regs& r);
bool routine_at(far_ptr target);

// The interrupt vector table: real bytes at 0000:0000.
far_ptr get_vector(uint8_t number);
void set_vector(uint8_t number, far_ptr target);
// INT n: enters the routine that vector n points to.
void int86(uint8_t number, regs& r);

// CLI / STI.  Asynchronous events (the mouse driver's handler call) wait while interrupts are off.
void disable_interrupts();
void enable_interrupts();
bool interrupts_enabled();

// Thrown when the program ends its process (int 21h AH=4Ch) or the machine stops; the host
// runner catches it and exits with the status.
struct process_exit {
    int status;
};

// Thrown for a fault no PC would survive (a call into an address without code).
struct machine_fault {
    const char* what;
};

// Forgets every routine and zeroes nothing else; the machine's start-up installs its services.
void reset_routines();

} // namespace pc
