// The console views as JSON documents (version 1 of the format, described by the schema that
// ships as pagelore.schema.json): the same numbers as the text views, nothing pre-formatted.
#pragma once

#include <string>
#include <vector>

#include "swap/swap_entry.h"

// The version member of every document; it changes only when a reader would have to.
inline constexpr int json_format_version = 1;

// The report of format_report as one JSON document and a newline, appended to out: ranks
// entries in place and looks up the trend of the rows shown exactly as format_report does.
void format_report_json(std::string& out, std::vector<SwapEntry>& entries, long total_kb, int top_n,
                        bool trend, const std::string& cache_path);
