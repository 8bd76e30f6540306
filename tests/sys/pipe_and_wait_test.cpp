// The self-pipe and the monotonic wait that the sampler sleeps in.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <csignal>

#include "sys/monotonic_wait.h"
#include "sys/pipe.h"
#include "tests/support/temp_dir.h"

namespace {

bool has_flag(int fd, int get, int flag) { return (fcntl(fd, get) & flag) != 0; }

TEST(Pipe, BothEndsStayOutOfChildrenAndBlockOnlyWhenAsked) {
    struct Case {
        bool (*open)(int[2]);
        bool nonblocking;
    };
    const Case cases[] = {{open_pipe, false}, {open_nonblocking_pipe, true}};
    for (const Case& c : cases) {
        int fds[2] = {-1, -1};
        ASSERT_TRUE(c.open(fds));
        for (int fd : fds) {
            EXPECT_TRUE(has_flag(fd, F_GETFD, FD_CLOEXEC));
            EXPECT_EQ(has_flag(fd, F_GETFL, O_NONBLOCK), c.nonblocking);
        }
        ASSERT_EQ(write(fds[1], "x", 1), 1);
        char byte = 0;
        EXPECT_EQ(read(fds[0], &byte, 1), 1);
        EXPECT_EQ(byte, 'x');
        close(fds[0]);
        close(fds[1]);
    }
}

TEST(Pipe, FailureLeavesBothEndsUnset) {
    // With no descriptor left to hand out, pipe2 fails. The limit comes back before the child
    // ends: its exit (and the sanitizers' checks on the way) may need descriptors.
    int status = run_in_child([] {
        rlimit old;
        if (getrlimit(RLIMIT_NOFILE, &old) != 0) return 2;
        rlimit none{0, old.rlim_max};
        if (setrlimit(RLIMIT_NOFILE, &none) != 0) return 2;
        int fds[2] = {5, 6}, other[2] = {5, 6};
        bool opened = open_pipe(fds) || open_nonblocking_pipe(other);
        if (setrlimit(RLIMIT_NOFILE, &old) != 0) return 2;
        return !opened && fds[0] == -1 && fds[1] == -1 && other[0] == -1 && other[1] == -1 ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
}

// A full non-blocking pipe refuses the writer at once, and draining empties it whole.
TEST(Pipe, DrainEmptiesAFullPipeWithoutWaiting) {
    int fds[2];
    ASSERT_TRUE(open_nonblocking_pipe(fds));
    const char byte = 1;
    long written = 0;
    while (write(fds[1], &byte, 1) == 1) ++written;
    EXPECT_EQ(errno, EAGAIN);
    EXPECT_GE(written, 4096);
    drain_pipe(fds[0]);
    char probe;
    EXPECT_EQ(read(fds[0], &probe, 1), -1);
    EXPECT_EQ(errno, EAGAIN);
    ASSERT_EQ(write(fds[1], &byte, 1), 1);
    close(fds[1]);
    drain_pipe(fds[0]);  // data, then end of file
    EXPECT_EQ(read(fds[0], &probe, 1), 0);
    close(fds[0]);
    drain_pipe(-1);
}

int tick_pipe = -1;
volatile sig_atomic_t ticks = 0;

void on_tick(int) {
    if (++ticks == 5) {
        ssize_t ignored = write(tick_pipe, "x", 1);
        (void)ignored;
    }
}

// A timer interrupts the wait every 2 ms and writes the pipe on its fifth tick: a wait that
// a signal ended would come back after one tick.
TEST(MonotonicWait, SignalsDoNotEndItButThePipeDoes) {
    int fds[2];
    ASSERT_TRUE(open_pipe(fds));
    tick_pipe = fds[1];
    ticks = 0;
    struct sigaction action {};
    action.sa_handler = on_tick;
    struct sigaction old;
    sigaction(SIGALRM, &action, &old);
    itimerval tick{{0, 2000}, {0, 2000}};
    setitimer(ITIMER_REAL, &tick, nullptr);
    wait_readable_for(fds[0], 3600);
    int seen = ticks;
    itimerval off{};
    setitimer(ITIMER_REAL, &off, nullptr);
    sigaction(SIGALRM, &old, nullptr);
    EXPECT_GE(seen, 5);
    close(fds[0]);
    close(fds[1]);
}

// Each wait would last an hour (or for ever) unless what it watches ends it.
TEST(MonotonicWait, ReadableOrBrokenDescriptorEndsEvenAnEndlessWait) {
    int fds[2];
    ASSERT_TRUE(open_pipe(fds));
    ASSERT_EQ(write(fds[1], "x", 1), 1);
    for (double seconds : {3600.0, 1e300, HUGE_VAL}) wait_readable_for(fds[0], seconds);
    close(fds[1]);
    close(fds[0]);
    wait_readable_for(fds[0], 3600);  // closed: poll reports the descriptor invalid
}

double monotonic_seconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Only a lower bound, which load cannot break: the wait never ends before its time.
TEST(MonotonicWait, DeadlineIsNeverCutShort) {
    int fds[2];
    ASSERT_TRUE(open_pipe(fds));
    for (int fd : {-1, fds[0]}) {
        for (double seconds : {0.0, 0.0004, 0.0125}) {
            double start = monotonic_seconds();
            wait_readable_for(fd, seconds);
            EXPECT_GE(monotonic_seconds() - start, seconds) << fd << " " << seconds;
        }
    }
    close(fds[0]);
    close(fds[1]);
}

}  // namespace
