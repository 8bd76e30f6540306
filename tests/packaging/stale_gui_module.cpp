// A GUI module of another build: it has the entry the program calls, and says so on standard
// output if anything of it ever runs, from being loaded on.
#include <cstdio>

__attribute__((constructor)) static void loaded() { std::puts("stale module loaded"); }

extern "C" int pagelore_gui_entry(int, char**) {
    std::puts("stale module ran");
    return 0;
}
