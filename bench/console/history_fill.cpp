// Fills a swap history as the record timer would over DAYS days: one record a minute of a
// fixture process table with HOLDERS holders whose swap changes from minute to minute, at
// times given to the record, not read from the clock. Prints the database's size in bytes.
//   history_fill DB DAYS HOLDERS
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "console/record_command.h"

namespace {

void write_file(const std::string& path, const std::string& text) {
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return;
    std::fputs(text.c_str(), f);
    std::fclose(f);
}

void hold(const std::string& proc, int pid, long kb) {
    const std::string dir = proc + "/" + std::to_string(pid);
    mkdir(dir.c_str(), 0755);
    write_file(dir + "/status", "Name:\tservice-" + std::to_string(pid) +
                                    "\nUid:\t0\t0\t0\t0\nVmSwap:\t" + std::to_string(kb) + " kB\n");
    write_file(dir + "/stat", std::to_string(pid) +
                                  " (service) S 1 1 1 0 -1 0 0 0 0 0 0 0 0 0 "
                                  "20 0 1 0 " +
                                  std::to_string(1000 + pid) + " 0 0\n");
    write_file(dir + "/cgroup", "0::/system.slice/service-" + std::to_string(pid) + ".service\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: history_fill DB DAYS HOLDERS\n", stderr);
        return 2;
    }
    const std::string db = argv[1];
    const int days = std::atoi(argv[2]), holders = std::atoi(argv[3]);
    char proc_template[] = "/tmp/history-fill-XXXXXX";
    if (!mkdtemp(proc_template)) return 1;
    HostRoots roots;
    roots.proc = proc_template;
    write_file(roots.proc + "/meminfo", "SwapTotal: 8388608 kB\nSwapFree: 4194304 kB\n");
    const std::time_t start = 1799020800 - days * 86400L;
    for (long minute = 0; minute < days * 1440L; ++minute) {
        for (int i = 0; i < holders; ++i) hold(roots.proc, 1000 + i, 1000 * (i + 1) + minute % 97);
        RunResult r =
            run_record_at({"--db", db, "-n", std::to_string(holders)}, roots, start + minute * 60);
        if (r.status != 0) {
            std::fprintf(stderr, "%s\n", r.messages.empty() ? "" : r.messages[0].c_str());
            return 1;
        }
    }
    std::system(("rm -rf " + roots.proc).c_str());
    struct stat st;
    if (stat(db.c_str(), &st) != 0) return 1;
    std::printf("%lld\n", static_cast<long long>(st.st_size));
    return 0;
}
