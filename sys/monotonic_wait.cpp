#include "sys/monotonic_wait.h"

#include <poll.h>
#include <time.h>

#include <cerrno>
#include <climits>

static double seconds_until(const timespec& deadline) {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(deadline.tv_sec - now.tv_sec) +
           static_cast<double>(deadline.tv_nsec - now.tv_nsec) / 1e9;
}

void wait_readable_for(int fd, double seconds) {
    // An interval of "inf" or 1e300 is a legal setting; a deadline a few decades away waits
    // just as long and keeps the conversion below defined.
    if (!(seconds < 1e9)) seconds = 1e9;
    timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    time_t whole = static_cast<time_t>(seconds);
    deadline.tv_sec += whole;
    deadline.tv_nsec += static_cast<long>((seconds - static_cast<double>(whole)) * 1e9);
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    for (;;) {
        double remaining = seconds_until(deadline);
        if (remaining <= 0) return;
        // One millisecond more than the truncated remainder, so the wait never ends early.
        int timeout_ms = remaining > 2147483.0 ? INT_MAX : static_cast<int>(remaining * 1000) + 1;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, timeout_ms) < 0 && errno == EINTR) continue;
        return;
    }
}
