/* Preloaded into the program under test: every allocation of at least
 * PAGELORE_FAIL_ALLOCATIONS_FROM bytes fails, as it would once the address space is used up,
 * while the small ones that start a process still succeed. */
#define _GNU_SOURCE
#include <errno.h>
#include <stdlib.h>

void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* old, size_t size);

static size_t fail_from(void) {
    static size_t limit;
    if (limit == 0) {
        const char* text = getenv("PAGELORE_FAIL_ALLOCATIONS_FROM");
        limit = text && *text ? strtoull(text, NULL, 10) : (size_t)-1;
    }
    return limit;
}

void* malloc(size_t size) {
    if (size >= fail_from()) {
        errno = ENOMEM;
        return NULL;
    }
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size) {
    if (size != 0 && count >= fail_from() / size) {
        errno = ENOMEM;
        return NULL;
    }
    return __libc_calloc(count, size);
}

void* realloc(void* old, size_t size) {
    if (size >= fail_from()) {
        errno = ENOMEM;
        return NULL;
    }
    return __libc_realloc(old, size);
}
