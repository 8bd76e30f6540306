#include "swap/render/summary_text.h"

#include "swap/render/terminal_text.h"
#include "swap/render/view_text.h"
#include "sys/line_format.h"

namespace {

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

    if (!s.devices.available) append_format(out, "device: %s\n", unavailable);
    if (s.devices.available && s.devices.devices.empty()) append_format(out, "device: none\n");
    for (const SwapDevice& d : s.devices.devices)
        append_format(out, "device: %s %s, size %ld kB, used %ld kB, priority %d\n",
                      mask_control_bytes(d.path).c_str(), mask_control_bytes(d.type).c_str(),
                      d.size_kb, d.used_kb, d.priority);

    if (s.held.unread > 0) append_pss_note(out, s.held.unread, s.held.processes);
}
