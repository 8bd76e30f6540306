/*
 * Fills one table of function pointers from the SQLite library on the first load; later loads only
 * repeat the stored outcome, and the table is fit for use once load has returned true.
 */
#include "history/sqlite_calls.h"

#include <dlfcn.h>

#include <mutex>

namespace sql {

namespace {

Calls loaded;
std::string load_error;

// The library handle is never closed, because the pointers in loaded lead into it.
void load_once() {
    // The name the runtime package installs; the development link name may be missing.
    void* library = dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = dlerror();
        load_error = why ? why : "libsqlite3.so.0 cannot be loaded";
        return;
    }
// Expanded once per function in the list; the first missing symbol ends the loading and leaves the
// later pointers null.
#define PAGELORE_SQL_CALL(name)                                                              \
    loaded.name = reinterpret_cast<decltype(loaded.name)>(dlsym(library, "sqlite3_" #name)); \
    if (!loaded.name) {                                                                      \
        load_error = "libsqlite3.so.0 has no sqlite3_" #name;                                \
        return;                                                                              \
    }
#include "history/sqlite_call_list.h"
#undef PAGELORE_SQL_CALL
}

}  // namespace

bool load(std::string& why) {
    static std::once_flag once;
    std::call_once(once, load_once);
    why = load_error;
    return load_error.empty();
}

const Calls& calls() { return loaded; }

}  // namespace sql
