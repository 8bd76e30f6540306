// The scan's results as Prometheus text exposition (format 0.0.4), for node_exporter's
// textfile collector: per-process swap of the largest users, the count and sum over all
// processes, and the scan's own cost. Base units throughout: bytes and seconds.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "swap/group_report.h"
#include "swap/swap_entry.h"

// name as a label value, without the surrounding quotes: backslash, double quote and newline
// escaped as the format wants; other control bytes (C0, DEL, C1) and bytes that are not part
// of well-formed UTF-8 shown as '?', so the line cannot break and the file stays valid UTF-8.
std::string metrics_label_value(std::string_view name);

// Ranks entries in place, then appends every family with its HELP and TYPE lines to out: one
// pagelore_process_swap_bytes series for each of the first top_n entries (none for top_n <= 0);
// with pss, one pagelore_process_swap_pss_bytes series for each of the top_n entries with the
// most proportional swap (those whose pss_kb was read); then pagelore_swap_processes,
// pagelore_processes_swap_bytes (total_kb in bytes), pagelore_processes_swap_proportional_bytes
// (proportional_total_kb) and pagelore_scan_duration_seconds. kB values become bytes,
// saturating instead of overflowing. A series' name is the whole name of its process, read
// again under roots.proc (see read_holder_names), as pagelore_name_swap_bytes names it.
void format_metrics(std::string& out, std::vector<SwapEntry>& entries, long total_kb, int top_n,
                    double scan_seconds, bool pss, const HostRoots& roots);

// Appends the families of one grouped view, each with its HELP and TYPE lines and a series
// for each of the top_n largest groups: pagelore_cgroup_swap_bytes and
// pagelore_cgroup_swap_charged_bytes (only where the charge is known) for GroupKey::cgroup,
// pagelore_user_swap_bytes or pagelore_name_swap_bytes (the name with the kernel's escaping
// undone, see unescape_task_name). Groups whose keys become the same label value are one
// series, with their figures summed.
void format_group_metrics(std::string& out, const std::vector<SwapGroup>& groups, GroupKey key,
                          int top_n);
