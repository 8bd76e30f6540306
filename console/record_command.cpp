/*
 * Takes one sample of the host's swap and writes it into the history database. The words are first
 * parsed into a settings record, then the sample is built from the trees at the given roots, and
 * only after that is the database opened and written under the retention limits. A step that fails
 * ends the run with its own message, so each later step can rely on the earlier ones having
 * succeeded.
 */
#include "console/record_command.h"

#include "history/history_db.h"
#include "history/history_path.h"
#include "history/sample_build.h"
#include "swap/render/json_writer.h"
#include "sys/decimal.h"
#include "sys/line_format.h"
#include "sys/utc_time.h"

namespace {

// The value after option at args[i], moving i past it; false when there is none.
bool next_value(const std::vector<std::string>& args, std::size_t& i, std::string& value) {
    // i stays put when no word follows. A following word is taken whatever it looks like, so "-n
    // --json" is an invalid number, not a missing one.
    if (i + 1 >= args.size()) return false;
    value = args[++i];
    return true;
}

bool number_in(const std::string& text, unsigned long long low, unsigned long long high,
               unsigned long long& value) {
    // Twenty digits are enough for the largest 64-bit value; longer text is refused even if it is
    // only leading zeros. value is compared with low only once parse_digits has accepted the text.
    return text.size() <= 20 && parse_digits(text, high, value) && value >= low;
}

struct NumberOption {
    const char* name;
    unsigned long long low, high;
};

// "pagelore: error: invalid -n 'x' (want 0 to 1000)", or the same for a missing value.
std::string number_error(const NumberOption& option, const std::string* value) {
    // A null value means that the option was the last word.
    if (!value)
        return format_line("pagelore: error: %s needs a value (%llu to %llu)", option.name,
                           option.low, option.high);
    return format_line("pagelore: error: invalid %s '%s' (want %llu to %llu)", option.name,
                       value->c_str(), option.low, option.high);
}

std::string record_json(const std::string& path, const HistorySample& sample,
                        const RecordOutcome& outcome) {
    // holders and groups are counted from the sample just built, while samples and deleted come
    // from the outcome that the write filled in.
    JsonWriter w;
    w.begin_object();
    w.member("version", 1);
    w.member("view", "record");
    w.member("database", path);
    w.member("taken", utc_timestamp(sample.taken));
    w.member("holders", static_cast<long long>(sample.holders.size()));
    w.member("groups", static_cast<long long>(sample.groups.size()));
    w.member("samples", outcome.samples);
    w.member("deleted", outcome.deleted);
    w.end_object();
    return w.out + "\n";
}

}  // namespace

// Stops at the first bad word and leaves the fields set before it in place, so a caller must test
// error before using the rest. A repeated option overrides its earlier value.
RecordArgs parse_record_args(const std::vector<std::string>& args) {
    // Zero is valid for -n only; --keep and --max-mb start at 1.
    const NumberOption top{"-n", 0, history_max_top_n}, keep{"--keep", 1, 36500},
        max_mb{"--max-mb", 1, 1 << 20};
    RecordArgs parsed;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        std::string value;
        unsigned long long number = 0;
        const NumberOption* option = arg == "-n"         ? &top
                                     : arg == "--keep"   ? &keep
                                     : arg == "--max-mb" ? &max_mb
                                                         : nullptr;
        if (option) {
            if (!next_value(args, i, value)) {
                parsed.error = number_error(*option, nullptr);
                return parsed;
            }
            if (!number_in(value, option->low, option->high, number)) {
                parsed.error = number_error(*option, &value);
                return parsed;
            }
            // The option is recognised by its address among the three locals above.
            if (option == &top) parsed.top_n = static_cast<int>(number);
            if (option == &keep) parsed.retention.keep_days = static_cast<long>(number);
            // Megabytes become bytes after widening to long long: 64 gives 67108864, and the
            // largest accepted value, 1 << 20, gives 2^40.
            if (option == &max_mb)
                parsed.retention.max_bytes = static_cast<long long>(number) << 20;
        } else if (arg == "--db") {
            // An empty path is refused here because an empty db later means the default path.
            if (!next_value(args, i, parsed.db) || parsed.db.empty()) {
                parsed.error = format_line("pagelore: error: --db needs a file");
                return parsed;
            }
        } else if (arg == "--json") {
            parsed.json = true;
        } else {
            parsed.error = format_line("pagelore: error: unknown record option %s", arg.c_str());
            return parsed;
        }
    }
    return parsed;
}

RunResult run_record_at(const std::vector<std::string>& args, const HostRoots& roots,
                        std::time_t now) {
    RunResult result;
    RecordArgs settings = parse_record_args(args);
    if (!settings.error.empty()) return failed(result, 2, settings.error);
    std::string error;
    // Only an absent --db leaves the path empty at this point.
    if (settings.db.empty() && !default_history_path(settings.db, error))
        return failed(result, 1, "pagelore: error: " + error);

    HistorySample sample;
    // Sampling comes before opening, so an unreadable /proc ends the run with the database
    // untouched.
    if (!build_history_sample(roots, settings.top_n, now, sample)) return proc_failed(result);
    HistoryDb history;
    HistoryFault fault = HistoryFault::none;
    if (!open_history_for_record(settings.db, history, fault, error))
        return failed(result, 1, "pagelore: error: " + error);
    RecordOutcome outcome;
    if (!record_history_sample(history, sample, settings.retention, outcome, error))
        return failed(result, 1,
                      format_line("pagelore: error: cannot record into %s: %s", settings.db.c_str(),
                                  error.c_str()));
    // Reached only after the write succeeded, so the JSON never reports a sample that was not
    // recorded.
    if (settings.json) result.output = record_json(settings.db, sample, outcome);
    return result;
}

RunResult run_record_on(const std::vector<std::string>& args, const HostRoots& roots) {
    return run_record_at(args, roots, std::time(nullptr));
}
