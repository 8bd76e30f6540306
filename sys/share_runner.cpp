#include "sys/share_runner.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <new>

namespace {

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

// Memory that runs out in a reader is said once by the caller, after every reader has ended:
// an exception must not leave a thread, nor unwind while the others still use the job.
bool run_guarded(const std::function<void()>& work) {
    try {
        work();
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// A worker starts on a CPU of its own and is free to move from there.
void* run_worker(void* arg) {
    CrewWorker& worker = *static_cast<CrewWorker*>(arg);
    if (worker.cpu >= 0)
        pthread_setaffinity_np(pthread_self(), sizeof worker.allowed, &worker.allowed);
    worker.out_of_memory = !run_guarded(*worker.work);
    return nullptr;
}

int start_worker(WorkerStart start, CrewWorker& worker) {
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

int worker_count(std::size_t files, int cpus, FileCost cost) {
    if (files < cost.threaded_from || cpus < 2) return 1;
    std::size_t by_size = std::max<std::size_t>(1, files / cost.per_worker);
    int n = by_size < static_cast<std::size_t>(share_max_workers) ? static_cast<int>(by_size)
                                                                  : share_max_workers;
    return std::min(n, cpus);
}

int usable_cpu_count() {
    cpu_set_t set;
    return usable_cpus(set) ? CPU_COUNT(&set) : 1;
}

void crew_begin(ShareCrew& crew, std::function<void()> work, WorkerStart start) {
    crew.work = std::move(work);
    if (start) crew.start = start;
    const bool placeable = usable_cpus(crew.allowed);
    crew.cpu_count = placeable ? CPU_COUNT(&crew.allowed) : 1;
    if (placeable) crew.cpus = worker_cpus(crew.allowed);
}

void crew_grow(ShareCrew& crew, std::size_t readers) {
    while (crew.workers.size() + 1 < readers) {
        CrewWorker& w = crew.workers.emplace_back();
        w.work = &crew.work;
        if (!crew.cpus.empty()) {
            w.cpu = crew.cpus[(crew.workers.size() - 1) % crew.cpus.size()];
            w.allowed = crew.allowed;
        }
        w.started = start_worker(crew.start, w) == 0;
    }
}

void crew_run(ShareCrew& crew, const std::function<void()>& own,
              const std::function<void()>& on_failure) {
    bool out_of_memory = !run_guarded(own);
    if (out_of_memory) on_failure();
    for (CrewWorker& w : crew.workers) {
        if (w.started) pthread_join(w.thread, nullptr);
        out_of_memory = out_of_memory || w.out_of_memory;
    }
    if (out_of_memory) throw std::bad_alloc();
}

void read_in_shares(std::size_t count, std::size_t readers,
                    const std::function<void(std::size_t, std::size_t)>& read, WorkerStart start) {
    readers = std::max<std::size_t>(1, std::min(readers, count));
    // The caller alone: no crew to ready, which asks the kernel for the CPUs each time.
    if (readers == 1) {
        read(0, count);
        return;
    }
    std::atomic<std::size_t> next{0};
    auto take_shares = [&] {
        for (std::size_t s; (s = next++) < readers;)
            read(count * s / readers, count * (s + 1) / readers);
    };
    ShareCrew crew;
    crew_begin(crew, take_shares, start);
    crew_run(
        crew,
        [&] {
            crew_grow(crew, readers);
            take_shares();
        },
        [] {});
}
