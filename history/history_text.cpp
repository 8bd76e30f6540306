/*
 * Renders the two kinds of view, a window of time and a single moment, each as a text table or as
 * JSON, appended to the caller's string. The text form is for a terminal: it masks control bytes,
 * prints a question mark for an unknown key and gives times through format_when. The JSON form
 * passes names on unmasked, writes null for what is unknown and gives times through utc_timestamp,
 * so one moment can read differently in the two.
 */
#include "history/history_text.h"

#include "history/sparkline.h"
#include "history/when_text.h"
#include "swap/render/json_writer.h"
#include "swap/render/terminal_text.h"
#include "sys/line_format.h"
#include "sys/utc_time.h"

namespace {

// A key of holders gone before it was read, as the grouped views show it.
std::string shown_key(const std::string& key) {
    // A key that really is a question mark looks the same here; the JSON forms tell the two apart
    // with null.
    return key.empty() ? "?" : mask_control_bytes(key);
}

std::string rising_text(const HistoryRow& row) {
    // rising_since counts only while rising is set.
    return row.rising ? format_when(row.rising_since) : "-";
}

void append_row(std::string& out, const HistoryRow& row, GroupKey by, bool utf8) {
    if (by == GroupKey::process) append_format(out, "%6d ", row.pid);
    // The widths pair with the header line in render_history_text, so a change to one needs the
    // other. 16 characters hold a date and time from format_when, and the name comes last, where
    // its length shifts nothing. The plus flag shows the sign of a growth too, +120 against -120.
    append_format(out, "%10ld %10ld %10ld %+11lld %+10lld  %-16s  %s  %s\n", row.first_kb,
                  row.last_kb, row.peak_kb, row.change_kb, row.growth_kb_per_hour,
                  rising_text(row).c_str(), sparkline(row.slots, history_text_merge, utf8).c_str(),
                  by == GroupKey::process ? mask_control_bytes(row.name).c_str()
                                          : shown_key(row.key).c_str());
}

void member_time(JsonWriter& w, const char* name, std::time_t when) {
    w.member(name, utc_timestamp(when));
}

void slots_member(JsonWriter& w, const std::vector<long>& slots) {
    w.key("slots");
    w.begin_array();
    // A negative slot had no sample. Null keeps its place, so that an index in the array still
    // stands for the same slice of the window, and keeps it apart from a true 0.
    for (long kb : slots) kb < 0 ? w.null() : w.number(kb);
    w.end_array();
}

}  // namespace

void render_history_text(std::string& out, const HistoryView& view, bool utf8) {
    append_format(out, "swap history %s to %s: ", format_when(view.since).c_str(),
                  format_when(view.until).c_str());
    // The heading line is already begun, so this ends it, and no table header follows.
    if (view.samples == 0) {
        out += "no samples\n";
        return;
    }
    append_format(out, "%lld sample%s\n", view.samples, view.samples == 1 ? "" : "s");
    if (view.host_known)
        append_format(out, "host swap used %ld to %ld kB  %s\n", view.host_min_kb, view.host_max_kb,
                      sparkline(view.host_slots, history_text_merge, utf8).c_str());
    else
        out += "host swap used: not available\n";
    // Pads the 4 letters of "swap" to the width of a sparkline with one cell for every
    // history_text_merge slots: 24 cells would need 20 spaces. The quotient has to be at least 4,
    // or the negative count turns into a huge size and the string constructor throws.
    const std::string spaces(history_slots / history_text_merge - 4, ' ');
    out += view.by == GroupKey::process ? "   pid " : "";
    out += "  first kB    last kB    peak kB   change kB    kB/hour  rising since      swap" +
           spaces + "  " + (view.by == GroupKey::process ? "name" : group_key_word(view.by)) + "\n";
    for (const HistoryRow& row : view.rows) append_row(out, row, view.by, utf8);
}

void render_history_at_text(std::string& out, const HistoryAt& view) {
    if (!view.found) {
        append_format(out, "swap at %s: no samples\n", format_when(view.asked).c_str());
        return;
    }
    append_format(out, "swap at %s (the sample nearest %s): ", format_when(view.taken).c_str(),
                  format_when(view.asked).c_str());
    // The swap figures are optional, and the sentence reads on without them.
    if (view.swap_known)
        append_format(out, "%ld of %ld kB used, ", view.swap_used_kb, view.swap_total_kb);
    // Both totals come from the view and are not added up from the rows printed below.
    append_format(out, "%ld kB held by %ld processes\n", view.held_kb, view.processes);
    if (view.by == GroupKey::process) {
        out += "   pid         kB  user          name                  cgroup\n";
        // A user longer than 12 characters or a name longer than 20 is not cut and pushes the rest
        // of its line to the right.
        for (const HistoryAtRow& row : view.rows)
            append_format(out, "%6d %10ld  %-12s  %-20s  %s\n", row.pid, row.kb,
                          shown_key(row.user).c_str(), mask_control_bytes(row.name).c_str(),
                          shown_key(row.cgroup).c_str());
        return;
    }
    append_format(out, "        kB  processes  %s\n", group_key_word(view.by));
    for (const HistoryAtRow& row : view.rows)
        append_format(out, "%10ld  %9ld  %s\n", row.kb, row.processes, shown_key(row.key).c_str());
}

// Unlike the text form this has no early end: without samples the whole object is still written,
// with samples at 0.
void render_history_json(std::string& out, const HistoryView& view) {
    JsonWriter w;
    w.begin_object();
    w.member("version", 1);
    w.member("view", "history");
    w.member("by", group_key_word(view.by));
    member_time(w, "since", view.since);
    member_time(w, "until", view.until);
    w.member("samples", view.samples);
    // A key needs exactly one value after it, so each branch writes one; null keeps the member
    // present when the host's figures are unknown.
    w.key("host");
    if (view.host_known) {
        w.begin_object();
        w.member("min_kb", view.host_min_kb);
        w.member("max_kb", view.host_max_kb);
        slots_member(w, view.host_slots);
        w.end_object();
    } else {
        w.null();
    }
    w.key("rows");
    w.begin_array();
    for (const HistoryRow& row : view.rows) {
        w.begin_object();
        if (view.by == GroupKey::process) {
            w.member("pid", row.pid);
            w.member_or_null("start_time", row.start_time);
            w.member("name", row.name);
        } else {
            w.key("key");
            row.key.empty() ? w.null() : w.string(row.key);
        }
        w.member("first_kb", row.first_kb);
        w.member("last_kb", row.last_kb);
        w.member("peak_kb", row.peak_kb);
        w.member("change_kb", row.change_kb);
        w.member("growth_kb_per_hour", row.growth_kb_per_hour);
        member_time(w, "first_at", row.first_at);
        member_time(w, "last_at", row.last_at);
        member_time(w, "peak_at", row.peak_at);
        w.key("rising_since");
        row.rising ? w.string(utc_timestamp(row.rising_since)) : w.null();
        slots_member(w, row.slots);
        w.end_object();
    }
    w.end_array();
    w.end_object();
    // The caller's string grows only here, by a whole document and the newline that ends it.
    out += w.out + "\n";
}

void render_history_at_json(std::string& out, const HistoryAt& view) {
    JsonWriter w;
    w.begin_object();
    w.member("version", 1);
    w.member("view", "history_at");
    w.member("by", group_key_word(view.by));
    member_time(w, "asked", view.asked);
    w.key("taken");
    // Null here is the sign that no sample was found; the members after it are still written, so
    // the object keeps its shape.
    view.found ? w.string(utc_timestamp(view.taken)) : w.null();
    w.key("swap_space");
    // Null covers two cases, no sample at all and a sample without swap figures; taken tells which
    // it was.
    if (view.found && view.swap_known) {
        w.begin_object();
        w.member("total_kb", view.swap_total_kb);
        w.member("used_kb", view.swap_used_kb);
        w.end_object();
    } else {
        w.null();
    }
    w.member("processes", view.processes);
    w.member("held_kb", view.held_kb);
    w.key("rows");
    w.begin_array();
    for (const HistoryAtRow& row : view.rows) {
        w.begin_object();
        if (view.by == GroupKey::process) {
            w.member("pid", row.pid);
            w.member_or_null("start_time", row.start_time);
            w.member("name", row.name);
            w.key("user");
            row.user.empty() ? w.null() : w.string(row.user);
            w.key("cgroup");
            row.cgroup.empty() ? w.null() : w.string(row.cgroup);
        } else {
            w.key("key");
            row.key.empty() ? w.null() : w.string(row.key);
            w.member("processes", row.processes);
        }
        w.member("kb", row.kb);
        w.end_object();
    }
    w.end_array();
    w.end_object();
    out += w.out + "\n";
}
