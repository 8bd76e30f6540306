/*
 * Produces swap activity reports from pairs of counter readings. After a baseline reading, each
 * round waits, reads again, builds a view from the two readings, renders it as text or JSON and
 * emits it; the later reading then becomes the next baseline. The loop reaches the clock, the
 * wait, the output and the delay queries through ActivityEdges, which run_activity_on fills with
 * the real ones. Arguments are checked before the first reading, so a usage error costs no scan.
 */
#include "console/activity_command.h"

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>

#include "swap/read/taskstats_query.h"
#include "swap/render/activity_text.h"
#include "swap/render/json_report.h"
#include "swap/view/activity_build.h"
#include "sys/decimal.h"
#include "sys/line_format.h"
#include "sys/option_value.h"
#include "sys/standard_streams.h"

namespace {

// More reports than anyone waits for, and few enough digits that a slip is still caught.
constexpr unsigned long long max_count = 1000000000ULL;

// Returns the message for the first bad argument, or an empty string when all were taken. The argv
// array borrows its pointers from args for option_value, so args must stay unchanged while it is
// in use.
std::string take_args(const std::vector<std::string>& args, ActivityArgs& parsed) {
    std::vector<const char*> argv;
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    const int argc = static_cast<int>(argv.size());
    for (int i = 0; i < argc; ++i) {
        const std::string arg = args[static_cast<std::size_t>(i)];
        std::string value;
        if (arg == "-n") {
            if (i + 1 >= argc) return format_line("pagelore: error: -n needs a number");
            parsed.top_n = atoi_saturating(args[static_cast<std::size_t>(++i)]);
        } else if (is_option(arg, "--interval")) {
            if (!option_value(argv[i], i, argc, argv.data(), value))
                return format_line("pagelore: error: --interval needs a value (seconds > 0)");
            if (!valid_interval(value, parsed.interval))
                return format_line("pagelore: error: invalid --interval '%s' (want seconds > 0)",
                                   value.c_str());
        } else if (is_option(arg, "--count")) {
            if (!option_value(argv[i], i, argc, argv.data(), value))
                return format_line(
                    "pagelore: error: --count needs a number of reports (0: until stopped)");
            if (!parse_digits(value, max_count, parsed.count))
                return format_line("pagelore: error: invalid --count '%s' (want 0 to %llu)",
                                   value.c_str(), max_count);
        } else if (arg == "--by") {
            if (i + 1 >= argc)
                return format_line("pagelore: error: --by needs a key (%s)", group_key_words);
            // The ++i has already moved to the key by the time the message is built, so args[i]
            // there names the rejected word and not --by.
            if (!group_key_from_word(args[static_cast<std::size_t>(++i)], parsed.by))
                return format_line("pagelore: error: invalid --by '%s' (want %s)",
                                   args[static_cast<std::size_t>(i)].c_str(), group_key_words);
        } else if (arg == "--json") {
            parsed.json = true;
        } else {
            return format_line("pagelore: error: unknown activity option %s", arg.c_str());
        }
    }
    return {};
}

// The order of the tests decides: without a way to ask, the result is unavailable whatever the
// other flags say. A refusal comes next, so refused with accounting off gives not_permitted_off,
// not off.
DelayState delay_state(bool askable, bool refused, bool accounting_on) {
    if (!askable) return DelayState::unavailable;
    if (refused) return accounting_on ? DelayState::not_permitted : DelayState::not_permitted_off;
    return accounting_on ? DelayState::readable : DelayState::off;
}

}  // namespace

// Options read before the first bad one keep their values, so error must be tested before the
// other fields are used.
ActivityArgs parse_activity_args(const std::vector<std::string>& args) {
    ActivityArgs parsed;
    parsed.error = take_args(args, parsed);
    return parsed;
}

RunResult run_activity_with(const std::vector<std::string>& args, const HostRoots& roots,
                            const ActivityEdges& edges) {
    RunResult result;
    const ActivityArgs settings = parse_activity_args(args);
    if (!settings.error.empty()) return failed(result, 2, settings.error);

    ActivitySources sources;
    sources.roots = roots;
    sources.ask = edges.ask_delays;
    // The page size in kB, for example 4096 / 1024 = 4.
    const long page_kb = sysconf(_SC_PAGESIZE) / 1024;

    ActivityReading first;
    if (!take_activity_reading(sources, settings.by, edges.now(), nullptr, first))
        return proc_failed(result);
    // A count of C takes C waits and C + 1 readings, the baseline included; a count of 0 leaves
    // only the wait, or a failure, to end the loop.
    for (unsigned long long n = 0; settings.count == 0 || n < settings.count; ++n) {
        // A stop request leaves by break, not through failed(), so the run ends as a normal one
        // and the unfinished interval gets no report.
        if (!edges.wait(settings.interval)) break;
        ActivityReading second;
        if (!take_activity_reading(sources, settings.by, edges.now(), &first, second))
            return proc_failed(result);
        // Asked anew each time: accounting may be turned on or off between reports.
        const DelayState delays =
            delay_state(bool(sources.ask), sources.delays_refused, delay_accounting_on(roots.proc));
        const ActivityView view = build_activity_view(first, second, settings.by, settings.top_n,
                                                      delays, page_kb, &roots);
        std::string report;
        if (settings.json)
            render_activity_json(report, view);
        else
            render_activity_text(report, view);
        std::string error;
        // A failed write ends the run at once, which also stops an endless run whose output has
        // gone away.
        if (!edges.emit(report, error))
            return failed(result, 1,
                          format_line("pagelore: error: standard output: %s", error.c_str()));
        // Reusing this reading leaves no gap between reports: with readings A, B and C, the first
        // report covers A to B and the second B to C.
        first = std::move(second);
    }
    return result;
}

namespace {

double monotonic_seconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// SIGINT and SIGTERM are held back for the whole run, so a report is never cut by one: the
// wait between readings takes them, and the run ends there.
bool wait_unless_stopped(const sigset_t& stop, double seconds) {
    // The deadline is fixed once, so a wait that is interrupted resumes with the time left and not
    // with the full interval.
    const double until = monotonic_seconds() + seconds;
    for (;;) {
        const double left = until - monotonic_seconds();
        if (left <= 0) return true;
        timespec timeout;
        // The cast drops the fraction, which goes into tv_nsec: 2.25 s left becomes 2 s and
        // 250000000 ns.
        timeout.tv_sec = static_cast<time_t>(left);
        timeout.tv_nsec = static_cast<long>((left - std::floor(left)) * 1e9);
        // A positive result is the number of the signal taken. This works because the caller has
        // blocked both signals, which keeps them pending until they are collected here.
        if (sigtimedwait(&stop, nullptr, &timeout) > 0) return false;
        // EAGAIN means the timeout ran out and EINTR that some other signal's handler ran; both go
        // back to the clock, which decides whether the time is really up.
        if (errno != EAGAIN && errno != EINTR) return true;
    }
}

}  // namespace

RunResult run_activity_on(const std::vector<std::string>& args, const HostRoots& roots) {
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    // Before the scan's workers start, so they inherit it and never take one either.
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    ActivityEdges edges;
    edges.now = monotonic_seconds;
    // This lambda and the one for ask_delays hold references to the locals stop and socket, so
    // edges must not be used after this function returns.
    edges.wait = [&](double seconds) { return wait_unless_stopped(stop, seconds); };
    // Flushing after each report hands it on before the next wait, instead of leaving it buffered
    // for a whole interval.
    edges.emit = [](const std::string& report, std::string& error) {
        return write_standard_output(report, error) && flush_standard_output(error);
    };
    TaskstatsSocket socket;
    std::string why;
    // A socket that cannot be opened does not fail the run: ask_delays stays unset and delay_state
    // reports unavailable.
    if (socket.open(why))
        edges.ask_delays = [&](std::uint32_t tgid, TaskDelays& delays, int& error) {
            return ask_taskstats(socket, tgid, delays, error);
        };
    return run_activity_with(args, roots, edges);
}
