// The GIF reader's LZW decoder and giflib decode the same large GIF, which ImageMagick writes
// when the benchmark starts; each reports the pixels it decodes per second.
//
// The viewer's decoder runs on the stand-in PC as the GIF reader runs it, the compressed bytes
// coming through DOS reads into `input_buffer`; like giflib's DGifGetLine it hands every row
// to a picture buffer of the whole image (a row hook of its own instead of the row sink, which
// would put the row on the screen and poll the keyboard).
#include "display/mode_table.h"
#include "display/picture_info.h"
#include "platform/machine.h"
#include "platform/memory.h"
#include "readers/format_table.h"
#include "readers/input.h"
#include "readers/lzw.h"
#include "run/reset_program.h"
#include "shell/dos_calls.h"
#include "shell/line_buffer.h"
#include "shell/work.h"

#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int sample_width = 1600;
constexpr int sample_height = 1200;

struct sample_gif {
    fs::path folder;
    fs::path path;
    uint32_t data_offset = 0; // the first sub-block of the image data
    int code_size = 0;
};

uint16_t le16(const std::vector<uint8_t>& b, size_t at) {
    return uint16_t(b.at(at) | b.at(at + 1) << 8);
}

// The file position of the first image's data and its code size.
void find_image_data(sample_gif& s) {
    std::ifstream in(s.path, std::ios::binary);
    std::vector<uint8_t> b{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    size_t at = 13;
    if (b.at(10) & 0x80) at += 3u << ((b[10] & 7) + 1);
    while (b.at(at) == 0x21) { // extensions before the image
        at += 2;
        while (b.at(at) != 0)
            at += b[at] + 1u;
        ++at;
    }
    if (b.at(at) != 0x2C || le16(b, at + 5) != sample_width || le16(b, at + 7) != sample_height)
        throw std::runtime_error("unexpected sample GIF");
    uint8_t flags = b.at(at + 9);
    at += 10;
    if (flags & 0x80) at += 3u << ((flags & 7) + 1);
    s.code_size = b.at(at);
    s.data_offset = uint32_t(at + 1);
}

const sample_gif& sample() {
    static sample_gif s = [] {
        sample_gif g;
        std::string pattern = (fs::temp_directory_path() / "zbXXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder");
        g.folder = pattern;
        g.path = g.folder / "BIG.GIF";
        std::string command = "convert-im6.q16 -seed 1 -size " + std::to_string(sample_width) +
                              "x" + std::to_string(sample_height) +
                              " plasma:fractal -colors 256 '" + g.path.string() + "'";
        if (std::system(command.c_str()) != 0) throw std::runtime_error("convert-im6.q16 failed");
        find_image_data(g);
        return g;
    }();
    return s;
}

// The stand-in PC with the buffers of a GIF showing.
void start_machine(const sample_gif& s) {
    reset_mode_block();
    pc::machine_setup setup;
    setup.mode_block = mode_block_bytes();
    setup.current_folder = s.folder.string();
    if (!start_program(setup) || !hold_input_buffer(input_buffer_limit) || !hold_lzw_tables())
        throw std::runtime_error("no memory for the buffers");
    picture_file = open_file("BIG.GIF", 0);
    if (!picture_file) throw std::runtime_error("the stand-in PC cannot open the sample");
    picture_info.code_size = uint16_t(s.code_size);
    picture_info.image_height = sample_height;
    picture_info.interlaced = 0;
}

// The decoder's rows go to a picture buffer of the whole image, as giflib's do.
std::vector<uint8_t> picture;

int16_t to_picture(uint16_t, uint16_t y, uint16_t bytes, uint16_t) {
    if (y < sample_height)
        std::copy_n(line_buffer, bytes, picture.data() + size_t(y) * sample_width);
    return 0;
}

void zelk_lzw(benchmark::State& state) {
    const sample_gif& s = sample();
    start_machine(s);
    picture.assign(size_t(sample_width) * sample_height, 0);
    for (auto _ : state) {
        seek_direct(int32_t(s.data_offset), 0);
        fill_buffer();
        if (lzw_decode(0, 0, sample_width, 0, {to_picture, line_buffer_size}) != 0)
            state.SkipWithError("lzw_decode failed");
        benchmark::DoNotOptimize(picture.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * sample_width * sample_height);
    state.SetLabel("pixels");
}

// giflib's line decoder: every row into a picture buffer of the whole image.
void giflib(benchmark::State& state) {
    const sample_gif& s = sample();
    std::vector<GifPixelType> picture(size_t(sample_width) * sample_height);
    for (auto _ : state) {
        int error = 0;
        GifFileType* gif = DGifOpenFileName(s.path.c_str(), &error);
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        bool ok = gif != nullptr;
        while (ok && DGifGetRecordType(gif, &record) == GIF_OK && record != IMAGE_DESC_RECORD_TYPE)
            if (record != EXTENSION_RECORD_TYPE)
                ok = false;
            else {
                int code = 0;
                GifByteType* block = nullptr;
                ok = DGifGetExtension(gif, &code, &block) == GIF_OK;
                while (ok && block)
                    ok = DGifGetExtensionNext(gif, &block) == GIF_OK;
            }
        ok = ok && record == IMAGE_DESC_RECORD_TYPE && DGifGetImageDesc(gif) == GIF_OK;
        for (int y = 0; ok && y < sample_height; ++y)
            ok =
                DGifGetLine(gif, picture.data() + size_t(y) * sample_width, sample_width) == GIF_OK;
        if (!ok) state.SkipWithError("giflib failed");
        benchmark::DoNotOptimize(picture.data());
        DGifCloseFile(gif, &error);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * sample_width * sample_height);
    state.SetLabel("pixels");
}

BENCHMARK(zelk_lzw)->Unit(benchmark::kMillisecond);
BENCHMARK(giflib)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(sample().folder);
    return 0;
}
