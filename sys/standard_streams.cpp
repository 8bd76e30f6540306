#include "sys/standard_streams.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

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
