// Checking the configuration file's values before they go into the table: numbers that would
// wrap in their field or lose their sign, identifiers of no chipset, and mode lines whose values
// cannot form a screen mode.  The configurator names the line and the reason.
#include "configurator/czelk.h"

#include <cstring>
#include <string>

namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// The value of one number token (decimal, or hexadecimal after "0X"); false, with the reason,
// when the token is not a number or does not fit in 16 bits.
bool token_value(const std::string& token, uint32_t& value, std::string& why) {
    size_t at = token.starts_with("0X") ? 2 : 0;
    unsigned base = at ? 16 : 10;
    value = 0;
    if (at == token.size()) {
        why = token + " is not a number";
        return false;
    }
    for (; at < token.size(); ++at) {
        char c = token[at];
        int digit = c >= '0' && c <= '9'                 ? c - '0'
                    : base == 16 && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                         : -1;
        if (digit < 0) {
            why = token +
                  (token[0] == '-' ? " is negative, and fields hold no sign" : " is not a number");
            return false;
        }
        value = value * base + uint32_t(digit);
        if (value > 0xFFFF) {
            why = token + " does not fit in 16 bits";
            return false;
        }
    }
    return true;
}

bool is_power_of_two(uint32_t v) {
    return v != 0 && (v & (v - 1)) == 0;
}

// The bytes a scan line needs at least: packed 16-colour modes two pixels per byte, planar
// modes eight per plane byte, the others their bytes per pixel.
uint32_t least_line_bytes(uint32_t kind, uint32_t width, uint32_t planes) {
    static constexpr uint32_t bytes_per_pixel[] = {0, 1, 2, 2, 3, 4};
    if (kind == 0) return planes == 4 ? (width + 7) / 8 : (width + 1) / 2;
    return width * bytes_per_pixel[kind];
}

} // namespace

bool line_numbers(const char* line, std::vector<uint32_t>& values, std::string& why) {
    values.clear();
    const char* p = line;
    for (;;) {
        while (is_blank(*p))
            ++p;
        if (!*p) return true;
        const char* end = p;
        while (*end && !is_blank(*end))
            ++end;
        uint32_t value = 0;
        if (!token_value(std::string(p, end), value, why)) return false;
        values.push_back(value);
        p = end;
    }
}

std::string mode_fault(const std::vector<uint32_t>& v) {
    if (v.size() < 14 || v.size() > 16)
        return std::to_string(v.size()) + " numbers, where a mode line has 14 to 16";
    const char* names[] = {"kind",   "dac",       "",         "",        "", "",
                           "",       "",          "",         "",        "", "granularity",
                           "planes", "mem-banks", "window-A", "window-B"};
    for (size_t i : {0u, 1u, 11u, 12u, 13u, 14u, 15u})
        if (i < v.size() && v[i] > 0xFF)
            return std::string(names[i]) + " " + std::to_string(v[i]) + " does not fit in 8 bits";
    uint32_t kind = v[0], dac = v[1], width = v[6], height = v[7], colors = v[8];
    uint32_t line_bytes = v[9], granularity = v[11], planes = v[12];
    if (kind > 5) return "kind " + std::to_string(kind) + " is no colour class (0 to 5)";
    if (dac > 1) return "dac " + std::to_string(dac) + " is neither 0 nor 1";
    if (width == 0 || height == 0)
        return "a screen of " + std::to_string(width) + " x " + std::to_string(height) + " pixels";
    static constexpr uint32_t kind_colors[] = {16, 256, 0, 0};
    bool colors_ok = kind < 4 ? colors == kind_colors[kind] : colors == 123 || colors == 321;
    if (!colors_ok) {
        static const char* wanted[] = {"16", "256", "0", "0", "123 or 321", "123 or 321"};
        return "colors " + std::to_string(colors) + " with kind " + std::to_string(kind) +
               " (it wants " + wanted[kind] + ")";
    }
    if (planes != 1 && !(planes == 4 && kind == 0))
        return "planes " + std::to_string(planes) + " (4 for a planar 16-colour mode, else 1)";
    if (line_bytes < least_line_bytes(kind, width, planes))
        return "line-bytes " + std::to_string(line_bytes) + " cannot hold a line of " +
               std::to_string(width) + " pixels";
    if (!is_power_of_two(granularity) || granularity > 64)
        return "granularity " + std::to_string(granularity) +
               " KB (a bank register counts 1, 2, 4, 8, 16, 32 or 64 KB)";
    return {};
}

bool known_chipset(const char* identifier) {
    for (const char* name : chipset_names)
        if (std::strcmp(identifier, name) == 0) return true;
    return false;
}
