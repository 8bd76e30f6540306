/*
 * Maps the command word to the function that runs it through one constant table. A caller looks
 * the word up, checks the result for null, and passes the entry with the remaining words to the
 * runner, which turns down --json where the entry says so before anything is scanned.
 */
#include "console/commands.h"

#include <algorithm>

#include "console/activity_command.h"
#include "console/history_command.h"
#include "console/metrics_command.h"
#include "console/record_command.h"
#include "console/shm_command.h"
#include "console/summary_command.h"
#include "sys/line_format.h"

namespace {

// The example data and the selftest ignore the words after them.
RunResult run_mock(const std::vector<std::string>&, const HostRoots&) { return mock_report(); }

RunResult run_selftest(const std::vector<std::string>&, const HostRoots& roots) {
    return run_console_on({"--selftest"}, roots);
}

const ConsoleCommand commands[] = {
    {"run", false, run_console_on},     {"metrics", false, run_metrics_on},
    {"summary", false, run_summary_on}, {"activity", false, run_activity_on},
    {"mock", true, run_mock},           {"selftest", true, run_selftest},
    {"record", false, run_record_on},   {"history", false, run_history_on},
    {"shm", false, run_shm_on},
};

}  // namespace

const ConsoleCommand* find_console_command(std::string_view word) {
    // Matches the whole word exactly. The table has static storage, so the returned pointer stays
    // valid as long as the program runs.
    for (const ConsoleCommand& command : commands)
        if (word == command.word) return &command;
    return nullptr;
}

RunResult run_console_command(const ConsoleCommand& command, const std::vector<std::string>& args,
                              const HostRoots& roots) {
    // Finds --json at any position, but only as a whole word; the refusal carries status 2.
    if (command.refuses_json && std::find(args.begin(), args.end(), "--json") != args.end())
        return failed(
            {}, 2,
            format_line("pagelore: error: --json does not apply to --logic %s", command.word));
    return command.run(args, roots);
}
