// The process table is listed once; each <pid>/status is opened relative to it, read through
// one fixed buffer and closed before the next. On a busy host contiguous slices of the listing
// are read by workers that share nothing but their read-only slice; their results are joined
// in listing order, so the outcome does not depend on how the work was split.
#include "swap/process_scan.h"

#include <sched.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "swap/status_parse.h"
#include "sys/decimal.h"
#include "sys/directory.h"
#include "sys/fd_io.h"

namespace {

long add_saturating(long a, long b) {
    long sum;
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    return b > 0 ? LONG_MAX : LONG_MIN;
}

// The numeric entries of the table: names packed one after another, each ending in NUL.
struct Listing {
    std::vector<char> names;
    std::vector<std::size_t> starts;
};

// Reads one status file into entry. False when it cannot be opened (the process has gone).
// A read error ends the text like end of file; a piece cut by the end of the buffer is
// kept for the next read.
bool read_status(int table_fd, const char* pid_name, SwapEntry& entry, char* buffer,
                 std::size_t capacity) {
    static constexpr char leaf[] = "/status";
    char path[512];
    std::size_t length = std::strlen(pid_name);
    if (length + sizeof leaf > sizeof path) return false;
    std::memcpy(path, pid_name, length);
    std::memcpy(path + length, leaf, sizeof leaf);
    int fd = open_read_at(table_fd, path);
    if (fd < 0) return false;
    std::size_t have = 0;
    for (;;) {
        ssize_t got = read_some(fd, buffer + have, capacity - have);
        bool at_end = got <= 0;
        if (!at_end) have += static_cast<std::size_t>(got);
        std::size_t used = apply_status_pieces(buffer, have, at_end, entry);
        if (at_end) break;
        std::memmove(buffer, buffer + used, have - used);
        have -= used;
    }
    close_fd(fd);
    return true;
}

// One slice of the listing and what reading it gave. swaps holds the non-zero VmSwap values
// of the readable processes in order, so that the saturating total is summed exactly as one
// pass would sum it.
struct Slice {
    int table_fd = -1;
    const Listing* listing = nullptr;
    std::size_t begin = 0, end = 0;
    std::vector<SwapEntry> entries;
    std::vector<long> swaps;
    pthread_t thread{};
    bool started = false;
};

void read_slice(Slice& slice) {
    char buffer[16384];  // a status file is about 1.5 kB; longer ones stream through
    for (std::size_t i = slice.begin; i < slice.end; ++i) {
        const char* name = slice.listing->names.data() + slice.listing->starts[i];
        SwapEntry entry;
        entry.pid = atoi_saturating(name);
        if (!read_status(slice.table_fd, name, entry, buffer, sizeof buffer)) continue;
        if (entry.swap_kb != 0) slice.swaps.push_back(entry.swap_kb);
        if (entry.swap_kb >= 1) slice.entries.push_back(entry);
    }
}

void* run_slice(void* arg) {
    read_slice(*static_cast<Slice*>(arg));
    return nullptr;
}

int start_thread(pthread_t* thread, void* (*run)(void*), void* arg) {
    return pthread_create(thread, nullptr, run, arg);
}

}  // namespace

int usable_cpu_count() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    int n = CPU_COUNT(&set);
    return n > 0 ? n : 1;
}

int scan_worker_count(std::size_t processes, int usable_cpus) {
    if (processes < scan_threaded_from || usable_cpus < 2) return 1;
    std::size_t by_size = processes / scan_processes_per_worker;
    int n = by_size < static_cast<std::size_t>(scan_max_workers) ? static_cast<int>(by_size)
                                                                 : scan_max_workers;
    return n < usable_cpus ? n : usable_cpus;
}

bool scan_processes(std::vector<SwapEntry>& entries, long& total_kb, const std::string& root) {
    return scan_processes(entries, total_kb, root, ScanPlan{});
}

bool scan_processes(std::vector<SwapEntry>& entries, long& total_kb, const std::string& root,
                    const ScanPlan& plan) {
    DirListing table;
    if (!open_listing(root.c_str(), table)) return false;
    Listing listing;
    listing.names.reserve(16384);
    while (const char* name = next_entry_name(table)) {
        if (name[0] < '0' || name[0] > '9') continue;
        listing.starts.push_back(listing.names.size());
        listing.names.insert(listing.names.end(), name, name + std::strlen(name) + 1);
    }
    const std::size_t count = listing.starts.size();
    int workers = plan.workers > 0 ? plan.workers : scan_worker_count(count, usable_cpu_count());
    if (static_cast<std::size_t>(workers) > count)
        workers = count > 0 ? static_cast<int>(count) : 1;

    std::vector<Slice> slices(static_cast<std::size_t>(workers));
    for (int k = 0; k < workers; ++k) {
        Slice& s = slices[static_cast<std::size_t>(k)];
        s.table_fd = table.fd;
        s.listing = &listing;
        s.begin = count * static_cast<std::size_t>(k) / static_cast<std::size_t>(workers);
        s.end = count * static_cast<std::size_t>(k + 1) / static_cast<std::size_t>(workers);
    }
    // Slice 0 is the caller's own; the others get a worker each when one can be started.
    ScanWorkerStart start = plan.start ? plan.start : start_thread;
    for (std::size_t k = 1; k < slices.size(); ++k)
        slices[k].started = start(&slices[k].thread, run_slice, &slices[k]) == 0;
    for (Slice& s : slices)
        if (!s.started) read_slice(s);
    for (Slice& s : slices)
        if (s.started) pthread_join(s.thread, nullptr);

    std::size_t found = 0;
    for (const Slice& s : slices) found += s.entries.size();
    entries.reserve(entries.size() + found);
    for (const Slice& s : slices) {
        for (long kb : s.swaps) total_kb = add_saturating(total_kb, kb);
        entries.insert(entries.end(), s.entries.begin(), s.entries.end());
    }
    close_listing(table);
    return true;
}
