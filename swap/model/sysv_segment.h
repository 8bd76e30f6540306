// A SysV shared memory segment as /proc/sysvipc/shm lists it, with the swap its pages hold.
#pragma once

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
    std::vector<SysvSegment> segments;
};
