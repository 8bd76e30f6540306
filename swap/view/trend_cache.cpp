// Lookups read the cache as fgets with a 512-byte buffer would, through one fixed read
// buffer; a report reads it once for all its rows. Saves replace it whole (see replace_file.h).
#include "swap/view/trend_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

#include "swap/render/view_text.h"
#include "sys/line_format.h"
#include "sys/decimal.h"
#include "sys/fd_io.h"
#include "sys/line_pieces.h"
#include "sys/make_parent_dirs.h"
#include "sys/replace_file.h"

std::string trend_cache_path() {
    const char* home = std::getenv("HOME");
    // An empty HOME would put the cache under the root directory: treat it as unset.
    if (!home || !*home) return "/tmp/pagelore.cache";
    return std::string(home) + "/.cache/quarry/pagelore.cache";
}

std::string cache_path_beside(const std::string& path, std::string_view view) {
    static constexpr std::string_view suffix = ".cache";
    std::string beside = path;
    const bool cache = beside.size() >= suffix.size() &&
                       beside.compare(beside.size() - suffix.size(), suffix.size(), suffix) == 0;
    beside.insert(cache ? beside.size() - suffix.size() : beside.size(), "." + std::string(view));
    return beside;
}

std::string proportional_cache_path(const std::string& path) {
    return cache_path_beside(path, "pss");
}

// One line of the cache: pid, kB and, when a third number that is not negative follows, the
// process's start time (else start is -1).
struct CacheLine {
    int pid = 0;
    long kb = 0;
    long long start = -1;
};

// "%d %ld" applied to one line piece of the cache, then an optional third number: true when
// the first two are there. Text after them counts for nothing else, as old readers take it.
static bool parse_cache_line(std::string_view piece, CacheLine& out) {
    std::string_view line = as_c_string(piece);
    std::size_t pos = 0;
    int first = 0;
    long second = 0;
    if (!scan_decimal_int(line, pos, first) || !scan_decimal_long(line, pos, second)) return false;
    long third = -1;
    out.pid = first;
    out.kb = second;
    out.start = scan_decimal_long(line, pos, third) && third >= 0 ? third : -1;
    return true;
}

// The kB a matching line gives an entry that started at start (-1: not known): a line of
// another process that had the same pid before gives nothing (-1).
static long previous_kb(const CacheLine& line, long long start) {
    if (line.start >= 0 && start >= 0 && line.start != start) return -1;
    return line.kb;
}

// Why a cache with this status may not be used; empty when it may.
static std::string refusal_for(const struct stat& st) {
    if (S_ISLNK(st.st_mode)) return "it is a symbolic link";
    if (!S_ISREG(st.st_mode)) return "it is not a regular file";
    if (st.st_uid != geteuid()) return "it belongs to uid " + std::to_string(st.st_uid);
    return "";
}

std::string trend_cache_refusal(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return "";
    return refusal_for(st);
}

std::string trend_cache_read_error(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !refusal_for(st).empty()) return "";
    int fd = open_read_at(AT_FDCWD, path.c_str(), O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) return std::strerror(errno);
    close_fd(fd);
    return "";
}

// A cache that is missing, a link (O_NOFOLLOW), a FIFO or device (which must not hang us), or
// a file of another user (in /tmp anyone could have put it there) is not opened.
int open_cache_file(const std::string& path) {
    int fd = open_read_at(AT_FDCWD, path.c_str(), O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !refusal_for(st).empty()) {
        close_fd(fd);
        return -1;
    }
    return fd;
}

// Calls on_line(line) for each parsing line until it returns false. False when the cache
// cannot be read or may not be used.
template <typename OnLine>
static bool read_cache(const std::string& path, OnLine&& on_line) {
    int fd = open_cache_file(path);
    if (fd < 0) return false;
    char buffer[8192];
    for_each_piece(fd, buffer, sizeof buffer, [&](std::string_view piece) {
        CacheLine line;
        return !parse_cache_line(piece, line) || on_line(line);
    });
    close_fd(fd);
    return true;
}

long lookup_previous_kb(const std::string& path, int pid, long long start_time) {
    long found = -1;
    read_cache(path, [&](const CacheLine& line) {
        if (line.pid != pid) return true;
        found = previous_kb(line, start_time);
        return false;
    });
    return found;
}

void lookup_previous_kbs(const std::string& path, std::vector<SwapEntry>& entries,
                         std::size_t count) {
    count = std::min(count, entries.size());
    std::vector<std::pair<int, std::size_t>> wanted;  // (pid, entry index), sorted by pid
    for (std::size_t i = 0; i < count; ++i)
        if (entries[i].prev_kb == -2) wanted.emplace_back(entries[i].pid, i);
    if (wanted.empty()) return;
    std::sort(wanted.begin(), wanted.end());
    for (const auto& w : wanted) entries[w.second].prev_kb = -1;

    std::vector<bool> matched(wanted.size(), false);
    std::size_t left = wanted.size();
    read_cache(path, [&](const CacheLine& line) {
        auto range =
            std::equal_range(wanted.begin(), wanted.end(), std::make_pair(line.pid, std::size_t{0}),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
        for (auto it = range.first; it != range.second; ++it) {
            std::size_t k = static_cast<std::size_t>(it - wanted.begin());
            if (matched[k]) break;  // an earlier line for this pid already won
            matched[k] = true;
            SwapEntry& entry = entries[it->second];
            entry.prev_kb = previous_kb(line, entry.start_time);
            --left;
        }
        return left > 0;
    });
}

std::string trend_mark_for(const SwapEntry& entry) {
    return trend_mark_text(entry.swap_kb, entry.prev_kb);
}

std::string trend_mark(SwapEntry& entry, const std::string& path) {
    if (entry.prev_kb == -2) entry.prev_kb = lookup_previous_kb(path, entry.pid, entry.start_time);
    return trend_mark_for(entry);
}

bool save_cache_file(const std::string& path, const std::string& content, std::string& error) {
    error = trend_cache_refusal(path);
    if (!error.empty()) return false;
    make_parent_dirs(path);
    return replace_file_whole(path, content, error);
}

bool save_trend_cache(const std::string& path, const std::vector<SwapEntry>& entries,
                      std::string& error) {
    std::string content;
    content.reserve(entries.size() * 16);
    // The start time as a third field where it is known: readers that take "%d %ld" alone
    // ignore it.
    for (const SwapEntry& e : entries) {
        if (e.start_time >= 0)
            append_format(content, "%d %ld %lld\n", e.pid, e.swap_kb, e.start_time);
        else
            append_format(content, "%d %ld\n", e.pid, e.swap_kb);
    }
    return save_cache_file(path, content, error);
}
