// Taking one sample of the host for the history: the scan, the host's swap figures and the
// largest holders with their names, users and cgroups.
#pragma once

#include <ctime>

#include "history/history_sample.h"
#include "swap/read/host_roots.h"

// The largest -n a record keeps.
inline constexpr int history_max_top_n = 1000;

// Fills sample at taken from the trees at roots: the top_n largest holders, the top_n largest
// groups of each key, and the host's swap space (meminfo), page swap counters (vmstat),
// memory pressure (pressure/memory) and boot id, each left unknown where its file cannot be
// read. False with errno set only when roots.proc cannot be opened.
bool build_history_sample(const HostRoots& roots, int top_n, std::time_t taken,
                          HistorySample& sample);
