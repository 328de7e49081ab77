/*
 * Starts programs with fork and exec and turns their end into one status number. run_child gathers
 * both output streams through pipes until they close, while spawn_child sends them to a log file
 * and leaves the waiting to wait_child. Each started process has to be waited for once, or it
 * stays behind as a zombie.
 */
#include "child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

using clock_type = std::chrono::steady_clock;

// The steady clock keeps timeouts right when the system time is changed.
double since(clock_type::time_point start) {
    return std::chrono::duration<double>(clock_type::now() - start).count();
}

// In the child, after fork: environment, folder, then the program.
[[noreturn]] void become(const std::vector<std::string>& argv, const child_options& options) {
    // Removal comes first, so a name in both lists ends up set.
    for (const std::string& name : options.unset_env)
        unsetenv(name.c_str());
    for (const std::string& pair : options.set_env) {
        // Splits at the first '=', so "A=b=c" sets A to "b=c".
        size_t equals = pair.find('=');
        setenv(pair.substr(0, equals).c_str(), pair.substr(equals + 1).c_str(), 1);
    }
    // _exit skips the exit handlers and the buffered output copied from the parent. 126 and 127
    // follow the shell's convention for a program that cannot be run or found.
    if (!options.folder.empty() && chdir(options.folder.c_str()) != 0) _exit(126);
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    // exec needs the null pointer to find the end of the list.
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
}

// An exit status is passed through; SIGKILL, signal 9, becomes 137.
int decode(int raw) {
    if (WIFEXITED(raw)) return WEXITSTATUS(raw);
    if (WIFSIGNALED(raw)) return 128 + WTERMSIG(raw);
    return -1;
}

} // namespace

child_result run_child(const std::vector<std::string>& argv, const child_options& options) {
    child_result result;
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) return result;
    auto start = clock_type::now();
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        dup2(err[1], 2);
        close(out[0]);
        close(err[0]);
        close(out[1]);
        close(err[1]);
        become(argv, options);
    }
    // The parent must give up its write ends, or the pipes would never report their end.
    close(out[1]);
    close(err[1]);
    // Both pipes are watched together, since a child blocked on one full pipe would never finish
    // the other.
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open_pipes = 2;
    bool killed = false;
    while (open_pipes > 0) {
        if (!killed && since(start) > options.timeout_seconds) {
            kill(pid, SIGKILL);
            killed = true;
        }
        // Waking every 100 ms lets the timeout be checked even when the child is silent.
        if (poll(fds, 2, 100) <= 0) continue;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char buffer[4096];
            ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                sinks[i]->append(buffer, size_t(got));
            } else {
                close(fds[i].fd);
                // poll skips negative descriptors, so the other pipe keeps its place.
                fds[i].fd = -1;
                --open_pipes;
            }
        }
    }
    int raw = 0;
    waitpid(pid, &raw, 0);
    result.status = decode(raw);
    result.seconds = since(start);
    return result;
}

pid_t spawn_child(const std::vector<std::string>& argv, const child_options& options,
                  const std::string& log_file) {
    pid_t pid = fork();
    if (pid == 0) {
        // Opened in the child, so a failure reaches the caller as exit status 126.
        int log = open(log_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (log < 0) _exit(126);
        dup2(log, 1);
        dup2(log, 2);
        close(log);
        become(argv, options);
    }
    return pid;
}

int wait_child(pid_t pid, double timeout_seconds) {
    auto start = clock_type::now();
    for (;;) {
        int raw = 0;
        if (waitpid(pid, &raw, WNOHANG) == pid) return decode(raw);
        if (since(start) > timeout_seconds) {
            // After the kill a blocking wait collects the process. Unlike run_child, which reports
            // 137, a timeout here gives -1.
            kill(pid, SIGKILL);
            waitpid(pid, &raw, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::string read_file(const std::string& path) {
    // A file that cannot be opened gives an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool program_on_path(const std::string& name) {
    const char* path = std::getenv("PATH");
    // getenv may return null, from which no string can be built.
    std::istringstream folders(path ? path : "");
    std::string folder;
    while (std::getline(folders, folder, ':'))
        if (!folder.empty() && access((folder + "/" + name).c_str(), X_OK) == 0) return true;
    return false;
}
