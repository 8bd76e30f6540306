// The summary: the host's own swap figures beside what its processes hold, one record field
// for each line of the screen. Every field that comes from a file of its own says whether it
// could be read, so each formatter (text, JSON) shows its "not available" form itself.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "swap/model/host_figures.h"

struct SummarySwapSpace {  // meminfo SwapTotal, and SwapTotal - SwapFree
    bool available = false;
    long total_kb = 0;
    long used_kb = 0;
};

struct SummaryHeld {     // the scan: always there once /proc could be read
    long vmswap_kb = 0;  // the report's total, the sum of VmSwap
    std::size_t processes = 0;
    long proportional_kb = 0;  // SwapPss summed, VmSwap where it could not be read
    std::size_t unread = 0;    // processes whose proportional number could not be read
};

struct SummaryKb {
    bool available = false;
    long kb = 0;
};

enum class ZswapState { unavailable, off, on };

// On or off as the zswap module's enabled parameter says; without it, on when meminfo has the
// Zswap and Zswapped lines. Unavailable only when neither could be read.
struct SummaryZswap {
    ZswapState state = ZswapState::unavailable;
    bool sizes = false;  // meminfo gave Zswapped (pages stored) and Zswap (their compressed size)
    long stored_kb = 0;  // off, still what was stored before it was turned off
    long compressed_kb = 0;
};

struct ZramDevice {
    std::string name;        // "zram0"
    bool available = false;  // its mm_stat could be read
    ZramStat stat;
};

struct SummaryZram {  // no device at all is available with none listed; set-up devices only
    bool available = false;
    std::vector<ZramDevice> devices;  // in the order of their numbers
};

struct SummaryPressure {
    bool available = false;
    MemoryPressure pressure;
};

struct SummaryDevices {  // /proc/swaps
    bool available = false;
    std::vector<SwapDevice> devices;
};

// The parts of what no process holds. SysV segments come first, with the kernel's own figure;
// a segment's pages are charged to the cgroup that first touched them, and the kernel does not
// tell which, so the charge of cgroups without a holder counts only as far as the remainder
// goes past the segments; other is what is left. Together never more than the remainder.
struct SummarySysv {  // /proc/sysvipc/shm
    bool available = false;
    long kb = 0;               // their swap, at most the remainder
    std::size_t segments = 0;  // those holding swap
};

// How many of them the summary names.
inline constexpr std::size_t summary_charged_named = 3;

struct ChargedCgroup {
    std::string path;
    long kb = 0;  // its own charge, whole
};

struct SummaryCharged {
    bool available = false;  // the memory hierarchy could be walked
    long kb = 0;             // their charge as far as it goes past the segments
    std::size_t cgroups = 0;
    std::vector<ChargedCgroup> largest;  // up to summary_charged_named, largest first
};

struct SwapSummary {
    SummarySwapSpace swap_space;
    SummaryHeld held;
    SummaryKb swap_cache;
    SummaryKb not_held;  // swap used minus the proportional sum, never below 0
    SummarySysv sysv;
    SummaryCharged charged;  // cgroups charged with swap without a holder
    SummaryKb other;         // tmpfs, memfd, pages in flight: the remainder less the two above
    SummaryZswap zswap;
    SummaryZram zram;
    SummaryPressure pressure;
    SummaryDevices devices;
};

// Whether zswap is off with pages it stored before it was turned off still in its pool (they
// stay until they are read back or their swap is freed): both formatters show their sizes then.
inline bool zswap_still_stored(const SummaryZswap& zswap) {
    return zswap.state == ZswapState::off && zswap.sizes &&
           (zswap.stored_kb > 0 || zswap.compressed_kb > 0);
}
