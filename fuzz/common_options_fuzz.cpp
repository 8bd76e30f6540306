// The common option parser on arbitrary command lines (NUL-separated argv; the first byte of
// argv[0] chooses whether the application samples). When the application goes on, every
// field is within its documented range, app_args are the arguments it let through, in order,
// and the options written back as a command line in their "=" forms parse to the same record.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/theme.h"
#include "fuzz/fuzz_check.h"

namespace {

// True when every element of part appears in whole in the same order.
bool in_order_within(const std::vector<std::string>& part, const std::vector<std::string>& whole) {
    size_t k = 0;
    for (const std::string& w : whole)
        if (k < part.size() && part[k] == w) ++k;
    return k == part.size();
}

bool is_table_row(const Theme* theme) {
    for (const Theme& row : theme_table)
        if (&row == theme) return true;
    return false;
}

// The record as the shortest command line that asks for it.
std::vector<std::string> command_line(const CommonOptions& o) {
    std::vector<std::string> args = {"pagelore"};
    if (o.theme) args.push_back(std::string("--theme=") + o.theme->name);
    if (o.width != 0)
        args.push_back("--geometry=" + std::to_string(o.width) + "x" + std::to_string(o.height));
    if (o.fullscreen) args.push_back("--fullscreen");
    if (!o.screenshot_path.empty()) args.push_back("--screenshot=" + o.screenshot_path);
    if (o.verbosity != 0) args.push_back(o.verbosity > 0 ? "--verbose" : "--quiet");
    if (!o.logging_path.empty()) args.push_back("--logging=" + o.logging_path);
    if (o.interval != 5.0) {
        char seconds[64];
        std::snprintf(seconds, sizeof seconds, "%.17g", o.interval);
        args.push_back(std::string("--interval=") + seconds);
    }
    if (!o.render_mode.empty()) args.push_back("--render-mode=" + o.render_mode);
    if (o.prerender) args.push_back("--prerender");
    args.insert(args.end(), o.app_args.begin(), o.app_args.end());
    return args;
}

ParseResult parse(const std::vector<std::string>& args, bool sampling, CommonOptions& options) {
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    unsetenv("BRAMBLE_THEME");
    current_theme = nullptr;  // left by the previous parse
    const std::vector<std::string> columns = {"mem_available_kb", "swap_free_kb"};
    return parse_common_options(static_cast<int>(args.size()), argv.data(), "pagelore", "1.0",
                                "  -n N  rows", {"-n", "--trend", "--top="},
                                sampling ? columns : std::vector<std::string>{}, options);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args = split_at_nul(data, size);
    if (args.empty()) args.push_back("");
    bool sampling = !args[0].empty() && (args[0][0] & 1);
    CommonOptions options;
    ParseResult rc = parse(args, sampling, options);
    FUZZ_CHECK(options.theme == current_theme);
    FUZZ_CHECK(options.theme == nullptr || is_table_row(options.theme));
    if (rc != ParseResult::Continue) return 0;

    FUZZ_CHECK((options.width == 0 && options.height == 0) ||
               (options.width >= 200 && options.width <= 7680 && options.height >= 150 &&
                options.height <= 4320));
    FUZZ_CHECK(options.verbosity >= -1 && options.verbosity <= 1);
    FUZZ_CHECK(options.interval > 0 && !std::isnan(options.interval));
    FUZZ_CHECK(options.render_mode.empty() || options.render_mode == "immediate" ||
               options.render_mode == "dirty" || options.render_mode == "retained" ||
               options.render_mode == "prerender");
    FUZZ_CHECK(sampling || options.logging_path.empty());
    std::vector<std::string> given(args.begin() + 1, args.end());
    FUZZ_CHECK(in_order_within(options.app_args, given));

    CommonOptions again;
    FUZZ_CHECK(parse(command_line(options), sampling, again) == ParseResult::Continue);
    FUZZ_CHECK(again.theme == options.theme && again.width == options.width &&
               again.height == options.height && again.fullscreen == options.fullscreen &&
               again.screenshot_path == options.screenshot_path &&
               again.verbosity == options.verbosity && again.logging_path == options.logging_path &&
               again.interval == options.interval && again.render_mode == options.render_mode &&
               again.prerender == options.prerender && again.app_args == options.app_args);
    return 0;
}
