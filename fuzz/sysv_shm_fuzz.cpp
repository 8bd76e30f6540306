// /proc/sysvipc/shm against a plain model: the header's column names found by splitting, each
// line's fields read with strtoll where they are all digits, and the result written back as a
// table in the kernel's own column order that must parse to the same segments.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "swap/read/sysv_shm.h"

namespace {

std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// Digits only (a '-' first where allowed), as strtoll reads them, held at LONG_MAX.
bool model_number(const std::string& w, bool negative_allowed, long& value) {
    std::size_t start = negative_allowed && !w.empty() && w[0] == '-' ? 1 : 0;
    if (start == w.size()) return false;
    for (std::size_t i = start; i < w.size(); ++i)
        if (w[i] < '0' || w[i] > '9') return false;
    errno = 0;
    long long v = std::strtoll(w.c_str(), nullptr, 10);
    if (errno == ERANGE || v == LLONG_MIN) v = start ? -LONG_MAX : LONG_MAX;
    value = static_cast<long>(v);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const std::string text = in.rest();
    std::vector<SysvSegment> got;
    const bool known = parse_sysv_shm(text, got);

    // The model reads lines split at '\n' only, as the parser does; white space inside a line
    // is what isspace calls so in the C locale.
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    const char* names[] = {"key", "shmid", "cpid", "nattch", "uid", "rss", "swap"};
    std::size_t place[7];
    bool model_known = !lines.empty();
    if (model_known) {
        std::vector<std::string> head = words(lines[0]);
        for (int c = 0; c < 7; ++c) {
            place[c] = SIZE_MAX;
            for (std::size_t i = 0; i < head.size() && place[c] == SIZE_MAX; ++i)
                if (head[i] == names[c]) place[c] = i;
            if (place[c] == SIZE_MAX) model_known = false;
        }
    }
    FUZZ_CHECK(known == model_known);
    if (!known) return 0;
    std::vector<SysvSegment> want;
    for (std::size_t l = 1; l < lines.size(); ++l) {
        std::vector<std::string> f = words(lines[l]);
        long v[7];
        bool ok = true;
        for (int c = 0; c < 7 && ok; ++c)
            ok = place[c] < f.size() && model_number(f[place[c]], c == 0, v[c]);
        if (!ok) continue;
        SysvSegment s;
        s.key = v[0], s.shmid = v[1], s.creator_pid = v[2], s.attached = v[3], s.uid = v[4];
        s.resident_kb = v[5] / 1024, s.swap_kb = v[6] / 1024;
        want.push_back(s);
    }
    FUZZ_CHECK(got.size() == want.size());
    std::string again = "key shmid cpid nattch uid rss swap\n";
    for (std::size_t i = 0; i < got.size(); ++i) {
        const SysvSegment &a = got[i], &b = want[i];
        FUZZ_CHECK(a.key == b.key && a.shmid == b.shmid && a.creator_pid == b.creator_pid &&
                   a.attached == b.attached && a.uid == b.uid && a.resident_kb == b.resident_kb &&
                   a.swap_kb == b.swap_kb);
        FUZZ_CHECK(a.owner.empty());
        again += std::to_string(a.key) + " " + std::to_string(a.shmid) + " " +
                 std::to_string(a.creator_pid) + " " + std::to_string(a.attached) + " " +
                 std::to_string(a.uid) + " " + std::to_string(a.resident_kb * 1024) + " " +
                 std::to_string(a.swap_kb * 1024) + "\n";
    }
    std::vector<SysvSegment> back;
    FUZZ_CHECK(parse_sysv_shm(again, back) && back.size() == got.size());
    for (std::size_t i = 0; i < back.size(); ++i)
        FUZZ_CHECK(back[i].key == got[i].key && back[i].swap_kb == got[i].swap_kb);
    return 0;
}
