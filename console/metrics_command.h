// pagelore --logic metrics [-n N] [--textfile DIR]: the scan as Prometheus metrics, on
// standard output or as DIR/pagelore.prom for node_exporter's textfile collector. It never
// reads or writes the trend cache: Prometheus keeps the history itself.
#pragma once

#include <string>
#include <vector>

#include "console/console.h"

// The name of the file --textfile writes in its directory.
inline constexpr const char* metrics_textfile_name = "pagelore.prom";

// args are the words after "metrics". Usage and textfile errors are status 2, an unreadable
// /proc is status 1; output stays empty on any error and when the text went to a file.
RunResult run_metrics(const std::vector<std::string>& args);

// The same run against another process table than /proc (tests point it at a fixture tree).
RunResult run_metrics_on(const std::vector<std::string>& args, const std::string& proc_root);

// Replaces dir/pagelore.prom whole with text, mode 0644, so a collector never reads half of
// it. False with a message line when dir is missing, not a directory or not writable.
bool write_metrics_textfile(const std::string& dir, const std::string& text, std::string& error);
