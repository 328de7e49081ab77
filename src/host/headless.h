// The headless runner: no window, virtual time, keys from the script.  The script moves on when
// the program waits (the idle service), one step at each wait, and in a loop that only polls
// the keyboard without ever waiting, once every `headless_polls_per_turn` polls:
// - a key goes into the BIOS buffer; a loop that waits for time gets the next key only once it
//   has taken the last one (until then its waits let ticks pass);
// - a click moves the mouse and presses the button, and the next wait only releases it;
// - wait:MS lets MS milliseconds of virtual time pass; shot:FILE writes the screen.
// With no step left, a wait for input ends the run and a wait for time (or a turn of polls) lets
// one tick pass.
#pragma once

#include "host/key_script.h"
#include "platform/clock.h"

#include <cstdint>
#include <string>
#include <vector>

namespace host {

// How much virtual time a program may spend waiting for time without taking a step of the
// script (because the script is done, or because the program leaves its last key unread).
constexpr uint64_t headless_time_cap_microseconds = 10ull * 60 * 1000 * 1000;

// A loop that only polls the keyboard and never waits (a slide show without pauses) takes a
// turn of the script after this many polls in a row.  A picture polls once a row while it
// decodes, so this is many more than the rows of the tallest screen: a key meant for after a
// picture is not typed while it is drawn.
constexpr uint32_t headless_polls_per_turn = 16384;
// How many such turns a program may poll through without taking a step of the script before
// the run ends (with the same status as the time cap): such a loop never ends by itself.
constexpr uint32_t headless_poll_turn_cap = 32;

struct headless_run {
    std::vector<script_step> steps;
    size_t next = 0;
    std::string screenshot; // --screenshot; empty: none
    bool screenshot_written = false;
    bool button_held = false;  // a click's button, released at the next wait
    uint64_t last_step_at = 0; // virtual microseconds after the last step taken
    uint32_t polls = 0;        // polls of the keyboard since the last wait or turn
    uint32_t poll_turns = 0;   // turns of polls since the last wait or step
    std::string note_prefix;   // "zelk: " before the notes on standard error
};

// One turn of a waiting loop.  Ends the run by throwing pc::process_exit: with status 0 when
// the program waits for input and the script is done (after writing the --screenshot), with
// `status_time_cap` when it has waited for time (or polled) too long, with `status_host_failure`
// when a screenshot cannot be written.
void headless_idle(headless_run& run, pc::wait_kind kind);

// A poll of the keyboard: after `headless_polls_per_turn` polls without a wait it takes a turn
// as a loop that waits for time does, so that a loop which only polls still gets the script's
// next step; it ends the run (status_time_cap) after `headless_poll_turn_cap` turns with no
// step taken.
void headless_poll(headless_run& run);

// The end of the run: writes the --screenshot when no wait has written it; false when it
// cannot be written.
bool headless_finish(headless_run& run);

} // namespace host
