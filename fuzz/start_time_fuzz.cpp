// The start-time reader of /proc/<pid>/stat texts (whose second field, the command name, a
// process chooses itself) against a plain model: the text after the last ')' up to the first
// newline, split at each blank; field 22 is the twentieth piece.
#include <climits>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "swap/read/start_time.h"

namespace {

bool model_start_time(const std::string& text, long long& start) {
    std::size_t close = text.rfind(')');
    if (close == std::string::npos) return false;
    std::string rest = text.substr(close + 1);
    rest = rest.substr(0, rest.find('\n'));
    if (rest.empty() || rest[0] != ' ') return false;
    std::vector<std::string> fields;
    std::size_t pos = 1;
    for (;;) {
        std::size_t blank = rest.find(' ', pos);
        fields.push_back(rest.substr(pos, blank == std::string::npos ? blank : blank - pos));
        if (blank == std::string::npos) break;
        pos = blank + 1;
    }
    if (fields.size() < 20) return false;
    const std::string& field = fields[19];
    if (field.empty() || field.find_first_not_of("0123456789") != std::string::npos) return false;
    // Without its leading zeros, a number that fits has at most 19 digits.
    std::size_t first = field.find_first_not_of('0');
    std::string digits = first == std::string::npos ? "0" : field.substr(first);
    if (digits.size() > 19) return false;
    unsigned long long value = 0;
    for (char c : digits) value = value * 10 + static_cast<unsigned>(c - '0');
    if (value > static_cast<unsigned long long>(LLONG_MAX)) return false;
    start = static_cast<long long>(value);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    long long got = -7, want = -7;
    const bool ok = parse_start_time(text, got);
    FUZZ_CHECK(ok == model_start_time(text, want));
    FUZZ_CHECK(got == want);
    return 0;
}
