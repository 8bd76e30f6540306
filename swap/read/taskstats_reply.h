// Delay accounting's numbers for a thread group, as the kernel's taskstats family of generic
// netlink sends them (the numbers behind iotop's SWAPIN column). Parsers take one message as
// recv gives it; the socket is opened and asked at the edge.
#pragma once

#include <cstdint>
#include <string_view>

// What a reply for one thread group (TASKSTATS_CMD_ATTR_TGID) tells. The thrashing fields are
// there only where the kernel's taskstats record holds them (version 9 on): thrashing says so.
struct TaskDelays {
    std::uint32_t tgid = 0;
    int version = 0;                // of the kernel's taskstats record
    std::uint64_t blkio_count = 0;  // waits for block I/O
    std::uint64_t swapin_count = 0;
    std::uint64_t swapin_delay_ns = 0;
    bool thrashing = false;
    std::uint64_t thrashing_count = 0;
    std::uint64_t thrashing_delay_ns = 0;
};

enum class TaskstatsReply {
    stats,      // delays is filled
    error,      // the kernel answered with an error: error is its number (EPERM, ESRCH, ...)
    malformed,  // not such a reply: cut short, of another family or command, or overrunning
};

// One reply of the taskstats family whose generic netlink id is family.
TaskstatsReply parse_taskstats_reply(std::string_view message, std::uint16_t family,
                                     TaskDelays& delays, int& error);

// The family id in the controller's reply to a CTRL_CMD_GETFAMILY request. False for any other
// message, an error among them.
bool parse_family_id_reply(std::string_view message, std::uint16_t& family);
