// The SysV shared memory segments holding swap, as text, JSON and metrics.
#pragma once

#include <string>
#include <vector>

#include "swap/model/sysv_segment.h"

// The segments holding swap, up to top_n of them, in shm's order (the largest first).
std::vector<const SysvSegment*> shown_segments(const SysvShm& shm, int top_n);

// A segment's key as ipcs shows it: the int's bits in hex ("0x0000162e").
std::string sysv_key_text(long key);

// "SysV shared memory: N kB in M segments", then, unless top_n is 0 or none holds swap, a line
// naming the columns and one row for each of the first top_n segments holding swap (shm's
// order): key as ipcs shows it, shmid, creator pid, attached, resident and swapped kB, owner.
void render_shm_text(std::string& out, const SysvShm& shm, int top_n);

// The same as one JSON document and a newline: total_kb, segments and the rows.
void render_shm_json(std::string& out, const SysvShm& shm, int top_n);
