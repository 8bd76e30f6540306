/*
 * Wraps the system's open, read and write calls in loops that repeat on EINTR, so callers see only
 * final results. The file readers build on these wrappers: open, append through a 4096-byte stack
 * buffer, close. No state is kept between calls.
 */
#include "sys/fd_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

int open_read_at(int dir_fd, const char* path, int extra_flags) {
    int fd;
    // O_NOCTTY keeps a terminal opened by path from becoming the controlling terminal of the
    // process.
    do fd = openat(dir_fd, path, O_RDONLY | O_CLOEXEC | O_NOCTTY | extra_flags);
    while (fd < 0 && errno == EINTR);
    return fd;
}

int open_path(const char* path, int flags, mode_t mode) {
    int fd;
    // Nothing is added to flags, unlike in open_read_at: a caller that wants close-on-exec must
    // pass O_CLOEXEC.
    do fd = open(path, flags, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

ssize_t read_some(int fd, char* buffer, std::size_t size) {
    ssize_t got;
    do got = read(fd, buffer, size);
    while (got < 0 && errno == EINTR);
    return got;
}

ssize_t read_some_at(int fd, char* buffer, std::size_t size, off_t offset) {
    ssize_t got;
    do got = pread(fd, buffer, size, offset);
    while (got < 0 && errno == EINTR);
    return got;
}

bool read_exactly_at(int fd, char* buffer, std::size_t size, off_t offset) {
    for (std::size_t got = 0; got < size;) {
        // A short read is not the end: buffer, remaining size and offset all advance by got before
        // the next try.
        ssize_t n = read_some_at(fd, buffer + got, size - got, offset + static_cast<off_t>(got));
        if (n <= 0) return false;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

ssize_t write_once(int fd, const char* data, std::size_t size) {
    ssize_t put;
    // Repeating cannot duplicate data, since write reports EINTR only when it has transferred
    // nothing. A short count goes back to the caller.
    do put = write(fd, data, size);
    while (put < 0 && errno == EINTR);
    return put;
}

bool write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t put = write(fd, data, size);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        data += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

void close_fd(int fd) {
    // Not retried on EINTR: Linux has already released the number, which another thread may have
    // reused.
    if (fd >= 0) close(fd);
}

void read_up_to(int fd, std::string& text, std::size_t limit) {
    char buffer[4096];
    for (std::size_t got = 0; got < limit;) {
        // Keeps the total within limit: for 5000 the rooms are 4096 and then 904.
        std::size_t room = limit - got < sizeof buffer ? limit - got : sizeof buffer;
        ssize_t n = read_some(fd, buffer, room);
        if (n <= 0) return;
        text.append(buffer, static_cast<std::size_t>(n));
        got += static_cast<std::size_t>(n);
        // The kernel's files and regular files fill every read until their end: one that
        // did not is the last, and the read that would say so is saved.
        if (static_cast<std::size_t>(n) < room) return;
    }
}

bool read_file_at(int dir_fd, const char* path, std::string& text, std::size_t limit) {
    int fd = open_read_at(dir_fd, path, O_NONBLOCK);
    if (fd < 0) return false;
    // Text is appended to, not cleared, and a read error still yields true with whatever arrived
    // before it.
    read_up_to(fd, text, limit);
    close_fd(fd);
    return true;
}

bool read_long_file_at(int dir_fd, const char* path, std::string& text, std::size_t limit) {
    int fd = open_read_at(dir_fd, path, O_NONBLOCK);
    if (fd < 0) return false;
    char buffer[4096];
    for (std::size_t got = 0; got < limit;) {
        const std::size_t room = limit - got < sizeof buffer ? limit - got : sizeof buffer;
        const ssize_t n = read_some(fd, buffer, room);
        // Only an empty read or an error ends the loop early; a short one continues, at the cost
        // of one more read at the end.
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
        got += static_cast<std::size_t>(n);
    }
    close_fd(fd);
    return true;
}
