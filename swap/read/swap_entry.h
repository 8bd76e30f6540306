// One process that holds swap, as the scan finds it and the report and trend cache use it.
#pragma once

#include <string>

// How much of a holder's "Name:" line the scan kept.
enum class NameKept {
    none,   // the status gave no Name: line
    whole,  // whole_name holds all of it
    cut,    // the line went on past the piece the scan reads: read it again where it is needed
};

struct SwapEntry {
    int pid = 0;
    char name[256] = "";  // first word of the Name: value, at most 255 bytes
    long swap_kb = 0;     // VmSwap: in kB, 0 without such a line
    long prev_kb = -2;    // from the trend cache: -2 not looked up, -1 not there, else old kB
    // When it started (field 22 of /proc/<pid>/stat, clock ticks after boot); -1 not read.
    long long start_time = -1;
    long pss_kb = -1;  // SwapPss: of its smaps_rollup in kB; -1 not read (or unreadable)
    // Kept by the scan for a holder, so that no view reads its status file again: all of
    // "Name:" after its tab, with the kernel's escapes, and the first number of "Uid:" (-1 none).
    std::string whole_name;
    NameKept name_kept = NameKept::none;
    long uid = -1;
};
