/*
 * Gathers the system's swap figures from files under the proc and sys roots into a SwapSummary,
 * and prints such a summary as text. read_swap_summary takes the per-process totals from a
 * finished scan, then reads meminfo, the zswap parameter, the zram devices, memory pressure and
 * the swap areas. A source that cannot be read does not stop the later ones. The order counts: the
 * zswap fallback needs the meminfo result, and the not-held figure needs both the scan totals and
 * the swap space. format_summary works from the filled summary alone.
 */
#include "swap/swap_summary.h"

#include <fcntl.h>

#include <algorithm>

#include "swap/line_format.h"
#include "swap/view_text.h"
#include "swap/swap_pss.h"
#include "swap/terminal_text.h"
#include "sys/directory.h"
#include "sys/fd_io.h"
#include "sys/starts_with.h"

namespace {

// Callers reuse one string for several files, so it is emptied before each read.
bool read_text(const std::string& path, std::string& text) {
    // Each is a few lines; the limit only bounds what an odd file could make us hold.
    text.clear();
    return read_file_at(AT_FDCWD, path.c_str(), text, 256 * 1024);
}

// False when there is no meminfo to read.
bool read_meminfo_fields(const std::string& proc_root, SwapSummary& s) {
    std::string text;
    if (!read_text(proc_root + "/meminfo", text)) return false;
    MeminfoSwap info = parse_meminfo_swap(text);
    // Used swap is derived, so both lines must be present: a total of 8000 kB with 6500 kB free
    // gives 1500 kB used. The floor at 0 covers a free figure larger than the total.
    if (info.swap_total.present && info.swap_free.present)
        s.swap_space = {true, info.swap_total.kb,
                        std::max(0L, info.swap_total.kb - info.swap_free.kb)};
    if (info.swap_cached.present) s.swap_cache = {true, info.swap_cached.kb};
    // The sizes count only as a pair. Both numbers are copied even if a line was missing, so
    // readers must check sizes first. The Zswapped line is the original data, the Zswap line the
    // memory it takes compressed.
    s.zswap.sizes = info.zswap.present && info.zswapped.present;
    s.zswap.stored_kb = info.zswapped.kb;
    s.zswap.compressed_kb = info.zswap.kb;
    return true;
}

// The meminfo lines are there whenever the kernel has zswap, turned on or not; only the
// module's parameter tells which.
void read_zswap_state(const std::string& sys_root, bool meminfo, SummaryZswap& zswap) {
    // A readable parameter decides alone. Otherwise meminfo is the fallback, and zswap.sizes must
    // already be filled from it. With neither source the state stays as it came in.
    std::string text;
    bool on = false;
    if (read_text(sys_root + "/module/zswap/parameters/enabled", text) &&
        parse_zswap_enabled(text, on))
        zswap.state = on ? ZswapState::on : ZswapState::off;
    else if (meminfo)
        zswap.state = zswap.sizes ? ZswapState::on : ZswapState::off;
}

// A device is set up once it has a size; one whose disksize cannot be read is listed, as
// nothing says it is not.
bool zram_set_up(const std::string& device_dir) {
    // Only a disksize that was read, parsed and is not above 0 drops the device, so a zram module
    // loaded but not configured is left out of the list.
    std::string text;
    long bytes = 0;
    return !read_text(device_dir + "/disksize", text) || !parse_zram_disksize(text, bytes) ||
           bytes > 0;
}

// zram2 before zram10: the shorter name first, then the bytes.
bool zram_order(const ZramDevice& a, const ZramDevice& b) {
    if (a.name.size() != b.name.size()) return a.name.size() < b.name.size();
    return a.name < b.name;
}

void read_zram(const std::string& sys_root, SummaryZram& zram) {
    const std::string block = sys_root + "/block";
    DirListing listing;
    // Without a block directory, available is not set, which keeps "could not look" apart from
    // "looked and found no device".
    if (!open_listing(block.c_str(), listing)) return;
    zram.available = true;
    while (const char* name = next_entry_name(listing)) {
        if (!starts_with(name, "zram") || !zram_set_up(block + "/" + name)) continue;
        ZramDevice device;
        device.name = name;
        zram.devices.push_back(std::move(device));
    }
    close_listing(listing);
    std::sort(zram.devices.begin(), zram.devices.end(), zram_order);
    std::string text;
    // A device whose mm_stat cannot be read or parsed stays in the list with available false, so
    // its name is still shown.
    for (ZramDevice& d : zram.devices)
        d.available =
            read_text(block + "/" + d.name + "/mm_stat", text) && parse_mm_stat(text, d.stat);
}

std::string percent(long hundredths) {
    return format_line("%ld.%02ld%%", hundredths / 100, hundredths % 100);
}

std::string pressure_text(const PressureLine& line) {
    return percent(line.avg10_hundredths) + " (10 s), " + percent(line.avg300_hundredths) +
           " (5 min)";
}

void append_zswap_line(std::string& out, const SummaryZswap& z) {
    const bool on = z.state == ZswapState::on;
    if (z.state == ZswapState::unavailable)
        out += "zswap: not available\n";
    else if (on && z.sizes)
        append_format(out, "zswap: %ld kB stored, %ld kB compressed\n", z.stored_kb,
                      z.compressed_kb);
    else if (on)
        out += "zswap: on, sizes not available\n";
    else if (zswap_still_stored(z))
        append_format(out, "zswap: off, %ld kB still stored, %ld kB compressed\n", z.stored_kb,
                      z.compressed_kb);
    else
        out += "zswap: off\n";
}

}  // namespace

// Turning zswap off stops new pages from entering but does not empty the pool, so off with 400 kB
// stored gives true, and off with both sizes at 0 gives false.
bool zswap_still_stored(const SummaryZswap& zswap) {
    return zswap.state == ZswapState::off && zswap.sizes &&
           (zswap.stored_kb > 0 || zswap.compressed_kb > 0);
}

// s should arrive freshly constructed: a part whose source is missing is not reset, and zram
// devices are appended to the list already there.
void read_swap_summary(const HolderScan& scan, const HostRoots& roots, SwapSummary& s) {
    const std::string& proc_root = roots.proc;
    const std::string& sys_root = roots.sys;
    s.held = {scan.total_kb, scan.entries.size(), proportional_total_kb(scan.entries),
              pss_unread_count(scan.entries)};

    // The meminfo read is an argument, so it finishes before read_zswap_state starts and has
    // filled s.zswap.sizes by then.
    read_zswap_state(sys_root, read_meminfo_fields(proc_root, s), s.zswap);
    // The two figures come from separate reads and can disagree, hence the floor: 1500 kB used
    // less 1200 kB proportional leaves 300 kB, while 1600 kB proportional gives 0 rather than a
    // negative amount.
    if (s.swap_space.available)
        s.not_held = {true, std::max(0L, s.swap_space.used_kb - s.held.proportional_kb)};
    read_zram(sys_root, s.zram);
    std::string text;
    if (read_text(proc_root + "/pressure/memory", text)) {
        s.pressure.pressure = parse_memory_pressure(text);
        // The "some" line is required for pressure to count as available; "full" is optional and
        // checked when printing.
        s.pressure.available = s.pressure.pressure.some.present;
    }
    if (read_text(proc_root + "/swaps", text)) {
        s.devices.available = true;
        s.devices.devices = parse_swaps(text);
    }
}

// Appends to out without clearing it. Each part is tested by its own flag, so a summary with gaps
// still prints a line for every part.
void format_summary(std::string& out, const SwapSummary& s) {
    const char* unavailable = "not available";
    const SummarySwapSpace& space = s.swap_space;
    if (!space.available)
        append_format(out, "swap space: %s\n", unavailable);
    else if (space.total_kb > 0)
        append_format(
            out, "swap space: %ld kB, used %ld kB (%.1f%%)\n", space.total_kb, space.used_kb,
            100.0 * static_cast<double>(space.used_kb) / static_cast<double>(space.total_kb));
    else
        append_format(out, "swap space: %ld kB, used %ld kB\n", space.total_kb, space.used_kb);

    append_format(out, "held by processes: %ld kB in %zu processes, proportional %ld kB%s\n",
                  s.held.vmswap_kb, s.held.processes, s.held.proportional_kb,
                  s.held.unread > 0 ? " *" : "");

    if (s.swap_cache.available)
        append_format(out,
                      "swap cache: %ld kB (pages both in memory and in swap, also counted above "
                      "and below)\n",
                      s.swap_cache.kb);
    else
        append_format(out, "swap cache: %s\n", unavailable);

    if (s.not_held.available)
        append_format(out,
                      "not held by any process: %ld kB (shared memory, tmpfs, pages on their way "
                      "in or out)\n",
                      s.not_held.kb);
    else
        append_format(out, "not held by any process: %s\n", unavailable);

    append_zswap_line(out, s.zswap);

    std::string zram;
    // The separator depends on whether text was gathered before, so the first device follows
    // "zram:" after one blank and later ones after a semicolon.
    for (const ZramDevice& d : s.zram.devices) {
        zram += zram.empty() ? " " : "; ";
        zram += mask_control_bytes(d.name);
        zram += d.available ? format_line(" %ld kB original, %ld kB compressed", d.stat.original_kb,
                                          d.stat.compressed_kb)
                            : std::string(" not available");
    }
    if (!s.zram.available) zram = std::string(" ") + unavailable;
    append_format(out, "zram:%s\n", zram.empty() ? " none" : zram.c_str());

    const MemoryPressure& p = s.pressure.pressure;
    if (!s.pressure.available)
        append_format(out, "memory pressure: %s\n", unavailable);
    else if (p.full.present)
        append_format(out, "memory pressure: some %s; full %s\n", pressure_text(p.some).c_str(),
                      pressure_text(p.full).c_str());
    else
        append_format(out, "memory pressure: some %s\n", pressure_text(p.some).c_str());

    // The two tests exclude each other: a list that could not be read prints "not available", a
    // readable but empty one "none".
    if (!s.devices.available) append_format(out, "device: %s\n", unavailable);
    if (s.devices.available && s.devices.devices.empty()) append_format(out, "device: none\n");
    for (const SwapDevice& d : s.devices.devices)
        append_format(out, "device: %s %s, size %ld kB, used %ld kB, priority %d\n",
                      mask_control_bytes(d.path).c_str(), mask_control_bytes(d.type).c_str(),
                      d.size_kb, d.used_kb, d.priority);

    // Explains the asterisk put on the held line under the same condition, so the two tests must
    // stay alike.
    if (s.held.unread > 0) append_pss_note(out, s.held.unread, s.held.processes);
}
