/*
 * Orders entries by swap and works out how many leading rows a view shows. The sort has to come
 * before the trend lookup, which fills prev_kb by position for just those first rows.
 */
#include "swap/view/report.h"

#include <algorithm>

#include "swap/view/trend_cache.h"

void rank_entries(std::vector<SwapEntry>& entries) {
    std::sort(entries.begin(), entries.end(),
              [](const SwapEntry& a, const SwapEntry& b) { return a.swap_kb > b.swap_kb; });
}

std::size_t shown_rows(int top_n, std::size_t count) {
    return top_n <= 0 ? 0 : std::min(static_cast<std::size_t>(top_n), count);
}

std::size_t prepare_report_rows(std::vector<SwapEntry>& entries, int top_n, bool trend,
                                const std::string& cache_path) {
    rank_entries(entries);
    std::size_t rows = shown_rows(top_n, entries.size());
    if (trend) lookup_previous_kbs(cache_path, entries, rows);
    return rows;
}
