// pagelore --logic metrics [-n N] [--textfile DIR] [--pss]: the scan as Prometheus metrics, on
// standard output or as DIR/pagelore.prom for node_exporter's textfile collector, with the
// holders summed per cgroup, user and name beside the per-process series. It never
// reads or writes the trend cache: Prometheus keeps the history itself.
#pragma once

#include <string>
#include <vector>

#include "console/console.h"

// The name of the file --textfile writes in its directory.
inline constexpr const char* metrics_textfile_name = "pagelore.prom";

// The largest -n: every series is one more for each of a fleet's hosts to store.
inline constexpr int metrics_max_top_n = 1000;

// What the words after "metrics" ask for, decided before anything is read or written.
struct MetricsArgs {
    int top_n = 10;            // 0 to metrics_max_top_n
    std::string textfile_dir;  // empty: standard output
    bool pss = false;          // also the proportional swap of the largest users
    std::string error;         // empty: valid; else the usage message, status 2
};

MetricsArgs parse_metrics_args(const std::vector<std::string>& args);

// args are the words after "metrics". Usage and textfile errors are status 2, an unreadable
// /proc is status 1; output stays empty on any error and when the text went to a file.
RunResult run_metrics(const std::vector<std::string>& args);

// The same run against other trees than the host's (tests point them at fixture trees).
RunResult run_metrics_on(const std::vector<std::string>& args, const HostRoots& roots);

// Replaces dir/pagelore.prom whole with text, mode 0644, so a collector never reads half of
// it. False with a message line when dir is missing, not a directory or not writable, or
// reached through a link another user planted in a sticky directory (see link_guard.h).
bool write_metrics_textfile(const std::string& dir, const std::string& text, std::string& error);
