#include "host/headless.h"

#include "host/pointer_input.h"
#include "host/program.h"
#include "host/screenshot.h"
#include "platform/interrupts.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"

#include <cstdio>

namespace host {

namespace {

void note(const headless_run& run, const std::string& text) {
    std::fprintf(stderr, "%s%s\n", run.note_prefix.c_str(), text.c_str());
}

bool write_noted(const headless_run& run, const std::string& path) {
    std::string error;
    if (write_screenshot(path, error)) return true;
    note(run, error);
    return false;
}

void shoot(const headless_run& run, const std::string& path) {
    if (!write_noted(run, path)) throw pc::process_exit{status_host_failure};
}

void take_screenshot(headless_run& run) {
    run.screenshot_written = true;
    shoot(run, run.screenshot);
}

void perform(headless_run& run, const script_step& step) {
    switch (step.kind) {
    case step_kind::key:
        // A full buffer loses the key, as the PC does (it beeps).
        pc::keyboard::push(step.key.ascii, step.key.scan);
        return;
    case step_kind::ctrl_break: pc::keyboard::press_break(); return;
    case step_kind::click:
        press_at(step.x, step.y, step.buttons);
        run.button_held = true;
        return;
    case step_kind::wait: pc::clock_advance(uint64_t(step.milliseconds) * 1000); return;
    case step_kind::shot: shoot(run, step.file); return;
    }
}

// The end of a run that will not go on by itself: `what` the program did.
[[noreturn]] void end_at_time_cap(headless_run& run, const std::string& what) {
    note(run, "the program has " + what + "; the run ends");
    if (!run.screenshot.empty()) take_screenshot(run);
    throw pc::process_exit{status_time_cap};
}

// A turn of a loop that waits for time with no step to take: one BIOS tick passes, until the
// program has waited so long that it will not go on by itself.
void pass_tick(headless_run& run) {
    if (pc::clock_microseconds() - run.last_step_at >= headless_time_cap_microseconds)
        end_at_time_cap(run, "waited for time for " +
                                 std::to_string(headless_time_cap_microseconds / 60'000'000) +
                                 " minutes of virtual time without taking a key");
    pc::clock_advance(pc::microseconds_per_tick);
}

// One turn of a loop: the release of a click, the next step, or what the program's wait does
// with no step to take.
void take_turn(headless_run& run, pc::wait_kind kind) {
    // The release of a click takes a turn of its own, so the program sees the button up before
    // the next step.
    if (run.button_held) {
        pc::mouse::set_buttons(0);
        run.button_held = false;
        return;
    }
    if (run.next < run.steps.size()) {
        const script_step& step = run.steps[run.next];
        // A loop that waits for time sees the next key only once it has taken the last one.
        if (kind == pc::wait_kind::timed && step.kind == step_kind::key &&
            pc::keyboard::key_waiting()) {
            pass_tick(run);
            return;
        }
        ++run.next;
        run.poll_turns = 0;
        perform(run, step);
        run.last_step_at = pc::clock_microseconds();
        return;
    }
    if (kind == pc::wait_kind::input) {
        if (!run.screenshot.empty())
            take_screenshot(run);
        else
            note(run, "the program waits for a key and --keys has none left; the run ends");
        throw pc::process_exit{0};
    }
    pass_tick(run);
}

} // namespace

void headless_idle(headless_run& run, pc::wait_kind kind) {
    run.polls = run.poll_turns = 0;
    take_turn(run, kind);
}

void headless_poll(headless_run& run) {
    if (++run.polls < headless_polls_per_turn) return;
    run.polls = 0;
    if (++run.poll_turns > headless_poll_turn_cap)
        end_at_time_cap(run, "polled the keyboard " +
                                 std::to_string(headless_poll_turn_cap * headless_polls_per_turn) +
                                 " times without waiting or taking a key");
    take_turn(run, pc::wait_kind::timed);
}

bool headless_finish(headless_run& run) {
    if (run.screenshot.empty() || run.screenshot_written) return true;
    run.screenshot_written = true;
    return write_noted(run, run.screenshot);
}

} // namespace host
