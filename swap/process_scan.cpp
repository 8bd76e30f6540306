// The process table is listed once; each <pid>/status is opened relative to it, read through
// one fixed buffer and closed before the next. On a busy host the listing is cut into
// contiguous slices as it is read, which a few workers and the caller take one at a time;
// each slice's result is its reader's own, and the results are joined in listing order, so
// the outcome does not depend on how the work was split or who read what.
#include "swap/process_scan.h"

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <new>

#include "swap/status_parse.h"
#include "sys/decimal.h"
#include "sys/directory.h"
#include "sys/fd_io.h"

namespace {

// Reads one status file into entry. False when it cannot be opened (the process has gone).
// A read error ends the text like end of file, and so does a read that does not fill the
// room it was given; a piece cut by the end of the buffer is kept for the next read.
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
        const std::size_t room = capacity - have;
        ssize_t got = read_some(fd, buffer + have, room);
        // The kernel writes a status file out whole in one read when there is room for it: as
        // procps does, a read that leaves room to spare has reached the end of the file.
        bool at_end = got <= 0 || static_cast<std::size_t>(got) < room;
        if (got > 0) have += static_cast<std::size_t>(got);
        std::size_t used = apply_status_pieces(buffer, have, at_end, entry);
        if (at_end) break;
        std::memmove(buffer, buffer + used, have - used);
        have -= used;
    }
    close_fd(fd);
    return true;
}

// A run of consecutive entries of the listing and what reading them gave. names holds the
// entries' names one after another, each ending in NUL. swaps holds the non-zero VmSwap values
// of the readable processes in order, so that the saturating total is summed exactly as one
// pass would sum it.
struct Slice {
    std::vector<char> names;
    std::size_t count = 0;
    std::vector<SwapEntry> entries;
    std::vector<long> swaps;
};

// The slices listed so far, handed out in listing order to whoever asks first: workers start
// reading while the caller is still listing, and one slowed down by a busy CPU leaves more of
// the table to the others.
struct SliceQueue {
    int table_fd = -1;
    std::mutex mutex;
    std::condition_variable more;
    std::vector<std::unique_ptr<Slice>> slices;
    std::size_t next = 0;
    bool listed = false;  // no more slices will come
};

struct Worker {
    SliceQueue* queue = nullptr;
    pthread_t thread{};
    bool started = false;
    int cpu = -1;         // where it is created; -1: wherever the scheduler likes
    cpu_set_t allowed{};  // what it may run on once it has started
    bool out_of_memory = false;
};

void read_slice(int table_fd, Slice& slice) {
    char buffer[16384];  // a status file is about 1.5 kB; longer ones stream through
    const char* name = slice.names.data();
    for (std::size_t i = 0; i < slice.count; ++i, name += std::strlen(name) + 1) {
        SwapEntry entry;
        entry.pid = atoi_saturating(name);
        if (!read_status(table_fd, name, entry, buffer, sizeof buffer)) continue;
        if (entry.swap_kb != 0) slice.swaps.push_back(entry.swap_kb);
        if (entry.swap_kb >= 1) slice.entries.push_back(entry);
    }
}

void add_slice(SliceQueue& queue, std::unique_ptr<Slice> slice) {
    {
        std::lock_guard<std::mutex> lock(queue.mutex);
        queue.slices.push_back(std::move(slice));
    }
    queue.more.notify_one();
}

void end_listing(SliceQueue& queue) {
    {
        std::lock_guard<std::mutex> lock(queue.mutex);
        queue.listed = true;
    }
    queue.more.notify_all();
}

// The next slice nobody has taken, waiting for the listing when it has none yet; null once
// every slice has been taken.
Slice* take_slice(SliceQueue& queue) {
    std::unique_lock<std::mutex> lock(queue.mutex);
    queue.more.wait(lock, [&] { return queue.next < queue.slices.size() || queue.listed; });
    return queue.next < queue.slices.size() ? queue.slices[queue.next++].get() : nullptr;
}

void read_slices(SliceQueue& queue) {
    while (Slice* slice = take_slice(queue)) read_slice(queue.table_fd, *slice);
}

// A worker starts on a CPU of its own and is free to move from there.
void* run_worker(void* arg) {
    Worker& worker = *static_cast<Worker*>(arg);
    if (worker.cpu >= 0)
        pthread_setaffinity_np(pthread_self(), sizeof worker.allowed, &worker.allowed);
    try {
        read_slices(*worker.queue);
    } catch (const std::bad_alloc&) {
        worker.out_of_memory = true;
    }
    return nullptr;
}

bool usable_cpus(cpu_set_t& set) {
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0;
}

// The usable CPUs in the order workers take them: round from the one after the caller's own,
// so that the first workers land on CPUs that the caller's reading does not occupy.
std::vector<int> worker_cpus(const cpu_set_t& allowed) {
    std::vector<int> order;
    const int own = sched_getcpu();  // -1 when the kernel cannot say
    for (int step = 1; step <= CPU_SETSIZE; ++step) {
        int cpu = (own + step) % CPU_SETSIZE;
        if (CPU_ISSET(cpu, &allowed)) order.push_back(cpu);
    }
    return order;
}

// Left where it is created, a new thread waits behind its creator on the creator's CPU until
// the scheduler moves it: a worker is created on a CPU chosen for it, and only then let loose.
int start_worker(ScanWorkerStart start, Worker& worker) {
    if (worker.cpu < 0) return start(&worker.thread, nullptr, run_worker, &worker);
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(worker.cpu, &one);
    pthread_attr_setaffinity_np(&attr, sizeof one, &one);
    int rc = start(&worker.thread, &attr, run_worker, &worker);
    pthread_attr_destroy(&attr);
    // Placing the thread was refused (EPERM where a seccomp filter denies sched_setaffinity,
    // as the metrics unit's does; EINVAL when that CPU has left our set): a worker anywhere
    // still beats its share falling to the others.
    if (rc == EPERM || rc == EINVAL) {
        worker.cpu = -1;
        rc = start(&worker.thread, nullptr, run_worker, &worker);
    }
    return rc;
}

}  // namespace

int usable_cpu_count() {
    cpu_set_t set;
    return usable_cpus(set) ? CPU_COUNT(&set) : 1;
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

namespace {

// The readers of one scan: the caller, and the workers the table's size is worth.
struct ScanCrew {
    cpu_set_t allowed;
    int cpu_count = 1;
    std::vector<int> cpus;  // empty: the workers are not placed
    ScanWorkerStart start = pthread_create;
    std::deque<Worker> helpers;
};

void plan_crew(ScanCrew& crew, const ScanPlan& plan) {
    const bool placeable = usable_cpus(crew.allowed);
    crew.cpu_count = placeable ? CPU_COUNT(&crew.allowed) : 1;
    if (placeable) crew.cpus = worker_cpus(crew.allowed);
    if (plan.start) crew.start = plan.start;
}

// As the listing grows, so does the number of readers it is worth: start the ones missing.
// A worker that cannot be started leaves its share to the others.
void start_helpers(ScanCrew& crew, SliceQueue& queue, const ScanPlan& plan, std::size_t listed) {
    std::size_t wanted = plan.workers > 0
                             ? std::min<std::size_t>(static_cast<std::size_t>(plan.workers), listed)
                             : static_cast<std::size_t>(scan_worker_count(listed, crew.cpu_count));
    while (crew.helpers.size() + 1 < wanted) {
        Worker& w = crew.helpers.emplace_back();
        w.queue = &queue;
        if (!crew.cpus.empty()) {
            w.cpu = crew.cpus[(crew.helpers.size() - 1) % crew.cpus.size()];
            w.allowed = crew.allowed;
        }
        w.started = start_worker(crew.start, w) == 0;
    }
}

// Hands the table's pid entries to the queue a slice at a time, starting workers as it goes.
void list_into_slices(DirListing& table, SliceQueue& queue, ScanCrew& crew, const ScanPlan& plan) {
    std::size_t listed = 0;
    auto slice = std::make_unique<Slice>();
    for (;;) {
        const char* name = next_entry_name(table);
        if (slice->count == scan_slice_processes || (!name && slice->count > 0)) {
            add_slice(queue, std::move(slice));
            start_helpers(crew, queue, plan, listed);
            slice = std::make_unique<Slice>();
        }
        if (!name) break;
        if (name[0] < '0' || name[0] > '9') continue;
        slice->names.insert(slice->names.end(), name, name + std::strlen(name) + 1);
        ++slice->count;
        ++listed;
    }
    end_listing(queue);
}

// The slices' entries in listing order, whichever reader read them.
void collect_entries(const SliceQueue& queue, std::vector<SwapEntry>& entries, long& total_kb) {
    std::size_t found = 0;
    for (const auto& s : queue.slices) found += s->entries.size();
    entries.reserve(entries.size() + found);
    for (const auto& s : queue.slices) {
        for (long kb : s->swaps) total_kb = add_saturating(total_kb, kb);
        entries.insert(entries.end(), s->entries.begin(), s->entries.end());
    }
}

}  // namespace

bool scan_processes(std::vector<SwapEntry>& entries, long& total_kb, const std::string& root,
                    const ScanPlan& plan) {
    DirListing table;
    if (!open_listing(root.c_str(), table)) return false;
    ScanCrew crew;
    plan_crew(crew, plan);
    SliceQueue queue;
    queue.table_fd = table.fd;
    // Memory that runs out is said once by the caller, after every worker has ended.
    bool out_of_memory = false;
    try {
        list_into_slices(table, queue, crew, plan);
        read_slices(queue);  // the caller is a reader too
    } catch (const std::bad_alloc&) {
        end_listing(queue);
        out_of_memory = true;
    }
    for (Worker& w : crew.helpers) {
        if (w.started) pthread_join(w.thread, nullptr);
        out_of_memory = out_of_memory || w.out_of_memory;
    }
    if (out_of_memory) {
        close_listing(table);
        throw std::bad_alloc();
    }
    collect_entries(queue, entries, total_kb);
    close_listing(table);
    return true;
}
