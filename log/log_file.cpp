#include "log/log_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "log/csv_header.h"
#include "sys/fd_io.h"
#include "sys/link_guard.h"
#include "sys/make_parent_dirs.h"

// Read-write, so a file we may not read is refused here instead of being taken for one
// without a header. O_NOFOLLOW unless the last component was a link we may follow: a link
// planted after the check fails the open. Non-blocking, so a FIFO cannot hang the open.
static int open_for_append(const std::string& path, bool is_link) {
    int flags = O_RDWR | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    if (!is_link) flags |= O_NOFOLLOW;
    return open_path(path.c_str(), flags, 0666);
}

// Only a regular file is a log; it then goes back to blocking writes.
static bool is_regular_file(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return true;
}

static void lock_log(int fd) {
    while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {}
}

// What must precede the first row: the header for a file without one, a newline for one
// whose last line is not ended. Through fd, the very file that was opened.
static LogOpen check_first_line(int fd, off_t size, const std::string& header, HeaderLine rule,
                                std::string& pending, std::string& detail) {
    char first[4096];
    ssize_t got = read_some_at(fd, first, sizeof first, 0);
    if (got < 0) {
        detail = std::strerror(errno);
        return LogOpen::cannot_open;
    }
    std::string first_line;
    CsvHeader check = check_csv_header(std::string_view(first, static_cast<std::size_t>(got)),
                                       header, rule, first_line);
    if (check == CsvHeader::different) {
        detail = first_line;
        return LogOpen::different_header;
    }
    pending.clear();
    if (check == CsvHeader::missing) {
        pending = header + "\n";
    } else {
        char last = '\n';
        if (read_some_at(fd, &last, 1, size - 1) == 1 && last != '\n') pending = "\n";
    }
    return LogOpen::ok;
}

LogOpen open_log_file(const std::string& path, const std::string& header, HeaderLine rule,
                      LogFile& log, std::string& detail) {
    bool is_link = false;
    if (!links_safe_to_follow(path, detail, &is_link)) return LogOpen::cannot_open;
    make_parent_dirs(path);
    int fd = open_for_append(path, is_link);
    if (fd < 0) {
        detail = std::strerror(errno);
        return LogOpen::cannot_open;
    }
    if (!is_regular_file(fd)) {
        close(fd);
        return LogOpen::not_regular;
    }
    // Everything from here to the first write is one step for writers starting together.
    lock_log(fd);
    struct stat st;
    off_t size = fstat(fd, &st) == 0 ? st.st_size : 0;
    LogOpen result = check_first_line(fd, size, header, rule, log.pending, detail);
    if (result != LogOpen::ok) {
        close(fd);  // and with it the lock
        return result;
    }
    log.fd = fd;
    log.locked = true;
    return LogOpen::ok;
}

static bool write_whole(LogFile& log, const std::string& row, std::string& error) {
    std::string text = log.pending + row;
    if (text.empty()) return true;
    ssize_t put = write_once(log.fd, text.data(), text.size());
    if (put == static_cast<ssize_t>(text.size())) {
        log.pending.clear();
        return true;
    }
    int err = errno;
    if (put > 0) {
        // Learn why the rest did not fit (a full disk, a size limit), then take the torn
        // start back off: the next row must not be glued to half of this one.
        std::size_t done = static_cast<std::size_t>(put);
        ssize_t more = write(log.fd, text.data() + done, text.size() - done);
        err = more < 0 ? errno : ENOSPC;
        off_t end = lseek(log.fd, 0, SEEK_CUR);
        if (more > 0) done += static_cast<std::size_t>(more);
        if (end >= static_cast<off_t>(done)) {
            int ignored = ftruncate(log.fd, end - static_cast<off_t>(done));
            (void)ignored;
        }
    }
    error = std::strerror(err);
    return false;
}

bool append_log_row(LogFile& log, const std::string& row, std::string& error) {
    bool written = write_whole(log, row, error);
    // A header that did not go out is tried again with the next row, unlocked: a writer that
    // cannot write must not hold up the others.
    if (log.locked) {
        flock(log.fd, LOCK_UN);
        log.locked = false;
    }
    return written;
}

std::string log_refusal(LogOpen result, const std::string& path, const std::string& header,
                        const std::string& detail) {
    if (result == LogOpen::different_header)
        return "logging file " + path + " exists with different header '" + detail +
               "', expected '" + header + "'; refusing to append/truncate";
    return "logging file " + path + " is not a regular file; refusing to append";
}
