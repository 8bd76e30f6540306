// A pipe whose descriptors are not inherited by child processes.
#pragma once

// Fills fds with the read end [0] and the write end [1]; on failure both are -1 and the
// result is false.
bool open_pipe(int fds[2]);

// open_pipe with both ends non-blocking: a writer meets a full pipe with EAGAIN instead of
// waiting, and drain_pipe can empty the read end without waiting.
bool open_nonblocking_pipe(int fds[2]);

// Reads and discards what the non-blocking read end fd holds now; nothing for -1.
void drain_pipe(int fd);
