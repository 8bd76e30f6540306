// Asking the kernel's delay accounting for a thread group's numbers over generic netlink:
// root or CAP_NET_ADMIN may ask, and the numbers grow only while kernel.task_delayacct is 1.
#pragma once

#include <cstdint>
#include <string>

#include "swap/read/taskstats_reply.h"

// One socket to the taskstats family, kept for the many questions of one report.
struct TaskstatsSocket {
    int fd = -1;
    std::uint16_t family = 0;
    std::uint32_t sequence = 0;

    // Opens the socket and finds the family. False with why set ("the kernel has no
    // taskstats family", or the system's text).
    bool open(std::string& why);
    void close();
    ~TaskstatsSocket() { close(); }
    TaskstatsSocket() = default;
    TaskstatsSocket(const TaskstatsSocket&) = delete;
    TaskstatsSocket& operator=(const TaskstatsSocket&) = delete;
};

// The numbers of thread group tgid. An error is the kernel's (EPERM when this process may not
// ask, ESRCH for a group that has gone), or the system's when the socket failed; malformed
// when the answer was not one.
TaskstatsReply ask_taskstats(TaskstatsSocket& socket, std::uint32_t tgid, TaskDelays& delays,
                             int& error);
