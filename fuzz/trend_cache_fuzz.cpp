// The trend-cache reader on arbitrary cache files against a plain fgets + strtol model, and
// the cache written from arbitrary entries read back to the same figures.
#include <climits>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "fuzz/scratch_file.h"
#include "swap/trend_cache.h"

namespace {

// "%d %ld" on one C string: both numbers, the first saturated to int.
bool model_line(const std::string& piece, int& pid, long& kb) {
    std::string line = piece.substr(0, piece.find('\0'));
    const char* p = line.c_str();
    char* end = nullptr;
    long first = std::strtol(p, &end, 10);
    if (end == p) return false;
    const char* q = end;
    long second = std::strtol(q, &end, 10);
    if (end == q) return false;
    pid = first > INT_MAX ? INT_MAX : first < INT_MIN ? INT_MIN : static_cast<int>(first);
    kb = second;
    return true;
}

// Every (pid, kB) line of the cache text, in order, read in 511-byte fgets pieces.
std::vector<std::pair<int, long>> model_cache(const std::string& text) {
    std::vector<std::pair<int, long>> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t length = 0;
        while (pos + length < text.size() && length < 511)
            if (text[pos + length++] == '\n') break;
        int pid;
        long kb;
        if (model_line(text.substr(pos, length), pid, kb)) lines.emplace_back(pid, kb);
        pos += length;
    }
    return lines;
}

long model_lookup(const std::vector<std::pair<int, long>>& lines, int pid) {
    for (const auto& line : lines)
        if (line.first == pid) return line.second;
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
            entries.push_back(e);
        }
        std::remove(path.c_str());
        std::string error;
        FUZZ_CHECK(save_trend_cache(path, entries, error) && error.empty());
        std::vector<SwapEntry> read_back = entries;
        for (SwapEntry& e : read_back) e.prev_kb = -2;
        lookup_previous_kbs(path, read_back, read_back.size());
        for (size_t i = 0; i < entries.size(); ++i) {
            long expected = entries[i].swap_kb;
            for (size_t j = 0; j < i; ++j)
                if (entries[j].pid == entries[i].pid) {
                    expected = entries[j].swap_kb;
                    break;
                }
            FUZZ_CHECK(read_back[i].prev_kb == expected);
        }
        if (!entries.empty())
            FUZZ_CHECK(lookup_previous_kb(path, entries.back().pid) == read_back.back().prev_kb);
        return 0;
    }

    std::string text = in.rest();
    if (!write_scratch(path, text)) return 0;
    std::vector<std::pair<int, long>> lines = model_cache(text);

    std::vector<int> pids = {0, -1, 1, INT_MAX, INT_MIN};
    for (size_t i = 0; i < lines.size() && i < 16; ++i) pids.push_back(lines[i].first);

    // One lookup reads the file once: a pid that is there, and one that is not.
    int present = lines.empty() ? 0 : lines.back().first;
    FUZZ_CHECK(lookup_previous_kb(path, present) == model_lookup(lines, present));
    FUZZ_CHECK(lookup_previous_kb(path, -2) == model_lookup(lines, -2));
    std::vector<SwapEntry> entries;
    for (int pid : pids) {
        SwapEntry e;
        e.pid = pid;
        entries.push_back(e);
    }
    // One entry already looked up and the last one beyond count keep their values.
    entries[0].prev_kb = 7;
    std::size_t count = entries.size() - 1;
    lookup_previous_kbs(path, entries, count);
    FUZZ_CHECK(entries[0].prev_kb == 7);
    for (size_t i = 1; i < count; ++i)
        FUZZ_CHECK(entries[i].prev_kb == model_lookup(lines, entries[i].pid));
    FUZZ_CHECK(entries[count].prev_kb == -2);
    return 0;
}
