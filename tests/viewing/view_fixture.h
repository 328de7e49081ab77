// The viewing commands on a picture shown as the viewer shows it (start-up, then the
// picture-showing entry), driven by a script of keys and clicks that the idle service hands
// over one at a time, each time the program waits for input, as a user types them.
#pragma once

#include "../readers/gif_view_fixture.h"

#include "input/clicks.h"
#include "input/mouse.h"
#include "platform/clock.h"
#include "platform/mouse.h"
#include "platform/vga/vga.h"
#include "run/reset_program.h"
#include "shell/keys.h"
#include "shell/menu_flags.h"
#include "viewing/view_commands.h"
#include "writers/writers.h"

#include <functional>
#include <variant>

namespace view_test {

using test_support::rgb_image;
namespace fs = std::filesystem;

// One step of a script.
struct key_step {
    uint8_t ascii;
    uint8_t scan;
};
struct click_step {
    uint16_t x, y;
    uint8_t buttons; // 1 left, 2 right
};
struct move_step {
    uint16_t x, y;
};
// Runs when the program next waits for input, before the step after it.
using check_step = std::function<void()>;
using step = std::variant<key_step, click_step, move_step, check_step>;

inline step key(char c) {
    return key_step{uint8_t(c), 0};
}
inline step extended(uint8_t scan) {
    return key_step{0, scan};
}
inline const step enter = key_step{13, 0x1C};
inline const step esc = key_step{27, 0x01};

// The script ran out while the program waited for more.
struct script_done {};

// Hands the steps of a script to the program one at a time as it waits, as a user types them.
class script_player {
  public:
    // Runs `body` with the script delivering its steps: the result, or nothing when the script
    // ran out first.
    std::optional<int16_t> run(std::vector<step> script, const std::function<int16_t()>& body) {
        steps = std::move(script);
        next = 0;
        held = false;
        timed_waits = 0;
        pc::set_idle_handler([this](pc::wait_kind kind) { idle(kind); });
        std::optional<int16_t> result;
        try {
            result = body();
        } catch (const script_done&) {
        }
        pc::set_idle_handler({});
        EXPECT_EQ(next, steps.size()) << "steps left over";
        return result;
    }

    int timed_waits = 0; // waits for time during the last run

  private:
    void idle(pc::wait_kind kind) {
        pc::clock_advance(pc::microseconds_per_tick);
        // A loop that waits for time (the palette rotation, a message's second) gets the next
        // key once it has taken the last one.
        if (kind != pc::wait_kind::input) {
            ++timed_waits;
            if (pc::keyboard::key_waiting() || held || next == steps.size() ||
                !std::holds_alternative<key_step>(steps[next]))
                return;
        }
        if (held) {
            pc::mouse::set_buttons(0);
            held = false;
            return;
        }
        for (;;) {
            if (next == steps.size()) throw script_done{};
            step s = steps[next++];
            if (auto* c = std::get_if<check_step>(&s)) {
                (*c)();
                continue;
            }
            if (auto* k = std::get_if<key_step>(&s)) {
                pc::keyboard::push(k->ascii, k->scan);
            } else if (auto* m = std::get_if<move_step>(&s)) {
                pc::mouse::move_to(m->x, m->y);
                continue; // a move is no input: the next step follows at once
            } else if (auto* c = std::get_if<click_step>(&s)) {
                pc::mouse::move_to(c->x, c->y);
                pc::mouse::set_buttons(c->buttons);
                held = true;
            }
            return;
        }
    }

    std::vector<step> steps;
    size_t next = 0;
    bool held = false;
};

// The mouse as start-up sets it up.
inline void start_mouse() {
    mouse_reset();
    mouse_install();
    if (display.mouse_present)
        mouse.save_under = static_cast<uint8_t*>(pc::near_alloc(save_under_size));
}

class ViewTest : public gif_view::GifViewTest {
  protected:
    void SetUp() override {
        GifViewTest::SetUp();
        reset_program();
        reset_all();
    }

    // A fresh machine and program for the next case of a table.
    void restart(const char* profile = "shipped") {
        start_machine(profile);
        reset_program();
        reset_all();
    }
    void TearDown() override {
        pc::set_idle_handler({});
        GifViewTest::TearDown();
    }

    std::optional<int16_t> scripted(std::vector<step> script,
                                    const std::function<int16_t()>& body) {
        std::optional<int16_t> result = player.run(std::move(script), body);
        timed_waits = player.timed_waits;
        return result;
    }

    // view_commands on the shown picture with the script.
    std::optional<int16_t> commands(std::vector<step> script, const char* path = nullptr) {
        return scripted(std::move(script), [path] {
            return view_commands(path ? path : entry.current_path, int16_t(picture_info.width));
        });
    }

    // The keys of a text.
    static std::vector<step> typed(const std::string& text) {
        std::vector<step> keys;
        for (char c : text)
            keys.push_back(key(c));
        return keys;
    }

    static pc::vga::screen_image screen() { return pc::vga::scan_out(); }

    // The DAC entry as 6-bit red, green, blue.
    static std::array<uint8_t, 3> dac(int entry) {
        const auto& d = pc::vga::card().dac;
        return {d[size_t(entry) * 3], d[size_t(entry) * 3 + 1], d[size_t(entry) * 3 + 2]};
    }

    int timed_waits = 0;

  private:
    script_player player;
};

} // namespace view_test
