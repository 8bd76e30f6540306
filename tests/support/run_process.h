// Runs a program (normally the real pagelore binary) and collects what it printed.
#pragma once

#include <string>
#include <vector>

struct ProcessResult {
    int status = -1;  // exit status, or 128 + signal number
    std::string out;
    std::string err;
    bool timed_out = false;
};

struct ProcessOptions {
    std::vector<std::string> set_env;    // "NAME=value"
    std::vector<std::string> unset_env;  // names
    std::string cwd;                     // empty: the current directory
    std::string input;                   // written to standard input, then closed
    int timeout_ms = 20000;              // killed with SIGKILL after this
    // Where the program's standard output goes: the pipe that fills ProcessResult::out, a full
    // device (/dev/full), nowhere (closed), or a pipe whose reader has gone, with SIGPIPE
    // ignored so that writes fail with EPIPE.
    enum class Output { Collected, Full, Closed, ReaderGone };
    Output output = Output::Collected;
};

ProcessResult run_process(const std::vector<std::string>& argv, const ProcessOptions& options = {});

// Path of the pagelore binary under test.
std::string pagelore_binary();

// Runs every argv at once: each child waits at a common gate until all have been forked, so
// that they start together. Their output is discarded; the exit statuses come back in order
// (-1 for one still running after options.timeout_ms, which is then killed).
std::vector<int> run_together(const std::vector<std::vector<std::string>>& argvs,
                              const ProcessOptions& options = {});

// The first executable name on PATH (or in /usr/bin, /usr/sbin); empty when there is none.
std::string find_tool(const std::string& name);
