// The program as a command-line tool: one run collects its report, messages and status
// instead of printing them, so the GUI can show the same result in its widgets.
#pragma once

#include <string>
#include <vector>

#include "swap/read/group_keys.h"
#include "swap/read/host_roots.h"

struct RunResult {
    std::string output;                 // everything for standard output, with its newlines
    std::vector<std::string> messages;  // lines for standard error, without newlines
    int status = 0;                     // 0 ok, 1 /proc unreadable, 2 usage or logging error
};

// What the console's arguments ask for, decided before anything is read or written.
enum class ConsoleArgsOutcome {
    Run,             // scan and report with the settings below
    Answered,        // help or version: text is the whole output, status 0
    CommonError,     // a common option is wrong: text is the message, status 2, nothing logged
    RunOptionError,  // a run option is wrong: text is the message, status 2 after the log row
};

struct ConsoleArgs {
    int top_n = 10;
    bool trend = false;
    bool selftest = false;
    bool pss = false;                 // proportional swap (SwapPss) in place of VmSwap
    GroupKey by = GroupKey::process;  // --by: the grouped views sum the holders per key
    bool json = false;                // the view as one JSON document instead of the text
    std::string logging_path;         // empty: no log
    double interval = 5;              // seconds, > 0 and finite
    int verbosity = 0;                // 1 verbose, -1 quiet
    ConsoleArgsOutcome outcome = ConsoleArgsOutcome::Run;
    std::string text;
};

// An --interval value: a decimal number of seconds, whole text, > 0 and finite.
bool valid_interval(const std::string& text, double& seconds);

// Reads the console arguments alone: no file, no scan, no output.
ConsoleArgs parse_console_args(const std::vector<std::string>& args);

// Parses the console options, scans, reports, keeps the trend cache. Never prints, never exits.
RunResult run_console(const std::vector<std::string>& args);

// The same run against other trees than the host's (tests point them at fixture trees).
RunResult run_console_on(const std::vector<std::string>& args, const HostRoots& roots);

// result with message added and status set: how every command fails.
RunResult failed(RunResult result, int status, std::string message);

// The failure of a process table that cannot be opened ("pagelore: /proc: " and errno's text),
// status 1.
RunResult proc_failed(RunResult result);

// The six usage lines of the console tool.
void append_usage(std::string& out);

// Output to stdout in one write, then each message and "\n" to stderr; flushes both. False,
// with error set to the system's text, when the output did not all reach standard output.
bool print_result(const RunResult& result, std::string& error);

// The report of the fixed example data (four processes, every kind of trend mark).
RunResult mock_report();
