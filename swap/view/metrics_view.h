// The scan and its groups as metrics: the rows each family carries, rendered by
// render_process_metrics and render_group_metrics. It never reads or writes a trend cache.
#pragma once

#include <string>
#include <vector>

#include "swap/read/activity_counters.h"
#include "swap/read/host_roots.h"
#include "swap/read/swap_entry.h"
#include "swap/view/group_report.h"

// Ranks entries in place, then appends every family with its HELP and TYPE lines to out: one
// pagelore_process_swap_bytes series for each of the first top_n entries (none for top_n <= 0);
// with pss, one pagelore_process_swap_pss_bytes series for each of the top_n entries with the
// most proportional swap (those whose pss_kb was read); then pagelore_swap_processes,
// pagelore_processes_swap_bytes (total_kb in bytes), pagelore_processes_swap_proportional_bytes
// (proportional_total_kb) and pagelore_scan_duration_seconds. kB values become bytes,
// saturating instead of overflowing. A series' name is the whole name of its process, read
// again under roots.proc (see read_holder_names), as pagelore_name_swap_bytes names it.
// Returns the rows of pagelore_process_swap_bytes, whose counters format_activity_metrics adds.
std::vector<ViewRow> format_metrics(std::string& out, std::vector<SwapEntry>& entries,
                                    long total_kb, int top_n, double scan_seconds, bool pss,
                                    const HostRoots& roots);

// Appends the families of one grouped view, each with its HELP and TYPE lines and a series
// for each of the top_n largest groups: pagelore_cgroup_swap_bytes and
// pagelore_cgroup_swap_charged_bytes (only where the charge is known) for GroupKey::cgroup,
// pagelore_user_swap_bytes or pagelore_name_swap_bytes (the name with the kernel's escaping
// undone, see unescape_task_name). Groups whose keys become the same label value are one
// series, with their figures summed.
void format_group_metrics(std::string& out, const std::vector<SwapGroup>& groups, GroupKey key,
                          int top_n);

// The activity counters of the processes of rows (as format_metrics returned them) and of the
// top_n largest cgroups among groups (by key GroupKey::cgroup): each process's stat and, where
// ask is set, its delay accounting; each cgroup's memory.stat and memory.pressure. Appended as
// render_activity_metrics renders them.
void format_activity_metrics(std::string& out, const std::vector<ViewRow>& rows,
                             const std::vector<SwapGroup>& groups, int top_n,
                             const HostRoots& roots, const DelayAsk& ask);
