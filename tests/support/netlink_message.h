// Building generic netlink messages as the kernel sends them, for the parsers' tests and fuzz
// harness: a header, then attributes, each padded to four bytes. Header-only, so the fuzz
// harnesses can use it without the test libraries.
#pragma once

#include <linux/genetlink.h>
#include <linux/netlink.h>
#include <linux/taskstats.h>

#include <cstdint>
#include <cstring>
#include <string>

// One attribute: its header and value, padded.
inline std::string netlink_attribute(std::uint16_t type, const std::string& value) {
    nlattr a{};
    a.nla_len = static_cast<std::uint16_t>(NLA_HDRLEN + value.size());
    a.nla_type = type;
    std::string out(reinterpret_cast<const char*>(&a), sizeof a);
    out += value;
    out.resize(NLA_ALIGN(out.size()), '\0');
    return out;
}

template <typename T>
std::string netlink_bytes(const T& value) {
    return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

// A whole message of type with the generic netlink command and the given attributes.
inline std::string genl_message(std::uint16_t type, std::uint8_t command,
                                const std::string& attributes) {
    nlmsghdr header{};
    header.nlmsg_len = static_cast<std::uint32_t>(NLMSG_HDRLEN + GENL_HDRLEN + attributes.size());
    header.nlmsg_type = type;
    genlmsghdr genl{};
    genl.cmd = command;
    genl.version = 1;
    std::string out = netlink_bytes(header);
    out.resize(NLMSG_HDRLEN, '\0');
    out += netlink_bytes(genl);
    out.resize(NLMSG_HDRLEN + GENL_HDRLEN, '\0');
    return out + attributes;
}

// The taskstats record of version with the swap-in and thrashing figures, cut to size bytes
// (an older kernel's shorter record).
inline std::string taskstats_record(std::uint16_t version, std::uint64_t swapins,
                                    std::uint64_t swapin_ns, std::uint64_t thrashings,
                                    std::uint64_t thrashing_ns, std::size_t size) {
    taskstats stats{};
    stats.version = version;
    stats.swapin_count = swapins;
    stats.swapin_delay_total = swapin_ns;
    stats.thrashing_count = thrashings;
    stats.thrashing_delay_total = thrashing_ns;
    return netlink_bytes(stats).substr(0, size);
}

// The reply to a TASKSTATS_CMD_GET for tgid, as family sends it, with the record given.
inline std::string taskstats_reply(std::uint16_t family, std::uint32_t tgid,
                                   const std::string& record) {
    const std::string inner = netlink_attribute(TASKSTATS_TYPE_TGID, netlink_bytes(tgid)) +
                              netlink_attribute(TASKSTATS_TYPE_STATS, record);
    return genl_message(family, TASKSTATS_CMD_NEW,
                        netlink_attribute(TASKSTATS_TYPE_AGGR_TGID | NLA_F_NESTED, inner));
}
