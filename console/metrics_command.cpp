/*
 * Turns one scan of the swap holders into a metrics text, printed or written to a file in a chosen
 * directory. The sections are appended to the same string in order: processes, groups, shared
 * memory, activity. The last one reuses the process rows and the cgroup groups made earlier, so it
 * has to come after them. Output is handed over only when the whole text is built.
 */
#include "console/metrics_command.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "swap/view/group_report.h"
#include "sys/line_format.h"
#include "swap/render/metrics_text.h"
#include "swap/read/holder_scan.h"
#include "swap/read/taskstats_query.h"
#include "swap/read/sysv_shm.h"
#include "sys/decimal.h"
#include "sys/link_guard.h"
#include "sys/replace_file.h"
#include "swap/view/metrics_view.h"

namespace {

// Plain decimal digits only: a sign, blanks or a trailing letter are more likely a slip than
// a wish for the atoi reading.
bool parse_top_n(const std::string& text, int& top_n) {
    unsigned long long value = 0;
    // At most four characters are accepted, so leading zeros can make a small number fail: "00000"
    // is refused. top_n is assigned only on success.
    if (text.size() > 4 || !parse_digits(text, metrics_max_top_n, value)) return false;
    top_n = static_cast<int>(value);
    return true;
}

}  // namespace

MetricsArgs parse_metrics_args(const std::vector<std::string>& args) {
    MetricsArgs parsed;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "-n") {
            if (i + 1 >= args.size()) {
                parsed.error =
                    format_line("pagelore: error: -n needs a value (0 to %d)", metrics_max_top_n);
                return parsed;
            }
            const std::string& value = args[++i];
            if (!parse_top_n(value, parsed.top_n)) {
                parsed.error = format_line("pagelore: error: invalid -n '%s' (want 0 to %d)",
                                           value.c_str(), metrics_max_top_n);
                return parsed;
            }
        } else if (arg == "--textfile") {
            // An empty directory is refused here because an empty textfile_dir later means
            // standard output; accepting it would print the metrics instead of writing them.
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                parsed.error = format_line("pagelore: error: --textfile needs a directory");
                return parsed;
            }
            parsed.textfile_dir = args[++i];
        } else if (arg == "--pss") {
            parsed.pss = true;
        } else {
            parsed.error = format_line("pagelore: error: unknown metrics option %s", arg.c_str());
            return parsed;
        }
    }
    return parsed;
}

bool write_metrics_textfile(const std::string& dir, const std::string& text, std::string& error) {
    // A link another user planted in /tmp could point root at any directory.
    std::string why;
    if (!links_safe_to_follow(dir, why)) {
        error = format_line("pagelore: error: --textfile %s: %s", dir.c_str(), why.c_str());
        return false;
    }
    // stat follows links, so it has to come after the link check above.
    struct stat st;
    // Holds the errno value to report. A path that exists but is not a directory makes stat
    // succeed, so ENOTDIR is set by hand to get a fitting message.
    int reason = 0;
    if (stat(dir.c_str(), &st) != 0)
        reason = errno;
    else if (!S_ISDIR(st.st_mode))
        reason = ENOTDIR;
    if (reason != 0) {
        error =
            format_line("pagelore: error: --textfile %s: %s", dir.c_str(), std::strerror(reason));
        return false;
    }
    std::string path = dir;
    // back() needs a non-empty string; an empty dir has already failed at stat. Both "out" and
    // "out/" lead to the same file.
    if (path.back() != '/') path += '/';
    path += metrics_textfile_name;
    // Mode 0644 lets other users read the file while only its owner can write it.
    if (replace_file_whole(path, text, why, 0644)) return true;
    error = format_line("pagelore: error: cannot write %s: %s", path.c_str(), why.c_str());
    return false;
}

RunResult run_metrics_on(const std::vector<std::string>& args, const HostRoots& roots) {
    RunResult result;
    const MetricsArgs settings = parse_metrics_args(args);
    if (!settings.error.empty()) return failed(result, 2, settings.error);
    // The proportional sum is always exported, so the rollups are always read.
    HolderScan scan;
    if (!scan_holders(roots, true, scan)) return proc_failed(result);

    std::string text;
    const std::vector<ViewRow> rows = format_metrics(
        text, scan.entries, scan.total_kb, settings.top_n, scan.seconds, settings.pss, roots);
    std::vector<SwapGroup> cgroups;
    for (GroupKey key : {GroupKey::cgroup, GroupKey::user, GroupKey::name}) {
        std::vector<SwapGroup> groups = group_holders(scan.entries, key, roots);
        format_group_metrics(text, groups, key, settings.top_n);
        // The move must follow format_group_metrics, which still needs the groups. Only the cgroup
        // grouping is kept, for the activity section; the other two are dropped after each pass.
        if (key == GroupKey::cgroup) cgroups = std::move(groups);
    }
    render_shm_metrics(text, read_sysv_shm(roots), settings.top_n);
    TaskstatsSocket socket;
    std::string why;
    // Stays unset when accounting is off or the socket does not open, and the run goes on without
    // it. The lambda refers to the local socket, so it must not outlive this function.
    DelayAsk ask;
    // With accounting off the numbers do not grow: no socket, no question.
    if (delay_accounting_on(roots.proc) && socket.open(why))
        ask = [&](std::uint32_t tgid, TaskDelays& delays, int& error) {
            return ask_taskstats(socket, tgid, delays, error);
        };
    format_activity_metrics(text, rows, cgroups, settings.top_n, roots, ask);
    if (settings.textfile_dir.empty()) {
        result.output = std::move(text);
        return result;
    }
    std::string error;
    // The text has not been moved into the result, so a failed write returns its message and
    // status 2 with no metrics on standard output.
    if (!write_metrics_textfile(settings.textfile_dir, text, error))
        return failed(result, 2, error);
    return result;
}

RunResult run_metrics(const std::vector<std::string>& args) { return run_metrics_on(args, {}); }
