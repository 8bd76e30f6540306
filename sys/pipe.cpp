#include "sys/pipe.h"

#include <fcntl.h>
#include <unistd.h>

bool open_pipe(int fds[2]) {
    if (pipe2(fds, O_CLOEXEC) == 0) return true;
    fds[0] = -1;
    fds[1] = -1;
    return false;
}
