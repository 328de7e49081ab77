#include "platform/clock.h"

#include "platform/interrupts.h"
#include "platform/memory.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <thread>
#include <vector>

namespace pc {

namespace {

constexpr uint32_t bda_tick_count = linear(0x40, 0x6C);
constexpr uint32_t bda_midnight_flag = linear(0x40, 0x70);

// The virtual machine's first morning: 08:00:00 on Monday 1 June 1992.
constexpr uint32_t virtual_start_seconds = 8 * 3600;
constexpr std::chrono::year_month_day virtual_start_date{std::chrono::year{1992}, std::chrono::June,
                                                         std::chrono::day{1}};

struct clock_state {
    time_source source = time_source::virtual_time;
    uint64_t virtual_us = 0;
    std::chrono::steady_clock::time_point real_start;
    // The tick count is tick_base at elapsed tick base_elapsed; days counts the midnights since.
    uint32_t tick_base = 0;
    uint64_t base_elapsed = 0;
    uint64_t days_since_base = 0;
    uint32_t days_passed = 0; // midnights since the start, for the date
    std::chrono::sys_days start_date;
    idle_handler handler;
    poll_handler poller;
    std::vector<deferred_event> deferred;
};

clock_state& state() {
    static clock_state s;
    return s;
}

// Ticks of the 18.2 Hz timer in `us` microseconds (exact: the fraction of the second part
// never carries into a whole tick of its own).
uint64_t ticks_in(uint64_t us) {
    uint64_t seconds = us / 1000000, rest = us % 1000000;
    return (seconds * pit_hz + rest * pit_hz / 1000000) / 65536;
}

uint32_t ticks_at_second(uint32_t second_of_day) {
    return uint32_t(uint64_t(second_of_day) * pit_hz / 65536);
}

uint8_t bcd(unsigned value) {
    return uint8_t((value / 10 % 10) << 4 | value % 10);
}

// Int 1Ah AH=00h: read the tick count into CX:DX, AL = midnight flag (cleared).
void read_tick_count(regs& r) {
    uint32_t ticks = bios_ticks();
    r.cx = uint16_t(ticks >> 16);
    r.dx = uint16_t(ticks);
    r.set_al(peek8(bda_midnight_flag));
    poke8(bda_midnight_flag, 0);
}

// Int 1Ah AH=01h: set the tick count from CX:DX; the midnight flag is cleared.
void set_tick_count(regs& r) {
    clock_state& s = state();
    s.tick_base = (uint32_t(r.cx) << 16 | r.dx) % ticks_per_day;
    s.base_elapsed = ticks_in(clock_microseconds());
    s.days_since_base = 0;
    poke8(bda_midnight_flag, 0);
    bios_ticks();
}

// Int 1Ah AH=02h: the real-time clock's time in BCD, CH hours, CL minutes, DH seconds, DL no
// daylight saving; carry clear.
void read_rtc_time(regs& r) {
    // To the nearest second, as a tick is 55 ms; the last ticks of the day stay at 23:59:59.
    uint32_t seconds = uint32_t((uint64_t(bios_ticks()) * 65536 + pit_hz / 2) / pit_hz);
    seconds = std::min(seconds, 86399u);
    r.set_ch(bcd(seconds / 3600));
    r.set_cl(bcd(seconds / 60 % 60));
    r.set_dh(bcd(seconds % 60));
    r.set_dl(0);
    r.set_carry(false);
}

// Int 1Ah AH=04h: the real-time clock's date in BCD, CH century, CL year, DH month, DL day;
// carry clear.
void read_rtc_date(regs& r) {
    bios_ticks(); // counts the midnights passed so far
    std::chrono::year_month_day date{state().start_date + std::chrono::days{state().days_passed}};
    int year = int(date.year());
    r.set_ch(bcd(unsigned(year / 100)));
    r.set_cl(bcd(unsigned(year % 100)));
    r.set_dh(bcd(unsigned(date.month())));
    r.set_dl(bcd(unsigned(date.day())));
    r.set_carry(false);
}

struct time_service {
    uint8_t function;
    void (*run)(regs&);
};

constexpr time_service time_services[] = {
    {0x00, read_tick_count},
    {0x01, set_tick_count},
    {0x02, read_rtc_time},
    {0x04, read_rtc_date},
};

// Int 1Ah: the functions above; any other leaves the registers as they were.
void int1a(regs& r) {
    for (const time_service& service : time_services)
        if (service.function == r.ah()) return service.run(r);
}

} // namespace

void clock_reset(time_source source) {
    clock_state& s = state();
    s.source = source;
    s.virtual_us = 0;
    s.real_start = std::chrono::steady_clock::now();
    s.base_elapsed = 0;
    s.days_since_base = 0;
    s.days_passed = 0;
    s.deferred.clear();
    if (source == time_source::virtual_time) {
        s.tick_base = ticks_at_second(virtual_start_seconds);
        s.start_date = virtual_start_date;
    } else {
        std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        s.tick_base =
            ticks_at_second(uint32_t(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec));
        s.start_date = std::chrono::year_month_day{std::chrono::year{local.tm_year + 1900},
                                                   std::chrono::month{unsigned(local.tm_mon + 1)},
                                                   std::chrono::day{unsigned(local.tm_mday)}};
    }
    poke8(bda_midnight_flag, 0);
    bios_ticks();
    set_vector(0x1A, install_routine(int1a));
}

time_source clock_source() {
    return state().source;
}

uint64_t clock_microseconds() {
    const clock_state& s = state();
    if (s.source == time_source::virtual_time) return s.virtual_us;
    auto since = std::chrono::steady_clock::now() - s.real_start;
    return uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(since).count());
}

void clock_advance(uint64_t microseconds) {
    clock_state& s = state();
    if (s.source != time_source::virtual_time) return;
    s.virtual_us += microseconds;
    bios_ticks();
}

uint32_t bios_ticks() {
    clock_state& s = state();
    uint64_t total = s.tick_base + (ticks_in(clock_microseconds()) - s.base_elapsed);
    uint64_t days = total / ticks_per_day;
    if (days > s.days_since_base) {
        s.days_passed += uint32_t(days - s.days_since_base);
        s.days_since_base = days;
        poke8(bda_midnight_flag, 1);
    }
    uint32_t ticks = uint32_t(total % ticks_per_day);
    poke32(bda_tick_count, ticks);
    return ticks;
}

void set_idle_handler(idle_handler handler) {
    state().handler = std::move(handler);
}

void set_poll_handler(poll_handler handler) {
    state().poller = std::move(handler);
}

void poll() {
    if (state().poller) state().poller();
}

void idle(wait_kind kind) {
    deliver_deferred_events();
    if (idle_handler handler = state().handler) {
        handler(kind);
    } else if (clock_source() == time_source::virtual_time) {
        clock_advance(microseconds_per_tick);
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    deliver_deferred_events();
    bios_ticks();
}

void defer_event(deferred_event event) {
    state().deferred.push_back(std::move(event));
}

void deliver_deferred_events() {
    if (!interrupts_enabled() || state().deferred.empty()) return;
    std::vector<deferred_event> due;
    due.swap(state().deferred);
    for (deferred_event& event : due)
        event();
}

} // namespace pc
