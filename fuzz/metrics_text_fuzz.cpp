// The metrics exposition of arbitrary processes (pid, kB and a name of any bytes), read back
// by a small exposition reader: every line ends in a newline, the text is well-formed UTF-8
// without control bytes, and each series gives back its pid, its kB in bytes and its name as
// a plain model of the label rule shows it, once the kernel's escaping is undone. A label of
// a name that is well-formed UTF-8 without control characters gives it back exactly. Odd pids
// have no proportional number, even ones a third of their kB: the proportional series (when
// asked for) and sum follow from that.
#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "swap/render/metrics_text.h"
#include "swap/read/task_name.h"
#include "swap/view/metrics_view.h"

namespace {

// The code point of a well-formed UTF-8 sequence at text[i] and its length; 0 when none.
size_t decode_utf8(const std::string& text, size_t i, unsigned& code) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (length == 0 || i + length > text.size()) return 0;
    code = length == 1 ? c : c & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
        unsigned char b = static_cast<unsigned char>(text[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        code = (code << 6) | (b & 0x3F);
    }
    static const unsigned least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

// The name as the label should read once unescaped: control characters (C0 but the newline,
// which is escaped, DEL, C1) and bytes outside well-formed UTF-8 become one '?' per byte.
std::string model_label(const std::string& name) {
    std::string out;
    for (size_t i = 0; i < name.size();) {
        unsigned code = 0;
        size_t length = decode_utf8(name, i, code);
        if (length == 0) {
            out += '?';
            ++i;
            continue;
        }
        bool control = (code < 0x20 && code != '\n') || (code >= 0x7F && code <= 0x9F);
        out += control ? std::string(length, '?') : name.substr(i, length);
        i += length;
    }
    return out;
}

bool valid_utf8_without_controls(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        unsigned code = 0;
        size_t length = decode_utf8(text, i, code);
        if (length == 0 || (code < 0x20 && code != '\n') || (code >= 0x7F && code <= 0x9F))
            return false;
        i += length;
    }
    return true;
}

// Reads a quoted label value starting after its opening quote; pos ends after the closing one.
bool read_label(const std::string& line, size_t& pos, std::string& value) {
    value.clear();
    while (pos < line.size()) {
        char c = line[pos++];
        if (c == '"') return true;
        if (c != '\\') {
            value += c;
            continue;
        }
        if (pos == line.size()) return false;
        char e = line[pos++];
        if (e == 'n')
            value += '\n';
        else if (e == '\\' || e == '"')
            value += e;
        else
            return false;
    }
    return false;
}

bool take(const std::string& line, size_t& pos, const std::string& word) {
    if (line.compare(pos, word.size(), word) != 0) return false;
    pos += word.size();
    return true;
}

long long bytes_of(long kb) {
    if (kb > LLONG_MAX / 1024) return LLONG_MAX;
    if (kb < LLONG_MIN / 1024) return LLONG_MIN;
    return static_cast<long long>(kb) * 1024;
}

using Series = std::tuple<int, std::string, long long>;

long saturating_sum(long a, long b) {
    if (b > 0 && a > LONG_MAX - b) return LONG_MAX;
    if (b < 0 && a < LONG_MIN - b) return LONG_MIN;
    return a + b;
}

// The series lines of family in out, in order.
std::vector<Series> series_of(const std::string& out, const std::string& family) {
    std::vector<Series> got;
    const std::string head = family + "{pid=\"";
    size_t start = 0;
    while (start < out.size()) {
        size_t end = out.find('\n', start);
        std::string line = out.substr(start, end - start);
        start = end + 1;
        size_t pos = 0;
        if (!take(line, pos, head)) continue;
        std::string pid, name;
        FUZZ_CHECK(read_label(line, pos, pid));
        FUZZ_CHECK(take(line, pos, ",name=\""));
        FUZZ_CHECK(read_label(line, pos, name));
        FUZZ_CHECK(take(line, pos, "} "));
        got.emplace_back(std::stoi(pid), name, std::stoll(line.substr(pos)));
        FUZZ_CHECK(std::to_string(std::get<2>(got.back())) == line.substr(pos));
    }
    return got;
}

// Every expected series once, the largest first.
void check_series(std::vector<Series> got, std::vector<Series> expected) {
    FUZZ_CHECK(got.size() == expected.size());
    for (size_t i = 1; i < got.size(); ++i)
        FUZZ_CHECK(std::get<2>(got[i - 1]) >= std::get<2>(got[i]));
    std::sort(got.begin(), got.end());
    std::sort(expected.begin(), expected.end());
    FUZZ_CHECK(got == expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    std::vector<SwapEntry> entries;
    std::vector<Series> expected, expected_pss;
    long total_kb = 0, proportional_kb = 0;
    for (int k = 0; k < 8; ++k) total_kb = (total_kb << 8) | in.byte();
    while (!in.empty() && entries.size() < 32) {
        SwapEntry e;
        e.pid = static_cast<int>(in.byte() | (in.byte() << 8) | (in.byte() << 16) |
                                 (static_cast<unsigned>(in.byte()) << 24));
        unsigned long kb = 0;
        for (int k = 0; k < 8; ++k) kb = (kb << 8) | in.byte();
        e.swap_kb = static_cast<long>(kb);
        std::string name = in.until_nul().substr(0, sizeof e.name - 1);
        std::memcpy(e.name, name.c_str(), name.size() + 1);
        e.pss_kb = e.pid % 2 == 0 && e.swap_kb >= 0 ? e.swap_kb / 3 : -1;
        entries.push_back(e);
        // No process table to read the names again from: each series has the entry's own name,
        // with the kernel's escaping undone.
        const std::string label = model_label(unescape_task_name(name));
        expected.emplace_back(e.pid, label, bytes_of(e.swap_kb));
        if (e.pss_kb >= 0) expected_pss.emplace_back(e.pid, label, bytes_of(e.pss_kb));
    }
    const size_t count = entries.size();

    // The label of one name alone: nothing that ends a line or a quoted value stays bare.
    for (const SwapEntry& e : entries) {
        std::string label = metrics_label_value(e.name);
        size_t pos = 0;
        std::string value;
        FUZZ_CHECK(!read_label(label, pos, value));  // no closing quote inside
        std::string closed = label + "\"";
        pos = 0;
        FUZZ_CHECK(read_label(closed, pos, value) && pos == closed.size());
        FUZZ_CHECK(value == model_label(e.name));
        FUZZ_CHECK((value == e.name) == valid_utf8_without_controls(e.name));
    }

    std::string out;
    const uint8_t choice = in.byte();
    const bool pss = choice & 2;
    HostRoots no_table;
    no_table.proc = "";
    format_metrics(out, entries, total_kb, static_cast<int>(choice & 1 ? count : count + 5), 0.5,
                   pss, no_table);
    FUZZ_CHECK(!out.empty() && out.back() == '\n');
    // A saturated sum of mixed signs depends on the order: the sum runs in the ranked order.
    for (const SwapEntry& e : entries)
        proportional_kb = saturating_sum(proportional_kb, e.pss_kb >= 0 ? e.pss_kb : e.swap_kb);
    FUZZ_CHECK(valid_utf8_without_controls(out));

    long long processes = -1, total = 0, proportional = 0;
    bool have_total = false, have_proportional = false;
    size_t start = 0;
    while (start < out.size()) {
        size_t end = out.find('\n', start);
        std::string line = out.substr(start, end - start);
        start = end + 1;
        if (line.compare(0, 2, "# ") == 0) continue;
        size_t pos = 0;
        if (take(line, pos, "pagelore_process_swap_bytes{") ||
            take(line, pos, "pagelore_process_swap_pss_bytes{")) {
            continue;  // read by series_of below
        } else if (take(line, pos, "pagelore_swap_processes ")) {
            processes = std::stoll(line.substr(pos));
        } else if (take(line, pos, "pagelore_processes_swap_bytes ")) {
            total = std::stoll(line.substr(pos));
            have_total = true;
        } else if (take(line, pos, "pagelore_processes_swap_proportional_bytes ")) {
            proportional = std::stoll(line.substr(pos));
            have_proportional = true;
        } else {
            FUZZ_CHECK(line == "pagelore_scan_duration_seconds 0.500000");
        }
    }
    FUZZ_CHECK(processes == static_cast<long long>(count));
    FUZZ_CHECK(have_total && total == bytes_of(total_kb));
    FUZZ_CHECK(have_proportional && proportional == bytes_of(proportional_kb));
    check_series(series_of(out, "pagelore_process_swap_bytes"), expected);
    check_series(series_of(out, "pagelore_process_swap_pss_bytes"),
                 pss ? expected_pss : std::vector<Series>{});
    return 0;
}
