#include "console/summary_command.h"

#include <cerrno>
#include <cstring>

#include "swap/line_format.h"
#include "swap/swap_summary.h"

RunResult run_summary_on(const std::vector<std::string>& args, const std::string& proc_root,
                         const std::string& sys_root) {
    RunResult result;
    if (!args.empty()) {
        result.messages.push_back(format_line("pagelore: unknown option %s", args[0].c_str()));
        result.status = 2;
        return result;
    }
    SwapSummary summary;
    if (!read_swap_summary(proc_root, sys_root, summary)) {
        result.messages.push_back(format_line("pagelore: /proc: %s", std::strerror(errno)));
        result.status = 1;
        return result;
    }
    format_summary(result.output, summary);
    return result;
}

RunResult run_summary(const std::vector<std::string>& args) {
    return run_summary_on(args, "/proc", "/sys");
}
