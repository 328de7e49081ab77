// Screenshots: palette PNGs for screens of at most 256 colours, RGB above; either way the file
// decodes to exactly the scan-out.
#include "host/screenshot.h"

#include "../disk_limit.h"
#include "../support/temporary_folder.h"
#include "png_read.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// `colours` different colours spread over a 300 x 200 screen in runs of varying length.
pc::vga::screen_image screen_of(uint32_t colours) {
    pc::vga::screen_image image;
    image.width = 300;
    image.height = 200;
    image.pixels.resize(size_t(image.width) * size_t(image.height));
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        uint32_t n = uint32_t((i / (1 + i % 7)) % colours);
        image.pixels[i] = (n * 0x9E3779u) & 0xFFFFFF; // colours far apart in every component
    }
    return image;
}

// The colour type byte of the PNG header (3: palette, 2: RGB).
int colour_type(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return bytes.size() > 25 ? uint8_t(bytes[25]) : -1;
}

struct shot_case {
    uint32_t colours;
    int type;
};

TEST(Screenshot, PaletteUpTo256ColoursRgbAboveAndTheSamePixelsEitherWay) {
    test_support::temporary_folder folder{"zelk-shot-"};
    fs::path path = folder / "shot.png";
    const shot_case cases[] = {{1, 3}, {16, 3}, {256, 3}, {257, 2}, {5000, 2}};
    for (const shot_case& c : cases) {
        SCOPED_TRACE(c.colours);
        pc::vga::screen_image image = screen_of(c.colours);
        std::string error;
        ASSERT_TRUE(host::write_png(path.string(), image, error)) << error;
        EXPECT_EQ(colour_type(path), c.type);
        std::optional<pc::vga::screen_image> back = read_png(path.string());
        ASSERT_TRUE(back);
        EXPECT_EQ(back->width, image.width);
        EXPECT_EQ(back->height, image.height);
        EXPECT_EQ(back->pixels, image.pixels);
    }
}

// A screenshot replaces a file only once it is whole: on a full disk the old file stays, as it
// does under a name that is a link (whose target is never written), and no temporary is left.
TEST(Screenshot, AnOldFileStaysWhenTheNewOneCannotBeWrittenWhole) {
    test_support::temporary_folder folder{"zelk-shots-"};
    auto write_text = [](const fs::path& path, const char* text) { std::ofstream(path) << text; };
    auto text_of = [](const fs::path& path) {
        std::ifstream in(path);
        return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    };
    write_text(folder / "old.png", "the user's picture");
    write_text(folder / "target.txt", "not to be written");
    fs::create_symlink(folder / "target.txt", folder / "link.png");
    std::string error;
    {
        test_support::disk_limit full(1000); // the 5000-colour screen's PNG is far larger
        EXPECT_FALSE(host::write_png((folder / "old.png").string(), screen_of(5000), error));
    }
    EXPECT_EQ(text_of(folder / "old.png"), "the user's picture");
    EXPECT_FALSE(host::write_png((folder / "link.png").string(), screen_of(16), error));
    EXPECT_EQ(text_of(folder / "target.txt"), "not to be written");
    EXPECT_TRUE(fs::is_symlink(folder / "link.png"));
    size_t entries = 0;
    for ([[maybe_unused]] const fs::directory_entry& e : fs::directory_iterator(folder))
        ++entries;
    EXPECT_EQ(entries, 3u) << "a temporary was left";
}

} // namespace
