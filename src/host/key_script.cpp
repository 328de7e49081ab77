/*
 * Turns the text of a key script into steps: an outer loop cuts the text at blanks, and each token
 * is tried against the special forms first and taken as a key last. Keys are resolved through the
 * tables of pc_keys, so a step already holds its BIOS code. Parsing is all or nothing, and the
 * first bad token ends it with an empty list. An empty script gives an empty list too, so the
 * caller must tell the two apart by the error text, which success leaves untouched.
 */
#include "host/key_script.h"

#include <array>
#include <cctype>
#include <charconv>

namespace host {

namespace {

// Limits the syntax only: whether the pixel lies inside the current screen mode is not checked
// here.
constexpr int max_coordinate = 4095;
constexpr uint32_t max_wait = 24u * 60 * 60 * 1000; // a day

// Only the first word.size() characters are compared, so the text may go on after the word. The
// casts matter because tolower does not accept the negative values a plain char can hold.
bool starts_with_word(std::string_view text, std::string_view word) {
    if (text.size() < word.size()) return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (std::tolower(uint8_t(text[i])) != std::tolower(uint8_t(word[i]))) return false;
    return true;
}

// The blank is left out because it separates tokens; the named key Space types one.
bool printable(char c) {
    return c > ' ' && c < 0x7F;
}

// A whole decimal number of at most `limit`.
bool parse_number(std::string_view text, uint32_t limit, uint32_t& value) {
    if (text.empty()) return false;
    // The end test refuses trailing characters: "12ms" converts to 12 but stops at the m. A number
    // too large for 32 bits comes back as a failure, not wrapped.
    auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
    return failure == std::errc{} && end == text.data() + text.size() && value <= limit;
}

bool parse_point(std::string_view text, int& x, int& y) {
    size_t comma = text.find(',');
    if (comma == std::string_view::npos) return false;
    uint32_t px = 0, py = 0;
    // Both halves must be whole numbers before x or y is written. "10,20,30" is refused because
    // its second half is "20,30".
    if (!parse_number(text.substr(0, comma), max_coordinate, px) ||
        !parse_number(text.substr(comma + 1), max_coordinate, py))
        return false;
    x = int(px);
    y = int(py);
    return true;
}

struct shift_prefix {
    std::string_view prefix;
    key_shift shift;
};
constexpr std::array<shift_prefix, 3> shift_prefixes{{
    {"Alt+", key_shift::alt},
    {"Ctrl+", key_shift::ctrl},
    {"Shift+", key_shift::shift},
}};

// A key token: a character, a named key, or a shift key with either.
std::optional<bios_key> parse_key(std::string_view token) {
    key_shift shift = key_shift::none;
    // At most one prefix is taken off, so "Ctrl+Alt+X" leaves "Alt+X", which is no key name. The
    // size test keeps a bare "Alt+" whole, and it fails the same way.
    for (const shift_prefix& p : shift_prefixes) {
        if (token.size() > p.prefix.size() && starts_with_word(token, p.prefix)) {
            shift = p.shift;
            token.remove_prefix(p.prefix.size());
            break;
        }
    }
    if (token.size() == 1 && printable(token[0])) {
        // A character shows its own shift: "Shift+" goes with named keys only.
        if (shift == key_shift::shift) return std::nullopt;
        // Alt+X and Alt+x are the same key.
        char c = shift == key_shift::none ? token[0] : char(std::tolower(uint8_t(token[0])));
        return character_key(c, shift);
    }
    return named_key(token, shift);
}

// One token's steps, appended to `steps`; false when the token means nothing.
bool parse_token(std::string_view token, std::vector<script_step>& steps) {
    script_step step;
    if (starts_with_word(token, "text:")) {
        std::string_view word = token.substr(5);
        if (word.empty()) return false;
        // A bad character leaves the steps of those before it in the list; parse_key_script then
        // drops the whole list.
        for (char c : word) {
            std::optional<bios_key> key =
                printable(c) ? character_key(c, key_shift::none) : std::nullopt;
            if (!key) return false;
            script_step typed;
            typed.key = *key;
            steps.push_back(std::move(typed));
        }
        return true;
    }
    if (starts_with_word(token, "click:") || starts_with_word(token, "rclick:")) {
        bool right = token[0] == 'r' || token[0] == 'R';
        step.kind = step_kind::click;
        step.buttons = right ? 2 : 1;
        if (!parse_point(token.substr(right ? 7 : 6), step.x, step.y)) return false;
    } else if (starts_with_word(token, "wait:")) {
        step.kind = step_kind::wait;
        if (!parse_number(token.substr(5), max_wait, step.milliseconds)) return false;
    } else if (starts_with_word(token, "shot:")) {
        step.kind = step_kind::shot;
        step.file = std::string(token.substr(5));
        if (!is_png_name(step.file)) return false;
    } else if (starts_with_word(token, "Ctrl+Break") && token.size() == 10) {
        // This form has to come before parse_key, which would take off "Ctrl+" and find no key
        // named Break.
        step.kind = step_kind::ctrl_break;
    } else {
        std::optional<bios_key> key = parse_key(token);
        if (!key) return false;
        step.key = *key;
    }
    steps.push_back(std::move(step));
    return true;
}

} // namespace

bool is_png_name(std::string_view name) {
    if (name.size() <= 4) return false;
    std::string_view end = name.substr(name.size() - 4);
    return end[0] == '.' && std::tolower(uint8_t(end[1])) == 'p' &&
           std::tolower(uint8_t(end[2])) == 'n' && std::tolower(uint8_t(end[3])) == 'g';
}

std::vector<script_step> parse_key_script(std::string_view text, std::string& error) {
    std::vector<script_step> steps;
    size_t at = 0;
    while (at < text.size()) {
        if (std::isspace(uint8_t(text[at]))) {
            ++at;
            continue;
        }
        size_t end = at;
        while (end < text.size() && !std::isspace(uint8_t(text[end])))
            ++end;
        std::string_view token = text.substr(at, end - at);
        if (!parse_token(token, steps)) {
            // A shot: token with a name can only fail because of that name, so it gets its own
            // message.
            error = starts_with_word(token, "shot:") && token.size() > 5
                        ? "shot: writes a PNG file: its name must end in .png, not \"" +
                              std::string(token.substr(5)) + "\""
                        : "unknown key token \"" + std::string(token) + "\"";
            return {};
        }
        at = end;
    }
    return steps;
}

} // namespace host
