// The words after "--logic metrics" on arbitrary NUL-separated argument lists, against a
// plain model: -n takes 1 to 4 decimal digits up to the bound, --textfile a non-empty word,
// --pss nothing, anything else is refused; the first fault gives the message, cut like every
// console line.
#include <string>
#include <vector>

#include "console/metrics_command.h"
#include "fuzz/fuzz_check.h"

namespace {

bool plain_count(const std::string& text, int& n) {
    if (text.empty() || text.size() > 4) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    n = std::stoi(text);
    return n <= metrics_max_top_n;
}

MetricsArgs model_parse(const std::vector<std::string>& args) {
    MetricsArgs m;
    const std::string bound = std::to_string(metrics_max_top_n);
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "-n") {
            if (i + 1 == args.size()) {
                m.error = "pagelore: error: -n needs a value (0 to " + bound + ")";
            } else if (!plain_count(args[i + 1], m.top_n)) {
                m.error =
                    "pagelore: error: invalid -n '" + args[i + 1] + "' (want 0 to " + bound + ")";
            }
            ++i;
        } else if (a == "--textfile") {
            if (i + 1 == args.size() || args[i + 1].empty())
                m.error = "pagelore: error: --textfile needs a directory";
            else
                m.textfile_dir = args[i + 1];
            ++i;
        } else if (a == "--pss") {
            m.pss = true;
        } else {
            m.error = "pagelore: error: unknown metrics option " + a;
        }
        if (!m.error.empty()) {
            m.error = m.error.substr(0, 8191);  // a console line holds at most 8191 bytes
            return m;
        }
    }
    return m;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args = split_at_nul(data, size);
    MetricsArgs parsed = parse_metrics_args(args);
    MetricsArgs expected = model_parse(args);
    FUZZ_CHECK(parsed.error == expected.error);
    if (!parsed.error.empty()) return 0;
    FUZZ_CHECK(parsed.top_n == expected.top_n);
    FUZZ_CHECK(parsed.top_n >= 0 && parsed.top_n <= metrics_max_top_n);
    FUZZ_CHECK(parsed.textfile_dir == expected.textfile_dir);
    FUZZ_CHECK(parsed.pss == expected.pss);
    return 0;
}
