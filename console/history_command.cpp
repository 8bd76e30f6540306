/*
 * Answers questions about recorded swap samples. The words are parsed into settings, the database
 * is opened for reading, and a view of one sample or of a window is built and rendered as text or
 * JSON, with an SVG chart on request. The current time is passed in rather than read along the
 * way, so relative times and the default window rest on the same clock reading. Usage errors end
 * the run with status 2 before any file is touched; later failures give status 1.
 */
#include "console/history_command.h"

#include "history/history_db.h"
#include "history/history_path.h"
#include "history/history_svg.h"
#include "history/history_text.h"
#include "history/sample_build.h"
#include "history/sparkline.h"
#include "history/when_text.h"
#include "sys/decimal.h"
#include "sys/line_format.h"
#include "sys/replace_file.h"
#include "toolkit/render/theme_table.h"

namespace {

const char* const when_forms = "want YYYY-MM-DD HH:MM, HH:MM or -N followed by m, h or d";

// Serves both an option that is the last word and an empty --db or --svg value, so the two cases
// read the same. The final return covers the time options, the only ones takes_value lets through
// beyond those tested here.
std::string missing_value(const std::string& option) {
    if (option == "-n")
        return format_line("pagelore: error: -n needs a value (0 to %d)", history_max_top_n);
    if (option == "--by")
        return format_line("pagelore: error: --by needs a key (%s)", group_key_words);
    if (option == "--db" || option == "--svg")
        return format_line("pagelore: error: %s needs a file", option.c_str());
    return format_line("pagelore: error: %s needs a time (%s)", option.c_str(), when_forms);
}

// The value of one option into parsed; the message of a bad one.
std::string take_value(const std::string& option, const std::string& value, std::time_t now,
                       HistoryArgs& parsed, bool& since_given, bool& until_given) {
    if (option == "-n") {
        unsigned long long n = 0;
        // The length is checked as well as the range, so "00000" is refused although its value is
        // 0. On failure top_n keeps what it had.
        if (value.size() > 4 || !parse_digits(value, history_max_top_n, n))
            return format_line("pagelore: error: invalid -n '%s' (want 0 to %d)", value.c_str(),
                               history_max_top_n);
        parsed.top_n = static_cast<int>(n);
    } else if (option == "--by") {
        if (!group_key_from_word(value, parsed.by))
            return format_line("pagelore: error: invalid --by '%s' (want %s)", value.c_str(),
                               group_key_words);
    } else if (option == "--db" || option == "--svg") {
        if (value.empty()) return missing_value(option);
        (option == "--db" ? parsed.db : parsed.svg) = value;
    } else {
        // Picks the field to fill, with --at as the fallback. An option added to takes_value
        // without a branch of its own above would land here and be read as a time for --at.
        std::time_t& when = option == "--since"   ? parsed.since
                            : option == "--until" ? parsed.until
                                                  : parsed.at;
        // The flags below are set only once the time has parsed. They are kept apart from the
        // times because 0 is itself a valid time_t and cannot mean "not given".
        if (!parse_when(value, now, when))
            return format_line("pagelore: error: invalid %s '%s' (%s)", option.c_str(),
                               value.c_str(), when_forms);
        (option == "--since"   ? since_given
         : option == "--until" ? until_given
                               : parsed.at_given) = true;
    }
    return {};
}

// Must list the same options that take_value handles; a word not listed here is reported as
// unknown.
bool takes_value(const std::string& arg) {
    for (const char* option : {"-n", "--by", "--db", "--svg", "--since", "--until", "--at"})
        if (arg == option) return true;
    return false;
}

// The chart looks like the window: the light theme whose window and text are those of the
// window without a theme (white, near black), with its palette for the lines.
ChartColors chart_colors() {
    // The first theme is the fallback, so the pointer is never null even if no entry has the name
    // searched for.
    const Theme* theme = &theme_table[0];
    for (const Theme& t : theme_table)
        if (std::string_view(t.name) == "github-light") theme = &t;
    // The indexes used below are positions in the theme's colour array. They must follow its order
    // if that changes, and the loop reads entries 10 to 17.
    auto rgb = [theme](int index) {
        const ThemeColor c = theme->colors[index];
        return ChartRgb{c.r, c.g, c.b};
    };
    ChartColors colors;
    colors.background = rgb(0);
    colors.text = rgb(1);
    colors.grid = rgb(5);
    colors.host = rgb(6);
    for (int i = 0; i < 8; ++i) colors.lines[i] = rgb(10 + i);
    return colors;
}

}  // namespace

HistoryArgs parse_history_args(const std::vector<std::string>& args, std::time_t now) {
    HistoryArgs parsed;
    bool since_given = false, until_given = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--json") {
            parsed.json = true;
        } else if (takes_value(arg)) {
            if (i + 1 >= args.size()) {
                parsed.error = missing_value(arg);
                return parsed;
            }
            // Takes the next word as the value whatever it looks like: "--db --json" names a
            // database file "--json" and does not turn JSON on. A repeated option overwrites the
            // earlier value.
            parsed.error = take_value(arg, args[++i], now, parsed, since_given, until_given);
            if (!parsed.error.empty()) return parsed;
        } else {
            parsed.error = format_line("pagelore: error: unknown history option %s", arg.c_str());
            return parsed;
        }
    }
    // Conflicts are checked after the loop, so the order in which the options were given makes no
    // difference.
    if (parsed.at_given && (since_given || until_given))
        parsed.error =
            "pagelore: error: --at shows one sample: it does not go with --since or "
            "--until";
    else if (parsed.at_given && !parsed.svg.empty())
        parsed.error = "pagelore: error: --svg charts a window: it does not go with --at";
    if (!parsed.error.empty()) return parsed;
    // The end must be settled before the start, whose default is 86400 seconds (24 hours) earlier.
    // With an end of 1000000 and no --since, the start becomes 913600.
    if (!until_given) parsed.until = now;
    if (!since_given) parsed.since = parsed.until - 86400;
    // Equal bounds pass. A --since in the future without --until is refused here, because the end
    // is then now.
    if (parsed.since > parsed.until)
        parsed.error =
            format_line("pagelore: error: --since %s is after --until %s",
                        format_when(parsed.since).c_str(), format_when(parsed.until).c_str());
    return parsed;
}

// The host trees go unused because the samples come from the database; the parameter keeps the
// shape the command table calls.
RunResult run_history_at(const std::vector<std::string>& args, const HostRoots&, std::time_t now) {
    RunResult result;
    HistoryArgs settings = parse_history_args(args, now);
    if (!settings.error.empty()) return failed(result, 2, settings.error);
    std::string error;
    // The default path is written into settings.db itself, so the later messages can name the file
    // that was used.
    if (settings.db.empty() && !default_history_path(settings.db, error))
        return failed(result, 1, "pagelore: error: " + error);
    HistoryDb history;
    HistoryFault fault = HistoryFault::none;
    if (!open_history_for_read(settings.db, history, fault, error))
        return failed(result, 1, "pagelore: error: " + error);

    if (settings.at_given) {
        HistoryAt view;
        if (!build_history_at(history, settings.at, settings.by, settings.top_n, view, error))
            return failed(result, 1,
                          format_line("pagelore: error: cannot read %s: %s", settings.db.c_str(),
                                      error.c_str()));
        settings.json ? render_history_at_json(result.output, view)
                      : render_history_at_text(result.output, view);
        return result;
    }
    HistoryView view;
    if (!build_history_view(history, settings.since, settings.until, settings.by, settings.top_n,
                            view, error))
        return failed(
            result, 1,
            format_line("pagelore: error: cannot read %s: %s", settings.db.c_str(), error.c_str()));
    settings.json ? render_history_json(result.output, view)
                  : render_history_text(result.output, view, locale_is_utf8());
    // The report is already rendered at this point, so a chart that cannot be written must clear
    // it: failed keeps whatever output the result holds, and the run would otherwise print a full
    // report along with status 1.
    if (!settings.svg.empty() &&
        !write_output_file(settings.svg, render_history_svg(view, chart_colors()), error)) {
        result.output.clear();
        return failed(result, 1,
                      format_line("pagelore: error: cannot write chart %s: %s",
                                  settings.svg.c_str(), error.c_str()));
    }
    return result;
}

RunResult run_history_on(const std::vector<std::string>& args, const HostRoots& roots) {
    return run_history_at(args, roots, std::time(nullptr));
}
