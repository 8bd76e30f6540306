// The readers of /proc/<pid>/stat texts (whose second field, the command name, a process
// chooses itself) against a plain model: the text after the last ')' up to the first newline,
// split at each blank; field N is the (N-2)th piece. Field 22 is the start time, field 12 the
// major faults.
#include <climits>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "swap/read/start_time.h"
#include "swap/read/stat_fields.h"

namespace {

// Field field as a plain decimal number of at most max.
bool model_field(const std::string& text, std::size_t field, unsigned long long max,
                 unsigned long long& out) {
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
    if (fields.size() < field - 2) return false;
    const std::string& piece = fields[field - 3];
    if (piece.empty() || piece.find_first_not_of("0123456789") != std::string::npos) return false;
    unsigned __int128 value = 0;
    for (char c : piece) {
        value = value * 10 + static_cast<unsigned>(c - '0');
        if (value > max) return false;
    }
    out = static_cast<unsigned long long>(value);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    long long got = -7;
    unsigned long long want = 7;
    const bool ok = parse_start_time(text, got);
    FUZZ_CHECK(ok == model_field(text, 22, LLONG_MAX, want));
    FUZZ_CHECK(ok ? got == static_cast<long long>(want) : got == -7);
    unsigned long long faults = 7, model = 7;
    FUZZ_CHECK(parse_major_faults(text, faults) == model_field(text, 12, ULLONG_MAX, model));
    FUZZ_CHECK(faults == model);
    return 0;
}
