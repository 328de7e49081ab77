#include "menu_fixture.h"

namespace menu_test {

// The program image as shell_test::program_image lays it out (3000 bytes of filler, the table,
// 5000 more), built by hand: inlined here, the vector insertions trip a false array-bounds
// warning of the compiler.
void write_program_file(const fs::path& path) {
    std::vector<uint8_t> table = shell_test::shipped_table();
    std::vector<uint8_t> image(3000 + table.size() + 5000, 0xCC);
    std::fill(image.begin(), image.begin() + 3000, uint8_t(0x90));
    std::copy(table.begin(), table.end(), image.begin() + 3000);
    shell_test::write_host_file(path, image);
}

} // namespace menu_test
