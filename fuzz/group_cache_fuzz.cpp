// The group caches: any keys written come back as they were, and any cache text reads as
// groups that write and read back unchanged.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "swap/view/group_cache.h"

namespace {

void check_same(const std::vector<SwapGroup>& a, const std::vector<SwapGroup>& b) {
    FUZZ_CHECK(a.size() == b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        FUZZ_CHECK(a[i].key == b[i].key);
        FUZZ_CHECK(a[i].held_kb == b[i].held_kb);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    if (in.byte() & 1) {
        // Keys split at NUL bytes, each with a held kB and a process count from one byte each
        // (only groups that hold processes are kept, and a negative kB never reads back).
        std::vector<SwapGroup> groups, kept;
        while (!in.empty() && groups.size() < 64) {
            SwapGroup g;
            g.held_kb = static_cast<long>(in.byte()) * 1000 - 1000;
            g.processes = in.byte() % 2;
            g.key = in.until_nul();
            groups.push_back(g);
            if (g.processes > 0 && g.held_kb >= 0) kept.push_back(g);
        }
        check_same(parse_group_cache(group_cache_text(groups)), kept);
        return 0;
    }
    // What a cache held comes back whole when a run saves the same groups again.
    std::vector<SwapGroup> read = parse_group_cache(in.rest());
    for (SwapGroup& g : read) g.processes = 1;
    check_same(parse_group_cache(group_cache_text(read)), read);
    return 0;
}
