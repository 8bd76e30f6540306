// A SysV shared memory segment as /proc/sysvipc/shm lists it, with the swap its pages hold.
#pragma once

#include <climits>
#include <cstddef>
#include <string>
#include <vector>

struct SysvSegment {
    long key = 0;       // the key it was made with, as the kernel prints it (0 is IPC_PRIVATE)
    long shmid = 0;     // the id shmctl and ipcrm take
    long uid = 0;       // its owner
    std::string owner;  // the owner's name in the password database, else the uid's digits
    long creator_pid = 0;
    long attached = 0;  // processes that have it attached now
    long resident_kb = 0;
    long swap_kb = 0;
};

struct SysvShm {
    bool available = false;  // the table could be read and has a swap column
    int read_error = 0;      // errno where the table could not be read
    std::vector<SysvSegment> segments;
};

// The kB the segments hold in swap together (held at LONG_MAX), and how many of them hold any.
inline long sysv_swap_kb(const std::vector<SysvSegment>& segments, std::size_t& holding) {
    long kb = 0;
    holding = 0;
    for (const SysvSegment& s : segments) {
        if (s.swap_kb <= 0) continue;
        kb = __builtin_add_overflow(kb, s.swap_kb, &kb) ? LONG_MAX : kb;
        ++holding;
    }
    return kb;
}
