/*
 * Replaces VmSwap figures with proportional ones in two steps: workers first fill pss_kb from each
 * process's smaps_rollup, then swap_kb is overwritten wherever a value was read. A negative pss_kb
 * marks an unread entry, so the count of unread entries and the fallback to swap_kb need no other
 * flag.
 */
#include "swap/read/swap_pss.h"

#include <fcntl.h>

#include <algorithm>
#include <cstdio>

#include "sys/decimal.h"
#include "sys/fd_io.h"
#include "sys/share_runner.h"
#include "sys/starts_with.h"
#include "sys/text_lines.h"

bool parse_swap_pss(std::string_view text, long& kb) {
    bool found = false;
    for_each_line(text, [&](std::string_view line) {
        if (!starts_with(line, "SwapPss:")) return true;
        std::size_t pos = 8;
        long value = 0;
        if (!scan_decimal_long(line, pos, value) || value < 0) return true;
        kb = value;
        found = true;
        return true;
    });
    return found;
}

void read_swap_pss(std::vector<SwapEntry>& entries, const std::string& root) {
    int table_fd = open_read_at(AT_FDCWD, root.c_str(), O_DIRECTORY);
    // Without the table, every pss_kb stays as it was and later totals fall back to swap_kb.
    if (table_fd < 0) return;
    const int readers = worker_count(entries.size(), usable_cpu_count(), rollup_file_cost);
    // Each share writes only pss_kb of its own index range, so the workers need no lock. They all
    // read through table_fd, which must stay open until the last share is done.
    read_in_shares(
        entries.size(), static_cast<std::size_t>(readers), [&](std::size_t begin, std::size_t end) {
            std::string text;
            text.reserve(4096);  // a rollup is about 1 kB: one buffer serves the whole share
            for (std::size_t i = begin; i < end; ++i) {
                // The longest int takes 11 characters, "/smaps_rollup" 13 and the terminator one:
                // 25 bytes at most.
                char path[32];
                std::snprintf(path, sizeof path, "%d/smaps_rollup", entries[i].pid);
                long kb = 0;
                text.clear();
                // A rollup is one short record: the limit only bounds what an odd file could
                // make us hold.
                if (read_file_at(table_fd, path, text, 64 * 1024) && parse_swap_pss(text, kb))
                    entries[i].pss_kb = kb;
            }
        });
    close_fd(table_fd);
}

long proportional_total_kb(const std::vector<SwapEntry>& entries) {
    long total = 0;
    for (const SwapEntry& e : entries)
        total = add_saturating(total, e.pss_kb >= 0 ? e.pss_kb : e.swap_kb);
    return total;
}

std::size_t pss_unread_count(const std::vector<SwapEntry>& entries) {
    std::size_t unread = 0;
    for (const SwapEntry& e : entries) unread += e.pss_kb < 0;
    return unread;
}

long use_proportional_swap(std::vector<SwapEntry>& entries) {
    // An entry with VmSwap 400 and pss_kb 100 becomes 100; an unread one keeps its VmSwap. The
    // total is the same before and after this loop.
    for (SwapEntry& e : entries)
        if (e.pss_kb >= 0) e.swap_kb = e.pss_kb;
    return proportional_total_kb(entries);
}
