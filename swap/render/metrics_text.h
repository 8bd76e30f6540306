// Prometheus text exposition (format 0.0.4) of the console views, for node_exporter's
// textfile collector. Base units throughout: bytes and seconds.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "swap/model/activity_view.h"
#include "swap/model/console_view.h"
#include "swap/model/sysv_segment.h"

// name as a label value, without the surrounding quotes: backslash, double quote and newline
// escaped as the format wants; other control bytes (C0, DEL, C1) and bytes that are not part
// of well-formed UTF-8 shown as '?', so the line cannot break and the file stays valid UTF-8.
std::string metrics_label_value(std::string_view name);

// What the process families say beside their series.
struct ProcessFigures {
    std::size_t processes = 0;  // with at least 1 kB in swap
    long total_kb = 0;
    long proportional_kb = 0;
    double scan_seconds = 0;
};

// Every process family with its HELP and TYPE lines: one pagelore_process_swap_bytes series
// for each of rows and, given pss_rows, one pagelore_process_swap_pss_bytes series for each
// of them; then pagelore_swap_processes, pagelore_processes_swap_bytes,
// pagelore_processes_swap_proportional_bytes and pagelore_scan_duration_seconds. kB values
// become bytes, saturating instead of overflowing; a series' name is the row's data_name.
void render_process_metrics(std::string& out, const std::vector<ViewRow>& rows,
                            const std::vector<ViewRow>* pss_rows, const ProcessFigures& figures);

// The families of one grouped view whose keys are label values already:
// pagelore_cgroup_swap_bytes and pagelore_cgroup_swap_charged_bytes (only where the charge is
// known), pagelore_user_swap_bytes or pagelore_name_swap_bytes, a series for each row.
void render_group_metrics(std::string& out, const ConsoleView& view);

// The counter families of activity, each with its HELP and TYPE lines:
// pagelore_process_major_faults_total, pagelore_process_swapins_total and
// pagelore_process_swapin_wait_seconds_total (only where delays are known) per process;
// pagelore_cgroup_swapins_total and pagelore_cgroup_swapouts_total (pages, where the cgroup
// counts them) and pagelore_cgroup_memory_stall_seconds_total{kind="some"|"full"} (its
// memory.pressure totals) per cgroup.
void render_activity_metrics(std::string& out, const std::vector<ProcessCounterRow>& processes,
                             const std::vector<CgroupCounterRow>& cgroups);

// pagelore_sysv_shm_swap_bytes with its HELP and TYPE lines and a series for each of the first
// top_n segments holding swap, labelled by key (as ipcs shows it) and shmid; without the table
// (shm unavailable) the family has no series.
void render_shm_metrics(std::string& out, const SysvShm& shm, int top_n);
