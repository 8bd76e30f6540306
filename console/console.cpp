// The console tool. A run goes: common options (logging, interval, verbosity, refusal of the
// GUI's options), help or version, the console log's sample row, the run options (-n, --trend,
// --selftest, --pss, --json), then scan, report (as text or as JSON) and trend cache.
// Everything it produces is collected in a RunResult; print_result is the only place that
// writes to the terminal.
#include "console/console.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "log/console_log.h"
#include "swap/view/group_cache.h"
#include "swap/view/group_report.h"
#include "swap/render/json_report.h"
#include "swap/view/view_build.h"
#include "swap/render/view_text.h"
#include "sys/line_format.h"
#include "swap/read/holder_scan.h"
#include "swap/read/start_time.h"
#include "swap/read/swap_pss.h"
#include "swap/view/trend_cache.h"
#include "sys/decimal.h"
#include "sys/option_value.h"
#include "sys/standard_streams.h"

namespace {

// The GUI option that arg names, alone or as "option=value"; null for anything else.
const char* gui_option_named(const std::string& arg) {
    for (const char* option : {"--theme", "--geometry", "--fullscreen", "--screenshot"})
        if (is_option(arg, option)) return option;
    return nullptr;
}

bool refuse(ConsoleArgs& parsed, ConsoleArgsOutcome outcome, std::string message) {
    parsed.outcome = outcome;
    parsed.text = std::move(message);
    return false;
}

// Takes the options every console run shares; the rest goes to remaining, in order.
// False with the outcome and message set on the first error.
bool take_common_options(const std::vector<std::string>& args, ConsoleArgs& settings,
                         std::vector<std::string>& remaining) {
    std::vector<const char*> argv;
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    const int argc = static_cast<int>(argv.size());
    for (int i = 0; i < argc; ++i) {
        const std::string& arg = args[static_cast<std::size_t>(i)];
        std::string value;
        if (const char* option = gui_option_named(arg)) {
            return refuse(
                settings, ConsoleArgsOutcome::CommonError,
                format_line("pagelore: error: console-only app: GUI option %s is not supported",
                            option));
        } else if (is_option(arg, "--logging")) {
            if (!option_value(argv[i], i, argc, argv.data(), value) || value.empty())
                return refuse(settings, ConsoleArgsOutcome::CommonError,
                              format_line("pagelore: error: --logging needs a file"));
            settings.logging_path = value;
        } else if (is_option(arg, "--interval")) {
            if (!option_value(argv[i], i, argc, argv.data(), value))
                return refuse(
                    settings, ConsoleArgsOutcome::CommonError,
                    format_line("pagelore: error: --interval needs a value (seconds > 0)"));
            if (!valid_interval(value, settings.interval))
                return refuse(
                    settings, ConsoleArgsOutcome::CommonError,
                    format_line("pagelore: error: invalid --interval '%s' (want seconds > 0)",
                                value.c_str()));
        } else if (arg == "--verbose") {
            settings.verbosity = 1;
        } else if (arg == "--quiet") {
            settings.verbosity = -1;
        } else {
            remaining.push_back(arg);
        }
    }
    return true;
}

// Help or version, whichever comes first among the arguments the common options left.
bool answer_help(const std::vector<std::string>& remaining, std::string& output) {
    for (const std::string& arg : remaining) {
        if (arg == "--version") {
            output = "pagelore 0.1.0\n";
            return true;
        }
        if (arg == "--help" || arg == "-h") {
            append_usage(output);
            output +=
                "common console options:\n"
                "  --help                 show this help and exit 0\n"
                "  --version              print app name + version and exit 0\n"
                "  --logging FILE.csv     CSV log, append (header "
                "timestamp,app,event,swap_total_kb,swap_free_kb,pswpin,pswpout)\n"
                "  --interval SECONDS     logging sample interval (default 5, must be > 0)\n"
                "  --verbose / --quiet    common-option diagnostics\n";
            return true;
        }
    }
    return false;
}

bool take_run_options(const std::vector<std::string>& args, ConsoleArgs& settings) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--selftest") {
            settings.selftest = true;
        } else if (arg == "--trend") {
            settings.trend = true;
        } else if (arg == "--json") {
            settings.json = true;
        } else if (arg == "--pss") {
            settings.pss = true;
        } else if (arg == "-n" && i + 1 < args.size()) {
            settings.top_n = atoi_saturating(args[++i]);
        } else if (arg == "--by") {
            if (i + 1 >= args.size())
                return refuse(
                    settings, ConsoleArgsOutcome::RunOptionError,
                    format_line("pagelore: error: --by needs a key (%s)", group_key_words));
            if (!group_key_from_word(args[++i], settings.by))
                return refuse(settings, ConsoleArgsOutcome::RunOptionError,
                              format_line("pagelore: error: invalid --by '%s' (want %s)",
                                          args[i].c_str(), group_key_words));
        } else {
            return refuse(settings, ConsoleArgsOutcome::RunOptionError,
                          format_line("pagelore: unknown option %s", arg.c_str()));
        }
    }
    if (settings.json && settings.selftest)
        return refuse(settings, ConsoleArgsOutcome::RunOptionError,
                      format_line("pagelore: error: --json does not apply to --selftest"));
    return true;
}

}  // namespace

bool valid_interval(const std::string& text, double& seconds) {
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    if (*end != '\0' || std::isnan(value) || value > 1e308 || value <= 0) return false;
    seconds = value;
    return true;
}

void append_usage(std::string& out) {
    out +=
        "pagelore - which processes use swap, and the trend\n"
        "Usage: pagelore [-n N] [--trend] [--selftest]\n"
        "  -n N       show top N (default 10)\n"
        "  --trend    compare with last run, show change per process\n"
        "  --selftest list swap users and do a cache round-trip, exit 0\n"
        "  --help     show this help\n";
}

ConsoleArgs parse_console_args(const std::vector<std::string>& args) {
    ConsoleArgs parsed;
    std::vector<std::string> remaining;
    if (!take_common_options(args, parsed, remaining)) return parsed;
    // A help word consumed as the value of --logging or --interval is no longer among the
    // remaining arguments, and the run goes on as a normal one.
    if (answer_help(remaining, parsed.text)) {
        parsed.outcome = ConsoleArgsOutcome::Answered;
        return parsed;
    }
    take_run_options(remaining, parsed);
    return parsed;
}

namespace {

// The refusal of the cache at path, said once, when a trend run would read it.
std::string cache_refusal(RunResult& result, const ConsoleArgs& settings, const std::string& path) {
    std::string refusal = settings.trend ? trend_cache_refusal(path) : std::string();
    if (!refusal.empty())
        result.messages.push_back(format_line("pagelore: error: trend cache %s not used: %s",
                                              path.c_str(), refusal.c_str()));
    // Our own cache that we may not read: its rows show as new, and the save replaces it.
    std::string unreadable =
        settings.trend && refusal.empty() ? trend_cache_read_error(path) : std::string();
    if (!unreadable.empty())
        result.messages.push_back(format_line("pagelore: error: cannot read trend cache %s: %s",
                                              path.c_str(), unreadable.c_str()));
    return refusal;
}

// After a --trend or --selftest report, save(error) rewrites the cache of this run's view at
// path: the trend cache, or the group cache of its key. A trend run keeps its report and status
// when the cache cannot be written; the selftest, whose job is that round trip, fails.
template <typename Save>
void keep_view_cache(RunResult& result, const ConsoleArgs& settings, const std::string& path,
                     const std::string& refusal, Save&& save, std::size_t holders, long total_kb) {
    if (!settings.trend && !settings.selftest) return;
    std::string error;
    bool saved = save(error);
    if (!saved && (refusal.empty() || settings.selftest))
        result.messages.push_back(format_line("pagelore: error: cannot write trend cache %s: %s",
                                              path.c_str(), error.c_str()));
    if (!saved && settings.selftest) result.status = 1;
    if (saved && settings.selftest)
        append_format(result.output, "selftest: ok (%zu swap users, total %ld kB, cache %s)\n",
                      holders, total_kb, path.c_str());
}

// The cache of this run's view: proportional numbers are compared only with proportional
// numbers, in a cache of their own beside the plain one.
std::string view_cache_path(const ConsoleArgs& settings, const std::string& plain) {
    return settings.pss ? proportional_cache_path(plain) : plain;
}

// The view as the run asked for it: text, or one JSON document.
void render_view(RunResult& result, const ConsoleArgs& settings, const ConsoleView& view) {
    if (settings.json)
        render_view_json(result.output, view);
    else
        render_view_text(result.output, view);
}

void report_by_process(RunResult& result, const ConsoleArgs& settings,
                       std::vector<SwapEntry>& entries, long total_kb, const HostRoots& roots) {
    // Only runs that use the cache need to tell a reused pid from the process it had before.
    if (settings.trend || settings.selftest) read_start_times(entries, roots.proc);
    std::string path = view_cache_path(settings, trend_cache_path());
    std::string refusal = cache_refusal(result, settings, path);
    // Only JSON carries each row's whole name.
    render_view(result, settings,
                build_process_view(entries, total_kb, settings.top_n, settings.trend, settings.pss,
                                   path, settings.json ? &roots : nullptr));
    keep_view_cache(
        result, settings, path, refusal,
        [&](std::string& error) { return save_trend_cache(path, entries, error); }, entries.size(),
        total_kb);
}

void report_by_group(RunResult& result, const ConsoleArgs& settings,
                     const std::vector<SwapEntry>& entries, long total_kb, const HostRoots& roots) {
    std::vector<SwapGroup> groups = group_holders(entries, settings.by, roots);
    std::string path = view_cache_path(settings, group_cache_path(settings.by));
    std::string refusal = cache_refusal(result, settings, path);
    if (settings.trend) mark_group_trend(groups, read_group_cache(path));
    render_view(result, settings,
                build_group_view(groups, total_kb, entries.size(), settings.top_n, settings.by,
                                 settings.trend, settings.pss));
    keep_view_cache(
        result, settings, path, refusal,
        [&](std::string& error) { return save_group_cache(path, groups, error); }, entries.size(),
        total_kb);
}

}  // namespace

RunResult failed(RunResult result, int status, std::string message) {
    result.messages.push_back(std::move(message));
    result.status = status;
    return result;
}

RunResult proc_failed(RunResult result) {
    return failed(std::move(result), 1, format_line("pagelore: /proc: %s", std::strerror(errno)));
}

RunResult run_console_on(const std::vector<std::string>& args, const HostRoots& roots) {
    RunResult result;
    const ConsoleArgs settings = parse_console_args(args);
    if (settings.outcome == ConsoleArgsOutcome::CommonError)
        return failed(result, 2, settings.text);
    if (settings.outcome == ConsoleArgsOutcome::Answered) {
        result.output = settings.text;
        return result;
    }

    if (!settings.logging_path.empty()) {
        std::string message;
        if (!console_log_sample(settings.logging_path, message))
            return failed(result, 2, format_line("%s", message.c_str()));
    }
    if (settings.verbosity == 1)
        result.messages.push_back(
            format_line("pagelore: console options: logging=%s interval=%gs verbosity=1",
                        settings.logging_path.empty() ? "off" : settings.logging_path.c_str(),
                        settings.interval));
    if (settings.outcome == ConsoleArgsOutcome::RunOptionError)
        return failed(result, 2, settings.text);

    HolderScan scan;
    if (!scan_holders(roots, settings.pss, scan)) return proc_failed(result);
    if (settings.pss) scan.total_kb = use_proportional_swap(scan.entries);
    if (settings.by == GroupKey::process)
        report_by_process(result, settings, scan.entries, scan.total_kb, roots);
    else
        report_by_group(result, settings, scan.entries, scan.total_kb, roots);
    return result;
}

RunResult run_console(const std::vector<std::string>& args) { return run_console_on(args, {}); }

bool print_result(const RunResult& result, std::string& error) {
    const bool written =
        write_standard_output(result.output, error) && flush_standard_output(error);
    for (const std::string& message : result.messages) {
        std::fwrite(message.data(), 1, message.size(), stderr);
        std::fputc('\n', stderr);
    }
    std::fflush(stderr);
    return written;
}
