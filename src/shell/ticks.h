// The BIOS time-of-day tick count (int 1Ah AH=00h), about 18.2 ticks a second, as the viewer's
// waits read it: the GIF delays, the palette rotation's time limit and the slide show's delays.
#pragma once

#include <cstdint>

// Ticks a second, as the delays count them (hundredths of a second times 18 / 100).
constexpr uint16_t ticks_per_second = 18;

// The tick count now: ticks since midnight.
uint32_t ticks_now();

// Ticks from `start` (an earlier ticks_now) to now; the count going back to 0 at midnight is
// taken as the day going on.
uint32_t ticks_since(uint32_t start);
