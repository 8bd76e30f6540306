#include "swap/read/taskstats_reply.h"

#include <linux/genetlink.h>
#include <linux/netlink.h>
#include <linux/taskstats.h>

#include <cstddef>
#include <cstring>

namespace {

// A record of type T at offset, when bytes holds all of it.
template <typename T>
bool copy_at(std::string_view bytes, std::size_t offset, T& out) {
    if (offset > bytes.size() || bytes.size() - offset < sizeof(T)) return false;
    std::memcpy(&out, bytes.data() + offset, sizeof(T));
    return true;
}

// The message's payload after its netlink and generic netlink headers, when the message is
// whole, of type and (for generic netlink) of command.
bool genl_payload(std::string_view message, std::uint16_t type, std::uint8_t command,
                  std::string_view& payload) {
    nlmsghdr header;
    genlmsghdr genl;
    if (!copy_at(message, 0, header) || header.nlmsg_len < NLMSG_HDRLEN ||
        header.nlmsg_len > message.size() || header.nlmsg_type != type)
        return false;
    message = message.substr(0, header.nlmsg_len);
    if (!copy_at(message, NLMSG_HDRLEN, genl) || genl.cmd != command) return false;
    payload = message.substr(NLMSG_HDRLEN + GENL_HDRLEN);
    return true;
}

// Calls on(type, value) for each attribute of attrs, in order, until it returns false. False
// when an attribute overruns the bytes or says it is shorter than its own header.
template <typename On>
bool for_each_attribute(std::string_view attrs, On&& on) {
    while (attrs.size() >= NLA_HDRLEN) {
        nlattr a;
        copy_at(attrs, 0, a);
        if (a.nla_len < NLA_HDRLEN || a.nla_len > attrs.size()) return false;
        if (!on(a.nla_type & NLA_TYPE_MASK, attrs.substr(NLA_HDRLEN, a.nla_len - NLA_HDRLEN)))
            return true;
        const std::size_t step = NLA_ALIGN(a.nla_len);
        attrs.remove_prefix(step < attrs.size() ? step : attrs.size());
    }
    return true;
}

// The record grows at its end from version to version: a field is there when the bytes reach
// past it.
bool read_stats(std::string_view stats, TaskDelays& delays) {
    std::uint16_t version = 0;
    if (!copy_at(stats, offsetof(taskstats, version), version) ||
        !copy_at(stats, offsetof(taskstats, blkio_count), delays.blkio_count) ||
        !copy_at(stats, offsetof(taskstats, swapin_count), delays.swapin_count) ||
        !copy_at(stats, offsetof(taskstats, swapin_delay_total), delays.swapin_delay_ns))
        return false;
    delays.version = version;
    delays.thrashing =
        copy_at(stats, offsetof(taskstats, thrashing_count), delays.thrashing_count) &&
        copy_at(stats, offsetof(taskstats, thrashing_delay_total), delays.thrashing_delay_ns);
    return true;
}

}  // namespace

TaskstatsReply parse_taskstats_reply(std::string_view message, std::uint16_t family,
                                     TaskDelays& delays, int& error) {
    nlmsghdr header;
    int answer = 0;
    if (copy_at(message, 0, header) && header.nlmsg_type == NLMSG_ERROR) {
        // An error of 0 is an acknowledgement, which carries no numbers; the kernel's error
        // numbers are below 4096.
        if (header.nlmsg_len > message.size() || !copy_at(message, NLMSG_HDRLEN, answer) ||
            answer >= 0 || answer < -4095)
            return TaskstatsReply::malformed;
        error = -answer;
        return TaskstatsReply::error;
    }
    std::string_view payload;
    if (!genl_payload(message, family, TASKSTATS_CMD_NEW, payload))
        return TaskstatsReply::malformed;
    bool found = false;
    const bool whole = for_each_attribute(payload, [&](int type, std::string_view value) {
        if (type != TASKSTATS_TYPE_AGGR_TGID) return true;
        bool has_tgid = false, has_stats = false;
        const bool inner_whole = for_each_attribute(value, [&](int inner, std::string_view v) {
            if (inner == TASKSTATS_TYPE_TGID) has_tgid = copy_at(v, 0, delays.tgid);
            if (inner == TASKSTATS_TYPE_STATS) has_stats = read_stats(v, delays);
            return true;
        });
        found = inner_whole && has_tgid && has_stats;
        return false;
    });
    return whole && found ? TaskstatsReply::stats : TaskstatsReply::malformed;
}

bool parse_family_id_reply(std::string_view message, std::uint16_t& family) {
    std::string_view payload;
    if (!genl_payload(message, GENL_ID_CTRL, CTRL_CMD_NEWFAMILY, payload)) return false;
    bool found = false;
    const bool whole = for_each_attribute(payload, [&](int type, std::string_view value) {
        if (type != CTRL_ATTR_FAMILY_ID) return true;
        found = copy_at(value, 0, family);
        return false;
    });
    return whole && found;
}
