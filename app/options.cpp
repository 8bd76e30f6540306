#include "app/options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/theme.h"
#include "sys/decimal.h"
#include "sys/starts_with.h"
#include "toolkit/render/render_mode.h"
#include "toolkit/render/rounded_style.h"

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
    for (const std::string& column : log_columns) text += "," + column;
    text +=
        ")\n"
        "  --interval SECONDS     logging sample interval (default 5, must be > 0)\n";
    return text;
}

int usage_error(const std::string& message) {
    std::fprintf(stderr, "error: %s\n%s", message.c_str(), current_usage.c_str());
    return 2;
}

// theme and current_theme always name the same row.
static void set_theme(CommonOptions& options, const Theme* theme) {
    options.theme = theme;
    current_theme = theme;
}

static int choose_theme(CommonOptions& options, const std::string& name) {
    const Theme* theme = find_theme(name.c_str());
    set_theme(options, theme);
    if (theme) return 0;
    std::fprintf(stderr, "error: unknown theme '%s'\n", name.c_str());
    print_theme_list(stderr);
    return 2;
}

static int theme_option(const char* arg, int& index, int argc, const char* const* argv,
                        CommonOptions& options) {
    if (starts_with(arg, "--theme=")) return choose_theme(options, arg + 8);
    // A following option is never taken as the name: a bare --theme asks for the list.
    if (index + 1 >= argc || starts_with(argv[index + 1], "--")) {
        print_theme_list(stdout);
        return 1;
    }
    return choose_theme(options, argv[++index]);
}

// WxH with nothing after the height, the way "%dx%d%c" accepts it, within the window limits.
// The numbers saturate, so a huge one ends up out of range rather than wrapping into it.
static bool parse_geometry(std::string_view text, uint32_t& width, uint32_t& height) {
    std::size_t pos = 0;
    int w = 0, h = 0;
    if (!scan_decimal_int(text, pos, w) || pos >= text.size() || text[pos++] != 'x' ||
        !scan_decimal_int(text, pos, h) || pos != text.size())
        return false;
    if (w < 200 || w > 7680 || h < 150 || h > 4320) return false;
    width = static_cast<uint32_t>(w);
    height = static_cast<uint32_t>(h);
    return true;
}

static int geometry_option(const char* arg, int& index, int argc, const char* const* argv,
                           CommonOptions& options) {
    std::string value;
    if (!option_value(arg, index, argc, argv, value)) return usage_error("--geometry needs WxH");
    if (!parse_geometry(value, options.width, options.height))
        return usage_error("invalid --geometry '" + value + "' (want WxH, 200x150..7680x4320)");
    return 0;
}

static int interval_option(const char* arg, int& index, int argc, const char* const* argv,
                           CommonOptions& options) {
    std::string value;
    if (!option_value(arg, index, argc, argv, value))
        return usage_error("--interval needs seconds");
    char* end = nullptr;
    options.interval = std::strtod(value.c_str(), &end);
    if (*end != '\0' || !(options.interval > 0))
        return usage_error("invalid --interval '" + value + "' (must be a number > 0)");
    return 0;
}

static int render_mode_option(const char* arg, int& index, int argc, const char* const* argv,
                              CommonOptions& options) {
    std::string value;
    if (!option_value(arg, index, argc, argv, value) || value.empty())
        return usage_error("--render-mode needs immediate|dirty|retained");
    if (value != "immediate" && value != "dirty" && value != "retained" && value != "prerender")
        return usage_error("invalid --render-mode '" + value + "' (want immediate|dirty|retained)");
    options.render_mode = value;
    return 0;
}

// A value option whose value may be neither missing nor empty.
static int path_option(const char* arg, int& index, int argc, const char* const* argv,
                       const char* missing, std::string& path) {
    std::string value;
    if (!option_value(arg, index, argc, argv, value) || value.empty()) return usage_error(missing);
    path = value;
    return 0;
}

static bool is_app_option(const char* arg, const std::vector<std::string>& app_options) {
    for (const std::string& form : app_options) {
        bool prefix_form = !form.empty() && form.back() == '=';
        if (prefix_form ? starts_with(arg, form.c_str()) : form == arg) return true;
    }
    return false;
}

// The command line wins: the mode is written through the accessor, which reads
// BRAMBLE_RENDER_MODE first, and only when the command line named a mode.
static void apply_render_mode(const CommonOptions& options) {
    if (options.render_mode.empty() && !options.prerender) return;
    RenderMode& mode = render_mode();
    if (options.prerender || options.render_mode == "retained" ||
        options.render_mode == "prerender")
        mode = RenderMode::Retained;
    else if (options.render_mode == "immediate")
        mode = RenderMode::Immediate;
    else
        mode = RenderMode::Dirty;
}

int parse_common_options(int argc, const char* const* argv, const std::string& app_name,
                         const std::string& version, const std::string& app_help,
                         const std::vector<std::string>& app_options,
                         const std::vector<std::string>& log_columns, CommonOptions& options) {
    current_usage = common_usage(app_name, app_help, log_columns);
    bool sampling = !log_columns.empty();
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        int rc = 0;
        if (std::strcmp(arg, "--logic") == 0) {
            // Everything from here on belongs to the application, verbatim.
            for (; i < argc; ++i) options.app_args.push_back(argv[i]);
            break;
        } else if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            std::fputs(current_usage.c_str(), stdout);
            return 1;
        } else if (std::strcmp(arg, "--version") == 0) {
            std::printf("%s %s\n", app_name.c_str(), version.c_str());
            return 1;
        } else if (is_option(arg, "--theme")) {
            rc = theme_option(arg, i, argc, argv, options);
        } else if (is_option(arg, "--geometry")) {
            rc = geometry_option(arg, i, argc, argv, options);
        } else if (std::strcmp(arg, "--fullscreen") == 0) {
            options.fullscreen = true;
        } else if (is_option(arg, "--screenshot")) {
            rc = path_option(arg, i, argc, argv, "--screenshot needs a file",
                             options.screenshot_path);
        } else if (std::strcmp(arg, "--verbose") == 0) {
            options.verbosity = 1;
        } else if (std::strcmp(arg, "--quiet") == 0) {
            options.verbosity = -1;
        } else if (is_option(arg, "--logging")) {
            rc = sampling ? path_option(arg, i, argc, argv, "--logging needs a file",
                                        options.logging_path)
                          : usage_error("--logging not supported by this app");
        } else if (is_option(arg, "--interval")) {
            rc = sampling
                     ? interval_option(arg, i, argc, argv, options)
                     : usage_error(
                           "--interval not supported by this app (logging is N/A, see README)");
        } else if (std::strcmp(arg, "--prerender") == 0) {
            options.prerender = true;
        } else if (is_option(arg, "--render-mode")) {
            rc = render_mode_option(arg, i, argc, argv, options);
        } else if (starts_with(arg, "--")) {
            if (!is_app_option(arg, app_options))
                return usage_error(std::string("unknown option ") + arg);
            options.app_args.push_back(arg);
        } else {
            options.app_args.push_back(arg);
        }
        if (rc != 0) return rc;
    }

    if (!options.theme) {
        const char* name = std::getenv("BRAMBLE_THEME");
        if (name && *name && choose_theme(options, name) != 0) return 2;
    }
    apply_render_mode(options);
    init_rounded_style(options.theme);
    return 0;
}
