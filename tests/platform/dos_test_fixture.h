// A stand-in PC with DOS over a temporary folder: C: is <base>/drive (the current directory),
// D: is <base>/other, and <base>/outside lies beside the drives where no DOS path may reach.
// Names and buffers handed to DOS sit in the scratch area of the program's data segment.
#pragma once

#include "../support/temporary_folder.h"
#include "platform/dos.h"
#include "platform/interrupts.h"
#include "platform/keyboard.h"
#include "platform/memory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace dos_test {

namespace fs = std::filesystem;

constexpr uint16_t data_segment = pc::program_data_segment;
constexpr uint16_t name_offset = 0x0000;
constexpr uint16_t second_name_offset = 0x0100;
constexpr uint16_t dta_offset = 0x0200;
constexpr uint16_t block_offset = 0x0300; // parameter blocks, command tails
constexpr uint16_t buffer_offset = 0x0400;
constexpr uint16_t buffer_size = 0x0C00;

constexpr uint16_t carry_error = 0xFFFF; // what `error_of` gives for a call that succeeded

struct found {
    std::string name;
    uint8_t attribute;
    uint16_t time;
    uint16_t date;
    uint32_t size;
};

inline pc::regs call(pc::regs r) {
    pc::int86(0x21, r);
    return r;
}

inline void put_text(uint16_t offset, std::string_view text) {
    pc::write_block(pc::linear(data_segment, offset), text.data(), text.size());
    pc::poke8(pc::linear(data_segment, uint16_t(offset + text.size())), 0);
}

inline std::string text_at(uint16_t segment, uint16_t offset) {
    std::string text;
    for (uint16_t i = 0; uint8_t c = pc::peek8(pc::linear(segment, uint16_t(offset + i))); ++i)
        text += char(c);
    return text;
}

// Registers for a function that takes a name at DS:DX.
inline pc::regs named(uint8_t function, std::string_view name, uint8_t al = 0) {
    pc::regs r;
    r.set_ah(function);
    r.set_al(al);
    r.ds = data_segment;
    r.dx = name_offset;
    put_text(name_offset, name);
    return r;
}

// The DOS error of a call, or carry_error when it succeeded.
inline uint16_t error_of(const pc::regs& r) {
    return r.carry() ? r.ax : carry_error;
}

// A handle, or minus the DOS error.
inline int open_file(std::string_view name, uint8_t access = 0) {
    pc::regs r = call(named(0x3D, name, access));
    return r.carry() ? -int(r.ax) : int(r.ax);
}

inline int create_file(std::string_view name, uint16_t attributes = 0) {
    pc::regs r = named(0x3C, name);
    r.cx = attributes;
    r = call(r);
    return r.carry() ? -int(r.ax) : int(r.ax);
}

inline void close_file(int handle) {
    pc::regs r;
    r.set_ah(0x3E);
    r.bx = uint16_t(handle);
    ASSERT_FALSE(call(r).carry());
}

inline uint16_t write_file(int handle, std::string_view bytes) {
    pc::write_block(pc::linear(data_segment, buffer_offset), bytes.data(), bytes.size());
    pc::regs r;
    r.set_ah(0x40);
    r.bx = uint16_t(handle);
    r.cx = uint16_t(bytes.size());
    r.ds = data_segment;
    r.dx = buffer_offset;
    r = call(r);
    return r.carry() ? 0 : r.ax;
}

inline std::string read_all(int handle) {
    std::string content;
    for (;;) {
        pc::regs r;
        r.set_ah(0x3F);
        r.bx = uint16_t(handle);
        r.cx = buffer_size;
        r.ds = data_segment;
        r.dx = buffer_offset;
        r = call(r);
        if (r.carry() || r.ax == 0) return content;
        std::string part(r.ax, '\0');
        pc::read_block(pc::linear(data_segment, buffer_offset), part.data(), part.size());
        content += part;
    }
}

// The content of a file read through DOS, or "error N".
inline std::string dos_content(std::string_view name) {
    int handle = open_file(name);
    if (handle < 0) return "error " + std::to_string(-handle);
    std::string content = read_all(handle);
    close_file(handle);
    return content;
}

// Everything a search finds, in the order DOS hands it out.
inline std::vector<found> find_all(std::string_view spec, uint16_t attributes) {
    pc::regs dta;
    dta.set_ah(0x1A);
    dta.ds = data_segment;
    dta.dx = dta_offset;
    call(dta);
    std::vector<found> all;
    pc::regs r = named(0x4E, spec);
    r.cx = attributes;
    for (r = call(r); !r.carry(); r = call(r)) {
        uint32_t at = pc::linear(data_segment, dta_offset);
        all.push_back({text_at(data_segment, dta_offset + 0x1E), pc::peek8(at + 0x15),
                       pc::peek16(at + 0x16), pc::peek16(at + 0x18), pc::peek32(at + 0x1A)});
        r = pc::regs{};
        r.set_ah(0x4F);
    }
    return all;
}

inline std::vector<std::string> names_found(std::string_view spec, uint16_t attributes) {
    std::vector<std::string> names;
    for (const found& f : find_all(spec, attributes))
        names.push_back(f.name);
    return names;
}

inline void write_host(const fs::path& path, std::string_view content) {
    std::ofstream out(path, std::ios::binary);
    out << content;
}

inline std::string read_host(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

class DosMachine : public ::testing::Test {
  protected:
    test_support::temporary_folder base{"zelk_dos_"};
    fs::path drive;
    fs::path other;
    fs::path outside;
    std::string console; // what DOS wrote to the console

    void SetUp() override {
        drive = base / "drive";
        other = base / "other";
        outside = base / "outside";
        fs::create_directories(drive);
        fs::create_directories(other);
        fs::create_directories(outside);
        start(drive);
    }

    void TearDown() override { pc::dos::set_console_echo({}); }

    // A fresh machine whose current directory starts in `folder`.
    void start(const fs::path& folder, std::string program_file = {}) {
        pc::reset_memory();
        pc::reset_routines();
        pc::arena_reset(0x2A00, 0xA000);
        pc::keyboard::reset();
        pc::machine_setup setup;
        setup.drives = {{'C', drive.string()}, {'D', other.string()}};
        setup.current_folder = folder.string();
        setup.program_file = std::move(program_file);
        pc::dos::reset(setup);
        console.clear();
        pc::dos::set_console_echo([this](char c) { console += c; });
    }
};

} // namespace dos_test
