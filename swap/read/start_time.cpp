#include "swap/read/start_time.h"

#include <fcntl.h>

#include <climits>

#include "swap/read/stat_fields.h"
#include "sys/fd_io.h"

static constexpr int start_time_field = 22;

bool parse_start_time(std::string_view stat_text, long long& start_time) {
    unsigned long long value = 0;
    if (!stat_number(stat_text, start_time_field, LLONG_MAX, value)) return false;
    start_time = static_cast<long long>(value);
    return true;
}

void read_start_times(std::vector<SwapEntry>& entries, const std::string& root) {
    if (entries.empty()) return;
    int table = open_read_at(AT_FDCWD, root.c_str(), O_DIRECTORY);
    if (table < 0) return;
    // The kernel writes the stat line whole in one read; field 22 comes within its first
    // few hundred bytes, after a name of at most 64.
    char buffer[1024];
    for (SwapEntry& entry : entries) {
        const std::string path = std::to_string(entry.pid) + "/stat";
        int fd = open_read_at(table, path.c_str());
        if (fd < 0) continue;
        ssize_t got = read_some(fd, buffer, sizeof buffer);
        close_fd(fd);
        long long start = 0;
        if (got > 0 &&
            parse_start_time(std::string_view(buffer, static_cast<std::size_t>(got)), start))
            entry.start_time = start;
    }
    close_fd(table);
}
