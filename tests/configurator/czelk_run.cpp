/*
 * Starts the configurator as a child process, and builds and reads back the files it works on.
 * run_czelk returns the child's standard output and exit status. make_viewer lays out an
 * executable from filler, marker and old table and records where the marker begins; block_at needs
 * that offset to find the table again after a run. The marker is taken from the linked mode block,
 * so the images follow it when it changes.
 */
#include "configurator/czelk_run.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

czelk_result run_czelk(const std::filesystem::path& folder, const std::vector<std::string>& args) {
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe failed");
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        if (chdir(folder.c_str()) != 0) _exit(127);
        std::vector<char*> argv{const_cast<char*>(CZELK_PATH)};
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(CZELK_PATH, argv.data());
        _exit(127);
    }
    // The parent's copy of the write end has to go before the loop: while it is open, read never
    // reports the end of the output.
    close(out[1]);
    czelk_result result;
    char chunk[512];
    for (ssize_t n; (n = read(out[0], chunk, sizeof chunk)) > 0;)
        result.out.append(chunk, size_t(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal gives 128 plus the signal's number, as shells report it: signal 11
    // becomes 139.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

std::vector<uint8_t> read_bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_bytes(const std::filesystem::path& file, const std::vector<uint8_t>& bytes) {
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void write_text(const std::filesystem::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

std::vector<uint8_t> marker_bytes() {
    const auto* m = reinterpret_cast<const uint8_t*>(mode_block.marker);
    return {m, m + marker_size};
}

namespace {

void append_filler(std::vector<uint8_t>& bytes, size_t count) {
    const std::vector<uint8_t> marker = marker_bytes();
    uint32_t seed = 12345;
    for (size_t i = 0; i < count; ++i) {
        seed = seed * 1103515245 + 12345;
        // Every 997th byte starts a copy of the marker without its NUL.
        if (i % 997 == 0 && count - i > marker_size) {
            bytes.insert(bytes.end(), marker.begin(), marker.end() - 1);
            bytes.push_back('!');
            // The cut copy and its '!' are marker_size bytes and ++i adds the last step, so
            // exactly `count` bytes are appended: make_viewer(100, 0) has its marker at 100.
            i += marker_size - 1;
            continue;
        }
        bytes.push_back(i % 61 == 0 ? 'M' : uint8_t(seed >> 24));
    }
}

} // namespace

viewer_image make_viewer(size_t before, size_t after, size_t table) {
    viewer_image image;
    append_filler(image.bytes, before);
    image.offset = image.bytes.size();
    const std::vector<uint8_t> marker = marker_bytes();
    image.bytes.insert(image.bytes.end(), marker.begin(), marker.end());
    image.bytes.insert(image.bytes.end(), table, 0xA5);
    append_filler(image.bytes, after);
    return image;
}

mode_block_record block_at(const std::vector<uint8_t>& bytes, size_t offset) {
    mode_block_record block;
    // Copied, not cast, because the offset need not be aligned; the caller sees to it that a whole
    // record follows.
    std::memcpy(&block, bytes.data() + offset, sizeof block);
    return block;
}

std::string dos_lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines)
        text += line + "\r\n";
    return text;
}
