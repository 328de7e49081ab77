/*
 * Turns the state of the emulated display hardware into one byte string and puts it back later.
 * Saving and restoring walk the same untagged sequence: mark, machine profile and chipset, VGA
 * card, chipset registers, BIOS mode memory, BIOS data ranges, font vector, 8514/A state. The
 * writer and reader helpers carry the bytes, and each put function has a get function that must
 * name the same fields in the same order. Restoring parses the whole input into local copies
 * first, so a refused snapshot leaves the running machine as it was.
 */
#include "platform/adapter_state.h"

#include "platform/adapter_8514.h"
#include "platform/interrupts.h"
#include "platform/machine.h"
#include "platform/memory.h"
#include "platform/svga/chipset.h"
#include "platform/vga/vga.h"
#include "platform/video_bios.h"

#include <array>
#include <cstring>
#include <type_traits>

namespace pc {

namespace {

// All eight bytes are compared on restore. A change to the sequence of saved fields needs a
// different mark, or older snapshots would be read with their fields shifted.
constexpr std::array<uint8_t, 8> magic{'Z', 'S', 'C', 'R', 'E', 'E', 'N', 1};

// The video fields of the BIOS data area: mode to CGA palette, rows to the display
// combination index.
struct data_area_range {
    uint16_t first;
    uint16_t count;
};
// Both ends are included, hence the + 1: with the standard addresses 49h and 66h the first range
// is 30 bytes. Saving and restoring both take their counts from here.
constexpr std::array<data_area_range, 2> data_area_ranges{{
    {video_bios::bda_mode, video_bios::bda_cga_palette - video_bios::bda_mode + 1},
    {video_bios::bda_rows, video_bios::bda_dcc_index - video_bios::bda_rows + 1},
}};
// On EGA and VGA, vector 43h is a pointer to the graphics-mode character font, not a handler, so
// it belongs to the screen state.
constexpr uint8_t font_vector = 0x43;
// The highest layout number get_card accepts; a layout placed after rgb32 would be refused until
// this moves with it.
constexpr uint8_t last_layout = uint8_t(vga::pixel_layout::rgb32);

// Appends values in the host's byte order with no type marks, so the reader can only follow by
// asking for the same types in the same order.
class writer {
  public:
    // A struct of a uint8_t followed by a uint16_t, for example, has a padding byte and does not
    // compile here; its members have to be put one at a time.
    template <typename T>
    void put(const T& value) {
        // No padding: every byte written is a byte of the value.
        static_assert(std::has_unique_object_representations_v<T>);
        put_bytes(&value, sizeof value);
    }
    void put_bytes(const void* data, size_t count) {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        out_.insert(out_.end(), p, p + count);
    }
    // A block of bytes preceded by its length.
    void put_block(std::span<const uint8_t> bytes) {
        put(uint32_t(bytes.size()));
        put_bytes(bytes.data(), bytes.size());
    }
    // Moves the buffer out, so it is called once, after the last put.
    std::vector<uint8_t> take() { return std::move(out_); }

  private:
    std::vector<uint8_t> out_;
};

// Reads what writer wrote; every read past the end fails the whole reading.
class reader {
  public:
    explicit reader(std::span<const uint8_t> in) : in_(in) {}
    // A bool is barred because a byte other than 0 or 1 is not a valid bool; get_flag reads those
    // through a uint8_t.
    template <typename T>
    bool get(T& value) {
        static_assert(std::is_trivially_copyable_v<T> && !std::is_same_v<T, bool>);
        return get_bytes(&value, sizeof value);
    }
    bool get_flag(bool& flag) {
        uint8_t v = 0;
        if (!get(v) || v > 1) return false;
        flag = v != 0;
        return true;
    }
    bool get_bytes(void* data, size_t count) {
        // Comparing with what remains cannot overflow, since at_ never passes the size. With 10
        // bytes and at_ at 8, a request for 4 fails and leaves both at_ and the destination alone.
        if (count > in_.size() - at_) return false;
        std::memcpy(data, in_.data() + at_, count);
        at_ += count;
        return true;
    }
    // A block of exactly `expected` bytes.
    template <typename vector>
    bool get_block(vector& bytes, size_t expected) {
        uint32_t n = 0;
        // The length is checked before the resize, so a damaged length cannot cause a huge
        // allocation.
        if (!get(n) || n != expected) return false;
        bytes.resize(n);
        return get_bytes(bytes.data(), n);
    }
    bool at_end() const { return at_ == in_.size(); }

  private:
    std::span<const uint8_t> in_;
    size_t at_ = 0;
};

// The order here is the stored format and get_card repeats it. Flags and the layout go out as
// single bytes, which lets the reader check their range.
void put_card(writer& w, const vga::card_state& c) {
    w.put(c.misc_output);
    w.put(c.seq_index);
    w.put(c.seq);
    w.put(c.gc_index);
    w.put(c.gc);
    w.put(c.crtc_index);
    w.put(c.crtc);
    w.put(c.attr_index);
    w.put(uint8_t(c.attr_data_next));
    w.put(c.attr);
    w.put(c.dac);
    w.put(c.dac_address);
    w.put(c.dac_colour);
    w.put(c.dac_component);
    w.put(c.dac_pel_mask);
    w.put(c.dac_state);
    w.put(c.latch);
    w.put_block(c.vram);
    w.put(c.read_base);
    w.put(c.write_base);
    const vga::display_timing& t = c.timing;
    w.put(uint8_t(t.layout));
    w.put(t.width);
    w.put(t.height);
    w.put(uint8_t(t.red_first));
    w.put(t.char_height);
    w.put(t.offset_high);
    w.put(t.address_factor);
}

// The BIOS's mode memory field by field: the record's padding bytes hold whatever the stack
// held, and a snapshot of the same screen is the same bytes.
void put_mode(writer& w, const video_bios::mode_memory& m) {
    const board_mode& b = m.mode;
    w.put(b.ax);
    w.put(b.bx);
    w.put(b.kind);
    w.put(b.width);
    w.put(b.height);
    w.put(b.colors);
    w.put(b.line_bytes);
    w.put(b.planes);
    w.put(b.granularity_kb);
    w.put(m.registers);
}

// The chain stops at the first failed read, leaving m partly filled; the caller then discards it.
bool get_mode(reader& r, video_bios::mode_memory& m) {
    board_mode& b = m.mode;
    return r.get(b.ax) && r.get(b.bx) && r.get(b.kind) && r.get(b.width) && r.get(b.height) &&
           r.get(b.colors) && r.get(b.line_bytes) && r.get(b.planes) && r.get(b.granularity_kb) &&
           r.get(m.registers);
}

// The size of c.vram on entry is the size the snapshot must have, so the caller passes a card
// whose video memory is already allocated.
bool get_card(reader& r, vga::card_state& c) {
    uint8_t layout = 0;
    vga::display_timing& t = c.timing;
    bool ok = r.get(c.misc_output) && r.get(c.seq_index) && r.get(c.seq) && r.get(c.gc_index) &&
              r.get(c.gc) && r.get(c.crtc_index) && r.get(c.crtc) && r.get(c.attr_index) &&
              r.get_flag(c.attr_data_next) && r.get(c.attr) && r.get(c.dac) &&
              r.get(c.dac_address) && r.get(c.dac_colour) && r.get(c.dac_component) &&
              r.get(c.dac_pel_mask) && r.get(c.dac_state) && r.get(c.latch) &&
              r.get_block(c.vram, c.vram.size()) && r.get(c.read_base) && r.get(c.write_base) &&
              r.get(layout) && r.get(t.width) && r.get(t.height) && r.get_flag(t.red_first) &&
              r.get(t.char_height) && r.get(t.offset_high) && r.get(t.address_factor);
    // The layout is checked as a plain number before it becomes an enum value, and the DAC
    // component must be 0, 1 or 2, one for each colour.
    if (!ok || layout > last_layout || c.dac_component > 2) return false;
    t.layout = vga::pixel_layout(layout);
    // The windows reach video memory only; the chipset's decode sets them again anyway.
    for (size_t w = 0; w < 2; ++w)
        if (c.read_base[w] >= c.vram.size() || c.write_base[w] >= c.vram.size()) return false;
    return true;
}

void put_8514(writer& w, const adapter_8514::kept_state& a) {
    w.put(uint8_t(a.open));
    w.put(uint8_t(a.task_ready));
    w.put(int32_t(a.width));
    w.put(int32_t(a.height));
    w.put_block(a.frame);
    w.put(a.palette);
}

// The display size is not checked here: adapter_8514::put_back ignores a pair that is not one of
// its modes. The frame must be exactly 1024 x 768 = 786432 bytes.
bool get_8514(reader& r, adapter_8514::kept_state& a) {
    int32_t width = 0, height = 0;
    if (!(r.get_flag(a.open) && r.get_flag(a.task_ready) && r.get(width) && r.get(height) &&
          r.get_block(a.frame, size_t(adapter_8514::frame_width) * adapter_8514::frame_height) &&
          r.get(a.palette)))
        return false;
    a.width = width;
    a.height = height;
    return true;
}

} // namespace

std::vector<uint8_t> save_adapter_state() {
    writer w;
    w.put(magic);
    std::string_view profile = current_profile().name;
    w.put_block({reinterpret_cast<const uint8_t*>(profile.data()), profile.size()});
    w.put(int32_t(svga::selected_chipset()));
    put_card(w, vga::device_card());

    std::span<const std::span<uint8_t>> chipset = svga::register_bytes();
    // The count and each block's length let restore notice a chipset whose register set is laid
    // out differently.
    w.put(uint32_t(chipset.size()));
    for (std::span<const uint8_t> bytes : chipset)
        w.put_block(bytes);

    put_mode(w, video_bios::current_mode_memory());
    for (const data_area_range& range : data_area_ranges) {
        std::vector<uint8_t> bytes(range.count);
        read_block(video_bios::bda(range.first), bytes.data(), bytes.size());
        // Written without a length, because the reader knows the count from data_area_ranges.
        w.put_bytes(bytes.data(), bytes.size());
    }
    w.put(get_vector(font_vector));
    put_8514(w, adapter_8514::keep());
    return w.take();
}

bool restore_adapter_state(std::span<const uint8_t> bytes, std::string& error) {
    reader r(bytes);
    std::array<uint8_t, 8> mark{};
    if (!r.get(mark) || mark != magic) {
        error = "not a saved screen";
        return false;
    }
    std::vector<uint8_t> profile;
    std::string_view wanted = current_profile().name;
    int32_t chipset = -1;
    // A profile name of another length already fails in get_block; the chipset number is read only
    // once the names agree.
    bool same =
        r.get_block(profile, wanted.size()) &&
        std::string_view(reinterpret_cast<const char*>(profile.data()), profile.size()) == wanted &&
        r.get(chipset) && chipset == svga::selected_chipset();
    // Starts as a copy of the running card, which gives get_card the expected video memory size.
    vga::card_state card = vga::card();
    if (!same || !get_card(r, card)) {
        error = "saved on another machine or board, or damaged";
        return false;
    }

    std::span<const std::span<uint8_t>> chipset_bytes = svga::register_bytes();
    uint32_t files = 0;
    // The spans in chipset_bytes lead to the live registers, so the values wait here until the
    // rest has been read.
    std::vector<std::vector<uint8_t>> chipset_values(chipset_bytes.size());
    bool ok = r.get(files) && files == chipset_bytes.size();
    for (size_t i = 0; ok && i < chipset_bytes.size(); ++i)
        ok = r.get_block(chipset_values[i], chipset_bytes[i].size());

    video_bios::mode_memory mode;
    std::array<std::vector<uint8_t>, data_area_ranges.size()> data_area;
    ok = ok && get_mode(r, mode);
    for (size_t i = 0; ok && i < data_area_ranges.size(); ++i) {
        data_area[i].resize(data_area_ranges[i].count);
        ok = r.get_bytes(data_area[i].data(), data_area[i].size());
    }
    far_ptr font;
    adapter_8514::kept_state adapter;
    // Bytes left over after the last field also count as damage.
    ok = ok && r.get(font) && get_8514(r, adapter) && r.at_end();
    if (!ok) {
        error = "damaged";
        return false;
    }

    // The checks are over and live state changes from here on; nothing below reports a failure.
    vga::card() = std::move(card);
    // The copy fits because get_block accepted only blocks of each register span's own size.
    for (size_t i = 0; i < chipset_bytes.size(); ++i)
        std::memcpy(chipset_bytes[i].data(), chipset_values[i].data(), chipset_bytes[i].size());
    video_bios::restore_mode_memory(mode);
    for (size_t i = 0; i < data_area_ranges.size(); ++i)
        write_block(video_bios::bda(data_area_ranges[i].first), data_area[i].data(),
                    data_area[i].size());
    set_vector(font_vector, font);
    adapter_8514::put_back(adapter);
    vga::set_timing(vga::card().timing);
    // Comes last because the chipset's decode sets the memory windows again, and by now both the
    // card and the chipset registers hold the restored values.
    svga::registers_changed();
    return true;
}

} // namespace pc
