/*
 * Gives a file new content by writing a temporary in the same folder and renaming it over the
 * target. begin_replacement vets the target, settles the permission bits and opens the temporary;
 * the caller writes through fd; finish_replacement or abandon_replacement ends the job. An fd of
 * -1 marks a replacement as over, so ending it a second time does nothing.
 */
#include "platform/replace_file.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace pc {

namespace {

constexpr int temporary_tries = 100;

// Keeps the slash so a name can be appended: "a/b.txt" gives "a/", and "b.txt" gives an empty
// string, the current folder.
std::string folder_of(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The permission bits a new file gets: what the umask leaves of rw-rw-rw-.
mode_t new_file_mode() {
    // The mask can only be read by setting it, so the second call puts it back. A mask of 022
    // gives 0644.
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

} // namespace

bool begin_replacement(const std::string& target, replacement& out) {
    out = replacement{};
    struct stat st;
    // lstat looks at a link itself, so a link is refused here instead of being followed.
    if (lstat(target.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            errno = S_ISLNK(st.st_mode) ? ELOOP : EISDIR;
            return false;
        }
        out.mode = st.st_mode & 07777;
    } else if (errno == ENOENT) {
        out.mode = new_file_mode();
    } else {
        return false;
    }
    std::random_device seed;
    std::minstd_rand pick(seed());
    std::string folder = folder_of(target);
    for (int attempt = 0; attempt < temporary_tries; ++attempt) {
        char name[32];
        std::snprintf(name, sizeof name, ".zelk-%08x.tmp", unsigned(pick()));
        std::string temporary = folder + name;
        // Only the owner may see the bytes until the file has its own bits.
        int fd = open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            out.target = target;
            out.temporary = temporary;
            out.fd = fd;
            return true;
        }
        // EEXIST means only that the name is taken, so another is drawn; other errors end the
        // search.
        if (errno != EEXIST) return false;
    }
    return false;
}

bool finish_replacement(replacement& r) {
    if (r.fd < 0) return false;
    if (r.failed || fchmod(r.fd, r.mode) != 0) {
        abandon_replacement(r);
        return false;
    }
    int fd = r.fd;
    // Cleared before the close, so no later call can close the same descriptor again.
    r.fd = -1;
    if (close(fd) != 0 || rename(r.temporary.c_str(), r.target.c_str()) != 0) {
        // unlink may overwrite errno, and the caller needs the reason for the first failure.
        int error = errno;
        unlink(r.temporary.c_str());
        errno = error;
        return false;
    }
    return true;
}

void abandon_replacement(replacement& r) {
    if (r.fd < 0) return;
    close(r.fd);
    r.fd = -1;
    unlink(r.temporary.c_str());
}

bool replace_file(const std::string& target, std::span<const uint8_t> bytes) {
    replacement r;
    if (!begin_replacement(target, r)) return false;
    for (size_t done = 0; done < bytes.size();) {
        ssize_t n = write(r.fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            abandon_replacement(r);
            return false;
        }
        // write may take fewer bytes than asked, so the loop goes on from there. Empty input skips
        // it and leaves an empty file.
        done += size_t(n);
    }
    return finish_replacement(r);
}

} // namespace pc
