// Reading the configuration file: its lines, its numbers, its mode lines, and the order of the
// modes in a list.
#include "configurator/czelk.h"

#include <cstring>

namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// Reads one line of `config` into `linebuf`, line feed included; keeps its first `line_limit`
// characters and drops the rest.  False at the end of the file with nothing read, and once more
// than `config_size_limit` bytes of the file have been read.
bool read_physical_line() {
    size_t kept = 0;
    int c = EOF;
    bool any = false;
    ++config_line;
    while (config_bytes <= config_size_limit && (c = std::getc(config)) != EOF) {
        ++config_bytes;
        any = true;
        if (kept < line_limit) linebuf[kept++] = char(c);
        if (c == '\n') break;
    }
    linebuf[kept] = 0;
    return any && config_bytes <= config_size_limit;
}

// Value of a digit in the base, -1 for any other character.
int digit_value(char c, unsigned base) {
    if (c >= '0' && c <= '9') return c - '0';
    if (base == 16 && c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

char* getline(int flag) {
    for (;;) {
        if (!read_physical_line()) return nullptr;
        char* line = linebuf;
        while (is_blank(*line))
            ++line;
        // A comment line, or a blank one (ended by its carriage return or line feed).
        if (*line == ';' || *line == '\r' || *line == '\n') continue;
        char* end = line + std::strcspn(line, ";\r\n");
        while (end > line && is_blank(end[-1]))
            --end;
        *end = 0;
        if (flag == 1)
            for (char* p = line; *p; ++p)
                if (*p >= 'a' && *p <= 'z') *p = char(*p - 'a' + 'A');
        return line;
    }
}

uint16_t getnum(char** pos) {
    char* p = *pos;
    unsigned base = 10;
    if (p[0] == '0' && p[1] == 'X') {
        base = 16;
        p += 2;
    }
    uint16_t value = 0;
    for (; *p && !is_blank(*p); ++p)
        if (int digit = digit_value(*p, base); digit >= 0) value = uint16_t(value * base + digit);
    while (is_blank(*p))
        ++p;
    *pos = p;
    return value;
}

mode_entry read_mode(char* line) {
    mode_entry entry{};
    char* p = line;
    entry.kind = uint8_t(getnum(&p));
    entry.dac = uint8_t(getnum(&p));
    entry.bios_ax = getnum(&p);
    entry.bios_bx = getnum(&p);
    entry.bios_cx = getnum(&p);
    entry.bios_dx = getnum(&p);
    entry.width = getnum(&p);
    entry.height = getnum(&p);
    entry.colors = getnum(&p);
    entry.line_bytes = getnum(&p);
    entry.max_rows = getnum(&p);
    entry.granularity = uint8_t(getnum(&p));
    entry.planes = uint8_t(getnum(&p));
    entry.mem_banks = uint8_t(getnum(&p));
    entry.win_a = 1;
    entry.win_b = 0;
    if (*p >= '0' && *p <= '9') {
        entry.win_a = uint8_t(getnum(&p));
        if (*p >= '0' && *p <= '9') entry.win_b = uint8_t(getnum(&p));
    }
    return entry;
}

const char* get_ext(const char* name) {
    // The dot counts only in the name itself, not in the folders before it.
    const char* base = name;
    for (const char* p = name; *p; ++p)
        if (*p == '/' || *p == '\\' || *p == ':') base = p + 1;
    const char* dot = std::strrchr(base, '.');
    if (dot == nullptr || dot == base || std::strlen(dot + 1) > 3) return nullptr;
    return dot + 1;
}

int compare_mode(const void* a, const void* b) {
    const auto& x = *static_cast<const mode_entry*>(a);
    const auto& y = *static_cast<const mode_entry*>(b);
    // Deeper colours first whenever a hi-colour class meets another class, whichever of the two
    // it is: the order must be the same both ways round for the sort to be one.
    if ((x.kind >= 2 || y.kind >= 2) && x.kind != y.kind) return y.kind - x.kind;
    const uint16_t keys_x[] = {x.width, x.height, x.colors, x.bios_bx};
    const uint16_t keys_y[] = {y.width, y.height, y.colors, y.bios_bx};
    for (size_t i = 0; i < 4; ++i)
        if (keys_x[i] != keys_y[i]) return keys_x[i] < keys_y[i] ? -1 : 1;
    return 0;
}
