/* The least any swap report must do: open /proc once, then open, read to the end and close
 * every <pid>/status. Used as the reference that the console report is timed against. */
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

int main(void) {
    DIR* proc = opendir("/proc");
    if (!proc) {
        perror("/proc");
        return 1;
    }
    int proc_fd = dirfd(proc);
    char path[512], buffer[16384];
    long bytes = 0;
    struct dirent* entry;
    while ((entry = readdir(proc)) != NULL) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
        snprintf(path, sizeof path, "%s/status", entry->d_name);
        int fd = openat(proc_fd, path, O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        ssize_t got;
        while ((got = read(fd, buffer, sizeof buffer)) != 0) {
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) break;
            bytes += got;
        }
        close(fd);
    }
    closedir(proc);
    return bytes > 0 ? 0 : 1;
}
