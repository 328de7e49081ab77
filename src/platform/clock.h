// The stand-in PC's time: the BIOS tick count (int 1Ah, 0040h:006Ch) at 18.2 Hz, the clock the
// retrace bit of 3DAh follows, and the idle service that every waiting loop of the program
// calls once per turn.
//
// The time of day starts at 08:00:00 on Monday 1 June 1992 under virtual time, so that runs are
// repeatable; under real time it starts at the host's local time and date.  The tick count runs
// at 1193180 / 65536 Hz from there, wraps after 1800B0h ticks (midnight) and then sets the
// midnight flag at 0040h:0070h, which int 1Ah AH=00h hands over and clears.
#pragma once

#include <cstdint>
#include <functional>

namespace pc {

enum class time_source { real, virtual_time };

// What the program waits for: a key (its input loops, DOS wait-for-key) or time (tick loops,
// retrace waits), during which it also polls the keyboard.
enum class wait_kind { input, timed };

constexpr uint32_t pit_hz = 1193180;              // the timer's input clock; one tick every 65536
constexpr uint32_t ticks_per_day = 0x1800B0;      // what the BIOS counts from midnight to midnight
constexpr uint64_t microseconds_per_tick = 54926; // 54925.4, rounded up to a whole tick

// Starts the clock and installs int 1Ah: AH=00h read the tick count (CX:DX, AL the midnight
// flag, cleared by the read), 01h set it, 02h the real-time clock's time (CH hours, CL minutes,
// DH seconds in BCD), 04h its date (CH century, CL year, DH month, DL day in BCD).
void clock_reset(time_source source);
time_source clock_source();
// Microseconds since the machine started: under virtual time only what was advanced, under
// real time the host's steady clock.
uint64_t clock_microseconds();
// Lets virtual time pass (no effect on real time).
void clock_advance(uint64_t microseconds);
// BIOS ticks since midnight, as int 1Ah AH=00h reports them; also keeps 0040h:006Ch current.
uint32_t bios_ticks();

// The host's side of waiting: the window pumps events and sleeps, the headless runner delivers
// the next scripted key and lets virtual time pass.  An empty handler removes it; without one,
// idle lets one tick pass (virtual time) or sleeps a millisecond (real time), so that loops
// progress.
using idle_handler = std::function<void(wait_kind)>;
void set_idle_handler(idle_handler handler);
void idle(wait_kind kind);

// A poll of the keyboard (int 16h AH=01h, DOS 0Bh) is no wait: it never delivers a scripted key
// and lets no virtual time pass.  The window still takes the host's events there now and then,
// so that keys typed during a long decode reach the program and the screen is redrawn.
using poll_handler = std::function<void()>;
void set_poll_handler(poll_handler handler);
void poll();

// Asynchronous events that arrived while interrupts were disabled (the mouse driver's handler
// call) wait here.  idle delivers them, before and after the host's handler, once interrupts
// are enabled again; the host may also deliver them itself after it fed events in.
using deferred_event = std::function<void()>;
void defer_event(deferred_event event);
void deliver_deferred_events();

} // namespace pc
