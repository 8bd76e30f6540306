// The group caches: for each key of the grouped report, the last --trend run's "kB key"
// lines, beside the trend cache and kept under the same rules (see trend_cache.h). The
// per-process trend cache is never read or written by a grouped run.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "swap/read/group_keys.h"
#include "swap/view/group_report.h"

// The trend cache's path with ".KEY" before its ".cache":
// "$HOME/.cache/quarry/pagelore.cgroup.cache" or "/tmp/pagelore.user.cache".
std::string group_cache_path(GroupKey key);

// One "%ld KEY" line per group that holds processes (0 kB too, as a proportional group may)
// or is charged with swap without them (a cgroup's row of held 0, followed like any other):
// its held kB, one blank, then the key with '\' written as "\\", a newline as "\n" and a NUL
// byte (the vanished key) as "\0", so that any key fits on one line.
std::string group_cache_text(const std::vector<SwapGroup>& groups);

// The groups (key and held_kb) of a cache text, in order, at most 65,536 of them; lines that
// do not parse, hold a negative kB, or whose key holds any other backslash escape are skipped.
std::vector<SwapGroup> parse_group_cache(std::string_view text);

// The groups of the cache at path; none when it is missing, unreadable or may not be used.
std::vector<SwapGroup> read_group_cache(const std::string& path);

// Replaces the cache at path with the groups group_cache_text writes, in the given order. False
// with error set when it is refused or cannot be written; it then stays as it was.
bool save_group_cache(const std::string& path, const std::vector<SwapGroup>& groups,
                      std::string& error);
