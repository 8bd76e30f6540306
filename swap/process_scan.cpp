// One pass over the process table: the table is opened once, each <pid>/status is opened
// relative to it, read through one fixed buffer and closed before the next.
#include "swap/process_scan.h"

#include <climits>
#include <cstdio>

#include "swap/status_parse.h"
#include "sys/decimal.h"
#include "sys/directory.h"
#include "sys/fd_io.h"
#include "sys/line_pieces.h"

static long add_saturating(long a, long b) {
    long sum;
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    return b > 0 ? LONG_MAX : LONG_MIN;
}

// Reads one status file into entry. False when it cannot be opened (the process has gone).
static bool read_status(int table_fd, const char* pid_name, SwapEntry& entry, char* buffer,
                        std::size_t capacity) {
    char path[512];
    if (std::snprintf(path, sizeof path, "%s/status", pid_name) >= static_cast<int>(sizeof path))
        return false;
    int fd = open_read_at(table_fd, path);
    if (fd < 0) return false;
    for_each_piece(fd, buffer, capacity, [&](std::string_view piece) {
        apply_status_piece(piece, entry);
        return true;
    });
    close_fd(fd);
    return true;
}

bool scan_processes(std::vector<SwapEntry>& entries, long& total_kb, const std::string& root) {
    DirListing table;
    if (!open_listing(root.c_str(), table)) return false;
    char buffer[16384];  // a status file is about 1.5 kB; longer ones stream through
    while (const char* name = next_entry_name(table)) {
        if (name[0] < '0' || name[0] > '9') continue;
        SwapEntry entry;
        entry.pid = atoi_saturating(name);
        if (!read_status(table.fd, name, entry, buffer, sizeof buffer)) continue;
        total_kb = add_saturating(total_kb, entry.swap_kb);
        if (entry.swap_kb >= 1) entries.push_back(entry);
    }
    close_listing(table);
    return true;
}
