/*
 * Turns the view models into JSON documents of one line each, appended to the caller's string.
 * Each renderer has a JsonWriter of its own, opens the outer object, passes the writer through the
 * helpers in the order the members are to appear, and ends with end_document, which closes the
 * object and copies the text out. The helpers share nothing but that writer, so each must close
 * what it opens, except begin_document and begin_rows, whose containers the renderer's later calls
 * close. Sections and figures that are unavailable become null under their usual key.
 */
#include "swap/render/json_report.h"

#include "swap/render/json_writer.h"

namespace {

// There is no default label, so a compiler that checks enum switches can point out an enumerator
// added later; until it gets a case it would read as "same", as none does.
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
    case GroupMark::same:
    case GroupMark::none:
        break;
    }
    return "same";
}

// The members every view opens with.
void begin_document(JsonWriter& json, const char* view, long total_kb, std::size_t processes) {
    // Stays open for the caller's members; end_document closes it.
    json.begin_object();
    json.member("version", json_format_version);
    json.member("view", view);
    json.member("total_kb", total_kb);
    json.member("processes", static_cast<long long>(processes));
}

// Then the report views' own, up to their rows; not_proportional is the count the text's
// closing line gives under --pss.
void begin_rows(JsonWriter& json, const ConsoleView& view) {
    json.member_bool("trend", view.trend);
    json.member_bool("pss", view.pss);
    // Without --pss the member is left out rather than null, and row_members treats "proportional"
    // the same way.
    if (view.pss) json.member("not_proportional", static_cast<long long>(view.not_proportional));
    json.key("rows");
    // The array is left open for the caller's rows, and the caller has to end it before
    // end_document.
    json.begin_array();
}

// Expects every inner container to be closed already. The text reaches out only here, so the
// caller's string gets the finished document in one piece.
void end_document(JsonWriter& json, std::string& out) {
    json.end_object();
    out += json.out;
    out += '\n';
}

void trend_members(JsonWriter& json, long prev_kb, GroupMark mark) {
    // A negative prev_kb becomes null while 0 stays 0, which keeps "no earlier figure" apart from
    // "nothing in swap earlier".
    json.member_or_null("previous_kb", prev_kb);
    json.member("mark", mark_word(mark));
}

void pressure_line(JsonWriter& json, const char* name, const PressureLine& line) {
    json.key(name);
    // The key is already written, so a value has to follow even here; a bare return would leave
    // the next key standing where this one's value belongs.
    if (!line.present) return json.null();
    json.begin_object();
    // Hundredths go out as the integers they are, so no rounding comes in: 125 stands for 1.25.
    json.member("avg10_hundredths", line.avg10_hundredths);
    json.member("avg300_hundredths", line.avg300_hundredths);
    json.end_object();
}

void swap_space_member(JsonWriter& json, const SummarySwapSpace& space) {
    json.key("swap_space");
    // Null says the figures could not be had; an available space of size 0 still gives an object,
    // with zeros in it.
    if (!space.available) return json.null();
    json.begin_object();
    json.member("total_kb", space.total_kb);
    json.member("used_kb", space.used_kb);
    json.end_object();
}

// Has no unavailable case, so the object is written whatever the counts are. The unread count goes
// out as not_proportional, the name begin_rows uses too.
void held_member(JsonWriter& json, const SummaryHeld& held) {
    json.key("held_by_processes");
    json.begin_object();
    json.member("kb", held.vmswap_kb);
    json.member("processes", static_cast<long long>(held.processes));
    json.member("proportional_kb", held.proportional_kb);
    json.member("not_proportional", static_cast<long long>(held.unread));
    json.end_object();
}

void zswap_member(JsonWriter& json, const SummaryZswap& zswap) {
    json.key("zswap");
    if (zswap.state == ZswapState::unavailable) return json.null();
    json.begin_object();
    const bool on = zswap.state == ZswapState::on;
    json.member_bool("on", on);
    // When zswap is off, the sizes appear only while it still stores pages; otherwise the object
    // is just {"on":false}. Unknown sizes are passed as -1, which member_or_null turns into null.
    if (on || zswap_still_stored(zswap)) {
        json.member_or_null("stored_kb", zswap.sizes ? zswap.stored_kb : -1);
        json.member_or_null("compressed_kb", zswap.sizes ? zswap.compressed_kb : -1);
    }
    json.end_object();
}

void zram_member(JsonWriter& json, const SummaryZram& zram) {
    json.key("zram");
    // Null and an empty array differ: the first means zram could not be read, the second that no
    // device was found.
    if (!zram.available) return json.null();
    json.begin_array();
    for (const ZramDevice& d : zram.devices) {
        json.begin_object();
        json.member("name", d.name);
        // A device whose figures are unavailable keeps its entry and name, with both sizes null,
        // so the array still lists it.
        json.member_or_null("original_kb", d.available ? d.stat.original_kb : -1);
        json.member_or_null("compressed_kb", d.available ? d.stat.compressed_kb : -1);
        json.end_object();
    }
    json.end_array();
}

// Memory pressure as its two lines, null where there is none to show.
void pressure_member(JsonWriter& json, const char* name, bool available,
                     const MemoryPressure& pressure) {
    json.key(name);
    // The caller decides availability because its sources differ: the summary carries a flag, the
    // activity views go by whether the "some" line is present.
    if (!available) return json.null();
    json.begin_object();
    pressure_line(json, "some", pressure.some);
    pressure_line(json, "full", pressure.full);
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
        // Written with member, not member_or_null: swap priorities can be negative on Linux, and
        // -2 must not turn into null.
        json.member("priority", d.priority);
        json.end_object();
    }
    json.end_array();
}

// Writes three members side by side. The first two use if/else where other helpers return early,
// because a return on an unavailable part would drop the members after it.
void remainder_members(JsonWriter& json, const SwapSummary& s) {
    json.key("sysv_shm");
    if (s.sysv.available) {
        json.begin_object();
        json.member("kb", s.sysv.kb);
        json.member("segments", static_cast<long long>(s.sysv.segments));
        json.end_object();
    } else {
        json.null();
    }
    json.key("charged_without_holder");
    if (s.charged.available) {
        json.begin_object();
        json.member("kb", s.charged.kb);
        json.member("cgroups", static_cast<long long>(s.charged.cgroups));
        json.key("largest");
        json.begin_array();
        for (const ChargedCgroup& g : s.charged.largest) {
            json.begin_object();
            json.member("cgroup", g.path);
            json.member("charged_kb", g.kb);
            json.end_object();
        }
        json.end_array();
        json.end_object();
    } else {
        json.null();
    }
    json.member_or_null("other_kb", s.other.available ? s.other.kb : -1);
}

// A group's key as the process was given it (a name with the kernel's escaping undone); the
// text shows the kernel's bytes.
void row_members(JsonWriter& json, const ConsoleView& view, const ViewRow& row) {
    // The two shapes name their figures differently: a process row has pid, name and swap_kb, a
    // group row key, held_kb and processes.
    if (view.kind == GroupKey::process) {
        json.member("pid", row.pid);
        json.member("name", row.data_name);
        json.member("swap_kb", row.kb);
    } else {
        json.key("key");
        // The marker for vanished holders is looked for in row.key, although data_name is what
        // gets written.
        if (row.key == vanished_key)
            json.null();
        else
            json.string(row.data_name);
        json.member("held_kb", row.kb);
        json.member("processes", static_cast<long long>(row.processes));
        // Only cgroups have a charge, so other groupings lack the member altogether; for a cgroup
        // with a negative, unknown charge it is null.
        if (view.kind == GroupKey::cgroup) json.member_or_null("charged_kb", row.charged_kb);
    }
    if (view.pss) json.member_bool("proportional", row.proportional);
    if (view.trend) trend_members(json, row.prev_kb, row.mark);
}

}  // namespace

void render_view_json(std::string& out, const ConsoleView& view) {
    JsonWriter json;
    begin_document(json, group_key_word(view.kind), view.total_kb, view.processes);
    begin_rows(json, view);
    for (const ViewRow& row : view.rows) {
        json.begin_object();
        row_members(json, view, row);
        json.end_object();
    }
    // Ends the array begin_rows opened; it has to come before end_document, or the brackets would
    // close in the wrong order.
    json.end_array();
    end_document(json, out);
}

void format_summary_json(std::string& out, const SwapSummary& summary) {
    JsonWriter json;
    // The opening totals are the held figures, so total_kb and processes repeat the kb and
    // processes members of held_by_processes.
    begin_document(json, "summary", summary.held.vmswap_kb, summary.held.processes);
    // One member per line of the text, in its order.
    swap_space_member(json, summary.swap_space);
    held_member(json, summary.held);
    // The kb field counts only when its flag is set; -1 carries "unavailable" through to
    // member_or_null.
    json.member_or_null("swap_cache_kb", summary.swap_cache.available ? summary.swap_cache.kb : -1);
    json.member_or_null("not_held_kb", summary.not_held.available ? summary.not_held.kb : -1);
    remainder_members(json, summary);
    zswap_member(json, summary.zswap);
    zram_member(json, summary.zram);
    pressure_member(json, "memory_pressure", summary.pressure.available, summary.pressure.pressure);
    devices_member(json, summary.devices);
    end_document(json, out);
}

namespace {

void figure_member(JsonWriter& json, const char* name, const ActivityFigure& f) {
    // Whether the figure is known comes from its flag and not its sign, so zero and negative
    // values are written as numbers. A value that is not finite still ends as null, in
    // JsonWriter::real.
    json.key(name);
    if (f.known)
        json.real(f.value);
    else
        json.null();
}

const char* delay_word(DelayState state) {
    switch (state) {
    case DelayState::not_permitted:
        return "not_permitted";
    case DelayState::off:
        return "off";
    case DelayState::not_permitted_off:
        return "not_permitted_off";
    case DelayState::unavailable:
        return "unavailable";
    case DelayState::readable:
        break;
    }
    return "readable";
}

void activity_host(JsonWriter& json, const ActivityHost& host) {
    json.key("host");
    json.begin_object();
    figure_member(json, "swapin_kb_per_second", host.swapin_kb);
    figure_member(json, "swapout_kb_per_second", host.swapout_kb);
    json.member_or_null("swap_used_kb", host.used_known ? host.used_kb : -1);
    json.key("swap_used_change_kb");
    // The change may be negative, so member_or_null would lose it: a fall of 512 kB has to appear
    // as -512. The flag for the used figure covers the change as well.
    if (host.used_known)
        json.number(host.used_change_kb);
    else
        json.null();
    pressure_member(json, "memory_pressure", host.pressure.some.present, host.pressure);
    json.end_object();
}

void activity_row(JsonWriter& json, const ActivityView& view, const ActivityRow& row) {
    if (view.kind == GroupKey::process) {
        json.member("pid", row.pid);
        json.member("name", row.data_name);
    } else {
        json.key("key");
        // As in row_members, the marker is tested on row.key and data_name is written.
        if (row.key == vanished_key)
            json.null();
        else
            json.string(row.data_name);
        json.member("processes", static_cast<long long>(row.processes));
    }
    json.member("swap_kb", row.kb);
    // A signed change, hence plain member: shrinking swap gives a negative number, not null.
    json.member("change_kb", row.change_kb);
    figure_member(json, "major_faults_per_second", row.major_faults);
    figure_member(json, "swapins_per_second", row.swapins);
    figure_member(json, "swapin_wait_share", row.swapin_wait);
    figure_member(json, "thrashing_wait_share", row.thrashing_wait);
    // The remaining members are the cgroup's own counters, so rows of other kinds end here without
    // them, not with nulls.
    if (view.kind != GroupKey::cgroup) return;
    figure_member(json, "cgroup_swapin_kb_per_second", row.cgroup_swapin_kb);
    figure_member(json, "cgroup_swapout_kb_per_second", row.cgroup_swapout_kb);
    figure_member(json, "cgroup_major_faults_per_second", row.cgroup_major_faults);
    pressure_member(json, "cgroup_memory_pressure", row.cgroup_pressure.some.present,
                    row.cgroup_pressure);
}

}  // namespace

void render_activity_json(std::string& out, const ActivityView& view) {
    JsonWriter json;
    // Opened by hand and not by begin_document, since this view has no total_kb or processes
    // member; end_document closes it all the same.
    json.begin_object();
    json.member("version", json_format_version);
    json.member("view", "activity");
    json.member("by", group_key_word(view.kind));
    json.key("interval_seconds");
    json.real(view.seconds);
    activity_host(json, view.host);
    json.member("delay_accounting", delay_word(view.delays));
    json.member("delays_not_kept", static_cast<long long>(view.delays_not_kept));
    json.member("active", static_cast<long long>(view.active));
    json.key("rows");
    json.begin_array();
    for (const ActivityRow& row : view.rows) {
        json.begin_object();
        activity_row(json, view, row);
        json.end_object();
    }
    json.end_array();
    end_document(json, out);
}
