/*
 * Stores the groups of one run as text lines and reads them back for the next comparison. Saving
 * goes from group_cache_text to save_cache_file; reading goes from open_cache_file through a
 * bounded read to parse_group_cache. The escaping in group_cache_text and its reversal in unescape
 * must change together, or keys no longer match between runs.
 */
#include "swap/group_cache.h"

#include "swap/line_format.h"
#include "swap/trend_cache.h"
#include "sys/decimal.h"
#include "sys/fd_io.h"

namespace {

// A cache larger than this is not ours to read whole: the rest is left unread.
constexpr std::size_t group_cache_limit = 16 << 20;

// On false, key may hold the part decoded so far, so a caller must drop it.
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
        // Leaves out the groups that mark_group_trend added as gone, which hold 0, so they are
        // reported as gone once and not again next time.
        if (g.held_kb <= 0) continue;
        append_format(text, "%ld ", g.held_kb);
        for (char c : g.key) {
            if (c == '\\')
                text += "\\\\";
            else if (c == '\n')
                text += "\\n";
            else
                text += c;
        }
        text += '\n';
    }
    return text;
}

std::vector<SwapGroup> parse_group_cache(std::string_view text) {
    std::vector<SwapGroup> groups;
    SwapGroup g;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // The line is consumed before it is checked, so skipping a bad one still moves on; a last
        // line without a newline is read too.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        std::size_t pos = 0;
        if (!scan_decimal_long(line, pos, g.held_kb) || pos >= line.size() || line[pos] != ' ')
            continue;
        // For "12 /a" pos stops at 2 and the key starts at 3; further blanks belong to the key.
        if (unescape(line.substr(pos + 1), g.key)) groups.push_back(g);
    }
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
