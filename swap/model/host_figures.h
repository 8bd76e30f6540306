// The host's own swap figures as its files give them: meminfo's swap lines, /proc/swaps,
// memory pressure and a zram device's sizes.
#pragma once

#include <string>

// A "Key: N kB" figure of meminfo; present only when a line gave it.
struct MeminfoFigure {
    bool present = false;
    long kb = 0;
};

struct MeminfoSwap {
    MeminfoFigure swap_total, swap_free, swap_cached, zswap, zswapped;
};

// One entry of /proc/swaps. path is as the kernel writes it (blanks, tabs, newlines and
// backslashes octal-escaped).
struct SwapDevice {
    std::string path;
    std::string type;
    long size_kb = 0;
    long used_kb = 0;
    int priority = 0;
};

// A "some" or "full" line of a pressure file: the share of time stalled over 10 s and 300 s,
// in hundredths of a percent (the kernel writes them with two decimals), and the whole stall
// since the file's start in microseconds, where the line gave it.
struct PressureLine {
    bool present = false;
    long avg10_hundredths = 0;
    long avg300_hundredths = 0;
    bool total_present = false;
    unsigned long long total_us = 0;
};

struct MemoryPressure {
    PressureLine some, full;
};

// A zram device's data before and after compression, in kB.
struct ZramStat {
    long original_kb = 0;
    long compressed_kb = 0;
};

// The host's page swap counters of /proc/vmstat: pages swapped in and out since boot.
struct VmstatSwaps {
    bool present = false;  // both lines were there
    unsigned long long pswpin = 0;
    unsigned long long pswpout = 0;
};
