// Child processes for the tests that run a program through the host.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

struct child_options {
    std::vector<std::string> set_env;   // "NAME=VALUE"
    std::vector<std::string> unset_env; // "NAME"
    std::string folder;                 // working folder; empty: the test's own
    int timeout_seconds = 60;
};

struct child_result {
    int status = -1; // the exit status; 128 + the signal when killed
    std::string out, err;
    double seconds = 0; // wall time
};

// Runs `argv` to its end with standard output and error captured.
child_result run_child(const std::vector<std::string>& argv, const child_options& options = {});

// Starts `argv` with standard output and error going to `log_file`; returns its process id.
pid_t spawn_child(const std::vector<std::string>& argv, const child_options& options,
                  const std::string& log_file);
// Waits for a spawned child at most `timeout_seconds`; kills it and returns -1 after that.
int wait_child(pid_t pid, double timeout_seconds);

std::string read_file(const std::string& path);
bool program_on_path(const std::string& name);
