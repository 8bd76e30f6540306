/*
 * Keeps a grouped report's keys and held kB between runs, one line per group. save_group_cache
 * writes what group_cache_text formats, and read_group_cache passes the file's text to
 * parse_group_cache, whose unescape has to undo exactly the escapes the writer makes.
 */
#include "swap/view/group_cache.h"

#include "sys/line_format.h"
#include "swap/view/trend_cache.h"
#include "sys/decimal.h"
#include "sys/fd_io.h"
#include "sys/text_lines.h"

namespace {

// What one read of a group cache may cost, like the trend cache's read: more bytes or more
// groups than a host has are not ours to read whole, and the rest is left unread.
constexpr std::size_t group_cache_limit = 4 << 20;
constexpr std::size_t group_cache_rows = 65536;

// On false, key may be left partly filled, so it must not be used.
bool unescape(std::string_view text, std::string& key) {
    key.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            key += text[i];
            continue;
        }
        if (++i == text.size()) return false;
        if (text[i] == '\\')
            key += '\\';
        else if (text[i] == 'n')
            key += '\n';
        else if (text[i] == '0')
            key += '\0';
        else
            return false;
    }
    return true;
}

}  // namespace

std::string group_cache_path(GroupKey key) {
    return cache_path_beside(trend_cache_path(), group_key_word(key));
}

std::string group_cache_text(const std::vector<SwapGroup>& groups) {
    std::string text;
    for (const SwapGroup& g : groups) {
        // A gone group has no processes and no charge, so it is not written and the next run does
        // not report it again.
        if (g.processes == 0 && g.charged_kb <= 0) continue;
        append_format(text, "%ld ", g.held_kb);
        for (char c : g.key) {
            if (c == '\\')
                text += "\\\\";
            else if (c == '\n')
                text += "\\n";
            else if (c == '\0')
                text += "\\0";
            else
                text += c;
        }
        text += '\n';
    }
    return text;
}

std::vector<SwapGroup> parse_group_cache(std::string_view text) {
    std::vector<SwapGroup> groups;
    // Reused for each line: only key and held_kb are overwritten, so the other members keep their
    // defaults.
    SwapGroup g;
    for_each_line(text, [&](std::string_view line) {
        std::size_t pos = 0;
        // For "120 web", pos stops at 3, on the blank, and the key starts at 4. Any further blanks
        // belong to the key.
        if (scan_decimal_long(line, pos, g.held_kb) && g.held_kb >= 0 && pos < line.size() &&
            line[pos] == ' ' && unescape(line.substr(pos + 1), g.key))
            groups.push_back(g);
        return groups.size() < group_cache_rows;
    });
    return groups;
}

std::vector<SwapGroup> read_group_cache(const std::string& path) {
    int fd = open_cache_file(path);
    if (fd < 0) return {};
    std::string text;
    read_up_to(fd, text, group_cache_limit);
    close_fd(fd);
    return parse_group_cache(text);
}

bool save_group_cache(const std::string& path, const std::vector<SwapGroup>& groups,
                      std::string& error) {
    return save_cache_file(path, group_cache_text(groups), error);
}
