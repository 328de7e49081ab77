// The stand-in PC's time: the BIOS tick count (int 1Ah, 0040h:006Ch) at 18.2 Hz, the clock the
// retrace bit of 3DAh follows, and the idle service that every waiting loop of the program
// calls once per turn.
#pragma once

#include <cstdint>
#include <functional>

namespace pc {

enum class time_source { real, virtual_time };

// What the program waits for: a key (its input loops, DOS wait-for-key) or time (tick loops,
// retrace waits), during which it also polls the keyboard.
enum class wait_kind { input, timed };

void clock_reset(time_source source);
time_source clock_source();
// Microseconds since the machine started.
uint64_t clock_microseconds();
// Lets virtual time pass (no effect on real time).
void clock_advance(uint64_t microseconds);
// BIOS ticks since midnight, as int 1Ah AH=00h reports them; also keeps 0040h:006Ch current.
uint32_t bios_ticks();

// The host's side of waiting: the window pumps events and sleeps, the headless runner delivers
// the next scripted key and lets virtual time pass.
using idle_handler = std::function<void(wait_kind)>;
void set_idle_handler(idle_handler handler);
void idle(wait_kind kind);

} // namespace pc
