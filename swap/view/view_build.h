// Building a console view from the scan (and, for a grouped view, its groups): the one place
// that cuts the rows to -n, looks up their trend, names them and marks the numbers that are
// not proportional.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "swap/model/console_view.h"
#include "swap/view/group_report.h"
#include "swap/read/host_roots.h"
#include "swap/read/swap_entry.h"

// The rows of the first count entries as they stand: kb is swap_kb, or pss_kb with
// pss_numbers; with pss a number that is VmSwap (pss_kb -1) is not proportional. With roots,
// each row's data_name is the whole name (see read_holder_names); without, it stays empty.
std::vector<ViewRow> process_rows(const std::vector<SwapEntry>& entries, std::size_t count,
                                  bool pss, bool pss_numbers, const HostRoots* roots);

// The report by process: ranks entries in place, keeps the first top_n rows and, with trend,
// looks up their last numbers in the cache at cache_path, read once.
ConsoleView build_process_view(std::vector<SwapEntry>& entries, long total_kb, int top_n,
                               bool trend, bool pss, const std::string& cache_path,
                               const HostRoots* roots);

// A grouped report of processes holders: the groups shown_groups gives for top_n, each
// group's name (for the name key) with the kernel's escaping undone for JSON and metrics.
ConsoleView build_group_view(const std::vector<SwapGroup>& groups, long total_kb,
                             std::size_t processes, int top_n, GroupKey key, bool trend, bool pss);

// The report by process: build_process_view, then render_view_text. With proportional set
// (the numbers are SwapPss, see use_proportional_swap), a row whose proportional number could
// not be read ends in " *".
void format_report(std::string& out, std::vector<SwapEntry>& entries, long total_kb, int top_n,
                   bool trend, const std::string& cache_path, bool proportional = false);
