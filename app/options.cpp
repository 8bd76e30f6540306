/*
 * Turns the command line into a CommonOptions record. parse_common_options walks argv with one
 * shared index, and take_argument hands each argument to the first matching rule, whose handler
 * may move the index past a separate value; what no rule takes goes to app_args or is refused. The
 * first result other than Continue ends the walk and leaves the record partly filled. Theme
 * fallback, render mode and rounded style are settled only after a complete walk. The usage text
 * is built before it, because --help and usage errors print it from a shared string.
 */
#include "app/options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/theme.h"
#include "sys/decimal.h"
#include "sys/starts_with.h"
#include "toolkit/render/render_mode.h"
#include "toolkit/render/rounded_style.h"

// The functions below write to whichever record they are handed, not to this one by name;
// current_theme and the render mode, however, are shared by the whole process.
CommonOptions common_options;

// The usage text of the parse in progress: every usage error repeats it.
static std::string current_usage;

std::string common_usage(const std::string& app_name, const std::string& app_help,
                         const std::vector<std::string>& log_columns) {
    std::string text = "usage: " + app_name + " [common options] [app options]\n";
    if (!app_help.empty()) text += app_help + "\n";
    text +=
        "common options:\n"
        "  --help                 show this help and exit 0 (no GUI)\n"
        "  --version              print app name + version and exit 0\n"
        "  --theme <name>         color theme (bare --theme lists themes, exit 0)\n"
        "  --theme=<name>         same; BRAMBLE_THEME env fallback, CLI wins\n"
        "  --geometry WxH         window size, 200x150..7680x4320\n"
        "  --fullscreen           fullscreen window\n"
        "  --screenshot FILE.png  capture own window after settle, then exit\n"
        "  --verbose / --quiet    log verbosity\n"
        "  --render-mode MODE     immediate|dirty|retained (default retained;\n"
        "                         BRAMBLE_RENDER_MODE env fallback)\n"
        "  --prerender            retained + warm caches on first frame\n";
    if (log_columns.empty()) {
        text +=
            "  --logging/--interval   not supported by this app: one-shot file/content\n"
            "operation, no sampled state (see README)\n";
        return text;
    }
    text += "  --logging FILE.csv     CSV log (append; header timestamp,app,event";
    // The columns continue the fixed part of the header, so a list of a and b is shown as
    // timestamp,app,event,a,b.
    for (const std::string& column : log_columns) text += "," + column;
    text +=
        ")\n"
        "  --interval SECONDS     logging sample interval (default 5, must be > 0)\n";
    return text;
}

// The usage text is that of the latest parse; before the first one it is empty and only the
// message line is printed.
ParseResult usage_error(const std::string& message) {
    std::fprintf(stderr, "error: %s\n%s", message.c_str(), current_usage.c_str());
    return ParseResult::Error;
}

namespace {

// The parse in progress: the arguments with the shared index, the record being filled and
// what the application supplied.
struct Parse {
    int argc;
    const char* const* argv;
    // The argument being taken. A handler that uses the next argument leaves the index on it, as
    // theme_option does with a name, and the loop's own increment then steps past it.
    int index;
    // The caller's own record: what handlers stored before an error stays there.
    CommonOptions& options;
    const std::string& app_name;
    const std::string& version;
    const std::vector<std::string>& app_options;
    bool sampling;  // the application names sample columns: --logging and --interval are legal

    const char* arg() const { return argv[index]; }
    // option_value at the current argument.
    bool value(std::string& out) { return option_value(arg(), index, argc, argv, out); }
};

// theme and current_theme always name the same row.
void set_theme(CommonOptions& options, const Theme* theme) {
    options.theme = theme;
    current_theme = theme;
}

// Serves both --theme and BRAMBLE_THEME. An unknown name stores null before the error is returned,
// so it also clears a theme chosen earlier on the line.
ParseResult choose_theme(CommonOptions& options, const std::string& name) {
    const Theme* theme = find_theme(name.c_str());
    set_theme(options, theme);
    if (theme) return ParseResult::Continue;
    std::fprintf(stderr, "error: unknown theme '%s'\n", name.c_str());
    print_theme_list(stderr);
    return ParseResult::Error;
}

// WxH with nothing after the height, the way "%dx%d%c" accepts it, within the window limits.
// The numbers saturate, so a huge one ends up out of range rather than wrapping into it.
bool parse_geometry(std::string_view text, uint32_t& width, uint32_t& height) {
    std::size_t pos = 0;
    int w = 0, h = 0;
    // The order of the tests matters: pos is compared with the size before text[pos++] reads the
    // separator. For "800x600" pos goes from 3 past the x to 4 and ends at 7, the size; a further
    // character would leave pos short of the size and fail.
    if (!scan_decimal_int(text, pos, w) || pos >= text.size() || text[pos++] != 'x' ||
        !scan_decimal_int(text, pos, h) || pos != text.size())
        return false;
    if (w < 200 || w > 7680 || h < 150 || h > 4320) return false;
    // Written only once both numbers have passed, so a refused text leaves the earlier size in
    // place.
    width = static_cast<uint32_t>(w);
    height = static_cast<uint32_t>(h);
    return true;
}

// Everything from "--logic" on belongs to the application, verbatim; the loop ends.
ParseResult logic_option(Parse& p) {
    // Leaves index at argc, and the increment in parse_common_options moves it one further, which
    // still ends that loop. With "--theme dark --logic run --quiet" the theme is set, but --quiet
    // goes to app_args and verbosity stays as it was.
    for (; p.index < p.argc; ++p.index) p.options.app_args.push_back(p.argv[p.index]);
    return ParseResult::Continue;
}

// Ends the parse at once: a faulty option after --help is never looked at, while one before it is
// reported instead of the help.
ParseResult help_option(Parse&) {
    std::fputs(current_usage.c_str(), stdout);
    return ParseResult::Done;
}

ParseResult version_option(Parse& p) {
    std::printf("%s %s\n", p.app_name.c_str(), p.version.c_str());
    return ParseResult::Done;
}

ParseResult theme_option(Parse& p) {
    // 8 is the length of "--theme=", so "--theme=dark" looks up "dark". An empty name after the
    // equals sign is looked up too and does not ask for the list.
    if (starts_with(p.arg(), "--theme=")) return choose_theme(p.options, p.arg() + 8);
    // A following option is never taken as the name: a bare --theme asks for the list.
    if (p.index + 1 >= p.argc || starts_with(p.argv[p.index + 1], "--")) {
        print_theme_list(stdout);
        return ParseResult::Done;
    }
    return choose_theme(p.options, p.argv[++p.index]);
}

ParseResult geometry_option(Parse& p) {
    std::string value;
    if (!p.value(value)) return usage_error("--geometry needs WxH");
    if (!parse_geometry(value, p.options.width, p.options.height))
        return usage_error("invalid --geometry '" + value + "' (want WxH, 200x150..7680x4320)");
    return ParseResult::Continue;
}

// A value option whose value may be neither missing nor empty.
ParseResult path_option(Parse& p, const char* missing, std::string& path) {
    // Read into a local so that a refused value leaves path unchanged. An empty value has to be
    // refused because an empty path in the record means the option was not given.
    std::string value;
    if (!p.value(value) || value.empty()) return usage_error(missing);
    path = value;
    return ParseResult::Continue;
}

ParseResult screenshot_option(Parse& p) {
    return path_option(p, "--screenshot needs a file", p.options.screenshot_path);
}

ParseResult logging_option(Parse& p) {
    // Tested before the value, so that an application without sampling reports that reason even
    // when the file is missing too.
    if (!p.sampling) return usage_error("--logging not supported by this app");
    return path_option(p, "--logging needs a file", p.options.logging_path);
}

ParseResult interval_option(Parse& p) {
    if (!p.sampling)
        return usage_error("--interval not supported by this app (logging is N/A, see README)");
    std::string value;
    if (!p.value(value)) return usage_error("--interval needs seconds");
    char* end = nullptr;
    p.options.interval = std::strtod(value.c_str(), &end);
    // Text after the number is refused, as in "5s", where end stops at the s. An empty value
    // converts to 0 and fails the second test, which is written as a negated comparison so that
    // NaN, never greater than 0, fails as well.
    if (*end != '\0' || !(p.options.interval > 0))
        return usage_error("invalid --interval '" + value + "' (must be a number > 0)");
    return ParseResult::Continue;
}

ParseResult render_mode_option(Parse& p) {
    std::string value;
    if (!p.value(value) || value.empty())
        return usage_error("--render-mode needs immediate|dirty|retained");
    if (value != "immediate" && value != "dirty" && value != "retained" && value != "prerender")
        return usage_error("invalid --render-mode '" + value + "' (want immediate|dirty|retained)");
    // Kept as text until the whole line is parsed; a later --render-mode replaces an earlier one,
    // and apply_render_mode translates only the last.
    p.options.render_mode = value;
    return ParseResult::Continue;
}

// One row of the table that take_argument searches. Without value_form only the exact word
// matches, so "--fullscreen=1" matches no row and is an unknown option unless the application
// admits it; "--logic=x" likewise passes by logic_option.
struct OptionRule {
    const char* name;
    bool value_form;  // also matches name=VALUE
    ParseResult (*take)(Parse& p);
};

// The common options, tried in this order; the first rule that matches takes the argument.
const OptionRule option_rules[] = {
    {"--logic", false, logic_option},
    {"--help", false, help_option},
    {"-h", false, help_option},
    {"--version", false, version_option},
    {"--theme", true, theme_option},
    {"--geometry", true, geometry_option},
    {"--fullscreen", false,
     [](Parse& p) {
         p.options.fullscreen = true;
         return ParseResult::Continue;
     }},
    {"--screenshot", true, screenshot_option},
    {"--verbose", false,
     [](Parse& p) {
         p.options.verbosity = 1;
         return ParseResult::Continue;
     }},
    {"--quiet", false,
     [](Parse& p) {
         p.options.verbosity = -1;
         return ParseResult::Continue;
     }},
    {"--logging", true, logging_option},
    {"--interval", true, interval_option},
    {"--prerender", false,
     [](Parse& p) {
         p.options.prerender = true;
         return ParseResult::Continue;
     }},
    {"--render-mode", true, render_mode_option},
};

// A form such as "--top=" admits "--top=5" and also "--top=" itself, while "--top" admits that
// word alone and not "--topmost".
bool is_app_option(const char* arg, const std::vector<std::string>& app_options) {
    for (const std::string& form : app_options) {
        bool prefix_form = !form.empty() && form.back() == '=';
        if (prefix_form ? starts_with(arg, form) : form == arg) return true;
    }
    return false;
}

// One argument: a common option, an application option or a plain word for the application.
ParseResult take_argument(Parse& p) {
    const char* arg = p.arg();
    // Common rules come before the application's forms, so an application option with the same
    // spelling as a common one would be taken here and not reach is_app_option.
    for (const OptionRule& rule : option_rules)
        if (rule.value_form ? is_option(arg, rule.name) : std::strcmp(arg, rule.name) == 0)
            return rule.take(p);
    // Only two leading dashes can make an argument unknown. The 5 in "--top 5", or a word such as
    // "-x", goes on to app_args for the application to judge.
    if (starts_with(arg, "--") && !is_app_option(arg, p.app_options))
        return usage_error(std::string("unknown option ") + arg);
    p.options.app_args.push_back(arg);
    return ParseResult::Continue;
}

// The command line wins: the mode is written through the accessor, which reads
// BRAMBLE_RENDER_MODE first, and only when the command line named a mode.
void apply_render_mode(const CommonOptions& options) {
    if (options.render_mode.empty() && !options.prerender) return;
    RenderMode& mode = render_mode();
    // --prerender outranks a named mode in either order: "--render-mode dirty --prerender" ends as
    // Retained. The final else can stand for dirty alone because render_mode_option lets no other
    // word through.
    if (options.prerender || options.render_mode == "retained" ||
        options.render_mode == "prerender")
        mode = RenderMode::Retained;
    else if (options.render_mode == "immediate")
        mode = RenderMode::Immediate;
    else
        mode = RenderMode::Dirty;
}

}  // namespace

ParseResult parse_common_options(int argc, const char* const* argv, const std::string& app_name,
                                 const std::string& version, const std::string& app_help,
                                 const std::vector<std::string>& app_options,
                                 const std::vector<std::string>& log_columns,
                                 CommonOptions& options) {
    current_usage = common_usage(app_name, app_help, log_columns);
    // The index starts at 1, past the program name. Parse holds references to this function's
    // parameters, so it must not outlive the call.
    Parse parse{argc, argv, 1, options, app_name, version, app_options, !log_columns.empty()};
    for (; parse.index < argc; ++parse.index) {
        ParseResult result = take_argument(parse);
        // Leaving here skips the steps below, so --help and --version work even when BRAMBLE_THEME
        // names an unknown theme.
        if (result != ParseResult::Continue) return result;
    }

    // A theme from the command line leaves the variable unread, so a wrong name in it does not
    // matter then. An unset or empty variable means no theme and is not an error.
    if (!options.theme) {
        const char* name = std::getenv("BRAMBLE_THEME");
        if (name && *name && choose_theme(options, name) != ParseResult::Continue)
            return ParseResult::Error;
    }
    apply_render_mode(options);
    // Has to follow the fallback above, since it needs the final theme, which is null when none
    // was chosen.
    init_rounded_style(options.theme);
    return ParseResult::Continue;
}
