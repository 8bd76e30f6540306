/*
 * Turns a filled SwapSummary into labelled text lines, appended to the caller's string.
 * format_summary fixes the order of the lines and hands most parts to small helpers, which choose
 * between figures and a "not available" form by that part's own flag. The helpers share no state
 * beyond the output string. Device names, types and cgroup paths pass through mask_control_bytes
 * before they reach the output. The asterisk on the held line and the closing note depend on the
 * same unread count, so one does not appear without the other.
 */
#include "swap/render/summary_text.h"

#include "swap/render/terminal_text.h"
#include "swap/render/view_text.h"
#include "sys/line_format.h"

namespace {

// Splits hundredths of a percent with integer arithmetic; the two-digit padding turns 1205 into
// 12.05% and 7 into 0.07%.
std::string percent(long hundredths) {
    return format_line("%ld.%02ld%%", hundredths / 100, hundredths % 100);
}

std::string pressure_text(const PressureLine& line) {
    return percent(line.avg10_hundredths) + " (10 s), " + percent(line.avg300_hundredths) +
           " (5 min)";
}

// Sizes are printed only where z.sizes vouches for them: directly when on, through
// zswap_still_stored when off. Off with no sizes, or with both at zero, ends as the plain last
// line.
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

const char* const unavailable = "not available";

// The share is worked out only for a positive total, since a machine without swap would divide by
// zero. With 2048 kB in total and 512 kB used it prints 25.0%.
void append_swap_space_line(std::string& out, const SummarySwapSpace& space) {
    if (!space.available)
        append_format(out, "swap space: %s\n", unavailable);
    else if (space.total_kb > 0)
        append_format(
            out, "swap space: %ld kB, used %ld kB (%.1f%%)\n", space.total_kb, space.used_kb,
            100.0 * static_cast<double>(space.used_kb) / static_cast<double>(space.total_kb));
    else
        append_format(out, "swap space: %ld kB, used %ld kB\n", space.total_kb, space.used_kb);
}

// A figure's line, or its "not available" form.
void append_kb_line(std::string& out, const char* label, const SummaryKb& figure,
                    const char* after) {
    if (figure.available)
        append_format(out, "%s: %ld kB%s\n", label, figure.kb, after);
    else
        append_format(out, "%s: %s\n", label, unavailable);
}

void append_zram_line(std::string& out, const SummaryZram& z) {
    // Each device brings its own separator, and an empty string marks the first one: " zram0 ..."
    // and then "; zram1 ...".
    std::string zram;
    for (const ZramDevice& d : z.devices) {
        zram += zram.empty() ? " " : "; ";
        zram += mask_control_bytes(d.name);
        zram += d.available ? format_line(" %ld kB original, %ld kB compressed", d.stat.original_kb,
                                          d.stat.compressed_kb)
                            : std::string(" not available");
    }
    // Runs after the loop so that it replaces whatever was gathered. If the string is still empty
    // afterwards, zram was listed but has no device.
    if (!z.available) zram = std::string(" ") + unavailable;
    append_format(out, "zram:%s\n", zram.empty() ? " none" : zram.c_str());
}

void append_pressure_line(std::string& out, const SummaryPressure& pressure) {
    // p.some is printed without a check of its own, so pressure.available must be set only when
    // that line was parsed.
    const MemoryPressure& p = pressure.pressure;
    if (!pressure.available)
        append_format(out, "memory pressure: %s\n", unavailable);
    else if (p.full.present)
        append_format(out, "memory pressure: some %s; full %s\n", pressure_text(p.some).c_str(),
                      pressure_text(p.full).c_str());
    else
        append_format(out, "memory pressure: some %s\n", pressure_text(p.some).c_str());
}

void append_device_lines(std::string& out, const SummaryDevices& devices) {
    if (!devices.available) append_format(out, "device: %s\n", unavailable);
    if (devices.available && devices.devices.empty()) append_format(out, "device: none\n");
    for (const SwapDevice& d : devices.devices)
        append_format(out, "device: %s %s, size %ld kB, used %ld kB, priority %d\n",
                      mask_control_bytes(d.path).c_str(), mask_control_bytes(d.type).c_str(),
                      d.size_kb, d.used_kb, d.priority);
}

// The parts of the remainder, each under it.
void append_remainder_lines(std::string& out, const SwapSummary& s) {
    if (s.sysv.available)
        append_format(out, "  SysV shared memory: %ld kB in %zu segments\n", s.sysv.kb,
                      s.sysv.segments);
    else
        append_format(out, "  SysV shared memory: %s\n", unavailable);
    const SummaryCharged& c = s.charged;
    if (!c.available) {
        append_format(out, "  charged to cgroups without a holder: %s\n", unavailable);
    } else {
        // Builds text such as " (a 40 kB, b 12 kB)". The first entry opens the bracket, so it is
        // closed only if an entry was added.
        std::string named;
        for (const ChargedCgroup& g : c.largest)
            named += (named.empty() ? " (" : ", ") + mask_control_bytes(g.path) +
                     format_line(" %ld kB", g.kb);
        if (!named.empty()) named += ")";
        append_format(out, "  charged to cgroups without a holder: %ld kB in %zu cgroups%s\n", c.kb,
                      c.cgroups, named.c_str());
    }
    append_kb_line(out, "  other: tmpfs, memfd, pages in flight", s.other, "");
}

}  // namespace

void format_summary(std::string& out, const SwapSummary& s) {
    append_swap_space_line(out, s.swap_space);
    append_format(out, "held by processes: %ld kB in %zu processes, proportional %ld kB%s\n",
                  s.held.vmswap_kb, s.held.processes, s.held.proportional_kb,
                  s.held.unread > 0 ? " *" : "");
    // The words "above and below" refer to the held and not-held lines, so this line has to stay
    // between them.
    append_kb_line(out, "swap cache", s.swap_cache,
                   " (pages both in memory and in swap, also counted above and below)");
    append_kb_line(out, "not held by any process", s.not_held,
                   " (shared memory, tmpfs, pages on their way in or out)");
    append_remainder_lines(out, s);
    append_zswap_line(out, s.zswap);
    append_zram_line(out, s.zram);
    append_pressure_line(out, s.pressure);
    append_device_lines(out, s.devices);
    if (s.held.unread > 0) append_pss_note(out, s.held.unread, s.held.processes);
}
