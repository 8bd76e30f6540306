// SQLite's calls as the history makes them. libsqlite3 is loaded on the history's first use, not
// bound by the loader at every start: a plain report, which never touches the history, would
// otherwise pay for binding the library's thousand-odd symbols each time it runs.
#pragma once

#include <sqlite3.h>

#include <string>

namespace sql {

// The library's functions the history calls, as it exports them.
struct Calls {
#define PAGELORE_SQL_CALL(name) decltype(&::sqlite3_##name) name = nullptr;
#include "history/sqlite_call_list.h"
#undef PAGELORE_SQL_CALL
};

// Loads libsqlite3.so.0 and takes its functions, once for the whole run; false with why set
// (the loader's text) when it or one of them cannot be had.
bool load(std::string& why);

// The functions, once load has returned true.
const Calls& calls();

// Each call by its name without the library's prefix: sql::step(statement).
#define PAGELORE_SQL_CALL(name)       \
    template <typename... Args>       \
    auto name(Args... args) {         \
        return calls().name(args...); \
    }
#include "history/sqlite_call_list.h"
#undef PAGELORE_SQL_CALL

}  // namespace sql
