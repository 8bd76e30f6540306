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

// What a parse tells its caller: go on with the application, or end the process with the
// exit status the value maps to (Done 0, Error 2).
enum class ParseResult : int {
    Continue = 0,  // go on with the application
    Done = 1,      // help, version or the theme list was printed: exit 0
    Error = 2,     // usage error or unknown theme, already reported on stderr: exit 2
};

// The exit status of a parse that ends the process: 0 for Done, 2 for Error.
inline int exit_status(ParseResult result) { return result == ParseResult::Done ? 0 : 2; }

// Reads the whole command line into options, lets the application's own options through to
// app_args, resolves the theme (BRAMBLE_THEME as fallback), the render mode and the rounded
// style. An app_options entry ending in "=" admits every argument that begins with it. An
// empty log_columns list means the application does no sampling: --logging and --interval
// are refused.
ParseResult parse_common_options(int argc, const char* const* argv, const std::string& app_name,
                                 const std::string& version, const std::string& app_help,
                                 const std::vector<std::string>& app_options,
                                 const std::vector<std::string>& log_columns,
                                 CommonOptions& options);

// The whole usage text, every line ending in a newline.
std::string common_usage(const std::string& app_name, const std::string& app_help,
                         const std::vector<std::string>& log_columns);

// Writes "error: <message>" and the usage text of the current parse to stderr; returns Error.
ParseResult usage_error(const std::string& message);
