// The fixed example data: four processes whose preset previous values give every kind of
// trend mark once. The GUI shows it at launch; "--logic mock" prints it.
#include <cstring>

#include "console/console.h"
#include "swap/render/view_text.h"
#include "swap/view/view_build.h"

static SwapEntry example_entry(int pid, const char* name, long swap_kb, long prev_kb) {
    SwapEntry e;
    e.pid = pid;
    std::strncpy(e.name, name, sizeof e.name - 1);
    e.swap_kb = swap_kb;
    e.prev_kb = prev_kb;
    return e;
}

RunResult mock_report() {
    std::vector<SwapEntry> entries = {
        example_entry(4211, "postgres", 524288, 393216),
        example_entry(4212, "java", 131072, 131072),
        example_entry(4213, "nginx", 32768, 65536),
        example_entry(4214, "sshd", 4096, -1),
    };
    long total_kb = 0;
    for (const SwapEntry& e : entries) total_kb += e.swap_kb;
    RunResult result;
    format_report(result.output, entries, total_kb, 10, true, "");
    result.output += "example swap ranking, postgres swap is growing\n";
    return result;
}
