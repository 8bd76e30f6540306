/*
 * Builds the path by trying root's fixed location, then a state directory, then the home
 * directory; only the string is made and nothing is created here.
 */
#include "history/history_path.h"

#include <unistd.h>

#include <cstdlib>

bool default_history_path(std::string& path, std::string& error) {
    // The effective uid decides, so under sudo the environment is not read.
    if (geteuid() == 0) {
        path = "/var/lib/pagelore/history.sqlite3";
        return true;
    }
    // XDG base directories ignore a relative XDG_STATE_HOME.
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && state[0] == '/') {
        path = std::string(state) + "/pagelore/history.sqlite3";
        return true;
    }
    const char* home = std::getenv("HOME");
    if (home && home[0] != '\0') {
        path = std::string(home) + "/.local/state/pagelore/history.sqlite3";
        return true;
    }
    error = "no place for the swap history: HOME is not set (give --db PATH)";
    return false;
}
