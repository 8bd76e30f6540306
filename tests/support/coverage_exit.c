/* Coverage builds only (PAGELORE_COVERAGE): every _exit is routed through here, since _exit
   skips the exit handler that writes gcov's counters, and the sampler's ends, the lost
   connection and forked test children all end with _exit. */
extern void __gcov_dump(void);
extern void __real__exit(int status) __attribute__((noreturn));

void __wrap__exit(int status) __attribute__((noreturn));
void __wrap__exit(int status) {
    __gcov_dump();
    __real__exit(status);
}
