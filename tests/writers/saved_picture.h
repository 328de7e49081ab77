// The writers of the paint formats (LBM, CUT, Pictor, ColoRIX) on the stand-in PC's screens: a
// screen kind switched on with noise and a palette of its own, a save answered through the
// keys a user types, the pixels the screen shows over the picture's area, the written file's
// bytes, and the file viewed again by the built viewer (the round trip through our reader) and
// decoded by the public tools.
#pragma once

#include "../readers/picture_runs.h"
#include "screen_fixture.h"

#include "shell/messages.h"
#include "shell/options.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>

namespace saved_picture {

namespace fs = std::filesystem;
using namespace screen_fixture;
using test_support::rgb_image;

inline std::vector<uint8_t> file_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline uint16_t le16_at(const std::vector<uint8_t>& f, size_t at) {
    return uint16_t(f[at] | f[at + 1] << 8);
}
inline uint32_t be32_at(const std::vector<uint8_t>& f, size_t at) {
    return uint32_t(f[at]) << 24 | uint32_t(f[at + 1]) << 16 | uint32_t(f[at + 2]) << 8 | f[at + 3];
}

// Every component cut to the 6 bits of the DAC.
inline rgb_image six_bits(rgb_image i) {
    i.recolour([](uint32_t p) { return p & 0xFCFCFC; });
    return i;
}

class SavedPicture : public picture_runs::PictureRuns {
  protected:
    void TearDown() override {
        pc::set_idle_handler({});
        PictureRuns::TearDown();
    }

    // The kind switched on for a picture of pw x ph pixels, noise in video memory and a palette
    // of its own loaded as a picture's palette is.
    void start(screen_kind kind, uint16_t pw = 0, uint16_t ph = 0) {
        start_noise_screen(kind, pw, ph, folder.string(), 7);
    }

    // The pixels of the screen over `a` (0xRRGGBB, 6 significant bits a component).
    rgb_image shown(const shown_area& a) {
        rgb_image r{a.width, a.rows, {}};
        if (is_8514()) {
            std::vector<uint8_t> frame = video();
            for (int y = 0; y < a.rows; ++y)
                for (int x = 0; x < a.width; ++x) {
                    const uint8_t* c =
                        working_palette + 3 * frame[size_t(a.top + y) * 1024 + a.left + x];
                    r.push(picture_runs::rgb(c[0], c[1], c[2]) & 0xFCFCFC);
                }
            return r;
        }
        pc::vga::screen_image s = pc::vga::scan_out();
        for (int y = 0; y < a.rows; ++y)
            for (int x = 0; x < a.width; ++x)
                r.push(s.pixels[size_t(a.top + y) * s.width + a.left + x] & 0xFCFCFC);
        return r;
    }

    // `write` run on the name `base` with the keys typed first; the boxes closed after it as the
    // viewing commands close them.  The file of that base name and the extension.
    fs::path save(int16_t (*write)(char*), const char* base, const char* extension,
                  std::initializer_list<key> keys) {
        type(keys);
        char name[save_base_size];
        copy_text(name, sizeof name, base);
        EXPECT_EQ(write(name), 0);
        close_all_boxes();
        EXPECT_FALSE(pc::keyboard::key_waiting()) << "every key typed was read";
        std::string file = std::string(base) + "." + extension;
        for (char& c : file)
            c = char(std::tolower(uint8_t(c)));
        return folder / file;
    }

    // The file viewed by the built viewer at the screen's top-left corner (with the switches
    // given): its picture area.
    rgb_image viewed(const fs::path& file, int width, int height,
                     const std::vector<std::string>& switches = {}) {
        rgb_image s = view(file.filename().string(), switches);
        if (s.width < width || s.height < height) return {};
        rgb_image r{width, height, {}};
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                r.push(s.at(x, y));
        return six_bits(r);
    }
};

constexpr key yes{'y', 0x15};
constexpr key no{'n', 0x31};

} // namespace saved_picture
