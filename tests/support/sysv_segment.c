/* Memory that only shared memory holds, for the real-kernel tests: a SysV segment of MB MiB
 * made with KEY, attached, touched, detached and left behind, and with FILE a tmpfs file of
 * FILE_MB MiB written and left behind too. Prints the segment's shmid and exits; whoever ran
 * it removes both.
 *   sysv_segment KEY MB [FILE FILE_MB] */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 3 && argc != 5) return 2;
    key_t key = (key_t)strtol(argv[1], NULL, 0);
    size_t size = (size_t)atol(argv[2]) << 20;
    int id = shmget(key, size, IPC_CREAT | IPC_EXCL | 0600);
    if (id < 0) return 1;
    char* pages = shmat(id, NULL, 0);
    if (pages == (void*)-1) return 1;
    /* Every page differs from a zero page, so none is left unbacked. */
    for (size_t i = 0; i < size; i += 4096) pages[i] = (char)((i >> 12) | 1);
    if (shmdt(pages) != 0) return 1;
    if (argc == 5) {
        int fd = open(argv[3], O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) return 1;
        static char block[1 << 20];
        memset(block, 0x5a, sizeof block);
        for (long mb = atol(argv[4]); mb > 0; --mb)
            if (write(fd, block, sizeof block) != (ssize_t)sizeof block) return 1;
        if (close(fd) != 0) return 1;
    }
    printf("%d\n", id);
    return fflush(stdout) == 0 ? 0 : 1;
}
