/*
 * Lays out a small process table as files and runs the record and history commands on it inside
 * the test's own process, at a time the test passes in. Each record reads the tree as it stands,
 * so a test sets its holders first, records, then changes them for the next sample. The database
 * path comes before a test's own words, and the sqlite3 shell reads the result independently of
 * the commands.
 */
#include "tests/history/history_fixture.h"

#include <cstdio>

#include "console/history_command.h"
#include "console/record_command.h"
#include "tests/support/run_process.h"

HistoryTree::HistoryTree() {
    host_used(0);
    tree.add_file("vmstat", "pgfault 10\npswpin 5\npswpout 7\n");
    tree.add_file("pressure/memory",
                  "some avg10=1.50 avg60=0.00 avg300=0.25 total=1\n"
                  "full avg10=0.75 avg60=0.00 avg300=0.10 total=1\n");
}

void HistoryTree::hold(int pid, const std::string& name, long kb, long long start_time, long uid,
                       const std::string& cgroup) {
    tree.add_holder(std::to_string(pid), name, std::to_string(kb), uid, "0::" + cgroup + "\n");
    tree.add_stat(pid, start_time, name);
}

void HistoryTree::gone(int pid) {
    // Takes away the status file alone: the pid's directory and its stat stay.
    std::remove((tree.dir / (std::to_string(pid) + "/status")).c_str());
}

void HistoryTree::host_used(long kb) {
    // Usage is given through SwapFree: for 300000 kB in use it says 748576.
    tree.add_file("meminfo",
                  "MemTotal: 8000000 kB\nSwapCached: 0 kB\nSwapTotal: 1048576 kB\n"
                  "SwapFree: " +
                      std::to_string(1048576 - kb) + " kB\n");
}

RunResult HistoryTree::record(std::time_t now, const std::vector<std::string>& extra) {
    std::vector<std::string> args = {"--db", db};
    args.insert(args.end(), extra.begin(), extra.end());
    return run_record_at(args, tree.roots(), now);
}

RunResult HistoryTree::history(std::time_t now, const std::vector<std::string>& extra) {
    std::vector<std::string> args = {"--db", db};
    args.insert(args.end(), extra.begin(), extra.end());
    return run_history_at(args, tree.roots(), now);
}

std::string sqlite_shell(const std::string& path, const std::string& sql) {
    ProcessResult r = run_process({"/usr/bin/sqlite3", "-batch", path, sql});
    if (r.status != 0) return "error: " + r.err;
    return r.out;
}
