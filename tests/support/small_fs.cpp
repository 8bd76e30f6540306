/*
 * Mounts a tmpfs of limited size over its own temporary directory, and fills or frees it on
 * demand. An empty path marks a failed mount, so the destructor then has nothing to undo.
 */
#include "tests/support/small_fs.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

SmallFs::SmallFs(const std::string& size) {
    std::string options = "size=" + size + ",mode=0755";
    if (mount("tmpfs", dir.path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
        why = std::string("cannot mount a tmpfs here (") + std::strerror(errno) + ")";
        return;
    }
    path = dir.path;
}

SmallFs::~SmallFs() {
    // Runs before dir is destroyed, so the directory is no longer covered by then.
    if (!path.empty()) umount2(path.c_str(), MNT_DETACH);
}

void SmallFs::fill() {
    int fd = open((path + "/.filler").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd < 0) return;
    char block[512];
    std::memset(block, 'f', sizeof block);
    while (write(fd, block, sizeof block) > 0) {}
    // Single bytes use up what is too small for a whole block.
    while (write(fd, block, 1) > 0) {}
    close(fd);
}

void SmallFs::free() { unlink((path + "/.filler").c_str()); }
