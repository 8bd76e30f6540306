// The trend-cache reader on arbitrary cache files against a plain fgets + strtol model, and
// the cache written from arbitrary entries read back to the same figures. Both cover the
// optional third field, the process's start time.
#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "fuzz/scratch_file.h"
#include "swap/view/trend_cache.h"

namespace {

struct ModelLine {
    int pid;
    long kb;
    long long start;  // -1: no third number, or a negative one
};

// "%d %ld" on one C string: both numbers, the first saturated to int; then "%lld" if it is
// there.
bool model_line(const std::string& piece, ModelLine& out) {
    std::string line = piece.substr(0, piece.find('\0'));
    const char* p = line.c_str();
    char* end = nullptr;
    long first = std::strtol(p, &end, 10);
    if (end == p) return false;
    const char* q = end;
    long second = std::strtol(q, &end, 10);
    if (end == q) return false;
    const char* r = end;
    long long third = std::strtoll(r, &end, 10);
    out.pid = first > INT_MAX ? INT_MAX : first < INT_MIN ? INT_MIN : static_cast<int>(first);
    out.kb = second;
    out.start = end != r && third >= 0 ? third : -1;
    return true;
}

// Every line of the cache text with its numbers, in order, read in 511-byte fgets pieces.
std::vector<ModelLine> model_cache(const std::string& text) {
    std::vector<ModelLine> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t length = 0;
        while (pos + length < text.size() && length < 511)
            if (text[pos + length++] == '\n') break;
        ModelLine line;
        if (model_line(text.substr(pos, length), line)) lines.push_back(line);
        pos += length;
    }
    return lines;
}

// The first line of pid decides; one with another known start time is another process's.
long model_lookup(const std::vector<ModelLine>& lines, int pid, long long start = -1) {
    for (const ModelLine& line : lines)
        if (line.pid == pid)
            return start >= 0 && line.start >= 0 && line.start != start ? -1 : line.kb;
    return -1;
}

template <typename T>
T take(FuzzInput& in) {
    T value{};
    unsigned char bytes[sizeof(T)];
    for (unsigned char& b : bytes) b = in.byte();
    std::memcpy(&value, bytes, sizeof(T));
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = scratch_path("trend-cache");
    FuzzInput in(data, size);
    if (in.byte() & 1) {
        // Saved entries read back: each pid's first entry wins.
        std::vector<SwapEntry> entries;
        while (!in.empty() && entries.size() < 64) {
            SwapEntry e;
            e.pid = take<int>(in);
            e.swap_kb = take<long>(in);
            e.start_time = std::max(take<long long>(in), -1LL);
            entries.push_back(e);
        }
        std::remove(path.c_str());
        std::string error;
        FUZZ_CHECK(save_trend_cache(path, entries, error) && error.empty());
        std::vector<SwapEntry> read_back = entries;
        for (SwapEntry& e : read_back) e.prev_kb = -2;
        lookup_previous_kbs(path, read_back, read_back.size());
        for (size_t i = 0; i < entries.size(); ++i) {
            const SwapEntry& self = entries[i];
            const SwapEntry* first = &self;
            for (size_t j = 0; j < i; ++j)
                if (entries[j].pid == self.pid) {
                    first = &entries[j];
                    break;
                }
            bool other = first->start_time >= 0 && self.start_time >= 0 &&
                         first->start_time != self.start_time;
            FUZZ_CHECK(read_back[i].prev_kb == (other ? -1 : first->swap_kb));
        }
        if (!entries.empty()) {
            const SwapEntry& last = entries.back();
            FUZZ_CHECK(lookup_previous_kb(path, last.pid, last.start_time) ==
                       read_back.back().prev_kb);
        }
        return 0;
    }

    std::string text = in.rest();
    if (!write_scratch(path, text)) return 0;
    std::vector<ModelLine> lines = model_cache(text);

    // Entries for pids that are there and some that may not be; each looked up with no start
    // time, the start time of a line of its pid, or one that no line has.
    std::vector<SwapEntry> entries;
    auto add = [&](int pid, long long start) {
        SwapEntry e;
        e.pid = pid;
        e.start_time = start;
        entries.push_back(e);
    };
    for (int pid : {0, -1, 1, INT_MAX, INT_MIN}) add(pid, -1);
    for (size_t i = 0; i < lines.size() && i < 16; ++i) {
        const long long picks[] = {-1, lines[i].start, 4242424242LL};
        add(lines[i].pid, picks[i % 3]);
    }

    // One lookup reads the file once: a pid that is there, and one that is not.
    int present = lines.empty() ? 0 : lines.back().pid;
    FUZZ_CHECK(lookup_previous_kb(path, present) == model_lookup(lines, present));
    FUZZ_CHECK(lookup_previous_kb(path, -2) == model_lookup(lines, -2));
    for (const SwapEntry& e : entries)
        FUZZ_CHECK(lookup_previous_kb(path, e.pid, e.start_time) ==
                   model_lookup(lines, e.pid, e.start_time));
    // One entry already looked up and the last one beyond count keep their values.
    entries[0].prev_kb = 7;
    std::size_t count = entries.size() - 1;
    lookup_previous_kbs(path, entries, count);
    FUZZ_CHECK(entries[0].prev_kb == 7);
    for (size_t i = 1; i < count; ++i)
        FUZZ_CHECK(entries[i].prev_kb ==
                   model_lookup(lines, entries[i].pid, entries[i].start_time));
    FUZZ_CHECK(entries[count].prev_kb == -2);
    return 0;
}
