// The common options every face of the program shares: parsed once, before either face runs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sys/option_value.h"  // option_value, the value rule of every option here

struct Theme;

struct CommonOptions {
    const Theme* theme = nullptr;  // null: no theme chosen
    uint32_t width = 0;            // 0: not given
    uint32_t height = 0;
    bool fullscreen = false;
    std::string screenshot_path;  // empty: no screenshot
    int32_t verbosity = 0;        // 1 verbose, -1 quiet
    std::string logging_path;     // empty: no CSV log
    double interval = 5.0;        // seconds between samples
    std::string render_mode;      // exactly as given on the command line
    bool prerender = false;
    std::vector<std::string> app_args;  // everything that is not a common option, in order
};

extern CommonOptions common_options;

// Reads the whole command line into options, lets the application's own options through to
// app_args, resolves the theme (BRAMBLE_THEME as fallback), the render mode and the rounded
// style. Returns 0 to continue, 1 when help, version or the theme list was printed, 2 after a
// usage error or an unknown theme (already reported on stderr).
// An app_options entry ending in "=" admits every argument that begins with it. An empty
// log_columns list means the application does no sampling: --logging and --interval are refused.
int parse_common_options(int argc, const char* const* argv, const std::string& app_name,
                         const std::string& version, const std::string& app_help,
                         const std::vector<std::string>& app_options,
                         const std::vector<std::string>& log_columns, CommonOptions& options);

// The whole usage text, every line ending in a newline.
std::string common_usage(const std::string& app_name, const std::string& app_help,
                         const std::vector<std::string>& log_columns);

// Writes "error: <message>" and the usage text of the current parse to stderr; returns 2.
int usage_error(const std::string& message);
