#include "swap/json_report.h"

#include <algorithm>

#include "swap/json_writer.h"
#include "swap/report.h"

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
    case GroupMark::same:
    case GroupMark::none:
        break;
    }
    return "same";
}

// The members every view opens with, up to the rows.
void begin_document(JsonWriter& json, const char* view, long total_kb, std::size_t processes,
                    bool trend) {
    json.begin_object();
    json.member("version", json_format_version);
    json.member("view", view);
    json.member_bool("trend", trend);
    json.member("total_kb", total_kb);
    json.member("processes", static_cast<long long>(processes));
    json.key("rows");
    json.begin_array();
}

void end_document(JsonWriter& json, std::string& out) {
    json.end_array();
    json.end_object();
    out += json.out;
    out += '\n';
}

void trend_members(JsonWriter& json, long prev_kb, GroupMark mark) {
    json.member_or_null("previous_kb", prev_kb);
    json.member("mark", mark_word(mark));
}

std::size_t shown(int top_n, std::size_t count) {
    return top_n <= 0 ? 0 : std::min(static_cast<std::size_t>(top_n), count);
}

}  // namespace

void format_report_json(std::string& out, std::vector<SwapEntry>& entries, long total_kb, int top_n,
                        bool trend, const std::string& cache_path, const HostRoots& roots) {
    std::size_t rows = prepare_report_rows(entries, top_n, trend, cache_path);
    const std::vector<SwapEntry> shown_entries(entries.begin(), entries.begin() + rows);
    std::vector<std::string> names = read_group_keys(shown_entries, GroupKey::name, roots, false);
    JsonWriter json;
    begin_document(json, "process", total_kb, entries.size(), trend);
    for (std::size_t i = 0; i < rows; ++i) {
        const SwapEntry& e = entries[i];
        json.begin_object();
        json.member("pid", e.pid);
        const std::string& name = names[i] == vanished_key ? std::string(e.name) : names[i];
        json.member("name", std::string_view(name).substr(0, sizeof e.name - 1));
        json.member("swap_kb", e.swap_kb);
        if (trend) trend_members(json, e.prev_kb, mark_against(e.swap_kb, e.prev_kb));
        json.end_object();
    }
    end_document(json, out);
}

void format_group_report_json(std::string& out, const std::vector<SwapGroup>& groups, long total_kb,
                              std::size_t processes, int top_n, GroupKey key, bool trend) {
    JsonWriter json;
    begin_document(json, group_key_word(key), total_kb, processes, trend);
    for (std::size_t i = 0; i < shown(top_n, groups.size()); ++i) {
        const SwapGroup& g = groups[i];
        json.begin_object();
        json.member("key", g.key);
        json.member("held_kb", g.held_kb);
        json.member("processes", static_cast<long long>(g.processes));
        if (key == GroupKey::cgroup) json.member_or_null("charged_kb", g.charged_kb);
        if (trend) trend_members(json, g.prev_kb, g.mark);
        json.end_object();
    }
    end_document(json, out);
}
