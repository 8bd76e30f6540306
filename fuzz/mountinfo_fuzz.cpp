// The cgroup mount's root in a mountinfo text against a plain model (lines split at '\n' and
// ' ', escapes undone with sscanf), and tying a cgroup path to that root against string
// comparison.
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_lines.h"
#include "swap/read/cgroup_text.h"

namespace {

// Runs of spaces act as one separator because empty pieces are dropped; a tab stays inside its
// word.
std::vector<std::string> model_words(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    std::istringstream in(line);
    while (std::getline(in, word, ' '))
        if (!word.empty()) words.push_back(word);
    return words;
}

// Turns a backslash and exactly three octal digits into one byte, so "\040" becomes a space while
// "\04" is copied unchanged. Decoded bytes are not scanned again: "\134040" gives the four
// characters "\040".
std::string model_unescaped(const std::string& field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        unsigned value = 0;
        int used = 0;
        std::string next = field.substr(i, 4);
        if (next.size() == 4 && next[0] == '\\' &&
            next.find_first_not_of("01234567", 1) == std::string::npos &&
            std::sscanf(next.c_str() + 1, "%3o%n", &value, &used) == 1 && used == 3) {
            out += static_cast<char>(value);
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

// The last complete line for the point decides, so a later mount of another type there turns an
// earlier cgroup match into false. root may be written even then.
bool model_root(const std::string& text, const std::string& point, std::string& root) {
    bool found = false, cgroup = false;
    for (const std::string& line : model_lines(text)) {
        std::vector<std::string> w = model_words(line);
        if (w.size() < 5 || model_unescaped(w[4]) != point) continue;
        // The number of words before the "-" varies, so the type is found relative to it. A line
        // with no "-" is skipped and leaves the earlier verdict standing.
        std::size_t dash = 5;
        while (dash < w.size() && w[dash] != "-") ++dash;
        if (dash == w.size()) continue;
        std::string type = dash + 1 < w.size() ? w[dash + 1] : "";
        found = true;
        cgroup = type == "cgroup" || type == "cgroup2";
        root = model_unescaped(w[3]);
    }
    return found && cgroup;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    std::string point = in.until_nul();
    std::string text = in.rest();
    std::string got = "unset", want = "unset";
    bool found = cgroup_mount_root(text, point, got);
    FUZZ_CHECK(found == model_root(text, point, want));
    if (found) FUZZ_CHECK(got == want);
    // Compared with the literal, not want, since the model can change want and still return false.
    if (!found) FUZZ_CHECK(got == "unset");

    // The point's bytes as a mount root, the text's first line as a path.
    std::string path = model_lines(text).empty() ? "" : model_lines(text)[0];
    std::string under = "unset";
    bool tied = path_under_mount_root(point, path, under);
    // The slash check keeps whole components: root "/a" covers "/a" and "/a/b" but not "/ab".
    bool inside = point == "/" || path == point ||
                  (path.compare(0, point.size(), point) == 0 && path.size() > point.size() &&
                   path[point.size()] == '/');
    FUZZ_CHECK(tied == inside);
    // With root "/a", path "/a/b" becomes "/b" and "/a" becomes "/".
    if (tied)
        FUZZ_CHECK(under == (point == "/"    ? path
                             : path == point ? "/"
                                             : path.substr(point.size())));
    return 0;
}
