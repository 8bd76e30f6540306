// Timestamps as the files we write carry them: UTC, second resolution.
#pragma once

#include <ctime>
#include <string>

// "%Y-%m-%dT%H:%M:%SZ" for the given time, e.g. "2024-05-01T12:00:00Z".
std::string utc_timestamp(std::time_t when);

// The same for the current wall-clock time.
std::string utc_timestamp_now();
