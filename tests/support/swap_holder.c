/* A process that holds memory for the swap fixture: it touches MB MiB, forks CHILDREN that share
 * those pages unchanged, writes its own pid and its children's to fd 3, one a line, closes it
 * and waits. SIGUSR1 sets it reading its pages back, over and over, so that those in swap come
 * back in (and, under its cgroup's limit, push others out). SIGTERM ends it and its children.
 *   swap_holder NAME MB CHILDREN */
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 4) return 2;
    prctl(PR_SET_NAME, argv[1], 0, 0, 0);
    size_t size = (size_t)atol(argv[2]) << 20;
    int count = atoi(argv[3]);
    if (count < 0 || count > 1000) return 2;
    char* pages = mmap(NULL, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED) return 1;
    /* Every page differs from a zero page, so none is merged or left unbacked. */
    for (size_t i = 0; i < size; i += 4096) pages[i] = (char)((i >> 12) | 1);

    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    sigprocmask(SIG_BLOCK, &term, NULL);
    static pid_t children[1000];
    for (int k = 0; k < count; ++k) {
        children[k] = fork();
        if (children[k] == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0);
            close(3);
            for (;;) pause();
        }
        if (children[k] < 0) return 1;
    }
    dprintf(3, "%d\n", (int)getpid());
    for (int k = 0; k < count; ++k) dprintf(3, "%d\n", (int)children[k]);
    close(3);

    sigset_t stop_or_read = term;
    sigaddset(&stop_or_read, SIGUSR1);
    sigprocmask(SIG_BLOCK, &stop_or_read, NULL);
    int signal_number = 0;
    sigwait(&stop_or_read, &signal_number);
    if (signal_number == SIGUSR1) {
        const struct timespec now = {0, 0};
        volatile char sum = 0;
        for (size_t i = 0;; i = (i + 4096) % size) {
            sum = (char)(sum + pages[i]);
            if (i % (64 * 4096) == 0 && sigtimedwait(&term, NULL, &now) == SIGTERM) break;
        }
    }
    for (int k = 0; k < count; ++k) kill(children[k], SIGKILL);
    for (int k = 0; k < count; ++k) waitpid(children[k], NULL, 0);
    return 0;
}
