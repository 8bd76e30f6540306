/*
 * Turns the text of kernel cgroup files into a path or a kB figure. The line parsers hand
 * for_each_line a callback that returns true to go on to the next line and false once the answer
 * is settled. Both swap figures pass through one helper that assigns kb on success alone, so a
 * failed parse leaves the caller's value as it was.
 */
#include "swap/cgroup_text.h"

#include "sys/decimal.h"
#include "sys/starts_with.h"
#include "sys/text_lines.h"

namespace {

// Compares whole items between commas: "memory" is found in "cpu,memory" but not in "memory2". The
// last item is compared before the missing comma ends the loop.
bool has_controller(std::string_view list, std::string_view wanted) {
    for (;;) {
        std::size_t comma = list.find(',');
        if (list.substr(0, comma) == wanted) return true;
        if (comma == std::string_view::npos) return false;
        list.remove_prefix(comma + 1);
    }
}

// A byte count of 0 or more at text[pos], as whole kB.
bool bytes_as_kb(std::string_view text, std::size_t pos, long& kb) {
    long bytes = 0;
    if (!scan_decimal_long(text, pos, bytes) || bytes < 0) return false;
    // Rounds down: 2047 bytes give 1 kB, 1023 give 0.
    kb = bytes / 1024;
    return true;
}

}  // namespace

bool proc_cgroup_path(std::string_view text, bool unified, std::string& path) {
    bool found_memory = false, found_unified = false;
    std::string memory_path, unified_path;
    for_each_line(text, [&](std::string_view line) {
        std::size_t first = line.find(':');
        if (first == std::string_view::npos) return true;
        std::size_t second = line.find(':', first + 1);
        if (second == std::string_view::npos || second + 1 == line.size()) return true;
        std::string_view id = line.substr(0, first);
        // For "4:memory:/a:b" the colons are at 1 and 8, so this is "memory" and the path keeps
        // its own colon.
        std::string_view controllers = line.substr(first + 1, second - first - 1);
        std::string_view value = line.substr(second + 1);
        if (!found_unified && id == "0" && controllers.empty()) {
            found_unified = true;
            unified_path = value;
        } else if (!unified && !found_memory && has_controller(controllers, "memory")) {
            found_memory = true;
            memory_path = value;
        }
        // Without unified, a "0::" line does not end the walk, because a memory line further down
        // takes precedence.
        return !(found_memory || (unified && found_unified));
    });
    if (found_memory) {
        path = memory_path;
        return true;
    }
    if (found_unified) path = unified_path;
    return found_unified;
}

bool swap_current_kb(std::string_view text, long& kb) { return bytes_as_kb(text, 0, kb); }

bool memory_stat_swap_kb(std::string_view text, long& kb) {
    // The blank at the end keeps longer names with the same beginning from matching.
    static constexpr std::string_view key = "total_swap ";
    bool found = false;
    for_each_line(text, [&](std::string_view line) {
        if (!starts_with(line, key)) return true;
        found = bytes_as_kb(line, key.size(), kb);
        return !found;
    });
    return found;
}
