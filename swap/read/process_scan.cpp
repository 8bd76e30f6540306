// The process table is listed once; each <pid>/status is opened relative to it, read through
// one fixed buffer and closed before the next. On a busy host the listing is cut into
// contiguous slices as it is read, which a few workers and the caller take one at a time;
// each slice's result is its reader's own, and the results are joined in listing order, so
// the outcome does not depend on how the work was split or who read what.
#include "swap/read/process_scan.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <new>

#include "swap/read/status_parse.h"
#include "sys/decimal.h"
#include "sys/directory.h"
#include "sys/fd_io.h"
#include "sys/share_runner.h"

namespace {

// Reads one status file into entry. False when it cannot be opened (the process has gone).
// A read error ends the text like end of file, and so does a read that does not fill the
// room it was given; a piece cut by the end of the buffer is kept for the next read.
bool read_status(int table_fd, const char* pid_name, SwapEntry& entry, StatusExtras& extras,
                 char* buffer, std::size_t capacity) {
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
        std::size_t used = apply_status_pieces(buffer, have, at_end, entry, &extras);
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

void read_slice(int table_fd, Slice& slice) {
    char buffer[16384];  // a status file is about 1.5 kB; longer ones stream through
    const char* name = slice.names.data();
    for (std::size_t i = 0; i < slice.count; ++i, name += std::strlen(name) + 1) {
        SwapEntry entry;
        StatusExtras extras;
        entry.pid = atoi_saturating(name);
        if (!read_status(table_fd, name, entry, extras, buffer, sizeof buffer)) continue;
        if (entry.swap_kb != 0) slice.swaps.push_back(entry.swap_kb);
        if (entry.swap_kb < 1) continue;
        extras.keep_in(entry);
        slice.entries.push_back(std::move(entry));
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

}  // namespace

bool scan_processes(std::vector<SwapEntry>& entries, long& total_kb, const std::string& root) {
    return scan_processes(entries, total_kb, root, ScanPlan{});
}

namespace {

// As the listing grows, so does the number of readers it is worth: start the ones missing.
void grow_readers(ShareCrew& crew, const ScanPlan& plan, std::size_t listed) {
    crew_grow(crew, plan.workers > 0
                        ? std::min<std::size_t>(static_cast<std::size_t>(plan.workers), listed)
                        : static_cast<std::size_t>(
                              worker_count(listed, crew.cpu_count, status_file_cost)));
}

// Hands the table's pid entries to the queue a slice at a time, starting workers as it goes.
void list_into_slices(DirListing& table, SliceQueue& queue, ShareCrew& crew, const ScanPlan& plan) {
    std::size_t listed = 0;
    auto slice = std::make_unique<Slice>();
    for (;;) {
        const char* name = next_entry_name(table);
        if (slice->count == scan_slice_processes || (!name && slice->count > 0)) {
            add_slice(queue, std::move(slice));
            grow_readers(crew, plan, listed);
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
    SliceQueue queue;
    queue.table_fd = table.fd;
    ShareCrew crew;
    crew_begin(
        crew, [&] { read_slices(queue); }, plan.start);
    try {
        crew_run(
            crew,
            [&] {
                list_into_slices(table, queue, crew, plan);
                read_slices(queue);  // the caller is a reader too
            },
            [&] { end_listing(queue); });
    } catch (const std::bad_alloc&) {
        close_listing(table);
        throw;
    }
    collect_entries(queue, entries, total_kb);
    close_listing(table);
    return true;
}
