// pagelore --logic record [--db PATH] [-n N] [--keep DAYS] [--max-mb MB] [--json]: one sample of
// the host's swap and its largest holders into the swap history (see history/history_db.h),
// for "--logic history" to read back. Silent on success unless --json asks for the outcome.
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "console/console.h"
#include "history/sample_write.h"

struct RecordArgs {
    std::string db;  // empty: default_history_path
    int top_n = 50;
    HistoryRetention retention;
    bool json = false;
    std::string error;  // empty: valid; else the usage message, status 2
};

RecordArgs parse_record_args(const std::vector<std::string>& args);

// The record at the time now, against the trees at roots. Usage errors are status 2; an
// unreadable /proc, a refused or unwritable database are status 1.
RunResult run_record_at(const std::vector<std::string>& args, const HostRoots& roots,
                        std::time_t now);

// The same at the wall clock's time: the command table's entry.
RunResult run_record_on(const std::vector<std::string>& args, const HostRoots& roots);
