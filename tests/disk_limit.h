// A full disk for the tests: while a disk_limit lives, host writes past its size fail (EFBIG,
// with SIGXFSZ ignored), as DOS writes fail on a disk that is full.
#pragma once

#include <sys/resource.h>

#include <csignal>

namespace test_support {

struct disk_limit {
    rlimit old{};
    explicit disk_limit(rlim_t bytes) {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit limit = old;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~disk_limit() { setrlimit(RLIMIT_FSIZE, &old); }
    disk_limit(const disk_limit&) = delete;
    disk_limit& operator=(const disk_limit&) = delete;
};

} // namespace test_support
