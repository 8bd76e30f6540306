// A pipe whose descriptors are not inherited by child processes.
#pragma once

// Fills fds with the read end [0] and the write end [1]; on failure both are -1 and the
// result is false.
bool open_pipe(int fds[2]);
