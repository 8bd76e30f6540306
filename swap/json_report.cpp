/*
 * Builds three JSON documents: one for ranked processes, one for ranked groups and one for the
 * host summary. Each public formatter fills a JsonWriter of its own in strict order,
 * begin_document first and end_document last, and the finished text is appended to the caller's
 * string only at the end. The two row views also call begin_rows, which leaves an array open that
 * they must end themselves. A figure that could not be had becomes null, mostly by passing -1 to
 * member_or_null, so that it is not mistaken for a real 0.
 */
#include "swap/json_report.h"

#include "swap/holder_names.h"
#include "swap/json_writer.h"
#include "swap/report.h"
#include "swap/swap_pss.h"
#include "swap/task_name.h"

namespace {

const char* mark_word(GroupMark mark) {
    switch (mark) {
    case GroupMark::fresh:
        return "new";
    case GroupMark::up:
        return "up";
    case GroupMark::down:
        return "down";
    case GroupMark::gone:
        return "gone";
    // A mark of none has no word of its own: it leaves the switch and reads "same".
    case GroupMark::same:
    case GroupMark::none:
        break;
    }
    return "same";
}

// The members every view opens with.
void begin_document(JsonWriter& json, const char* view, long total_kb, std::size_t processes) {
    json.begin_object();
    json.member("version", json_format_version);
    json.member("view", view);
    json.member("total_kb", total_kb);
    json.member("processes", static_cast<long long>(processes));
}

// Then the report views' own, up to their rows. not_proportional is the count the text's
// closing line gives under --pss.
void begin_rows(JsonWriter& json, const JsonRows& rows, std::size_t not_proportional) {
    // Both flags are written even when false, so a reader can tell from the head which members the
    // rows will carry.
    json.member_bool("trend", rows.trend);
    json.member_bool("pss", rows.proportional);
    if (rows.proportional)
        json.member("not_proportional", static_cast<long long>(not_proportional));
    // The array stays open on return: the caller adds its rows and must call end_array before
    // end_document.
    json.key("rows");
    json.begin_array();
}

// Closes only the outermost object, so every array or object inside it must have been ended
// before.
void end_document(JsonWriter& json, std::string& out) {
    json.end_object();
    out += json.out;
    out += '\n';
}

void trend_members(JsonWriter& json, long prev_kb, GroupMark mark) {
    json.member_or_null("previous_kb", prev_kb);
    json.member("mark", mark_word(mark));
}

// The key is already out when the line turns out to be absent, so null has to follow as its value.
// The averages stay whole numbers: 125 stands for 1.25.
void pressure_line(JsonWriter& json, const char* name, const PressureLine& line) {
    json.key(name);
    if (!line.present) return json.null();
    json.begin_object();
    json.member("avg10_hundredths", line.avg10_hundredths);
    json.member("avg300_hundredths", line.avg300_hundredths);
    json.end_object();
}

void swap_space_member(JsonWriter& json, const SummarySwapSpace& space) {
    json.key("swap_space");
    if (!space.available) return json.null();
    json.begin_object();
    json.member("total_kb", space.total_kb);
    json.member("used_kb", space.used_kb);
    json.end_object();
}

void held_member(JsonWriter& json, const SummaryHeld& held) {
    json.key("held_by_processes");
    json.begin_object();
    json.member("kb", held.vmswap_kb);
    json.member("processes", static_cast<long long>(held.processes));
    json.member("proportional_kb", held.proportional_kb);
    json.member("not_proportional", static_cast<long long>(held.unread));
    json.end_object();
}

// Three shapes: null when the state is unavailable, "on" alone when zswap is off with nothing
// stored, and "on" with both sizes when it is on or still holds pages after being switched off.
void zswap_member(JsonWriter& json, const SummaryZswap& zswap) {
    json.key("zswap");
    if (zswap.state == ZswapState::unavailable) return json.null();
    json.begin_object();
    const bool on = zswap.state == ZswapState::on;
    json.member_bool("on", on);
    if (on || zswap_still_stored(zswap)) {
        // Without sizes both members stay in the object as null, so "on" is still reported.
        json.member_or_null("stored_kb", zswap.sizes ? zswap.stored_kb : -1);
        json.member_or_null("compressed_kb", zswap.sizes ? zswap.compressed_kb : -1);
    }
    json.end_object();
}

// Null means the figures are unavailable, while an empty array means there are no devices. A
// device whose own figures are unavailable keeps its entry and name, with null sizes.
void zram_member(JsonWriter& json, const SummaryZram& zram) {
    json.key("zram");
    if (!zram.available) return json.null();
    json.begin_array();
    for (const ZramDevice& d : zram.devices) {
        json.begin_object();
        json.member("name", d.name);
        json.member_or_null("original_kb", d.available ? d.stat.original_kb : -1);
        json.member_or_null("compressed_kb", d.available ? d.stat.compressed_kb : -1);
        json.end_object();
    }
    json.end_array();
}

void pressure_member(JsonWriter& json, const SummaryPressure& pressure) {
    json.key("memory_pressure");
    if (!pressure.available) return json.null();
    json.begin_object();
    pressure_line(json, "some", pressure.pressure.some);
    pressure_line(json, "full", pressure.pressure.full);
    json.end_object();
}

void devices_member(JsonWriter& json, const SummaryDevices& devices) {
    json.key("devices");
    if (!devices.available) return json.null();
    json.begin_array();
    for (const SwapDevice& d : devices.devices) {
        json.begin_object();
        json.member("path", d.path);
        json.member("type", d.type);
        json.member("size_kb", d.size_kb);
        json.member("used_kb", d.used_kb);
        json.member("priority", d.priority);
        json.end_object();
    }
    json.end_array();
}

}  // namespace

void format_report_json(std::string& out, std::vector<SwapEntry>& entries, long total_kb,
                        const JsonRows& rows, const std::string& cache_path,
                        const HostRoots& roots) {
    // Has to come first: it puts entries in rank order and yields the number of rows shown, on
    // which the copy and the loop below rely.
    std::size_t count = prepare_report_rows(entries, rows.top_n, rows.trend, cache_path);
    // Copying just the shown rows limits the second read of status files: with 300 entries and a
    // count of 10, ten names are read. The order is kept, so names[i] belongs to entries[i].
    const std::vector<SwapEntry> shown_entries(entries.begin(), entries.begin() + count);
    const std::vector<std::string> names = read_holder_names(shown_entries, roots);
    JsonWriter json;
    begin_document(json, "process", total_kb, entries.size());
    // Counts over all entries, so the figure can exceed the number of shown rows marked as not
    // proportional.
    begin_rows(json, rows, pss_unread_count(entries));
    for (std::size_t i = 0; i < count; ++i) {
        const SwapEntry& e = entries[i];
        json.begin_object();
        json.member("pid", e.pid);
        json.member("name", names[i]);
        json.member("swap_kb", e.swap_kb);
        // A negative pss_kb means SwapPss could not be read for this process.
        if (rows.proportional) json.member_bool("proportional", e.pss_kb >= 0);
        if (rows.trend) trend_members(json, e.prev_kb, mark_against(e.swap_kb, e.prev_kb));
        json.end_object();
    }
    json.end_array();
    end_document(json, out);
}

void format_group_report_json(std::string& out, const std::vector<SwapGroup>& groups, long total_kb,
                              std::size_t processes, GroupKey key, const JsonRows& rows) {
    std::size_t not_proportional = 0;
    // Summed over all groups before the cut to top_n: groups with 2, 0 and 3 give 5 even if one
    // row is shown.
    for (const SwapGroup& g : groups) not_proportional += g.not_proportional;
    JsonWriter json;
    begin_document(json, group_key_word(key), total_kb, processes);
    begin_rows(json, rows, not_proportional);
    for (const SwapGroup* row : shown_groups(groups, rows.top_n)) {
        const SwapGroup& g = *row;
        json.begin_object();
        // A name as the process was given it; the text report shows the kernel's bytes.
        json.key("key");
        // Compared with the raw key, before any unescaping, so that an unescaped name cannot turn
        // into the vanished marker.
        if (g.key == vanished_key)
            json.null();
        else
            json.string(key == GroupKey::name ? unescape_task_name(g.key) : g.key);
        json.member("held_kb", g.held_kb);
        json.member("processes", static_cast<long long>(g.processes));
        if (key == GroupKey::cgroup) json.member_or_null("charged_kb", g.charged_kb);
        // One process without SwapPss is enough to make the whole group's figure not proportional:
        // 1 unread of 5 gives false.
        if (rows.proportional) json.member_bool("proportional", g.not_proportional == 0);
        if (rows.trend) trend_members(json, g.prev_kb, g.mark);
        json.end_object();
    }
    json.end_array();
    end_document(json, out);
}

void format_summary_json(std::string& out, const SwapSummary& summary) {
    JsonWriter json;
    // The head's total and process count are the same figures that held_by_processes repeats
    // below.
    begin_document(json, "summary", summary.held.vmswap_kb, summary.held.processes);
    // One member per line of the text, in its order.
    swap_space_member(json, summary.swap_space);
    held_member(json, summary.held);
    json.member_or_null("swap_cache_kb", summary.swap_cache.available ? summary.swap_cache.kb : -1);
    json.member_or_null("not_held_kb", summary.not_held.available ? summary.not_held.kb : -1);
    zswap_member(json, summary.zswap);
    zram_member(json, summary.zram);
    pressure_member(json, summary.pressure);
    devices_member(json, summary.devices);
    end_document(json, out);
}
