// Both ways of writing a file whole meet in replace_beside: a temporary file in the same
// directory (so the rename stays on one file system), written, closed and renamed into place.
#include "sys/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "sys/fd_io.h"
#include "sys/link_guard.h"
#include "sys/make_parent_dirs.h"

static std::string system_text(int err) { return std::strerror(err); }

static std::string directory_part(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Hidden and unique. The name part is cut so that any file name the system accepts still
// leaves room for the additions.
static std::string temporary_name(const std::string& path, unsigned attempt) {
    static std::atomic<unsigned> counter{0};
    std::size_t slash = path.rfind('/');
    std::size_t base = slash == std::string::npos ? 0 : slash + 1;
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    unsigned long salt =
        static_cast<unsigned long>(now.tv_nsec) ^ (counter++ * 2654435761u) ^ (attempt * 40503u);
    return path.substr(0, base) + "." + path.substr(base, 200) + "." + std::to_string(getpid()) +
           "." + std::to_string(salt % 1000000) + ".tmp";
}

// O_EXCL: never opens an existing file or follows a link someone left under that name.
static int create_temporary(const std::string& path, mode_t mode, std::string& name,
                            std::string& error) {
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        name = temporary_name(path, attempt);
        int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) return fd;
        if (errno != EEXIST) break;
    }
    error = "cannot create a temporary file in " + directory_part(path) + ": " + system_text(errno);
    return -1;
}

// keep_mode < 0: the file gets mode as created (less the umask); otherwise exactly keep_mode.
// opened, when given, tells whether the temporary file could be created.
static bool replace_beside(const std::string& path, std::string_view content, mode_t mode,
                           int keep_mode, std::string& error, bool* opened = nullptr) {
    std::string name;
    int fd = create_temporary(path, mode, name, error);
    if (opened) *opened = fd >= 0;
    if (fd < 0) return false;
    bool ok = keep_mode < 0 || fchmod(fd, static_cast<mode_t>(keep_mode)) == 0;
    ok = ok && write_all(fd, content.data(), content.size());
    int err = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && rename(name.c_str(), path.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        unlink(name.c_str());
        error = system_text(err);
    }
    return ok;
}

bool replace_file_whole(const std::string& path, std::string_view content, std::string& error,
                        mode_t mode) {
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && !(S_ISREG(st.st_mode) && st.st_uid == geteuid())) {
        error = "not a regular file owned by this user";
        return false;
    }
    return replace_beside(path, content, 0600, static_cast<int>(mode), error);
}

// A link to a regular file is written through. Non-blocking until fstat has shown a regular
// file: a FIFO behind the link cannot hang the open.
static bool write_through(const std::string& path, std::string_view content, std::string& error,
                          OutputFault& fault) {
    int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        error = system_text(errno);
        fault = OutputFault::cannot_open;
        return false;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        error = "not a regular file";
        fault = OutputFault::cannot_open;
        return false;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    bool ok = ftruncate(fd, 0) == 0 && write_all(fd, content.data(), content.size());
    int err = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        error = system_text(err);
        fault = OutputFault::cannot_write;
    }
    return ok;
}

bool write_output_file(const std::string& path, std::string_view content, std::string& error,
                       OutputFault* fault) {
    OutputFault ignored = OutputFault::none;
    OutputFault& why = fault ? *fault : ignored;
    why = OutputFault::none;
    // Links are checked before the directories are made, so none is made through a link
    // another user planted.
    if (!links_safe_to_follow(path, error)) {
        why = OutputFault::refused_link;
        return false;
    }
    make_parent_dirs(path);
    struct stat st;
    bool exists = lstat(path.c_str(), &st) == 0;
    if (exists && S_ISLNK(st.st_mode)) return write_through(path, content, error, why);
    if (exists && !S_ISREG(st.st_mode)) {
        error = "not a regular file";
        why = OutputFault::cannot_open;
        return false;
    }
    bool opened = false;
    bool ok = replace_beside(path, content, 0666,
                             exists ? static_cast<int>(st.st_mode & 07777) : -1, error, &opened);
    if (!ok) why = opened ? OutputFault::cannot_write : OutputFault::cannot_open;
    return ok;
}
