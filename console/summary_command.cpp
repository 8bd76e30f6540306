/*
 * Scans the swap holders, derives the host summary from that same scan, and prints it as text or
 * JSON.
 */
#include "console/summary_command.h"

#include "swap/render/json_report.h"
#include "sys/line_format.h"
#include "swap/model/swap_summary.h"
#include "swap/view/summary_build.h"
#include "swap/render/summary_text.h"

RunResult run_summary_on(const std::vector<std::string>& args, const HostRoots& roots) {
    RunResult result;
    bool json = false;
    for (const std::string& arg : args) {
        // A repeated --json is harmless; any other word ends the run before the scan starts.
        if (arg != "--json")
            return failed(result, 2, format_line("pagelore: unknown option %s", arg.c_str()));
        json = true;
    }
    HolderScan scan;
    if (!scan_holders(roots, true, scan)) return proc_failed(result);
    SwapSummary summary;
    read_swap_summary(scan, roots, summary);
    if (json)
        format_summary_json(result.output, summary);
    else
        format_summary(result.output, summary);
    return result;
}

// The empty braces pass default HostRoots, which stand for the host's own trees.
RunResult run_summary(const std::vector<std::string>& args) { return run_summary_on(args, {}); }
