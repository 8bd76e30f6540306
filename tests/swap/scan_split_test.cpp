#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstddef>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <mutex>
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include "swap/read/process_scan.h"
#include "tests/support/proc_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

// A table with what a busy host shows: plain processes, ones without VmSwap, ones gone before
// their status was read, status files that cannot be read, names with control bytes, and swap
// values whose saturating total depends on the order they are added in.
void fill_busy_table(ProcTree& tree) {
    std::mt19937 rng(7);
    for (int pid = 1; pid <= 1200; ++pid) {
        std::string name = "p" + std::to_string(pid);
        switch (rng() % 10) {
        case 0:
            tree.add_without_status(std::to_string(pid));
            break;
        case 1:  // a status that is a directory: it opens, but reading it fails
            mkdir((tree.dir / std::to_string(pid)).c_str(), 0755);
            mkdir((tree.dir / (std::to_string(pid) + "/status")).c_str(), 0755);
            break;
        case 2:
            tree.add_process(pid, "ctl\x01\x1b[31m" + name + "\x7f", std::to_string(rng() % 900));
            break;
        case 3:
            tree.add_process(pid, name, "");
            break;
        default:
            tree.add_process(pid, name, std::to_string(rng() % 5000));
        }
    }
    // Near the top of the range, then below it again: summed in another order the total differs.
    tree.add_process(1300, "huge", "9223372036854775000");
    tree.add_process(1301, "more", "5000");
    tree.add_process(1302, "neg", "-9223372036854775000");
    tree.add("1303junk", status_text("digits-first", "12"));
    tree.add("self", status_text("self", "999"));
}

struct ScanResult {
    bool ok = false;
    std::vector<SwapEntry> entries;
    long total = 0;
};

ScanResult scan_with(const std::string& root, int workers, WorkerStart start = nullptr) {
    ScanResult r;
    ScanPlan plan;
    plan.workers = workers;
    plan.start = start;
    r.ok = scan_processes(r.entries, r.total, root, plan);
    return r;
}

void expect_same(const ScanResult& want, const ScanResult& got, const std::string& what) {
    ASSERT_EQ(got.ok, want.ok) << what;
    EXPECT_EQ(got.total, want.total) << what;
    ASSERT_EQ(got.entries.size(), want.entries.size()) << what;
    for (std::size_t i = 0; i < want.entries.size(); ++i) {
        const SwapEntry &a = want.entries[i], &b = got.entries[i];
        ASSERT_TRUE(a.pid == b.pid && a.swap_kb == b.swap_kb && a.prev_kb == b.prev_kb &&
                    std::memcmp(a.name, b.name, sizeof a.name) == 0)
            << what << ": entry " << i << " pid " << a.pid << " vs " << b.pid;
    }
}

std::atomic<int> starts_tried{0};

int failing_start(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) {
    ++starts_tried;
    return EAGAIN;
}

// Every other worker cannot be started.
int flaky_start(pthread_t* thread, const pthread_attr_t* attr, void* (*run)(void*), void* arg) {
    if (starts_tried++ % 2 == 0) return EAGAIN;
    return pthread_create(thread, attr, run, arg);
}

// What became of each started worker: the CPU it was created on (-1: none named) and how many
// CPUs it was allowed once its slice was read.
struct WorkerSeen {
    int created_on = -1;
    int cpus_after = 0;
};
std::mutex seen_mutex;
std::vector<WorkerSeen> workers_seen;

struct Watched {
    void* (*run)(void*);
    void* arg;
    std::size_t index;
};

void* run_watched(void* p) {
    Watched w = *static_cast<Watched*>(p);
    delete static_cast<Watched*>(p);
    void* result = w.run(w.arg);
    cpu_set_t now;
    pthread_getaffinity_np(pthread_self(), sizeof now, &now);
    std::lock_guard<std::mutex> lock(seen_mutex);
    workers_seen[w.index].cpus_after = CPU_COUNT(&now);
    return result;
}

int counting_start(pthread_t* thread, const pthread_attr_t* attr, void* (*run)(void*), void* arg) {
    WorkerSeen seen;
    cpu_set_t one;
    if (attr && pthread_attr_getaffinity_np(attr, sizeof one, &one) == 0 && CPU_COUNT(&one) == 1)
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &one)) seen.created_on = cpu;
    std::size_t index;
    {
        std::lock_guard<std::mutex> lock(seen_mutex);
        index = workers_seen.size();
        workers_seen.push_back(seen);
    }
    auto* watched = new Watched{run, arg, index};
    int rc = pthread_create(thread, attr, run_watched, watched);
    if (rc != 0) {
        delete watched;
        std::lock_guard<std::mutex> lock(seen_mutex);
        workers_seen.pop_back();
    }
    return rc;
}

int threads_started() {
    std::lock_guard<std::mutex> lock(seen_mutex);
    return static_cast<int>(workers_seen.size());
}

std::vector<int> allowed_cpus() {
    cpu_set_t all;
    std::vector<int> allowed;
    if (sched_getaffinity(0, sizeof all, &all) != 0) return allowed;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &all)) allowed.push_back(cpu);
    return allowed;
}

// From here on sched_setaffinity fails with EPERM in this process, as under a systemd unit
// whose SystemCallFilter leaves out @resources.
bool refuse_affinity() {
    sock_filter code[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_sched_setaffinity, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(sizeof code / sizeof *code), code};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

}  // namespace

TEST(ScanSplit, EveryWorkerCountGivesTheSingleThreadedResult) {
    ProcTree tree;
    fill_busy_table(tree);
    const ScanResult one = scan_with(tree.root(), 1);
    ASSERT_TRUE(one.ok);
    ASSERT_GT(one.entries.size(), 700u);
    for (int workers : {0, 2, 3, 5, 8, 13, 5000}) {
        workers_seen.clear();
        expect_same(one, scan_with(tree.root(), workers, counting_start),
                    std::to_string(workers) + " workers");
        if (workers > 1) {
            int expected = std::min<int>(workers, 1204) - 1;  // 1204 numeric entries
            EXPECT_EQ(threads_started(), expected) << workers << " workers";
        }
    }
}

TEST(ScanSplit, WorkersThatCannotStartLeaveTheirShareToTheOthers) {
    ProcTree tree;
    fill_busy_table(tree);
    const ScanResult one = scan_with(tree.root(), 1);
    starts_tried = 0;
    expect_same(one, scan_with(tree.root(), 6, failing_start), "no worker starts");
    EXPECT_EQ(starts_tried.load(), 5);
    starts_tried = 0;
    expect_same(one, scan_with(tree.root(), 7, flaky_start), "every other worker starts");
}

// Where a worker may not be placed on a CPU, it starts wherever the scheduler puts it: the
// scan keeps its workers instead of falling back to the caller alone.
TEST(ScanSplit, WorkersStartUnpinnedWhereAffinityIsRefused) {
    ProcTree tree;
    fill_busy_table(tree);
    const ScanResult one = scan_with(tree.root(), 1);
    const int started = run_in_child([&] {
        cpu_set_t set;
        if (!refuse_affinity() || sched_getaffinity(0, sizeof set, &set) != 0) return 90;
        if (sched_setaffinity(0, sizeof set, &set) == 0 || errno != EPERM) return 91;
        workers_seen.clear();
        expect_same(one, scan_with(tree.root(), 4, counting_start), "affinity refused");
        return testing::Test::HasFailure() ? 92 : threads_started();
    });
    EXPECT_EQ(started, 3);
}

TEST(ScanSplit, TinyAndMissingTables) {
    TempDir tmp;
    errno = 0;
    EXPECT_FALSE(scan_with(tmp / "missing", 4).ok);
    EXPECT_EQ(errno, ENOENT);
    ScanResult empty = scan_with(tmp.path, 4);
    EXPECT_TRUE(empty.ok);
    EXPECT_TRUE(empty.entries.empty());

    ProcTree tree;
    tree.add_process(5, "only", "64");
    ScanResult single = scan_with(tree.root(), 8);
    ASSERT_EQ(single.entries.size(), 1u);
    EXPECT_EQ(single.total, 64);
}

TEST(ScanSplit, WorkerCountFollowsTableSizeAndCpus) {
    struct Case {
        std::size_t processes;
        int cpus;
        int workers;
    } cases[] = {
        {175, 15, 1},                                   // an idle desktop: no threads
        {status_file_cost.threaded_from - 1, 15, 1},    //
        {status_file_cost.threaded_from, 15, 3},        //
        {status_file_cost.threaded_from + 199, 15, 4},  //
        {1000, 15, share_max_workers},                  //
        {1000, 3, 3},                                   //
        {10000, 1, 1},                                  // one CPU: no threads
        {10000, 2, 2},                                  //
        {10000, 5, 5},                                  //
        {10000, 15, share_max_workers},                 //
    };
    for (const Case& c : cases)
        EXPECT_EQ(worker_count(c.processes, c.cpus, status_file_cost), c.workers)
            << c.processes << " processes on " << c.cpus << " CPUs";
    EXPECT_GE(usable_cpu_count(), 1);
}

// The CPUs the calling thread may run on bound the workers of a busy table's scan.
TEST(ScanSplit, AffinityBoundsTheWorkers) {
    const std::vector<int> allowed = allowed_cpus();
    ProcTree tree;
    fill_busy_table(tree);
    const ScanResult one = scan_with(tree.root(), 1);
    for (std::size_t cpus : {std::size_t{1}, std::size_t{2}}) {
        if (cpus > allowed.size()) continue;
        int seen = 0, started = -1;
        std::thread pinned([&] {
            cpu_set_t set;
            CPU_ZERO(&set);
            for (std::size_t k = 0; k < cpus; ++k) CPU_SET(allowed[k], &set);
            if (sched_setaffinity(0, sizeof set, &set) != 0) return;
            seen = usable_cpu_count();
            workers_seen.clear();
            expect_same(one, scan_with(tree.root(), 0, counting_start), "pinned");
            started = threads_started();
        });
        pinned.join();
        EXPECT_EQ(seen, static_cast<int>(cpus));
        EXPECT_EQ(started, static_cast<int>(cpus) - 1) << cpus << " CPUs";
    }
}

// Left to the scheduler, a new worker can wait behind the caller on the caller's CPU: each is
// created on a usable CPU of its own, then may run on all of them again.
TEST(ScanSplit, WorkersStartOnCpusOfTheirOwnAndAreThenLetLoose) {
    const std::vector<int> allowed = allowed_cpus();
    if (allowed.size() < 3)
        GTEST_SKIP() << "needs 3 usable CPUs, this process has " << allowed.size();
    ProcTree tree;
    fill_busy_table(tree);
    const int workers = static_cast<int>(std::min<std::size_t>(allowed.size(), 5));
    workers_seen.clear();
    ASSERT_TRUE(scan_with(tree.root(), workers, counting_start).ok);
    ASSERT_EQ(workers_seen.size(), static_cast<std::size_t>(workers - 1));
    std::vector<int> placed;
    for (const WorkerSeen& w : workers_seen) {
        EXPECT_NE(std::find(allowed.begin(), allowed.end(), w.created_on), allowed.end())
            << "created on CPU " << w.created_on;
        EXPECT_EQ(w.cpus_after, static_cast<int>(allowed.size()));
        placed.push_back(w.created_on);
    }
    std::sort(placed.begin(), placed.end());
    EXPECT_EQ(std::unique(placed.begin(), placed.end()), placed.end()) << "two workers share a CPU";
}
