/*
 * Reads the host's swap figures into one SwapSummary and formats it as text or JSON. The options
 * are checked before the read, and both error returns leave the output empty.
 */
#include "console/summary_command.h"

#include <cerrno>
#include <cstring>

#include "swap/json_report.h"
#include "swap/line_format.h"
#include "swap/swap_summary.h"

RunResult run_summary_on(const std::vector<std::string>& args, const std::string& proc_root,
                         const std::string& sys_root) {
    RunResult result;
    bool json = false;
    for (const std::string& arg : args) {
        if (arg == "--json") {
            json = true;
            continue;
        }
        // The first unknown word ends the run, even after a valid one: "--json x" gives status 2.
        result.messages.push_back(format_line("pagelore: unknown option %s", arg.c_str()));
        result.status = 2;
        return result;
    }
    SwapSummary summary;
    if (!read_swap_summary(proc_root, sys_root, summary)) {
        // errno still has to be the one left by the failed read, so keep this directly after it.
        result.messages.push_back(format_line("pagelore: /proc: %s", std::strerror(errno)));
        result.status = 1;
        return result;
    }
    if (json)
        format_summary_json(result.output, summary);
    else
        format_summary(result.output, summary);
    return result;
}

RunResult run_summary(const std::vector<std::string>& args) {
    return run_summary_on(args, "/proc", "/sys");
}
