/*
 * Gets start times by handing read_each_stat a callback that parses each text and stores the
 * result under the entry's index. A text that does not parse leaves its entry unchanged.
 */
#include "swap/read/start_time.h"

#include <climits>

#include "swap/read/stat_fields.h"

static constexpr int start_time_field = 22;

bool parse_start_time(std::string_view stat_text, long long& start_time) {
    unsigned long long value = 0;
    // The LLONG_MAX limit keeps the cast below from changing the value.
    if (!stat_number(stat_text, start_time_field, LLONG_MAX, value)) return false;
    start_time = static_cast<long long>(value);
    return true;
}

void read_start_times(std::vector<SwapEntry>& entries, const std::string& root) {
    read_each_stat(entries, root, [&](std::size_t i, std::string_view text) {
        long long start = 0;
        if (parse_start_time(text, start)) entries[i].start_time = start;
    });
}
