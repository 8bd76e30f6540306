#include "swap/report.h"

#include <algorithm>
#include <cstring>

#include "swap/line_format.h"
#include "swap/swap_pss.h"
#include "swap/terminal_text.h"
#include "swap/trend_cache.h"

void rank_entries(std::vector<SwapEntry>& entries) {
    std::sort(entries.begin(), entries.end(),
              [](const SwapEntry& a, const SwapEntry& b) { return a.swap_kb > b.swap_kb; });
}

// The name column shows the first 20 bytes; they are masked after cutting, so a character cut
// in half cannot leave a raw C1 byte behind. A bidirectional control that the cut splits is
// no longer one (its continuation bytes become '?'); a whole one becomes a single '?', so the
// column never grows past the 20 bytes it was cut to.
static std::string name_column(const SwapEntry& e) {
    return mask_control_bytes(std::string(e.name, strnlen(e.name, 20)));
}

void append_total_line(std::string& out, long total_kb, std::size_t processes, bool proportional) {
    append_format(out, "total %sswap in use by processes: %ld kB (%zu processes using swap)\n",
                  proportional ? "proportional " : "", total_kb, processes);
}

void append_pss_note(std::string& out, std::size_t unread, std::size_t processes) {
    append_format(out,
                  "* VmSwap, not proportional: smaps_rollup could not be read (%zu of %zu "
                  "processes)\n",
                  unread, processes);
}

std::size_t shown_rows(int top_n, std::size_t count) {
    // The sign is tested before the cast: -1 would become a huge size_t, and min would then show
    // every row. With 3 entries, a top_n of 5 gives 3.
    return top_n <= 0 ? 0 : std::min(static_cast<std::size_t>(top_n), count);
}

std::size_t prepare_report_rows(std::vector<SwapEntry>& entries, int top_n, bool trend,
                                const std::string& cache_path) {
    // Ranking has to come first: the lookup is given only a row count, which means the largest
    // holders once the vector is sorted.
    rank_entries(entries);
    std::size_t rows = shown_rows(top_n, entries.size());
    if (trend) lookup_previous_kbs(cache_path, entries, rows);
    return rows;
}

void format_report(std::string& out, std::vector<SwapEntry>& entries, long total_kb, int top_n,
                   bool trend, const std::string& cache_path, bool proportional) {
    std::size_t rows = prepare_report_rows(entries, top_n, trend, cache_path);
    append_total_line(out, total_kb, entries.size(), proportional);
    const std::size_t unread = proportional ? pss_unread_count(entries) : 0;
    for (std::size_t i = 0; i < rows; ++i) {
        SwapEntry& e = entries[i];
        std::string suffix = trend ? trend_mark_for(e) : std::string();
        if (proportional && e.pss_kb < 0) suffix += " *";
        append_format(out, "%6d %-20.20s %8ld kB%s\n", e.pid, name_column(e).c_str(), e.swap_kb,
                      suffix.c_str());
    }
    // The total counts the whole VmSwap of every such process, shown or not.
    if (unread > 0) append_pss_note(out, unread, entries.size());
}
