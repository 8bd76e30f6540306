#include "swap/read/sysv_shm.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "swap/read/user_names.h"
#include "sys/decimal.h"
#include "sys/fd_io.h"
#include "sys/text_lines.h"

namespace {

// Some hundred bytes a segment; a host is allowed 4096 segments by default.
constexpr std::size_t shm_file_limit = 16 << 20;

// The columns read, in the order of SysvSegment's fields they fill.
enum Column { key, shmid, cpid, nattch, uid, rss, swap, columns };
constexpr const char* column_names[columns] = {"key", "shmid", "cpid", "nattch",
                                               "uid", "rss",   "swap"};

// The next blank-separated field of line from pos on, moving pos past it; empty at the end.
std::string_view next_field(std::string_view line, std::size_t& pos) {
    while (pos < line.size() && is_c_space(line[pos])) ++pos;
    const std::size_t begin = pos;
    while (pos < line.size() && !is_c_space(line[pos])) ++pos;
    return line.substr(begin, pos - begin);
}

// A field of digits, with a leading '-' only where negative is allowed; held at LONG_MAX (or
// LONG_MIN) instead of overflowing.
bool field_number(std::string_view field, bool negative_allowed, long& value) {
    const bool negative = negative_allowed && !field.empty() && field[0] == '-';
    if (negative) field.remove_prefix(1);
    if (field.empty()) return false;
    long digits = 0;
    for (char c : field) {
        if (c < '0' || c > '9') return false;
        const int d = c - '0';
        digits = digits > (LONG_MAX - d) / 10 ? LONG_MAX : digits * 10 + d;
    }
    value = negative ? -digits : digits;
    return true;
}

// Where each column is in the header; false when one is missing.
bool header_places(std::string_view header, std::size_t (&place)[columns]) {
    std::fill(std::begin(place), std::end(place), SIZE_MAX);
    std::size_t pos = 0;
    for (std::size_t at = 0;; ++at) {
        std::string_view name = next_field(header, pos);
        if (name.empty()) break;
        for (int c = 0; c < columns; ++c)
            if (name == column_names[c] && place[c] == SIZE_MAX) place[c] = at;
    }
    return std::none_of(std::begin(place), std::end(place),
                        [](std::size_t p) { return p == SIZE_MAX; });
}

}  // namespace

bool parse_sysv_shm(std::string_view text, std::vector<SysvSegment>& segments) {
    segments.clear();
    bool header = true, known = false;
    std::size_t place[columns];
    std::vector<std::string_view> fields;
    for_each_line(text, [&](std::string_view line) {
        if (header) {
            header = false;
            known = header_places(line, place);
            return known;
        }
        fields.clear();
        std::size_t pos = 0;
        for (std::string_view f = next_field(line, pos); !f.empty(); f = next_field(line, pos))
            fields.push_back(f);
        long value[columns];
        for (int c = 0; c < columns; ++c)
            if (place[c] >= fields.size() || !field_number(fields[place[c]], c == key, value[c]))
                return true;
        SysvSegment s;
        s.key = value[key];
        s.shmid = value[shmid];
        s.creator_pid = value[cpid];
        s.attached = value[nattch];
        s.uid = value[uid];
        s.resident_kb = value[rss] / 1024;
        s.swap_kb = value[swap] / 1024;
        segments.push_back(std::move(s));
        return true;
    });
    return known;
}

SysvShm read_sysv_shm(const HostRoots& roots) {
    SysvShm shm;
    std::string text;
    if (!read_long_file_at(AT_FDCWD, (roots.proc + "/sysvipc/shm").c_str(), text, shm_file_limit)) {
        shm.read_error = errno != 0 ? errno : EIO;
        return shm;
    }
    if (!parse_sysv_shm(text, shm.segments)) return shm;
    shm.available = true;
    UserNames users;
    for (SysvSegment& s : shm.segments) s.owner = users.of(s.uid);
    std::sort(shm.segments.begin(), shm.segments.end(),
              [](const SysvSegment& a, const SysvSegment& b) {
                  if (a.swap_kb != b.swap_kb) return a.swap_kb > b.swap_kb;
                  return a.shmid < b.shmid;
              });
    return shm;
}
