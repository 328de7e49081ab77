#include "platform/svga/chipset.h"

#include "platform/ports.h"
#include "platform/svga/board.h"

#include <array>
#include <vector>

namespace pc::svga {

namespace {

// The chipset list in the order of its identifiers: the position is the chipset index.
// install, decode_banks, start_high, accepts, bios_service, reset_registers, granularity (KB)
constexpr std::array<chipset_record, chipset_count> records{{
    {"GENERIC", no_registers, fixed_windows, no_start_high, standard_index, nullptr, no_registers,
     64},
    {"AHEADA", ahead_reset, ahead_a_decode, no_start_high, ahead_accepts, nullptr, ahead_reset, 64},
    {"AHEADB", ahead_reset, ahead_b_decode, no_start_high, ahead_accepts, nullptr, ahead_reset, 64},
    {"ATIOLD", ati_install, ati_decode, ati_old_start_high, standard_index, nullptr, ati_reset, 64},
    {"ATINEW", ati_install, ati_decode, ati_new_start_high, standard_index, nullptr, ati_reset, 64},
    {"CIRRUS", no_registers, fixed_windows, no_start_high, standard_index, nullptr, no_registers,
     64},
    {"CHIPSTECH", chips_install, chips_decode, no_start_high, standard_index, nullptr, chips_reset,
     16},
    {"EVEREX", everex_reset, everex_decode, crtc23_start_high, everex_accepts, nullptr,
     everex_reset, 64},
    {"EVBIOS", evbios_install, everex_decode, crtc23_start_high, everex_accepts, evbios_service,
     everex_reset, 64},
    {"GENOA", genoa_reset, genoa_decode, crtc23_start_high, genoa_accepts, nullptr, genoa_reset,
     64},
    {"HEADLAND", headland_reset, headland_decode, no_start_high, headland_accepts, nullptr,
     headland_reset, 64},
    {"OAK", oak_install, oak_decode, no_start_high, standard_index, nullptr, oak_reset, 64},
    {"PARADISE", paradise_reset, paradise_decode, no_start_high, paradise_accepts, nullptr,
     paradise_reset, 4},
    {"TRI88BR", tri88br_reset, tri88br_decode, no_start_high, trident_accepts, nullptr,
     tri88br_reset, 64},
    {"TRI88CS", trident_reset, trident_decode, no_start_high, trident_accepts, nullptr,
     trident_reset, 64},
    {"TRI89", trident_reset, trident_decode, no_start_high, trident_accepts, nullptr, trident_reset,
     64},
    {"TS3000", tseng_install, ts3000_decode, crtc23_start_high, ts3000_accepts, nullptr,
     tseng_reset, 64},
    {"TS4000", tseng_install, ts4000_decode, ts4000_start_high, ts4000_accepts, nullptr,
     tseng_reset, 64},
    {"TS4000HI", tseng_install, ts4000_decode, ts4000_start_high, ts4000_accepts, nullptr,
     tseng_reset, 64},
    {"WD90C", paradise_reset, paradise_decode, no_start_high, paradise_accepts, nullptr,
     paradise_reset, 4},
    {"VIDEO7", headland_reset, headland_decode, no_start_high, headland_accepts, video7_service,
     headland_reset, 64},
    {"VESA", vesa_reset, vesa_decode, no_start_high, standard_index, nullptr, vesa_reset, 0},
    {"ZYMOS", trident_reset, trident_decode, zymos_start_high, trident_accepts, nullptr,
     trident_reset, 64},
    {"S3", s3_reset, s3_decode, s3_start_high, s3_accepts, nullptr, s3_reset, 64},
    {"NCR", ncr_reset, ncr_decode, ncr_start_high, ncr_accepts, nullptr, ncr_reset, 64},
    {"REALTEK", realtek_install, realtek_decode, no_start_high, standard_index, nullptr,
     realtek_reset, 64},
    {"QVISION", qvision_reset, qvision_decode, no_start_high, qvision_accepts, nullptr,
     qvision_reset, 4},
    {"PRIMUS", primus_install, primus_decode, primus_start_high, primus_accepts, nullptr,
     primus_reset, 64},
    {"ACUMOS", acumos_reset, acumos_decode, no_start_high, acumos_accepts, nullptr, acumos_reset,
     64},
}};

int selected = 0;
std::vector<std::span<uint8_t>> kept_bytes;

const chipset_record& current() {
    return records[size_t(selected)];
}

} // namespace

const chipset_record& chipset(int index) {
    return records[index >= 0 && index < chipset_count ? size_t(index) : 0];
}

int chipset_index(std::string_view id) {
    for (int i = 0; i < chipset_count; ++i)
        if (id == records[size_t(i)].id) return i;
    return 0;
}

void select_chipset(int index) {
    selected = index >= 0 && index < chipset_count ? index : 0;
    kept_bytes.clear();
    current().install();
    registers_changed();
}

int selected_chipset() {
    return selected;
}

std::span<const std::span<uint8_t>> register_bytes() {
    return kept_bytes;
}

void keep_register_bytes(std::span<uint8_t> bytes) {
    for (std::span<uint8_t> kept : kept_bytes)
        if (kept.data() == bytes.data()) return;
    kept_bytes.push_back(bytes);
}

void registers_changed() {
    current().decode_banks();
}

uint32_t display_start_high() {
    return current().start_high();
}

bool accepts(register_unit unit, uint8_t index) {
    return !current().accepts || current().accepts(unit, index);
}

bool bios_service(regs& r) {
    return current().bios_service && current().bios_service(r);
}

void bios_mode_set() {
    current().reset_registers();
    registers_changed();
}

// ---- Shared pieces of the records -----------------------------------------------------------

bool chain4() {
    return bit(seq(0x04), 3);
}

bool standard_index(register_unit unit, uint8_t index) {
    switch (unit) {
    case register_unit::sequencer: return index <= 0x04;
    case register_unit::graphics: return index <= 0x08;
    case register_unit::crtc: return index <= 0x18;
    }
    return false;
}

namespace {

// The size of video memory in the unit of the windows.
uint32_t window_space(const vga::card_state& card) {
    return uint32_t(card.vram.size()) / (bit(card.seq[0x04], 3) ? 1 : 4);
}

uint32_t wrapped(uint32_t address, uint32_t size) {
    if (address < size) return address;
    return size ? address % size : 0;
}

} // namespace

uint32_t in_video_memory(uint32_t address) {
    return wrapped(address, window_space(vga::device_card()));
}

void set_windows(uint32_t read, uint32_t write) {
    vga::card_state& card = vga::device_card();
    uint32_t size = window_space(card);
    card.read_base = {wrapped(read, size), wrapped(read + 0x10000, size)};
    card.write_base = {wrapped(write, size), wrapped(write + 0x10000, size)};
}

void set_banks(uint32_t read_bank, uint32_t write_bank) {
    set_windows(read_bank * 0x10000, write_bank * 0x10000);
}

uint8_t read_indexed(uint16_t port, uint8_t index) {
    outp(port, index);
    return inp(uint16_t(port + 1));
}

void write_indexed(uint16_t port, uint8_t index, uint8_t value) {
    outp(port, index);
    outp(uint16_t(port + 1), value);
}

void claim_index_data(uint16_t index_port, extended_registers& file, bool (*enabled)()) {
    keep_register_bytes({&file.index, 1});
    keep_register_bytes(file.value);
    auto on = [enabled] { return !enabled || enabled(); };
    claim_port(
        index_port, [&file, on](uint16_t) { return on() ? file.index : uint8_t(0xFF); },
        [&file, on](uint16_t, uint8_t value) {
            if (on()) file.index = value;
        });
    claim_port(
        uint16_t(index_port + 1),
        [&file, on](uint16_t) { return on() ? file.value[file.index] : uint8_t(0xFF); },
        [&file, on](uint16_t, uint8_t value) {
            if (!on()) return;
            file.value[file.index] = value;
            registers_changed();
        });
}

void claim_register(uint16_t port, uint8_t& value) {
    keep_register_bytes({&value, 1});
    claim_port(
        port, [&value](uint16_t) { return value; },
        [&value](uint16_t, uint8_t written) {
            value = written;
            registers_changed();
        });
}

} // namespace pc::svga
