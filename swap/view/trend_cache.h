// The trend cache: the previous run's "pid kB" lines (with the process's start time after them
// where it was known), so a run can mark how each shown process's swap use changed since then.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "swap/read/swap_entry.h"

// "$HOME/.cache/quarry/pagelore.cache" when HOME is set and not empty, else "/tmp/pagelore.cache".
// Never shortened, however long HOME is.
std::string trend_cache_path();

// The cache of another view beside the one at path (a trend cache's path): "." + view before
// its ".cache", as in "pagelore.cgroup.cache".
std::string cache_path_beside(const std::string& path, std::string_view view);

// The cache of proportional numbers beside the cache at path, ".pss" before its ".cache"
// ("pagelore.pss.cache", "pagelore.cgroup.pss.cache"): they are compared only with each
// other, never with VmSwap.
std::string proportional_cache_path(const std::string& path);

// Why the cache at path may not be used ("it is a symbolic link", "it is not a regular file",
// "it belongs to uid N"); empty when it may, or when there is no cache yet. Lookups treat a
// refused cache as missing and saves leave it alone.
std::string trend_cache_refusal(const std::string& path);

// The system's text when the cache at path is there, may be used, and still cannot be opened
// for reading (our own file with its read permission taken away); empty otherwise. Lookups
// then find nothing and the next save replaces it.
std::string trend_cache_read_error(const std::string& path);

// The kB the cache at path records for pid (first matching line wins), or -1 when the pid is
// not there or the cache cannot be read or may not be used. With start_time known (not -1), a
// line that records another start time is another process's and gives -1; a line without
// one is taken as it is.
long lookup_previous_kb(const std::string& path, int pid, long long start_time = -1);

// Sets prev_kb of each of the first count entries whose prev_kb is still -2, reading the
// cache once; the result per entry is what lookup_previous_kb would give with its start_time.
void lookup_previous_kbs(const std::string& path, std::vector<SwapEntry>& entries,
                         std::size_t count);

// trend_mark_text for an entry whose prev_kb is known.
std::string trend_mark_for(const SwapEntry& entry);

// Looks prev_kb up first when it is still -2, then gives trend_mark_for.
std::string trend_mark(SwapEntry& entry, const std::string& path);

// Replaces the cache with one "%d %ld" line per entry, in the given order, followed by " %lld"
// and the start time where that is known, creating its directories. False with error set (a
// lowercase fragment) when the cache is refused or cannot be written; the cache then stays as it
// was.
bool save_trend_cache(const std::string& path, const std::vector<SwapEntry>& entries,
                      std::string& error);

// What every cache file of ours shares (the trend cache and the group caches beside it):
// a read-only descriptor for the cache at path, or -1 when it is missing, unreadable or may
// not be used (see trend_cache_refusal); and a save that refuses such a cache, creates the
// directories and replaces the file whole with content.
int open_cache_file(const std::string& path);
bool save_cache_file(const std::string& path, const std::string& content, std::string& error);
