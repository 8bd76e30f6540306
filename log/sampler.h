// The GUI's background thread: memory samples into the CSV log at a fixed interval, the
// screenshot two seconds after start, and an orderly end of the process on SIGINT, SIGTERM
// and SIGHUP.
// The schedule runs on a SamplerClock, so that tests can drive it without waiting.
//
// The GUI's start-up (start_gui) fills sampler_settings and calls start_sampler before mapping
// its window; gui_main closes the display with close_display_guarded so that a pending
// screenshot never touches a closed connection. The thread ends the process itself with _exit,
// after writing the log's shutdown row.
#pragma once

#include <X11/Xlib.h>

#include <atomic>
#include <string>
#include <string_view>
#include <vector>

// Writes the screenshot of window to path (false with error set); the capture lives above
// this folder, so it is handed in. It takes the window's own size.
using CaptureFunction = bool (*)(Display* display, Window window, const std::string& path,
                                 std::string& error);

// Run just before the capture, inside the display's life but without the display lock, so
// that another thread can make the frame to be captured: ready (capture now), failed (error
// set: the screenshot fails), dropped (the window went away: no screenshot).
enum class CapturePreparation { ready, failed, dropped };
using PrepareFunction = CapturePreparation (*)(Display* display, Window window, std::string& error);

struct SamplerSettings {
    std::string logging_path;           // empty: no samples
    double interval = 5.0;              // seconds between samples, > 0
    std::string screenshot_path;        // empty: no screenshot
    double screenshot_delay = 2.0;      // seconds from start to the screenshot
    int verbosity = 0;                  // -1 keeps "screenshot written to" off stderr
    CaptureFunction capture = nullptr;  // must be set when screenshot_path is
    PrepareFunction prepare = nullptr;  // optional
    // Seconds a stop request waits for a sampler that cannot act on it (a capture held by a
    // server that stopped answering) before the run is ended without it.
    double stop_grace = 3.0;
};

// Samples are never closer than this, however small the interval: an interval too small to
// move the clock would otherwise sample as fast as the disk takes rows.
constexpr double min_sample_interval = 0.001;

// The sampler's time: seconds on a clock that never goes back, and a sleep of at most
// `seconds` that ends early when fd becomes readable (fd -1: the whole time).
struct SamplerClock {
    double (*now)();
    void (*wait_readable_for)(int fd, double seconds);
};
// The program's clock: the steady clock and sys/monotonic_wait.
extern const SamplerClock steady_sampler_clock;

// Where one run of the schedule stands.
struct SamplerRun {
    double start = 0;           // clock reading when the run began
    double next_sample_at = 0;  // seconds after start
    bool logging = false;
    bool screenshot = false;  // still due
};

enum class SamplerWake { stop, screenshot };

// Read once when the thread starts.
extern SamplerSettings sampler_settings;

// Set only by on_stop_signal; the sampler reads it between waits.
extern std::atomic<int> stop_requested;
// Read end [0] and write end [1] of the self-pipe that wakes the sampler; -1 until created.
extern int wake_pipe[2];

// Sets stop_requested, writes one byte to the wake pipe without blocking (a full pipe
// already wakes the sampler) and wakes the stop watch; nothing else (signal-safe).
void on_stop_signal(int signal_number);

// MemAvailable, MemFree and SwapFree in kB as decimal texts; "0" for a missing key, all
// three "0" when the file cannot be read.
std::vector<std::string> read_meminfo();
std::vector<std::string> read_meminfo_file(const char* path);
// The same three figures from the text of a meminfo file.
std::vector<std::string> parse_meminfo(std::string_view text);

// Only when a log or a screenshot is wanted: creates the non-blocking wake pipe, opens gui_log at
// sampler_settings.logging_path when it is set (registering write_shutdown_row with
// atexit), installs on_stop_signal for SIGTERM, SIGINT and SIGHUP and starts sampler_main
// detached, with a stop watch that ends the run stop_grace seconds after a stop request
// the sampler could not act on. False with error set when the log cannot be opened; no handler or
// thread is started then.
bool start_sampler(Display* display, Window window, const std::string& app,
                   const std::vector<std::string>& columns, std::string& error);

// The thread body; never returns.
[[noreturn]] void sampler_main(Display* display, Window window);

// Starts a run at clock.now(): the first sample at once when logging.
SamplerRun begin_sampler_run(const SamplerSettings& settings, const SamplerClock& clock);
// Samples into gui_log whenever one is due and sleeps in between, draining the wake pipe
// after each sleep; returns when a stop is requested or the screenshot is due.
SamplerWake run_sampler_until_wake(const SamplerSettings& settings, const SamplerClock& clock,
                                   SamplerRun& run);

// Writes the log's shutdown row (when one is open), flushes stdout unless another thread is
// writing it, and ends the process with status at once: no exit handlers or destructors
// run under a sampler that may still be working.
[[noreturn]] void end_sampled_process(int status);

// Use in place of XCloseDisplay while the sampler may run: waits for a capture in progress
// to finish, then closes the display; the sampler drops its screenshot after that.
void close_display_guarded(Display* display);

// When the sample after one taken at `elapsed` is due: one interval on, or one interval
// from now when the schedule has fallen behind (missed samples are not made up). An interval
// below min_sample_interval counts as min_sample_interval.
double next_sample_time(double next_sample_at, double elapsed, double interval);

// How long to sleep before the next due event: the screenshot at screenshot_delay or the
// next sample.
double wait_seconds(bool screenshot, bool logging, double next_sample_at, double elapsed,
                    double screenshot_delay);
