// The console's argument parse on arbitrary NUL-separated argument lists, against a plain
// model of its outcome; the settings of a run stay within their ranges.
#include <cmath>
#include <string>
#include <vector>

#include "console/console.h"
#include "fuzz/fuzz_check.h"

namespace {

bool starts_with(const std::string& s, const std::string& p) {
    return s.compare(0, p.size(), p) == 0;
}

bool names(const std::string& arg, const std::string& option) {
    return arg == option || starts_with(arg, option + "=");
}

// The outcome alone: common options first (the bare forms take the next argument), then help
// or version among the rest, then the run options.
ConsoleArgsOutcome model_outcome(const std::vector<std::string>& args) {
    std::vector<std::string> rest;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        for (const char* gui : {"--theme", "--geometry", "--fullscreen", "--screenshot"})
            if (names(a, gui)) return ConsoleArgsOutcome::CommonError;
        if (names(a, "--logging") || names(a, "--interval")) {
            bool bare = a == "--logging" || a == "--interval";
            if (bare && i + 1 >= args.size()) return ConsoleArgsOutcome::CommonError;
            std::string value = bare ? args[++i] : a.substr(a.find('=') + 1);
            if (starts_with(a, "--logging") && value.empty())
                return ConsoleArgsOutcome::CommonError;
            if (starts_with(a, "--interval")) {
                char* end = nullptr;
                double seconds = std::strtod(value.c_str(), &end);
                if (*end != '\0' || !(seconds > 0) || seconds > 1e308)
                    return ConsoleArgsOutcome::CommonError;
            }
        } else if (a != "--verbose" && a != "--quiet") {
            rest.push_back(a);
        }
    }
    for (const std::string& a : rest)
        if (a == "--version" || a == "--help" || a == "-h") return ConsoleArgsOutcome::Answered;
    for (size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == "--selftest" || rest[i] == "--trend") continue;
        if (rest[i] == "-n" && i + 1 < rest.size()) {
            ++i;
            continue;
        }
        return ConsoleArgsOutcome::RunOptionError;
    }
    return ConsoleArgsOutcome::Run;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args = split_at_nul(data, size);
    ConsoleArgs parsed = parse_console_args(args);
    FUZZ_CHECK(parsed.outcome == model_outcome(args));
    FUZZ_CHECK(parsed.verbosity >= -1 && parsed.verbosity <= 1);
    FUZZ_CHECK(parsed.interval > 0 && std::isfinite(parsed.interval));
    if (parsed.outcome == ConsoleArgsOutcome::Run)
        FUZZ_CHECK(parsed.text.empty());
    else
        FUZZ_CHECK(!parsed.text.empty());
    // Messages are single lines of at most 8191 bytes.
    if (parsed.outcome == ConsoleArgsOutcome::CommonError ||
        parsed.outcome == ConsoleArgsOutcome::RunOptionError)
        FUZZ_CHECK(parsed.text.size() <= 8191);
    return 0;
}
