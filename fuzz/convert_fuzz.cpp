// The converter's road from a hostile file: the reader at the picture's own size, the picture,
// the PNG file's bytes (read_on_machine and png_bytes of src/convert/).  The input less its last
// byte is the file, read with the converter's row buffer of the widest rows; that byte's bits 0-3
// choose its name among the formats (PIC.GIF ...), bit 4 asks for the header pass alone (--info),
// bit 5 encodes each image of a GIF as --frames does. Every picture given back is whole (its pixels
// the size its width and height say), and it gives back every block of memory it took.
#include "fuzz_pc.h"

#include "convert/own_size.h"
#include "convert/png_file.h"

namespace {

const char* const names[] = {"PIC.GIF", "PIC.BMP", "PIC.PCX", "PIC.TGA", "PIC.TIF", "PIC.LBM",
                             "PIC.MAC", "PIC.CUT", "PIC.BIF", "PIC.PIC", "PIC.SCI", "PIC.SCG",
                             "PIC.HRZ", "PIC.IFF", "PIC.FRA", "PIC.GIF"};

void check_whole(const convert::own_picture& p) {
    size_t size = size_t(p.width) * p.height * (p.rgb ? 3 : 1);
    if (p.pixels.size() != size || p.width == 0 || p.width > convert::largest_side ||
        p.height > convert::largest_side)
        std::abort();
    if (!p.rgb && p.palette.size() != 768) std::abort();
    if (convert::png_bytes(p).empty()) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    uint8_t choice = data[size - 1];
    const char* name = names[choice & 15];
    fuzz_pc::write_host_file(fuzz_pc::folder() / name, data, size - 1);
    fuzz_pc::run_end end;
    fuzz_pc::start_machine("shipped");
    if (!convert::hold_widest_rows()) std::abort();
    fuzz_pc::free_memory_record before = fuzz_pc::free_memory_now();
    convert::own_picture picture;
    convert::image_hook frames;
    if (choice & 0x20) frames = [](const convert::own_picture& p, unsigned) { check_whole(p); };
    std::string info;
    try {
        convert::picture_result r = convert::read_on_machine(
            (fuzz_pc::folder() / name).string(), picture, frames, (choice & 0x10) != 0, &info);
        if (r.code >= 0 && !(choice & 0x10)) check_whole(picture);
    } catch (const pc::process_exit&) {
        return 0;
    }
    fuzz_pc::expect_all_returned(before, "the conversion");
    return 0;
}
