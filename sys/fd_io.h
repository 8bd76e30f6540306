// Plain descriptor I/O that retries when a signal interrupts it.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

// Opens path (relative to dir_fd, or absolute) read-only, close-on-exec. -1 with errno on failure.
// extra_flags are or-ed in (e.g. O_NONBLOCK so that a FIFO cannot block the open).
int open_read_at(int dir_fd, const char* path, int extra_flags = 0);

// One read of at most size bytes: the count, 0 at end of file, -1 with errno on error.
ssize_t read_some(int fd, char* buffer, std::size_t size);

// Writes all of data. False with errno on the first failing write.
bool write_all(int fd, const char* data, std::size_t size);

void close_fd(int fd);

// Appends what fd holds, up to limit bytes, to text; a read error ends it like end of file,
// and so does a read that does not fill the room it was given.
void read_up_to(int fd, std::string& text, std::size_t limit);

// The first limit bytes of the file at path (relative to dir_fd), opened without blocking on a
// FIFO. False with errno set when it cannot be opened.
bool read_file_at(int dir_fd, const char* path, std::string& text, std::size_t limit);
