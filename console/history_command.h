// pagelore --logic history [--db PATH] [--since WHEN] [--until WHEN] [--at WHEN] [--by KEY]
// [-n N] [--json] [--svg FILE]: what the swap history (see record_command.h) says of a window,
// by default the last 24 hours, or of the one sample nearest a moment.
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "console/console.h"
#include "swap/model/group_key.h"

struct HistoryArgs {
    std::string db;  // empty: default_history_path
    std::time_t since = 0, until = 0;
    bool at_given = false;
    std::time_t at = 0;
    GroupKey by = GroupKey::process;
    int top_n = 10;
    bool json = false;
    std::string svg;    // empty: no chart
    std::string error;  // empty: valid; else the usage message, status 2
};

// The words after "history", with the WHEN forms read at the time now.
HistoryArgs parse_history_args(const std::vector<std::string>& args, std::time_t now);

// The history at the time now (the default window ends there). Usage errors are status 2; a
// missing, refused or unreadable database and a chart that cannot be written are status 1.
RunResult run_history_at(const std::vector<std::string>& args, const HostRoots& roots,
                         std::time_t now);

// The same at the wall clock's time: the command table's entry.
RunResult run_history_on(const std::vector<std::string>& args, const HostRoots& roots);
