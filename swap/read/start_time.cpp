#include "swap/read/start_time.h"

#include <fcntl.h>

#include <climits>

#include "sys/decimal.h"
#include "sys/fd_io.h"

static constexpr int start_time_field = 22;

bool parse_start_time(std::string_view stat_text, long long& start_time) {
    const std::size_t close = stat_text.rfind(')');
    if (close == std::string_view::npos) return false;
    // Field 3 is the first after the name; fields are separated by single blanks.
    std::size_t pos = close + 1;
    for (int field = 3; field <= start_time_field; ++field) {
        if (pos >= stat_text.size() || stat_text[pos] != ' ') return false;
        const std::size_t begin = pos + 1;
        std::size_t end = stat_text.find_first_of(" \n", begin);
        if (end == std::string_view::npos) end = stat_text.size();
        if (field == start_time_field) {
            unsigned long long value = 0;
            if (!parse_digits(stat_text.substr(begin, end - begin), LLONG_MAX, value)) return false;
            start_time = static_cast<long long>(value);
            return true;
        }
        pos = end;
    }
    return false;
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
