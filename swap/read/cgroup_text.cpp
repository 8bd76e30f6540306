/*
 * Extracts single values from cgroup and mount texts held in memory, one line at a time. A line
 * callback returns true to go on and false to stop, and this decides whether the first or the last
 * match wins. Result parameters are written only on success, so a caller's earlier value survives
 * a failure. The mount root found here is what a process's cgroup path is later measured against
 * to find its place under the mount.
 */
#include "swap/read/cgroup_text.h"

#include "sys/decimal.h"
#include "sys/starts_with.h"
#include "sys/text_lines.h"

namespace {

// Compares whole items between commas: "cpu,memory" holds "memory", while "memoryx" does not.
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
    // Rounds down, so 2047 bytes give 1 kB and anything under 1024 gives 0.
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
        // Only the first two colons separate fields; later ones belong to the path.
        // "4:memory:/a:b" gives the path "/a:b".
        std::size_t second = line.find(':', first + 1);
        if (second == std::string_view::npos || second + 1 == line.size()) return true;
        std::string_view id = line.substr(0, first);
        std::string_view controllers = line.substr(first + 1, second - first - 1);
        std::string_view value = line.substr(second + 1);
        if (!found_unified && id == "0" && controllers.empty()) {
            found_unified = true;
            unified_path = value;
        } else if (!unified && !found_memory && has_controller(controllers, "memory")) {
            found_memory = true;
            memory_path = value;
        }
        // Without unified, a "0::" line is only remembered and the search goes on, because a
        // memory line further down takes precedence over it.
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

namespace {

// The first line of a memory.stat text that starts with key and holds a byte count.
bool memory_stat_kb(std::string_view text, std::string_view key, long& kb) {
    bool found = false;
    for_each_line(text, [&](std::string_view line) {
        if (!starts_with(line, key)) return true;
        // A matching line without a valid number leaves found false, so the search continues with
        // the next line.
        found = bytes_as_kb(line, key.size(), kb);
        return !found;
    });
    return found;
}

}  // namespace

bool memory_stat_swap_kb(std::string_view text, long& kb) {
    // The space closes the key, so "swap 4096" matches and "swapcached 0" does not, and it puts
    // the number right at key.size().
    return memory_stat_kb(text, "swap ", kb);
}

bool memory_stat_total_swap_kb(std::string_view text, long& kb) {
    return memory_stat_kb(text, "total_swap ", kb);
}

namespace {

// A mountinfo path with the kernel's escapes (a backslash and three octal digits) undone.
std::string unescaped(std::string_view field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        auto octal = [&](std::size_t at) { return field[at] >= '0' && field[at] <= '7'; };
        // The length test must come before the octal calls, which index without a check. "\040"
        // becomes 0 * 64 + 4 * 8 + 0 = 32, a space; a backslash without three octal digits after
        // it is copied as it is.
        if (field[i] == '\\' && i + 3 < field.size() && octal(i + 1) && octal(i + 2) &&
            octal(i + 3)) {
            out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                     (field[i + 3] - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

// The next space-separated field of line from pos on, moving pos past it.
std::string_view next_word(std::string_view line, std::size_t& pos) {
    while (pos < line.size() && line[pos] == ' ') ++pos;
    std::size_t begin = pos;
    while (pos < line.size() && line[pos] != ' ') ++pos;
    // At the end of the line this is an empty view, which callers read as no more fields.
    return line.substr(begin, pos - begin);
}

}  // namespace

bool cgroup_mount_root(std::string_view mountinfo, std::string_view mount_point,
                       std::string& root) {
    bool found = false, cgroup = false;
    std::string found_root;
    for_each_line(mountinfo, [&](std::string_view line) {
        std::size_t pos = 0;
        std::string_view fields[5];
        for (std::string_view& f : fields) f = next_word(line, pos);
        // Escapes are undone before comparing, since mount_point is a plain path.
        if (fields[4].empty() || unescaped(fields[4]) != mount_point) return true;
        std::string_view word = next_word(line, pos);  // the options, then the optional fields
        while (!word.empty() && word != "-") word = next_word(line, pos);
        if (word.empty()) return true;  // no separator: not a line of the kernel's
        std::string_view type = next_word(line, pos);
        found = true;
        // Overwritten by each later match: a tmpfs mounted over a cgroup at the same point turns
        // this false, and the whole call then fails.
        cgroup = type == "cgroup" || type == "cgroup2";
        found_root = unescaped(fields[3]);
        return true;
    });
    if (!found || !cgroup) return false;
    root = found_root;
    return true;
}

bool path_under_mount_root(std::string_view mount_root, std::string_view path, std::string& under) {
    // Handled apart because cutting "/" off "/a" would leave "a", which the slash test below
    // refuses.
    if (mount_root == "/") {
        under = path;
        return true;
    }
    if (!starts_with(path, mount_root)) return false;
    std::string_view rest = path.substr(mount_root.size());
    if (rest.empty()) rest = "/";
    // The cut must fall between components: under root "/a", "/a/b" gives "/b" and "/a" gives "/",
    // but "/ab" leaves "b" and is refused.
    if (rest[0] != '/') return false;
    under = rest;
    return true;
}
