/*
 * Opens pipes through one helper that adds O_CLOEXEC, and empties them by reading until read
 * returns no more bytes.
 */
#include "sys/pipe.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

static bool open_with_flags(int fds[2], int flags) {
    // pipe2 sets the flags at creation, leaving no gap for another thread's fork and exec.
    if (pipe2(fds, O_CLOEXEC | flags) == 0) return true;
    fds[0] = -1;
    fds[1] = -1;
    return false;
}

bool open_pipe(int fds[2]) { return open_with_flags(fds, 0); }

bool open_nonblocking_pipe(int fds[2]) { return open_with_flags(fds, O_NONBLOCK); }

void drain_pipe(int fd) {
    if (fd < 0) return;
    char bytes[512];
    for (;;) {
        ssize_t n = read(fd, bytes, sizeof bytes);
        if (n > 0) continue;
        if (n < 0 && errno == EINTR) continue;
        return;  // empty (EAGAIN), closed by every writer, or not readable
    }
}
