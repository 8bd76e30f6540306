// The swap fixture from the shell, for benchmarks and trying things by hand (root):
//   swap_lab COUNT MB [CHILDREN]
// prints "pid name swap_kb" for every holder and then "ready", and holds them in swap until
// SIGTERM, SIGINT or SIGHUP, when it removes everything again. Status 1 when this machine
// cannot, with the reason on standard error. The holders have the names of a lab made by hand
// ("lab-hold-N", "lab hold 2"), which no test's fixture gives its own.
#include <signal.h>

#include <cstdio>
#include <cstdlib>

#include "tests/support/swap_fixture.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: swap_lab COUNT MB [CHILDREN]\n", stderr);
        return 2;
    }
    sigset_t stop;
    sigemptyset(&stop);
    for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&stop, signal_number);
    sigprocmask(SIG_BLOCK, &stop, nullptr);

    SwapFixture lab;
    lab.tag = "hold";
    std::string why;
    if (!lab.up(std::atoi(argv[1]), std::atoi(argv[2]), why, argc > 3 ? std::atoi(argv[3]) : 0)) {
        std::fprintf(stderr, "swap_lab: %s\n", why.c_str());
        return 1;
    }
    for (const SwapHolder& h : lab.holders)
        std::printf("%d %s %ld\n", h.pid, h.name.c_str(), kernel_vmswap(h.pid));
    std::puts("ready");
    std::fflush(stdout);
    int signal_number = 0;
    sigwait(&stop, &signal_number);
    return 0;
}
