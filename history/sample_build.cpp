/*
 * Builds one sample of the host: a scan of the holders, the host's own figures, then the largest
 * holders and groups. The scan alone decides success; a host file that cannot be read leaves its
 * fields as they were. Totals and groups come from all scanned entries, while start times and
 * names are read for the largest holders alone. Holders and groups are appended, so the sample
 * passed in should start without them.
 */
#include "history/sample_build.h"

#include <fcntl.h>

#include <algorithm>

#include "swap/model/group_key.h"
#include "swap/read/group_keys.h"
#include "swap/read/holder_names.h"
#include "swap/read/holder_scan.h"
#include "swap/read/host_swap_files.h"
#include "swap/read/start_time.h"
#include "swap/read/task_name.h"
#include "swap/view/group_report.h"
#include "swap/view/report.h"
#include "sys/fd_io.h"

namespace {

bool read_small(const std::string& path, std::string& text) {
    text.clear();
    return read_file_at(AT_FDCWD, path.c_str(), text, 256 * 1024);
}

void read_host_figures(const std::string& proc, HistorySample& sample) {
    std::string text;
    if (read_small(proc + "/meminfo", text)) {
        const MeminfoSwap info = parse_meminfo_swap(text);
        // Both figures are needed, since used is total less free. The numbers count only when this
        // flag is set; sample_write.cpp leaves the columns NULL otherwise.
        sample.swap_known = info.swap_total.present && info.swap_free.present;
        sample.swap_total_kb = info.swap_total.kb;
        sample.swap_used_kb = std::max(0L, info.swap_total.kb - info.swap_free.kb);
    }
    if (read_small(proc + "/vmstat", text)) {
        const VmstatSwaps swaps = parse_vmstat_swaps(text);
        sample.counters_known = swaps.present;
        sample.pswpin = swaps.pswpin;
        sample.pswpout = swaps.pswpout;
    }
    if (read_small(proc + "/pressure/memory", text)) {
        const MemoryPressure pressure = parse_memory_pressure(text);
        sample.pressure_known = pressure.some.present && pressure.full.present;
        sample.some_avg10_hundredths = pressure.some.avg10_hundredths;
        sample.full_avg10_hundredths = pressure.full.avg10_hundredths;
    }
    // The boot id keeps a pid and start time of one boot apart from the same pair of another.
    if (read_small(proc + "/sys/kernel/random/boot_id", text)) {
        while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
        sample.boot = text;
    }
}

// An empty key stands for a holder that was gone before its key was read, as HistoryRow's key
// expects.
std::string known_key(std::string key) { return key == vanished_key ? std::string() : key; }

}  // namespace

bool build_history_sample(const HostRoots& roots, int top_n, std::time_t taken,
                          HistorySample& sample) {
    HolderScan scan;
    if (!scan_holders(roots, false, scan)) return false;
    sample.taken = taken;
    sample.processes = static_cast<long>(scan.entries.size());
    sample.held_kb = scan.total_kb;
    read_host_figures(roots.proc, sample);

    rank_entries(scan.entries);
    // The ranking must come first, as this takes the front of the list. It is a copy, so the
    // groups below still sum over the full scan.
    std::vector<SwapEntry> top(scan.entries.begin(),
                               scan.entries.begin() + shown_rows(top_n, scan.entries.size()));
    read_start_times(top, roots.proc);
    const std::vector<std::string> names = read_holder_names(top, roots);
    const std::vector<std::string> users = read_group_keys(top, GroupKey::user, roots, false);
    const std::vector<std::string> cgroups =
        read_group_keys(top, GroupKey::cgroup, roots, cgroup_unified(roots));
    for (std::size_t i = 0; i < top.size(); ++i)
        sample.holders.push_back({top[i].pid, top[i].start_time, names[i], known_key(users[i]),
                                  known_key(cgroups[i]), top[i].swap_kb});

    for (GroupKey by : {GroupKey::cgroup, GroupKey::user, GroupKey::name}) {
        const std::vector<SwapGroup> groups = group_holders(scan.entries, by, roots);
        // Each kind of key is cut on its own, so a top_n of 10 can leave 30 groups in the sample.
        const std::size_t count = shown_rows(top_n, groups.size());
        for (std::size_t i = 0; i < count; ++i) {
            std::string key = known_key(groups[i].key);
            // Only name keys are unescaped, and only after known_key has compared the key in the
            // form group_holders gave it.
            if (by == GroupKey::name) key = unescape_task_name(key);
            sample.groups.push_back(
                {by, std::move(key), groups[i].held_kb, static_cast<long>(groups[i].processes)});
        }
    }
    return true;
}
