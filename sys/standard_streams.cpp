#include "sys/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

void occupy_closed_standard_fds() {
    // In this order each open gets the lowest free number, which is the one missing.
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
        int got = open("/dev/null", (fd == 0 ? O_WRONLY : O_RDONLY) | O_NOCTTY);
        if (got >= 0 && got != fd) close(got);
    }
}

bool write_standard_output(std::string_view data, std::string& error) {
    if (data.empty() || std::fwrite(data.data(), 1, data.size(), stdout) == data.size())
        return true;
    error = std::strerror(errno);
    return false;
}

bool flush_standard_output(std::string& error) {
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
    // A failed write empties the buffer, so the flush after it may have nothing left to fail
    // on: errno then still holds that write's reason.
    error = std::strerror(errno != 0 ? errno : EIO);
    return false;
}
