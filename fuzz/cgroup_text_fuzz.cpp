// The cgroup texts against plain models: /proc/<pid>/cgroup on a unified and on a v1 host,
// memory.swap.current and memory.stat, as strtol and string splitting read them.
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "swap/read/cgroup_text.h"

namespace {

// A last line without a newline still counts, and a final newline adds no empty line: "a\nb\n"
// gives a and b, and empty text gives nothing.
std::vector<std::string> model_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

// On a v1 host the first usable memory line wins, and the "0::" line is the fallback. path is left
// alone on failure, which the caller's comparison depends on.
bool model_path(const std::string& text, bool unified, std::string& path) {
    std::vector<std::string> lines = model_lines(text);
    if (!unified)
        for (const std::string& line : lines) {
            // With no colon at all, first + 1 wraps to 0 and the second search fails as well, so
            // the test below covers both.
            std::size_t first = line.find(':'), second = line.find(':', first + 1);
            if (first == std::string::npos || second == std::string::npos) continue;
            if (second + 1 == line.size()) continue;
            // The added commas make the match a whole list entry: "4:cpu,memory:/a" becomes
            // ",cpu,memory," and matches, while "memory2" does not.
            std::string list = "," + line.substr(first + 1, second - first - 1) + ",";
            if (list.find(",memory,") == std::string::npos) continue;
            path = line.substr(second + 1);
            return true;
        }
    for (const std::string& line : lines)
        if (line.rfind("0::", 0) == 0 && line.size() > 3) {
            path = line.substr(3);
            return true;
        }
    return false;
}

// A byte count as strtol reads it (it stops at a NUL as the parser stops at a non-digit).
bool model_kb(const std::string& text, long& kb) {
    const char* start = text.c_str();
    char* end = nullptr;
    long bytes = std::strtol(start, &end, 10);
    // The sign is tested before the division, since -1023 / 1024 would round to an acceptable 0.
    if (end == start || bytes < 0) return false;
    kb = bytes / 1024;
    return true;
}

// A swap line whose number does not parse is passed over, so a later one may still answer: "swap
// 8192" gives 8.
bool model_stat(const std::string& text, long& kb) {
    for (const std::string& line : model_lines(text))
        if (line.rfind("swap ", 0) == 0 && model_kb(line.substr(5), kb)) return true;
    return false;
}

}  // namespace

// The first byte modulo 3 picks the parser: 0 the cgroup path, 1 memory.swap.current, 2
// memory.stat. The remaining bytes are its text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    uint8_t choice = in.byte();
    std::string text = in.rest();
    if (choice % 3 == 0) {
        for (bool unified : {false, true}) {
            // Both start with the same marker and are compared even when nothing is found, so a
            // parser that writes path and then fails is caught.
            std::string got = "unset", want = "unset";
            bool found = proc_cgroup_path(text, unified, got);
            FUZZ_CHECK(found == model_path(text, unified, want));
            FUZZ_CHECK(got == want);
        }
        return 0;
    }
    // The models never yield a negative size, so a parser that reports success without setting its
    // result leaves -7 and fails the check.
    long got = -7, want = -7;
    bool v1 = choice % 3 == 2;
    bool known = v1 ? memory_stat_swap_kb(text, got) : swap_current_kb(text, got);
    FUZZ_CHECK(known == (v1 ? model_stat(text, want) : model_kb(text, want)));
    FUZZ_CHECK(!known || got == want);
    return 0;
}
