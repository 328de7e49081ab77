/*
 * Reads the command line into one host_options value in a single pass from left to right. An
 * argument that begins with "--" is looked up in a table that says whether it takes a value, then
 * checked and stored; the others are collected for the program. The first problem ends the pass
 * with a reason in the error field, so the caller must look there before using the rest. Rules
 * that tie two options together wait until after the loop, since the options may come in either
 * order.
 */
#include "host/options.h"

#include <array>
#include <cctype>
#include <charconv>
#include <filesystem>

namespace host {

namespace {

enum class option_id {
    headless,
    keys,
    screenshot,
    keep_screen,
    machine,
    drive,
    scale,
    help,
    version
};

struct option_row {
    const char* name;
    option_id id;
    // When true, the value follows "=" or is the next argument; when false, an "=" is refused.
    bool takes_value;
};

constexpr std::array<option_row, 9> option_table{{
    {"--headless", option_id::headless, false},
    {"--keys", option_id::keys, true},
    {"--screenshot", option_id::screenshot, true},
    {"--keep-screen", option_id::keep_screen, true},
    {"--machine", option_id::machine, true},
    {"--drive", option_id::drive, true},
    {"--scale", option_id::scale, true},
    {"--help", option_id::help, false},
    {"--version", option_id::version, false},
}};

bool add_drive(host_options& o, const std::string& value) {
    // The shortest form has three characters: the letter, the equals sign and one character of
    // folder name.
    if (value.size() < 3 || !std::isalpha(uint8_t(value[0])) || value[1] != '=') {
        o.error = "--drive wants X=DIR (a drive letter and a folder), not \"" + value + "\"";
        return false;
    }
    std::error_code failure;
    std::filesystem::path folder = std::filesystem::absolute(value.substr(2), failure);
    if (failure || !std::filesystem::is_directory(folder, failure)) {
        o.error = "--drive " + value + ": " + value.substr(2) + " is not a folder";
        return false;
    }
    char letter = char(std::toupper(uint8_t(value[0])));
    // The last mapping of a letter wins: after c=one and C=two, only C with folder two is left.
    std::erase_if(o.drives, [letter](const pc::drive_mapping& d) { return d.letter == letter; });
    o.drives.push_back({letter, folder.lexically_normal().string()});
    return true;
}

bool set_scale(host_options& o, const std::string& value) {
    int scale = 0;
    auto [end, failure] = std::from_chars(value.data(), value.data() + value.size(), scale);
    // The end test refuses "2x", which from_chars would read as 2. Zero is refused as well, since
    // in the field it means that no scale was asked for.
    if (failure != std::errc{} || end != value.data() + value.size() || scale < 1 ||
        scale > max_scale) {
        o.error = "--scale wants a whole number from 1 to " + std::to_string(max_scale) +
                  ", not \"" + value + "\"";
        return false;
    }
    o.scale = scale;
    return true;
}

bool apply(host_options& o, option_id id, const std::string& value) {
    switch (id) {
    case option_id::headless: o.headless = true; return true;
    case option_id::help: o.help = true; return true;
    case option_id::version: o.version = true; return true;
    case option_id::keys: {
        std::vector<script_step> steps = parse_key_script(value, o.error);
        // Failure shows only in the error text, so o.error must be empty on entry. It is, because
        // the first error ends the pass.
        if (!o.error.empty()) {
            o.error = "--keys: " + o.error;
            return false;
        }
        // Repeated options add up: --keys "a" followed by --keys "b" acts like --keys "a b".
        o.keys.insert(o.keys.end(), steps.begin(), steps.end());
        return true;
    }
    case option_id::screenshot:
        if (value.empty()) {
            o.error = "--screenshot wants a file name";
            return false;
        }
        if (!is_png_name(value)) {
            o.error =
                "--screenshot writes a PNG file: its name must end in .png, not \"" + value + "\"";
            return false;
        }
        o.screenshot = value;
        return true;
    case option_id::keep_screen:
        if (value.empty()) {
            o.error = "--keep-screen wants a file name";
            return false;
        }
        o.keep_screen = value;
        return true;
    case option_id::machine:
        if (value == "help") {
            o.list_machines = true;
            return true;
        }
        o.profile = pc::find_profile(value);
        if (!o.profile) {
            o.error = "unknown machine \"" + value + "\" (--machine help lists them)";
            return false;
        }
        return true;
    case option_id::drive: return add_drive(o, value);
    case option_id::scale: return set_scale(o, value);
    }
    return false;
}

} // namespace

host_options parse_host_options(const std::vector<std::string>& args) {
    host_options o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "--" also goes the host's way and is refused as unknown; it does not mark the end
        // of the options.
        if (!arg.starts_with("--")) {
            o.program_args.push_back(arg);
            continue;
        }
        // Only the first equals sign splits, so "--drive=C=games" gives the value "C=games".
        // Without one, substr(0, npos) yields the whole argument.
        size_t equals = arg.find('=');
        std::string name = arg.substr(0, equals);
        const option_row* row = nullptr;
        for (const option_row& r : option_table)
            if (name == r.name) row = &r;
        if (!row) {
            o.error = "unknown host option " + name;
            return o;
        }
        std::string value;
        if (equals != std::string::npos) {
            if (!row->takes_value) {
                o.error = name + " takes no value";
                return o;
            }
            value = arg.substr(equals + 1);
        } else if (row->takes_value) {
            if (i + 1 == args.size()) {
                o.error = name + " wants a value";
                return o;
            }
            // The next argument is taken even if it begins with "--", and the increment keeps the
            // loop from reading it again.
            value = args[++i];
        }
        if (!apply(o, row->id, value)) return o;
    }
    if (!o.headless && !o.keys.empty())
        o.error = "--keys goes with --headless";
    else if (!o.headless && !o.screenshot.empty())
        o.error = "--screenshot goes with --headless";
    return o;
}

} // namespace host
