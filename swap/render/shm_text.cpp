/*
 * Shows SysV shared memory as a text table or a JSON document, and provides the choice of segments
 * and the key format that the metrics share. Both renderers first total the swap of the whole
 * table with sysv_swap_kb, then list what shown_segments picks, so the heading may count more
 * segments than there are rows.
 */
#include "swap/render/shm_text.h"

#include "swap/render/json_report.h"
#include "swap/render/json_writer.h"
#include "swap/render/terminal_text.h"
#include "sys/line_format.h"

// Keeps the order of shm.segments without sorting, so "first" means first in the table. The
// pointers refer into shm, which must outlive them unchanged. The size is compared as a signed
// long, so a top_n of zero or less selects nothing.
std::vector<const SysvSegment*> shown_segments(const SysvShm& shm, int top_n) {
    std::vector<const SysvSegment*> shown;
    for (const SysvSegment& s : shm.segments)
        if (s.swap_kb > 0 && static_cast<long>(shown.size()) < top_n) shown.push_back(&s);
    return shown;
}

std::string sysv_key_text(long key) {
    // Goes through unsigned to keep the low 32 bits: a key of -1 prints as 0xffffffff.
    return format_line("0x%08x", static_cast<unsigned>(static_cast<unsigned long>(key)));
}

void render_shm_text(std::string& out, const SysvShm& shm, int top_n) {
    std::size_t holding = 0;
    const long kb = sysv_swap_kb(shm.segments, holding);
    append_format(out, "SysV shared memory: %ld kB in %zu segments\n", kb, holding);
    const std::vector<const SysvSegment*> shown = shown_segments(shm, top_n);
    // With no rows to show, the output ends after the totals line, without column headings.
    if (shown.empty()) return;
    out += "       key       shmid      cpid  attached  resident kB  swapped kB  owner\n";
    for (const SysvSegment* s : shown)
        append_format(out, "%s  %10ld  %8ld  %8ld  %11ld  %10ld  %s\n",
                      sysv_key_text(s->key).c_str(), s->shmid, s->creator_pid, s->attached,
                      s->resident_kb, s->swap_kb, mask_control_bytes(s->owner).c_str());
}

void render_shm_json(std::string& out, const SysvShm& shm, int top_n) {
    std::size_t holding = 0;
    const long kb = sysv_swap_kb(shm.segments, holding);
    JsonWriter json;
    json.begin_object();
    json.member("version", json_format_version);
    json.member("view", "shm");
    json.member("total_kb", kb);
    json.member("segments", static_cast<long long>(holding));
    json.key("rows");
    json.begin_array();
    for (const SysvSegment* s : shown_segments(shm, top_n)) {
        json.begin_object();
        // The key is a plain number here, not the hex text of the table: 0x00000010 appears as 16.
        json.member("key", s->key);
        json.member("shmid", s->shmid);
        json.member("owner", s->owner);
        json.member("uid", s->uid);
        json.member("creator_pid", s->creator_pid);
        json.member("attached", s->attached);
        json.member("resident_kb", s->resident_kb);
        json.member("swap_kb", s->swap_kb);
        json.end_object();
    }
    json.end_array();
    json.end_object();
    out += json.out;
    out += '\n';
}
