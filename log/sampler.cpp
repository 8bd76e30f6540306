#include "log/sampler.h"

#include "log/csv_log.h"
#include "sys/figure_line.h"
#include "sys/line_pieces.h"
#include "sys/monotonic_wait.h"
#include "sys/pipe.h"

#include <semaphore.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cerrno>
#include <mutex>
#include <thread>

static_assert(ATOMIC_INT_LOCK_FREE == 2, "the stop flag is written from a signal handler");

SamplerSettings sampler_settings;
std::atomic<int> stop_requested{0};
int wake_pipe[2] = {-1, -1};

// Guards the display between the sampler's capture and gui_main's close; never held
// together with log_mutex, and never destroyed, so the main thread's exit cannot pull it
// from under a sampler that is still running.
static std::mutex& display_guard = *new std::mutex;
static bool display_closed = false;

// Posted by on_stop_signal for the stop watch (sem_post may be called in a handler); the
// flag tells the handler it exists.
static sem_t stop_posted;
static std::atomic<bool> stop_watch_armed{false};

// The settings the thread was started with, copied before it starts and never destroyed: a
// thread that only gets to run as the program ends must not read sampler_settings while exit
// tears it down.
static const SamplerSettings* started_settings = nullptr;

static double steady_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

const SamplerClock steady_sampler_clock = {steady_seconds, wait_readable_for};

// The write end is non-blocking: a burst of signals that fills the pipe must never park the
// handler (and with it the thread it interrupted) in write.
void on_stop_signal(int) {
    int saved_errno = errno;
    stop_requested.store(1);
    if (wake_pipe[1] >= 0) {
        const char byte = 1;
        ssize_t ignored = write(wake_pipe[1], &byte, 1);
        (void)ignored;
    }
    if (stop_watch_armed.load()) sem_post(&stop_posted);
    errno = saved_errno;
}

std::vector<std::string> parse_meminfo(std::string_view text) {
    long available = 0, mem_free = 0, swap_free = 0;
    // Line by line as fgets with a 256-byte buffer reads them: longer lines come in pieces,
    // and a key, as "%63[^:]: %ld" reads it, has at most 63 bytes.
    while (!text.empty()) {
        std::size_t n = 0;
        while (n < text.size() && n < 255)
            if (text[n++] == '\n') break;
        std::string_view key;
        long value = 0;
        const bool figure = split_figure_line(as_c_string(text.substr(0, n)), key, value);
        text.remove_prefix(n);
        if (!figure || key.size() > 63) continue;
        if (key == "MemAvailable")
            available = value;
        else if (key == "MemFree")
            mem_free = value;
        else if (key == "SwapFree")
            swap_free = value;
    }
    return {std::to_string(available), std::to_string(mem_free), std::to_string(swap_free)};
}

std::vector<std::string> read_meminfo_file(const char* path) {
    std::string text;
    if (FILE* file = std::fopen(path, "r")) {
        char buffer[4096];
        std::size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
        std::fclose(file);
    }
    return parse_meminfo(text);
}

std::vector<std::string> read_meminfo() { return read_meminfo_file("/proc/meminfo"); }

static double effective_interval(double interval) {
    return interval > min_sample_interval ? interval : min_sample_interval;
}

double next_sample_time(double next_sample_at, double elapsed, double interval) {
    interval = effective_interval(interval);
    double next = next_sample_at + interval;
    return elapsed >= next ? elapsed + interval : next;
}

double wait_seconds(bool screenshot, bool logging, double next_sample_at, double elapsed,
                    double screenshot_delay) {
    if (screenshot && logging)
        return (next_sample_at >= screenshot_delay ? screenshot_delay : next_sample_at) - elapsed;
    if (screenshot) return screenshot_delay - elapsed;
    if (logging) return next_sample_at - elapsed;
    // Nothing left to do (the display went away before the screenshot): sleep until a signal.
    return 86400.0;
}

// The sampler acts on a stop request between its waits. Where it cannot, because it sits in
// a capture that a stopped server never answers, this ends the run after the grace time.
[[noreturn]] static void stop_watch_main(double grace) {
    while (sem_wait(&stop_posted) != 0) {}
    wait_readable_for(-1, grace);
    end_sampled_process(0);
}

bool start_sampler(Display* display, Window window, const std::string& app,
                   const std::vector<std::string>& columns, std::string& error) {
    open_nonblocking_pipe(wake_pipe);
    if (!sampler_settings.logging_path.empty()) {
        if (!gui_log.open(sampler_settings.logging_path, app, columns, error)) return false;
        std::atexit(write_shutdown_row);
    }
    started_settings = new SamplerSettings(sampler_settings);
    if (sem_init(&stop_posted, 0, 0) == 0) {
        stop_watch_armed.store(true);
        std::thread(stop_watch_main, started_settings->stop_grace).detach();
    }
    // A closed terminal ends the run as an interrupt does, with the log's last row.
    for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) std::signal(signal_number, on_stop_signal);
    std::thread(sampler_main, display, window).detach();
    return true;
}

void close_display_guarded(Display* display) {
    std::lock_guard<std::mutex> lock(display_guard);
    display_closed = true;
    XCloseDisplay(display);
}

static void take_sample() {
    std::lock_guard<std::mutex> lock(log_mutex);
    std::vector<std::string> values = read_meminfo();
    gui_log.write_row(values, "sample");
}

// _exit skips stdio's exit flush: push out what the GUI echoed on stdout, unless another
// thread is in the middle of writing it.
void end_sampled_process(int status) {
    write_shutdown_row();
    if (ftrylockfile(stdout) == 0) {
        fflush_unlocked(stdout);
        funlockfile(stdout);
    }
    _exit(status);
}

// Ends the process, unless the display was already closed: then returns and the caller
// drops the screenshot.
static void take_screenshot(Display* display, Window window, const SamplerSettings& settings) {
    std::string error;
    bool written = false;
    {
        std::lock_guard<std::mutex> lock(display_guard);
        if (display_closed) return;
        CapturePreparation prepared =
            settings.prepare ? settings.prepare(display, window, error) : CapturePreparation::ready;
        if (prepared == CapturePreparation::dropped) return;
        if (prepared == CapturePreparation::ready) {
            XLockDisplay(display);
            written = settings.capture(display, window, settings.screenshot_path, error);
            XUnlockDisplay(display);
        }
    }
    if (!written) {
        std::fprintf(stderr, "error: %s\n", error.c_str());
        end_sampled_process(1);
    }
    if (settings.verbosity >= 0)
        std::fprintf(stderr, "screenshot written to %s\n", settings.screenshot_path.c_str());
    end_sampled_process(0);
}

SamplerRun begin_sampler_run(const SamplerSettings& settings, const SamplerClock& clock) {
    SamplerRun run;
    run.start = clock.now();
    run.logging = !settings.logging_path.empty();
    run.screenshot = !settings.screenshot_path.empty();
    if (run.logging) {
        take_sample();
        run.next_sample_at = effective_interval(settings.interval);
    }
    return run;
}

SamplerWake run_sampler_until_wake(const SamplerSettings& settings, const SamplerClock& clock,
                                   SamplerRun& run) {
    while (stop_requested.load() == 0) {
        double elapsed = clock.now() - run.start;
        if (run.screenshot && elapsed >= settings.screenshot_delay) return SamplerWake::screenshot;
        if (run.logging && elapsed >= run.next_sample_at) {
            take_sample();
            run.next_sample_at = next_sample_time(run.next_sample_at, elapsed, settings.interval);
        }
        double wait = wait_seconds(run.screenshot, run.logging, run.next_sample_at, elapsed,
                                   settings.screenshot_delay);
        if (wait > 0) {
            clock.wait_readable_for(wake_pipe[0], wait);
            drain_pipe(wake_pipe[0]);
        }
    }
    return SamplerWake::stop;
}

void sampler_main(Display* display, Window window) {
    const SamplerSettings& settings = *started_settings;
    SamplerRun run = begin_sampler_run(settings, steady_sampler_clock);
    while (run_sampler_until_wake(settings, steady_sampler_clock, run) == SamplerWake::screenshot) {
        take_screenshot(display, window, settings);  // returns only when the display is closed
        run.screenshot = false;
    }
    end_sampled_process(0);
}
