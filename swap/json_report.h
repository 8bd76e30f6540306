// The console views as JSON documents (version 1 of the format, described by the schema that
// ships as pagelore.schema.json): the same numbers as the text views, nothing pre-formatted.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "swap/group_keys.h"
#include "swap/group_report.h"
#include "swap/swap_entry.h"
#include "swap/swap_summary.h"

// The version member of every document; it changes only when a reader would have to.
inline constexpr int json_format_version = 1;

// How the rows of a report document were asked for.
struct JsonRows {
    int top_n = 10;
    bool trend = false;
    bool proportional = false;  // --pss: the numbers are SwapPss where it could be read
};

// The report of format_report as one JSON document and a newline, appended to out: ranks
// entries in place and looks up the trend of the rows shown exactly as format_report does.
// Each row's name is the whole name the process was given, read again from the status file
// under roots.proc for the rows shown (see read_holder_names).
void format_report_json(std::string& out, std::vector<SwapEntry>& entries, long total_kb,
                        const JsonRows& rows, const std::string& cache_path,
                        const HostRoots& roots);

// The grouped report of format_group_report as one JSON document and a newline: up to top_n
// of the ranked groups (gone ones included), each with its key (a name with the kernel's
// escaping undone, see unescape_task_name), numbers and, with trend, the previous number and
// mark.
void format_group_report_json(std::string& out, const std::vector<SwapGroup>& groups, long total_kb,
                              std::size_t processes, GroupKey key, const JsonRows& rows);

// The summary of format_summary as one JSON document and a newline: one member per line of
// the text, null for each "not available".
void format_summary_json(std::string& out, const SwapSummary& summary);
