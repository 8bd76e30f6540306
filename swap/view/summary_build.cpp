#include "swap/view/summary_build.h"

#include <fcntl.h>

#include <algorithm>

#include "swap/read/host_swap_files.h"
#include "swap/read/swap_pss.h"
#include "swap/read/sysv_shm.h"
#include "swap/view/group_report.h"
#include "sys/decimal.h"
#include "sys/directory.h"
#include "sys/fd_io.h"
#include "sys/starts_with.h"

namespace {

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
    if (info.swap_total.present && info.swap_free.present)
        s.swap_space = {true, info.swap_total.kb,
                        std::max(0L, info.swap_total.kb - info.swap_free.kb)};
    if (info.swap_cached.present) s.swap_cache = {true, info.swap_cached.kb};
    s.zswap.sizes = info.zswap.present && info.zswapped.present;
    s.zswap.stored_kb = info.zswapped.kb;
    s.zswap.compressed_kb = info.zswap.kb;
    return true;
}

// The meminfo lines are there whenever the kernel has zswap, turned on or not; only the
// module's parameter tells which.
void read_zswap_state(const std::string& sys_root, bool meminfo, SummaryZswap& zswap) {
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
    for (ZramDevice& d : zram.devices)
        d.available =
            read_text(block + "/" + d.name + "/mm_stat", text) && parse_mm_stat(text, d.stat);
}

// The cgroups charged with swap that no holder is in, the largest first.
void read_charged_cgroups(const HolderScan& scan, const HostRoots& roots, SummaryCharged& charged) {
    bool walked = false;
    const std::vector<SwapGroup> groups = group_cgroups(scan.entries, roots, walked);
    charged.available = walked;
    for (const SwapGroup& g : groups) {
        if (g.processes > 0 || g.charged_kb <= 0) continue;
        charged.kb = add_saturating(charged.kb, g.charged_kb);
        ++charged.cgroups;
        if (charged.largest.size() < summary_charged_named)
            charged.largest.push_back({g.key, g.charged_kb});
    }
}

// Each part takes what it can of what the parts before it left of the remainder.
void split_remainder(SwapSummary& s) {
    if (!s.not_held.available) return;
    long left = s.not_held.kb;
    for (long* part : {&s.sysv.kb, &s.charged.kb}) {
        *part = std::min(*part, left);
        left -= *part;
    }
    s.other = {true, left};
}

}  // namespace

void read_swap_summary(const HolderScan& scan, const HostRoots& roots, SwapSummary& s) {
    const std::string& proc_root = roots.proc;
    const std::string& sys_root = roots.sys;
    s.held = {scan.total_kb, scan.entries.size(), proportional_total_kb(scan.entries),
              pss_unread_count(scan.entries)};

    read_zswap_state(sys_root, read_meminfo_fields(proc_root, s), s.zswap);
    if (s.swap_space.available)
        s.not_held = {true, std::max(0L, s.swap_space.used_kb - s.held.proportional_kb)};
    const SysvShm shm = read_sysv_shm(roots);
    s.sysv.available = shm.available;
    s.sysv.kb = sysv_swap_kb(shm.segments, s.sysv.segments);
    read_charged_cgroups(scan, roots, s.charged);
    split_remainder(s);
    read_zram(sys_root, s.zram);
    std::string text;
    if (read_text(proc_root + "/pressure/memory", text)) {
        s.pressure.pressure = parse_memory_pressure(text);
        s.pressure.available = s.pressure.pressure.some.present;
    }
    if (read_text(proc_root + "/swaps", text)) {
        s.devices.available = true;
        s.devices.devices = parse_swaps(text);
    }
}
