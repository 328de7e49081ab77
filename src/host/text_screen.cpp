// The text screen as the program left it, for the terminal.
#include "host/text_screen.h"

#include "platform/memory.h"
#include "platform/vga/vga.h"
#include "platform/video_bios.h"

#include <array>

namespace host {

namespace {

// The glyphs of the PC character set that are not ASCII: codes 00h-1Fh (00h shows as a blank)
// and 7Fh-FFh (FFh too), as Unicode code points.
constexpr std::array<uint16_t, 32> low_glyphs{{
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
}};
// Entry 0 is code 7Fh, so 129 entries reach FFh; code 80h is entry 1, 00C7h.
constexpr std::array<uint16_t, 129> high_glyphs{{
    0x2302, 0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8,
    0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB,
    0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3,
    0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB,
    0x00BB, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551,
    0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E,
    0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565,
    0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590,
    0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9,
    0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7,
    0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x0020,
}};

// Handles codes up to FFFFh, which covers the 16-bit glyph tables: 41h stays one byte, 00C7h
// becomes C3 87 and 2302h becomes E2 8C 82.
void append_utf8(std::string& out, uint32_t code) {
    if (code < 0x80) {
        out.push_back(char(code));
    } else if (code < 0x800) {
        out.push_back(char(0xC0 | code >> 6));
        out.push_back(char(0x80 | (code & 0x3F)));
    } else {
        out.push_back(char(0xE0 | code >> 12));
        out.push_back(char(0x80 | (code >> 6 & 0x3F)));
        out.push_back(char(0x80 | (code & 0x3F)));
    }
}

} // namespace

uint32_t pc_character(uint8_t code) {
    if (code < 0x20) return low_glyphs[code];
    if (code >= 0x7F) return high_glyphs[code - 0x7F];
    return code;
}

std::optional<std::string> text_screen_rows() {
    const pc::vga::card_state& card = pc::vga::card();
    if (card.timing.layout != pc::vga::pixel_layout::text) return std::nullopt;
    int columns = pc::peek16(pc::video_bios::bda(pc::video_bios::bda_columns));
    // The BIOS byte holds the number of the last row, so 24 means 25 rows. A CGA's BIOS does not
    // maintain that byte, hence the fixed count.
    int rows = pc::current_profile().adapter == pc::adapter_kind::cga
                   ? 25
                   : pc::peek8(pc::video_bios::bda(pc::video_bios::bda_rows)) + 1;
    // Reading from the card's current start address and pitch follows the page or scroll position
    // on display, not the start of video memory.
    uint32_t start = pc::vga::display_start(), pitch = pc::vga::line_pitch();
    std::string text;
    size_t kept = 0; // the text up to the last row that is not blank
    for (int row = 0; row < rows; ++row) {
        std::string line;
        size_t filled = 0;
        for (int column = 0; column < columns; ++column) {
            // Characters lie two addresses apart in plane 0: with a pitch of 160, row 2, column 5
            // is at start + 330.
            uint8_t code =
                pc::vga::plane_byte(start + uint32_t(row) * pitch + uint32_t(column) * 2, 0);
            append_utf8(line, pc_character(code));
            // Counts bytes, not columns, because a glyph may take three; the cut below therefore
            // falls between whole characters. The three codes tested are those that show as
            // blanks.
            if (code != ' ' && code != 0 && code != 0xFF) filled = line.size();
        }
        line.resize(filled);
        // Once a row has been written, text is no longer empty, so later blank rows stay as bare
        // line feeds and keep the spacing.
        if (text.empty() && line.empty()) continue; // blank rows above the first written one
        text += line;
        text += '\n';
        if (!line.empty()) kept = text.size();
    }
    // Rows "A", blank, "B", blank give six bytes with kept at 5, which drops the last line feed. A
    // wholly blank screen gives an empty string, not nullopt.
    text.resize(kept);
    return text;
}

} // namespace host
