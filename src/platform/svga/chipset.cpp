/*
 * Routes the work of the emulated SVGA board to one selected record in a table of chipsets.
 * select_chipset picks the record and runs its install function, which may claim ports and list
 * its register bytes. From then on a register write reaches registers_changed, whose decoder turns
 * the register values into window addresses through set_banks or set_windows. The other entry
 * points ask the same record about accepted indexes, high display start bits and BIOS calls. The
 * helpers at the end are shared by the chipset families and work on the one device card.
 */
#include "platform/svga/chipset.h"

#include "platform/ports.h"
#include "platform/svga/board.h"

#include <array>
#include <vector>

namespace pc::svga {

namespace {

// The chipset list in the order of its identifiers: the position is the chipset index.
constexpr std::array<chipset_record, chipset_count> records{{
    {.id = "GENERIC",
     .install = no_registers,
     .decode_banks = fixed_windows,
     .start_high = no_start_high,
     .accepts = standard_index,
     .bios_service = nullptr,
     .reset_registers = no_registers,
     .granularity_kb = 64},
    {.id = "AHEADA",
     .install = ahead_reset,
     .decode_banks = ahead_a_decode,
     .start_high = no_start_high,
     .accepts = ahead_accepts,
     .bios_service = nullptr,
     .reset_registers = ahead_reset,
     .granularity_kb = 64},
    {.id = "AHEADB",
     .install = ahead_reset,
     .decode_banks = ahead_b_decode,
     .start_high = no_start_high,
     .accepts = ahead_accepts,
     .bios_service = nullptr,
     .reset_registers = ahead_reset,
     .granularity_kb = 64},
    {.id = "ATIOLD",
     .install = ati_install,
     .decode_banks = ati_decode,
     .start_high = ati_old_start_high,
     .accepts = standard_index,
     .bios_service = nullptr,
     .reset_registers = ati_reset,
     .granularity_kb = 64},
    {.id = "ATINEW",
     .install = ati_install,
     .decode_banks = ati_decode,
     .start_high = ati_new_start_high,
     .accepts = standard_index,
     .bios_service = nullptr,
     .reset_registers = ati_reset,
     .granularity_kb = 64},
    {.id = "CIRRUS",
     .install = no_registers,
     .decode_banks = fixed_windows,
     .start_high = no_start_high,
     .accepts = standard_index,
     .bios_service = nullptr,
     .reset_registers = no_registers,
     .granularity_kb = 64},
    {.id = "CHIPSTECH",
     .install = chips_install,
     .decode_banks = chips_decode,
     .start_high = no_start_high,
     .accepts = standard_index,
     .bios_service = nullptr,
     .reset_registers = chips_reset,
     .granularity_kb = 16},
    {.id = "EVEREX",
     .install = everex_reset,
     .decode_banks = everex_decode,
     .start_high = crtc23_start_high,
     .accepts = everex_accepts,
     .bios_service = nullptr,
     .reset_registers = everex_reset,
     .granularity_kb = 64},
    {.id = "EVBIOS",
     .install = evbios_install,
     .decode_banks = everex_decode,
     .start_high = crtc23_start_high,
     .accepts = everex_accepts,
     .bios_service = evbios_service,
     .reset_registers = everex_reset,
     .granularity_kb = 64},
    {.id = "GENOA",
     .install = genoa_reset,
     .decode_banks = genoa_decode,
     .start_high = crtc23_start_high,
     .accepts = genoa_accepts,
     .bios_service = nullptr,
     .reset_registers = genoa_reset,
     .granularity_kb = 64},
    {.id = "HEADLAND",
     .install = headland_reset,
     .decode_banks = headland_decode,
     .start_high = no_start_high,
     .accepts = headland_accepts,
     .bios_service = nullptr,
     .reset_registers = headland_reset,
     .granularity_kb = 64},
    {.id = "OAK",
     .install = oak_install,
     .decode_banks = oak_decode,
     .start_high = no_start_high,
     .accepts = standard_index,
     .bios_service = nullptr,
     .reset_registers = oak_reset,
     .granularity_kb = 64},
    {.id = "PARADISE",
     .install = paradise_reset,
     .decode_banks = paradise_decode,
     .start_high = no_start_high,
     .accepts = paradise_accepts,
     .bios_service = nullptr,
     .reset_registers = paradise_reset,
     .granularity_kb = 4},
    {.id = "TRI88BR",
     .install = tri88br_reset,
     .decode_banks = tri88br_decode,
     .start_high = no_start_high,
     .accepts = trident_accepts,
     .bios_service = nullptr,
     .reset_registers = tri88br_reset,
     .granularity_kb = 64},
    {.id = "TRI88CS",
     .install = trident_reset,
     .decode_banks = trident_decode,
     .start_high = no_start_high,
     .accepts = trident_accepts,
     .bios_service = nullptr,
     .reset_registers = trident_reset,
     .granularity_kb = 64},
    {.id = "TRI89",
     .install = trident_reset,
     .decode_banks = trident_decode,
     .start_high = no_start_high,
     .accepts = trident_accepts,
     .bios_service = nullptr,
     .reset_registers = trident_reset,
     .granularity_kb = 64},
    {.id = "TS3000",
     .install = tseng_install,
     .decode_banks = ts3000_decode,
     .start_high = crtc23_start_high,
     .accepts = ts3000_accepts,
     .bios_service = nullptr,
     .reset_registers = tseng_reset,
     .granularity_kb = 64},
    {.id = "TS4000",
     .install = tseng_install,
     .decode_banks = ts4000_decode,
     .start_high = ts4000_start_high,
     .accepts = ts4000_accepts,
     .bios_service = nullptr,
     .reset_registers = tseng_reset,
     .granularity_kb = 64},
    {.id = "TS4000HI",
     .install = tseng_install,
     .decode_banks = ts4000_decode,
     .start_high = ts4000_start_high,
     .accepts = ts4000_accepts,
     .bios_service = nullptr,
     .reset_registers = tseng_reset,
     .granularity_kb = 64},
    {.id = "WD90C",
     .install = paradise_reset,
     .decode_banks = paradise_decode,
     .start_high = no_start_high,
     .accepts = paradise_accepts,
     .bios_service = nullptr,
     .reset_registers = paradise_reset,
     .granularity_kb = 4},
    {.id = "VIDEO7",
     .install = headland_reset,
     .decode_banks = headland_decode,
     .start_high = no_start_high,
     .accepts = headland_accepts,
     .bios_service = video7_service,
     .reset_registers = headland_reset,
     .granularity_kb = 64},
    {.id = "VESA",
     .install = vesa_reset,
     .decode_banks = vesa_decode,
     .start_high = no_start_high,
     .accepts = standard_index,
     .bios_service = nullptr,
     .reset_registers = vesa_reset,
     .granularity_kb = 0},
    {.id = "ZYMOS",
     .install = trident_reset,
     .decode_banks = trident_decode,
     .start_high = zymos_start_high,
     .accepts = trident_accepts,
     .bios_service = nullptr,
     .reset_registers = trident_reset,
     .granularity_kb = 64},
    {.id = "S3",
     .install = s3_reset,
     .decode_banks = s3_decode,
     .start_high = s3_start_high,
     .accepts = s3_accepts,
     .bios_service = nullptr,
     .reset_registers = s3_reset,
     .granularity_kb = 64},
    {.id = "NCR",
     .install = ncr_reset,
     .decode_banks = ncr_decode,
     .start_high = ncr_start_high,
     .accepts = ncr_accepts,
     .bios_service = nullptr,
     .reset_registers = ncr_reset,
     .granularity_kb = 64},
    {.id = "REALTEK",
     .install = realtek_install,
     .decode_banks = realtek_decode,
     .start_high = no_start_high,
     .accepts = standard_index,
     .bios_service = nullptr,
     .reset_registers = realtek_reset,
     .granularity_kb = 64},
    {.id = "QVISION",
     .install = qvision_reset,
     .decode_banks = qvision_decode,
     .start_high = no_start_high,
     .accepts = qvision_accepts,
     .bios_service = nullptr,
     .reset_registers = qvision_reset,
     .granularity_kb = 4},
    {.id = "PRIMUS",
     .install = primus_install,
     .decode_banks = primus_decode,
     .start_high = primus_start_high,
     .accepts = primus_accepts,
     .bios_service = nullptr,
     .reset_registers = primus_reset,
     .granularity_kb = 64},
    {.id = "ACUMOS",
     .install = acumos_reset,
     .decode_banks = acumos_decode,
     .start_high = no_start_high,
     .accepts = acumos_accepts,
     .bios_service = nullptr,
     .reset_registers = acumos_reset,
     .granularity_kb = 64},
}};

// Index into records, 0 (GENERIC) until a chipset is selected. select_chipset is its only writer
// and keeps it in range, so current() needs no check.
int selected = 0;
// Views of the selected chipset's own register storage, not copies. They point into the families'
// state, so that state has to stay at its address; ati_reset and chips_reset assign in place for
// this to hold.
std::vector<std::span<uint8_t>> kept_bytes;

const chipset_record& current() {
    return records[size_t(selected)];
}

} // namespace

// An index outside the table gives record 0, GENERIC, so the result can be used without a check.
const chipset_record& chipset(int index) {
    return records[index >= 0 && index < chipset_count ? size_t(index) : 0];
}

// The match is exact and case-sensitive: "ATIOLD" gives 3. An unknown name gives 0, which a caller
// can't tell from "GENERIC".
int chipset_index(std::string_view id) {
    for (int i = 0; i < chipset_count; ++i)
        if (id == records[size_t(i)].id) return i;
    return 0;
}

// The order matters. The selection comes first because install and registers_changed both go
// through current(). The list of kept bytes is emptied before install, since install fills it
// again through claim_index_data, claim_register or keep_register_bytes.
void select_chipset(int index) {
    selected = index >= 0 && index < chipset_count ? index : 0;
    kept_bytes.clear();
    current().install();
    // Several install functions only clear registers, so the windows are worked out here from the
    // fresh values.
    registers_changed();
}

int selected_chipset() {
    return selected;
}

// The view holds only until the next selection or keep_register_bytes call, as either may change
// or move the list.
std::span<const std::span<uint8_t>> register_bytes() {
    return kept_bytes;
}

// A range is known by its start address alone, so a second call with the same start adds nothing,
// even if the length differs.
void keep_register_bytes(std::span<uint8_t> bytes) {
    for (std::span<uint8_t> kept : kept_bytes)
        if (kept.data() == bytes.data()) return;
    kept_bytes.push_back(bytes);
}

// Has to follow a change to a banking register; until it runs, the card's windows still show the
// old bank. The decoders shown work from the present register values, so an extra call does no
// harm.
void registers_changed() {
    current().decode_banks();
}

// The bits come already shifted into place, ready to combine with the low 16: on ATINEW, extended
// B0h = C0h gives 30000h.
uint32_t display_start_high() {
    return current().start_high();
}

// A record without an accepts function lets every index through.
bool accepts(register_unit unit, uint8_t index) {
    return !current().accepts || current().accepts(unit, index);
}

// False means the call was not handled; a record without a BIOS routine answers so without
// touching r.
bool bios_service(regs& r) {
    return current().bios_service && current().bios_service(r);
}

// Resetting alone would leave the windows at the old bank, so the decoder runs after it, on the
// cleared registers.
void bios_mode_set() {
    current().reset_registers();
    registers_changed();
}

// ---- Shared pieces of the records -----------------------------------------------------------

bool chain4() {
    return bit(seq(0x04), 3);
}

// Chipsets with extra registers ask this first and then test their own indexes, as acumos_accepts
// does. A unit not listed here gets false.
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
    // With 1 MB of video memory this is 100000h in chain-4 and 40000h otherwise, as each of the
    // four planes holds a quarter.
    return uint32_t(card.vram.size()) / (bit(card.seq[0x04], 3) ? 1 : 4);
}

// The first test spares the division for addresses already in range. A size of 0 gives 0 instead
// of dividing by zero. With size 40000h, address 50000h becomes 10000h.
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
    // Each half wraps by itself, so they need not be adjacent: with 256 KB in chain-4, a read
    // address of 30000h gives the bases 30000h and 0.
    card.read_base = {wrapped(read, size), wrapped(read + 0x10000, size)};
    card.write_base = {wrapped(write, size), wrapped(write + 0x10000, size)};
}

// A bank is 10000h of the card's current unit. Outside chain-4 that is 64 KB in each plane, so
// with 256 KB of video memory bank 1 already wraps to 0.
void set_banks(uint32_t read_bank, uint32_t write_bank) {
    set_windows(read_bank * 0x10000, write_bank * 0x10000);
}

// The index stays selected afterwards; whatever index the program had set before is not restored.
uint8_t read_indexed(uint16_t port, uint8_t index) {
    outp(port, index);
    return inp(uint16_t(port + 1));
}

// Goes through the bus like a program's own write, so the claimed handler also brings the windows
// up to date.
void write_indexed(uint16_t port, uint8_t index, uint8_t value) {
    outp(port, index);
    outp(uint16_t(port + 1), value);
}

// The handlers keep a reference to the file, so it has to outlive the claims. An 8-bit index can't
// pass the end of the 256 values.
void claim_index_data(uint16_t index_port, extended_registers& file, bool (*enabled)()) {
    keep_register_bytes({&file.index, 1});
    keep_register_bytes(file.value);
    // Asked again at every access, so the ports come and go as the enable bit changes. No function
    // means they are on at all times.
    auto on = [enabled] { return !enabled || enabled(); };
    claim_port(
        index_port, [&file, on](uint16_t) { return on() ? file.index : uint8_t(0xFF); },
        [&file, on](uint16_t, uint8_t value) {
            // Choosing an index changes no register value, so the decoder isn't run.
            if (on()) file.index = value;
        });
    claim_port(
        uint16_t(index_port + 1),
        [&file, on](uint16_t) { return on() ? file.value[file.index] : uint8_t(0xFF); },
        [&file, on](uint16_t, uint8_t value) {
            if (!on()) return;
            // Stored before the decoder runs, because the decoder reads it back. On ATINEW, 06h
            // written to B2h gives bank 3, and both windows move to 30000h.
            file.value[file.index] = value;
            registers_changed();
        });
}

// The handlers use the caller's variable itself, so it has to outlive the claim, and a reset that
// assigns to it is seen at the port at once. Such a reset doesn't run the decoder; only a write
// through the port does.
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
