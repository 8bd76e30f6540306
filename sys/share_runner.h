// Reading many small kernel files side by side: a crew of short-lived worker threads and the
// caller take shares of one job until it is done, and every worker is joined before the job
// returns.
//
// Every thread the program starts, and what it may touch:
// - crew workers (this file), for the scan of /proc/<pid>/status and for the holders' files
//   read after it (cgroup, status, smaps_rollup): each reads files and writes only its own
//   share's slots or slices; it never prints, logs, allocates shared state or talks to X.
//   Memory that runs out in one is handed to the caller (see crew_run).
// - the sampler (log/sampler.cpp), started with the GUI: it appends memory samples to the CSV
//   log under the log's lock, takes the screenshot through the display only under the display
//   guard, and ends the process (shutdown row, then _exit) when its run is over.
// - the stop watch (log/sampler.cpp): it waits until a stop signal is posted, gives the GUI its
//   grace time, then ends the process the same way; it never touches X or the toolkit.
// The GUI's event loop is the main thread; nothing else draws widgets.
#pragma once

#include <pthread.h>
#include <sched.h>

#include <cstddef>
#include <deque>
#include <functional>
#include <vector>

// Starts a thread as pthread_create does (0 on success, else an error number). The attributes,
// when given, name the one CPU the thread is created on. Tests inject one that refuses.
using WorkerStart = int (*)(pthread_t* thread, const pthread_attr_t* attr, void* (*run)(void*),
                            void* arg);

// What a kind of file costs, for how many readers a job of them is worth: none but the
// caller below threaded_from files, then one per per_worker files.
struct FileCost {
    std::size_t threaded_from;
    std::size_t per_worker;
};

// A status file: measured with bench/console/split.sh, 3 workers take 0.54 to 0.71 of one's
// time from about 250 processes on, but an idle desktop has about 200 and gains nothing it
// would notice, so threads start at 300; slices of 100 processes already gain.
inline constexpr FileCost status_file_cost{300, 100};
// A rollup costs the kernel a walk over the process's page tables, about a millisecond for
// 64 MB in swap: already two are worth two readers.
inline constexpr FileCost rollup_file_cost{2, 1};

// Past 8 readers the kernel's own work on the process table leaves little more to gain.
inline constexpr int share_max_workers = 8;

// Readers (the caller among them) for a job of files of this cost on cpus CPUs: at least 1,
// at most share_max_workers and cpus.
int worker_count(std::size_t files, int cpus, FileCost cost);

// The CPUs this process may run on (sched_getaffinity), at least 1.
int usable_cpu_count();

// One worker of a crew.
struct CrewWorker {
    pthread_t thread{};
    bool started = false;
    int cpu = -1;         // where it is created; -1: wherever the scheduler likes
    cpu_set_t allowed{};  // what it may run on once it has started
    bool out_of_memory = false;
    const std::function<void()>* work = nullptr;
};

// The readers of one job: the caller, and the workers it has started.
struct ShareCrew {
    std::function<void()> work;  // what every worker runs until the job has no share left
    WorkerStart start = pthread_create;
    cpu_set_t allowed{};
    int cpu_count = 1;
    std::vector<int> cpus;  // the order workers are placed in; empty: they are not placed
    std::deque<CrewWorker> workers;

    ShareCrew() = default;
    ShareCrew(const ShareCrew&) = delete;
    ShareCrew& operator=(const ShareCrew&) = delete;
};

// Readies a crew whose workers will run work; start null means pthread_create.
void crew_begin(ShareCrew& crew, std::function<void()> work, WorkerStart start = nullptr);

// Starts workers until the crew has readers readers, the caller counted. Each is created on a
// usable CPU of its own (left where it is created, a new thread waits behind its creator on the
// creator's CPU) and then let loose on all of them; one that may not be placed is started
// unplaced, and one that cannot be started at all leaves its share to the others.
void crew_grow(ShareCrew& crew, std::size_t readers);

// Runs the caller's own part (which may grow the crew), then joins every worker. When memory
// runs out in the caller's part, on_failure runs first, so that waiting workers can end; when it
// ran out in any reader, std::bad_alloc is thrown here, once all have ended.
void crew_run(ShareCrew& crew, const std::function<void()>& own,
              const std::function<void()>& on_failure);

// Calls read(begin, end) for readers contiguous shares that cover [0, count) together (at
// least one, at most count), taken one at a time by the caller and readers - 1 workers. Every
// share is done when this returns; read must touch only what belongs to its own share.
void read_in_shares(std::size_t count, std::size_t readers,
                    const std::function<void(std::size_t, std::size_t)>& read,
                    WorkerStart start = nullptr);
