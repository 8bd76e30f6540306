// A fixture process table whose holders change between records at chosen times, the
// database they are recorded into, and the sqlite3 shell to look at it with.
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "console/console.h"
#include "tests/support/proc_fixture.h"
#include "tests/support/temp_dir.h"

struct HistoryTree {
    ProcTree tree;
    TempDir dir;
    std::string db = dir / "history.sqlite3";

    HistoryTree();
    // A holder of kb (its stat says start_time) in the cgroup, with the real uid.
    void hold(int pid, const std::string& name, long kb, long long start_time = 100, long uid = 0,
              const std::string& cgroup = "/app.slice/work.service");
    void gone(int pid);
    // meminfo with this much swap in use of 1 GiB.
    void host_used(long kb);
    // --logic record --db db at the time now, with the words of extra after it.
    RunResult record(std::time_t now, const std::vector<std::string>& extra = {});
    // --logic history --db db at the time now.
    RunResult history(std::time_t now, const std::vector<std::string>& extra = {});
};

// What the sqlite3 shell prints for sql on path (its rows, "|" between columns); the shell's
// error after "error: " when it fails.
std::string sqlite_shell(const std::string& path, const std::string& sql);

// 2027-01-04 00:00 UTC: the tests read the times of the history in UTC (TZ=UTC).
inline constexpr std::time_t day_start = 1799020800;
