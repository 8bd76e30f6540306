// Plain descriptor I/O that retries when a signal interrupts it.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

// Opens path (relative to dir_fd, or absolute) read-only, close-on-exec. -1 with errno on failure.
// extra_flags are or-ed in (e.g. O_NONBLOCK so that a FIFO cannot block the open).
int open_read_at(int dir_fd, const char* path, int extra_flags = 0);

// Opens path (relative to the working directory) with flags and, where it creates, mode.
// -1 with errno on failure.
int open_path(const char* path, int flags, mode_t mode = 0);

// One read of at most size bytes: the count, 0 at end of file, -1 with errno on error.
ssize_t read_some(int fd, char* buffer, std::size_t size);

// The same at offset, leaving the file offset alone.
ssize_t read_some_at(int fd, char* buffer, std::size_t size, off_t offset);

// size bytes at offset, all of them: false at end of file or on an error.
bool read_exactly_at(int fd, char* buffer, std::size_t size, off_t offset);

// One write of data, as write does it (the count, -1 with errno): for an appended row that
// must reach the file in one piece or be known not to.
ssize_t write_once(int fd, const char* data, std::size_t size);

// Writes all of data. False with errno on the first failing write.
bool write_all(int fd, const char* data, std::size_t size);

void close_fd(int fd);

// Appends what fd holds, up to limit bytes, to text; a read error ends it like end of file,
// and so does a read that does not fill the room it was given.
void read_up_to(int fd, std::string& text, std::size_t limit);

// The first limit bytes of the file at path (relative to dir_fd), opened without blocking on a
// FIFO. False with errno set when it cannot be opened.
bool read_file_at(int dir_fd, const char* path, std::string& text, std::size_t limit);

// The same for a kernel file that may span many reads, each of less than a buffer (a long
// list such as cgroup.procs comes a page at a time): read until a read gives nothing.
bool read_long_file_at(int dir_fd, const char* path, std::string& text, std::size_t limit);
