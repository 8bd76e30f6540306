// Who this application is, as the common option parser and the CSV log see it.
#pragma once

#include <string>
#include <vector>

inline const char* const app_name = "pagelore";
inline const char* const app_version = "1.0.0";
inline const char* const app_help =
    "app options: --logic --selftest --top --trend (common options come first; --logic ... is "
    "verbatim)";

// Option forms the parser lets through to the application; a form ending in "=" admits any
// argument that begins with it.
inline const std::vector<std::string> app_options = {
    "--logic", "--logic=", "--selftest", "--selftest=", "--top", "--top=", "--trend", "--trend=",
};

// The sample columns of the CSV log; naming them is what makes --logging and --interval legal.
inline const std::vector<std::string> log_columns = {"mem_available_kb", "mem_free_kb",
                                                     "swap_free_kb"};
