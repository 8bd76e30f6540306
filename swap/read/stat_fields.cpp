/*
 * Finds numbered fields in stat lines and feeds such lines, one per entry, to a callback. The
 * field parsers work on text alone; read_each_stat does the file access and leaves the parsing to
 * its caller.
 */
#include "swap/read/stat_fields.h"

#include <fcntl.h>

#include <climits>

#include "sys/decimal.h"
#include "sys/fd_io.h"

bool stat_number(std::string_view stat_text, int field, unsigned long long max,
                 unsigned long long& value) {
    // Searching from the end copes with a name that holds ')': in "7 (a) b) S 1" the text left is
    // " S 1", so field 3 is "S" and field 4 is "1".
    const std::size_t close = stat_text.rfind(')');
    if (close == std::string_view::npos || field < 3) return false;
    // Field 3 is the first after the name; fields are separated by single blanks.
    std::size_t pos = close + 1;
    for (int at = 3; at <= field; ++at) {
        if (pos >= stat_text.size() || stat_text[pos] != ' ') return false;
        const std::size_t begin = pos + 1;
        std::size_t end = stat_text.find_first_of(" \n", begin);
        if (end == std::string_view::npos) end = stat_text.size();
        if (at == field) return parse_digits(stat_text.substr(begin, end - begin), max, value);
        pos = end;
    }
    return false;
}

bool parse_major_faults(std::string_view stat_text, unsigned long long& faults) {
    return stat_number(stat_text, 12, ULLONG_MAX, faults);
}

void read_each_stat(const std::vector<SwapEntry>& entries, const std::string& root,
                    const std::function<void(std::size_t i, std::string_view text)>& on) {
    if (entries.empty()) return;
    // Each stat file is opened relative to this one descriptor. If the root cannot be opened, the
    // callback is not called at all.
    int table = open_read_at(AT_FDCWD, root.c_str(), O_DIRECTORY);
    if (table < 0) return;
    // After a name of at most 64 bytes, fields 12 and 22 come well within this.
    char buffer[1024];
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string path = std::to_string(entries[i].pid) + "/stat";
        int fd = open_read_at(table, path.c_str());
        if (fd < 0) continue;
        ssize_t got = read_some(fd, buffer, sizeof buffer);
        close_fd(fd);
        // The text points into buffer, which the next entry overwrites, so the callback must copy
        // what it wants to keep.
        if (got > 0) on(i, std::string_view(buffer, static_cast<std::size_t>(got)));
    }
    close_fd(table);
}
