/*
 * Gathers swap activity counters for the host, a list of processes and single cgroups from kernel
 * text files, pairing pressure, faults and delays with flags that say whether they were obtained.
 * A reader loads a file into a string under one size limit and hands it to a parser; a file that
 * cannot be read leaves the defaults standing. Processes take two passes over one vector, stat
 * first and delay accounting second, because the second pass judges a reply by the faults the
 * first one found.
 */
#include "swap/read/activity_counters.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "swap/read/host_swap_files.h"
#include "swap/read/start_time.h"
#include "swap/read/stat_fields.h"
#include "sys/decimal.h"
#include "sys/fd_io.h"
#include "sys/figure_line.h"

namespace {

// Each file is a few lines; a memory.stat of some fifty. The limit only bounds what an odd
// file could make us hold.
constexpr std::size_t counter_file_limit = 64 * 1024;

bool read_text(const std::string& path, std::string& text) {
    return read_file_at(AT_FDCWD, path.c_str(), text, counter_file_limit);
}

// A failing sysconf gives -1, which parse_uptime_ticks refuses, so the uptime then stays at -1.
long clock_ticks_per_second() { return sysconf(_SC_CLK_TCK); }

}  // namespace

bool parse_uptime_ticks(std::string_view text, long ticks_per_second, long long& ticks) {
    // Seconds up to 10^12 and up to a million ticks a second cannot overflow the product.
    if (ticks_per_second <= 0 || ticks_per_second > 1000000) return false;
    std::size_t i = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    unsigned long long whole = 0;
    if (!parse_digits(text.substr(0, i), 1000000000000ULL, whole)) return false;
    // Six decimals at most are kept, and further digits are only skipped. With "12.34" at 100
    // ticks a second, whole is 12, fraction 34 and scale 100, which gives 1200 + 34 = 1234.
    long long fraction = 0, scale = 1;
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
            if (scale < 1000000) {
                fraction = fraction * 10 + (text[i] - '0');
                scale *= 10;
            }
    }
    // The number must end at a space or at the end of the text: "12x" and "1.2.3" fail, leaving
    // ticks untouched.
    if (i < text.size() && !is_c_space(text[i])) return false;
    ticks = static_cast<long long>(whole) * ticks_per_second + fraction * ticks_per_second / scale;
    return true;
}

HostCounters read_host_counters(const HostRoots& roots) {
    HostCounters host;
    std::string text;
    if (read_text(roots.proc + "/vmstat", text)) host.swaps = parse_vmstat_swaps(text);
    text.clear();
    if (read_text(roots.proc + "/meminfo", text)) host.meminfo = parse_meminfo_swap(text);
    text.clear();
    if (read_text(roots.proc + "/pressure/memory", text)) {
        host.pressure = parse_memory_pressure(text);
        host.pressure_read = host.pressure.some.present;
    }
    text.clear();
    long long ticks = 0;
    if (read_text(roots.proc + "/uptime", text) &&
        parse_uptime_ticks(text, clock_ticks_per_second(), ticks))
        host.uptime_ticks = ticks;
    return host;
}

bool delay_accounting_on(const std::string& proc_root) {
    std::string text;
    if (!read_text(proc_root + "/sys/kernel/task_delayacct", text)) return true;
    return !(text == "0\n" || text == "0");
}

std::vector<ProcessCounters> read_process_counters(const std::vector<SwapEntry>& entries,
                                                   const std::string& proc_root,
                                                   const DelayAsk& ask, bool& refused) {
    std::vector<ProcessCounters> counters(entries.size());
    read_each_stat(entries, proc_root, [&](std::size_t i, std::string_view text) {
        ProcessCounters& c = counters[i];
        // Both fields must parse. When only the start time fails, major_faults already holds a
        // number, so stat_read has to be checked before using it.
        c.stat_read =
            parse_major_faults(text, c.major_faults) && parse_start_time(text, c.start_time);
    });
    // A refused already true on entry skips the loop, so a caller can carry it from one reading to
    // the next. Errors other than EPERM cost only their own entry.
    for (std::size_t i = 0; i < entries.size() && ask && !refused; ++i) {
        int error = 0;
        ProcessCounters& c = counters[i];
        TaskstatsReply reply = ask(static_cast<std::uint32_t>(entries[i].pid), c.delays, error);
        const TaskDelays& d = c.delays;
        // With 12 major faults and three zero counts the reply is taken as not kept; with no
        // faults, or an unread stat, the same zeros are accepted as real.
        c.delays_not_kept = reply == TaskstatsReply::stats && c.stat_read && c.major_faults > 0 &&
                            d.blkio_count == 0 && d.swapin_count == 0 && d.thrashing_count == 0;
        c.delays_read = reply == TaskstatsReply::stats && !c.delays_not_kept;
        if (reply == TaskstatsReply::error && error == EPERM) refused = true;
    }
    return counters;
}

void parse_memory_stat_counters(std::string_view text, CgroupCounters& counters) {
    // Separate flags, since a text with pswpin alone still stores its number but must leave swaps
    // false.
    bool in = false, out = false;
    read_counter_lines(text, {{"pswpin", &counters.pswpin, &in},
                              {"pswpout", &counters.pswpout, &out},
                              {"pgmajfault", &counters.major_faults, &counters.major_faults_read}});
    counters.swaps = in && out;
}

CgroupCounters read_cgroup_counters(const CgroupMount& mount, const std::string& path) {
    CgroupCounters counters;
    std::string file, text;
    if (cgroup_file(mount, path, "memory.stat", file) && read_text(file, text))
        parse_memory_stat_counters(text, counters);
    text.clear();
    if (mount.unified && cgroup_file(mount, path, "memory.pressure", file) &&
        read_text(file, text)) {
        counters.pressure = parse_memory_pressure(text);
        counters.pressure_read = counters.pressure.some.present;
    }
    return counters;
}
