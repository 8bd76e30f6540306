// One scan of /proc with a given number of workers (0: the program's own choice), for finding
// where workers start to pay and how many are worth it:
//   scan_split WORKERS
#include <cstdio>
#include <cstdlib>

#include "swap/read/process_scan.h"

int main(int argc, char** argv) {
    ScanPlan plan;
    plan.workers = argc > 1 ? std::atoi(argv[1]) : 0;
    std::vector<SwapEntry> entries;
    long total = 0;
    if (!scan_processes(entries, total, "/proc", plan)) {
        std::perror("/proc");
        return 1;
    }
    return entries.size() > 1000000 ? 1 : 0;  // keeps the scan from being optimised away
}
