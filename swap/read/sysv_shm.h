// /proc/sysvipc/shm: the SysV shared memory segments and the swap each one's pages hold, which
// no process's VmSwap or SwapPss counts once it is detached.
#pragma once

#include <string_view>
#include <vector>

#include "swap/model/sysv_segment.h"
#include "swap/read/host_roots.h"

// The segments of a /proc/sysvipc/shm text: a header naming the columns (key, shmid, cpid,
// nattch, uid, rss, swap among them, in any order), then a line of blank-separated decimal
// fields for each segment; rss and swap are bytes, taken as whole kB and held at the largest
// long. owner is left empty. A line that lacks a field or holds one that is no number (only
// key may be negative) is left out. False when the header names no swap column (older
// kernels) or lacks another of those.
bool parse_sysv_shm(std::string_view text, std::vector<SysvSegment>& segments);

// The table under roots.proc with each segment's owner named, the largest swap first (ties by
// shmid). Unavailable when the file cannot be read or parse_sysv_shm refuses it.
SysvShm read_sysv_shm(const HostRoots& roots);
